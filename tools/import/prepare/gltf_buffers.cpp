// The buffers of a glTF and its buffer views in the new binary chunk:
// slices copied, EXT_meshopt_compression views decoded with meshoptimizer.
#include "files.h"
#include "gltf_rewrite_internal.h"

#include <cstring>
#include <meshoptimizer.h>

namespace {

// All buffers a model reads from files, together: beyond this it is no
// house but a data set, and the decoded form would not fit a .glb.
const uint64_t largestInput = 1ull << 30;

int base64Digit(uint8_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : (c == '/' ? 63 : -1);
}

// The bytes of base64 text up to its padding; false on any other character.
bool decodeBase64(const std::string& text, size_t from, std::vector<uint8_t>* out) {
    out->reserve((text.size() - from) / 4 * 3 + 3);
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = from; i < text.size() && text[i] != '='; i++) {
        int digit = base64Digit((uint8_t)text[i]);
        if (digit < 0) {
            return false;
        }
        bits = bits << 6 | (uint32_t)digit;
        if (++count % 4 == 0) {
            out->push_back((uint8_t)(bits >> 16));
            out->push_back((uint8_t)(bits >> 8));
            out->push_back((uint8_t)bits);
        }
    }
    if (count % 4 >= 2) {
        out->push_back((uint8_t)(bits >> (count % 4 == 2 ? 4 : 10)));
    }
    if (count % 4 == 3) {
        out->push_back((uint8_t)(bits >> 2));
    }
    return count % 4 != 1;
}

bool readBufferData(GltfWork* work, const Json& buffer, uint64_t length, const std::string& what,
                    std::vector<uint8_t>* bytes) {
    const Json* uri = member(&buffer, "uri");
    if (!uri->is_string()) {
        return fail(work, what + "'s uri is not text");
    }
    std::string text = uri->get<std::string>();
    if (text.compare(0, 5, "data:") == 0) {
        size_t comma = text.find(";base64,");
        if (comma == std::string::npos || !decodeBase64(text, comma + 8, bytes) ||
            bytes->size() < length) {
            return fail(work, what + "'s data is not base64 of its byteLength");
        }
        return true;
    }
    if (!work->source->filesAllowed) {
        return fail(work, what + " names a file, which is not read here");
    }
    if (length > largestInput - work->inputBytes) {
        return fail(work, "its buffers hold more than 1 GB");
    }
    // Only plain files, as for images: a buffer that names a pipe or a
    // device would never end.
    if (!readFileStart(work->source->folder + text, length, bytes)) {
        return fail(work, what + ": cannot read " + std::to_string(length) + " bytes from " +
                              work->source->folder + text);
    }
    work->inputBytes += length;
    return true;
}

bool readBuffer(GltfWork* work, uint64_t index) {
    if (work->bufferRead[index]) {
        return true;
    }
    const Json& buffer = *element(work->doc, "buffers", index);
    std::string what = "buffer " + std::to_string(index);
    uint64_t length;
    if (!readIndex(work, buffer, "byteLength", largestInput, required, &length, what)) {
        return false;
    }
    if (!member(&buffer, "uri")) {
        // A .glb's first buffer is its binary chunk; a meshopt fallback
        // buffer has no data, and only compressed views may name it.
        if (index != 0 || !work->binChunk.data) {
            return fail(work, what + " holds no data to read");
        }
        if (work->binChunk.size < length) {
            return fail(work, what + " is longer than the file's binary chunk");
        }
        work->buffers[index] = {work->binChunk.data, length};
    } else {
        work->owned.emplace_back();
        if (!readBufferData(work, buffer, length, what, &work->owned.back())) {
            return false;
        }
        work->buffers[index] = {work->owned.back().data(), length};
    }
    work->bufferRead[index] = true;
    return true;
}

// Where a view's bytes are read from: its meshopt data or its own slice.
bool sourceOf(GltfWork* work, const Json& view, const std::string& what, Bytes* source) {
    const Json* meshopt = extension(&view, "EXT_meshopt_compression");
    const Json& from = meshopt ? *meshopt : view;
    uint64_t buffers = arraySize(work->doc, "buffers"), buffer, offset, length;
    if (buffers == 0) {
        return fail(work, what + " names a buffer, and the file has none");
    }
    if (!readIndex(work, from, "buffer", buffers - 1, required, &buffer, what) ||
        !readIndex(work, from, "byteOffset", largestInput, 0, &offset, what) ||
        !readIndex(work, from, "byteLength", largestInput, required, &length, what) ||
        !readBuffer(work, buffer)) {
        return false;
    }
    const Bytes& data = work->buffers[buffer];
    if (offset > data.size || length > data.size - offset) {
        return fail(work, what + " reaches past the end of buffer " + std::to_string(buffer));
    }
    *source = {data.data + offset, length};
    return true;
}

bool checkMeshoptShape(GltfWork* work, const ViewPlan& plan, const std::string& what) {
    const std::string& m = plan.mode;
    const std::string& f = plan.filter;
    uint64_t size = plan.elementSize;
    bool vertex = m == "ATTRIBUTES" && size % 4 == 0 && size >= 4 && size <= 256;
    bool index = (m == "TRIANGLES" && plan.count % 3 == 0) || m == "INDICES";
    bool shape = vertex || (index && (size == 2 || size == 4) && f == "NONE");
    bool filter = f == "NONE" || (f == "OCTAHEDRAL" && (size == 4 || size == 8)) ||
                  (f == "QUATERNION" && size == 8) || f == "EXPONENTIAL";
    if (!shape || !filter) {
        return fail(work, what + "'s EXT_meshopt_compression has a mode, filter, count and "
                                 "byteStride that do not go together");
    }
    return true;
}

