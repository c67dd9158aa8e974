// Any bytes handed to the glTF rewrite as a .gltf or .glb end in one of
// three ways: left for Assimp (nothing made), refused with a reason, or a
// .glb whose header, chunks and JSON hold together, whose buffer views lie
// inside its binary chunk and whose size keeps within the decoding budget.
// Files the glTF names are not read; data URIs and the binary chunk are.
#include "fuzz_input.h"
#include "prepare_model.h"

#include <cstring>
#include <nlohmann/json.hpp>

static uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void checkViews(const nlohmann::json& doc, uint64_t binSize) {
    auto views = doc.find("bufferViews");
    if (views == doc.end()) {
        return;
    }
    for (const nlohmann::json& view : *views) {
        uint64_t offset = view.at("byteOffset"), length = view.at("byteLength");
        if (view.at("buffer") != 0 || offset > binSize || length > binSize - offset) {
            fuzzFailure("a buffer view outside the new binary chunk");
        }
    }
}

static void checkGlb(const std::vector<uint8_t>& glb, size_t inputSize) {
    if (glb.size() < 20 || memcmp(glb.data(), "glTF", 4) != 0 || le32(&glb[8]) != glb.size()) {
        fuzzFailure("a .glb whose header does not hold together");
    }
    uint32_t jsonLength = le32(&glb[12]);
    if (jsonLength % 4 != 0 || 20 + (uint64_t)jsonLength > glb.size()) {
        fuzzFailure("a JSON chunk past the end");
    }
    nlohmann::json doc =
        nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + jsonLength, nullptr, false);
    if (!doc.is_object()) {
        fuzzFailure("JSON that does not parse");
    }
    uint64_t binSize = 0;
    if (20 + (uint64_t)jsonLength < glb.size()) {
        binSize = le32(&glb[20 + jsonLength]);
        if (28 + (uint64_t)jsonLength + binSize != glb.size() ||
            le32(&glb[24 + jsonLength]) != 0x004E4942) {
            fuzzFailure("a binary chunk of the wrong length");
        }
    }
    if (binSize > gltfDecodeBudget(inputSize) + 3) {
        fuzzFailure("more decoded than the budget allows");
    }
    checkViews(doc, binSize);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceReaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GltfSource source;
    source.bytes = data;
    source.size = size;
    source.filesAllowed = false;
    std::vector<uint8_t> glb;
    std::string error;
    try {
        switch (rewriteGltf(source, &glb, &error)) {
        case GltfResult::Unchanged:
            if (!glb.empty() || !error.empty()) {
                fuzzFailure("a file left as it is, with something made or said");
            }
            break;
        case GltfResult::Refused:
            if (!glb.empty() || error.empty()) {
                fuzzFailure("a refusal without a reason, or with a .glb");
            }
            break;
        case GltfResult::Rewritten:
            checkGlb(glb, size);
            break;
        }
    } catch (const nlohmann::json::exception&) {
        fuzzFailure("the rewrite wrote JSON of the wrong kind");
    }
    return 0;
}