bool planMeshopt(GltfWork* work, const Json& meshopt, ViewPlan* plan, const std::string& what) {
    plan->meshopt = true;
    const Json* mode = member(&meshopt, "mode");
    const Json* filter = member(&meshopt, "filter");
    if (!mode || !mode->is_string() || (filter && !filter->is_string())) {
        return fail(work, what + "'s EXT_meshopt_compression has no mode or filter in words");
    }
    plan->mode = mode->get<std::string>();
    plan->filter = filter ? filter->get<std::string>() : "NONE";
    if (!readIndex(work, meshopt, "count", UINT32_MAX, required, &plan->count, what) ||
        !readIndex(work, meshopt, "byteStride", 256, required, &plan->elementSize, what) ||
        !checkMeshoptShape(work, *plan, what)) {
        return false;
    }
    plan->length = plan->count * plan->elementSize;
    return true;
}

bool planView(GltfWork* work, uint64_t index, Json* view) {
    std::string what = "buffer view " + std::to_string(index);
    ViewPlan& plan = work->views[index];
    if (!view->is_object() || !sourceOf(work, *view, what, &plan.source) ||
        !readIndex(work, *view, "byteStride", 252, 0, &plan.stride, what)) {
        return false;
    }
    const Json* meshopt = extension(view, "EXT_meshopt_compression");
    if (meshopt) {
        if (!planMeshopt(work, *meshopt, &plan, what)) {
            return false;
        }
    } else {
        plan.length = plan.source.size;
    }
    if (!placeInBin(work, plan.length, &plan.offset)) {
        return false;
    }
    Json plain = {{"buffer", 0}, {"byteOffset", plan.offset}, {"byteLength", plan.length}};
    for (const char* kept : {"byteStride", "target", "name"}) {
        if (view->contains(kept)) {
            plain[kept] = (*view)[kept];
        }
    }
    *view = std::move(plain);
    return true;
}

bool decodeMeshopt(const ViewPlan& plan, uint8_t* out) {
    const uint8_t* in = plan.source.data;
    size_t size = (size_t)plan.source.size;
    int status = -1;
    if (plan.mode == "ATTRIBUTES") {
        status = meshopt_decodeVertexBuffer(out, plan.count, plan.elementSize, in, size);
    } else if (plan.mode == "TRIANGLES") {
        status = meshopt_decodeIndexBuffer(out, plan.count, plan.elementSize, in, size);
    } else {
        status = meshopt_decodeIndexSequence(out, plan.count, plan.elementSize, in, size);
    }
    if (status != 0) {
        return false;
    }
    if (plan.filter == "OCTAHEDRAL") {
        meshopt_decodeFilterOct(out, plan.count, plan.elementSize);
    } else if (plan.filter == "QUATERNION") {
        meshopt_decodeFilterQuat(out, plan.count, plan.elementSize);
    } else if (plan.filter == "EXPONENTIAL") {
        meshopt_decodeFilterExp(out, plan.count, plan.elementSize);
    }
    return true;
}

} // namespace

uint64_t gltfDecodeBudget(uint64_t inputBytes) {
    // gltfpack -cc, the tightest form, decodes (to floats) to at most 7
    // times the file for the corpus's models and 14 times for a regular
    // wall of 200,000 triangles; 32 times leaves room for models more
    // regular still, and the fixed 64 MB for small files. Beyond it lie
    // files that decode from nothing: meshopt's codecs turn a byte of a
    // file of zeros into up to 64, and the 2 GB ceiling (a .glb holds at
    // most 4 GB) bounds those too.
    uint64_t budget = (64ull << 20) + 32 * inputBytes;
    return budget < (2ull << 30) ? budget : (2ull << 30);
}

bool readBuffers(GltfWork* work) {
    uint64_t count = arraySize(work->doc, "buffers");
    work->buffers.assign(count, Bytes());
    work->bufferRead.assign(count, false);
    uint64_t views = arraySize(work->doc, "bufferViews");
    for (uint64_t i = 0; i < views; i++) {
        Bytes unused;
        const Json& view = *element(work->doc, "bufferViews", i);
        if (!sourceOf(work, view, "buffer view " + std::to_string(i), &unused)) {
            return false;
        }
    }
    work->budget = gltfDecodeBudget(work->inputBytes);
    return true;
}

bool planViews(GltfWork* work) {
    uint64_t count = arraySize(work->doc, "bufferViews");
    work->views.assign(count, ViewPlan());
    for (uint64_t i = 0; i < count; i++) {
        if (!planView(work, i, &work->doc["bufferViews"][i])) {
            return false;
        }
    }
    return true;
}

bool fillViews(GltfWork* work) {
    for (size_t i = 0; i < work->views.size(); i++) {
        const ViewPlan& plan = work->views[i];
        uint8_t* out = work->bin + plan.offset;
        if (!plan.source.data || plan.length == 0) {
            continue; // an accessor's new view is filled with the accessor
        }
        if (!plan.meshopt) {
            memcpy(out, plan.source.data, plan.length);
        } else if (!decodeMeshopt(plan, out)) {
            return fail(work, "the EXT_meshopt_compression data of buffer view " +
                                  std::to_string(i) + " cannot be decoded");
        }
    }
    return true;
}
