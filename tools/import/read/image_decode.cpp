// An image's bytes to red, green, blue rows: WebP through libwebp, every
// other format through stb_image. Both allocate with malloc, as Pixels
// frees.
#include "scene_reader_internal.h"

#include <cstdio>
#include <cstring>
#include <stb_image.h>
#include <sys/stat.h>
#include <webp/decode.h>

namespace {

// A WebP file larger than this is no texture a house needs.
const uint64_t largestWebp = 256ull << 20;

bool isWebp(const uint8_t* bytes, size_t size) {
    // A RIFF header is "RIFF", four bytes of length, then the form type at offset 8. The size test
    // comes first, so input under 12 bytes is never compared past its end.
    return size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0;
}

const char* webpReason(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "a WebP feature libwebp does not decode";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the WebP data is cut short";
    default:
        return "not valid WebP data";
    }
}

// Sets width and height only once the pixels are decoded. The caller owns the returned rows; the
// reason is a string literal, not to be freed.
uint8_t* decodeWebp(const uint8_t* bytes, size_t size, int* width, int* height,
                    const char** reason) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(bytes, size, &features);
    // The features hold meaningful values only when the status is OK, so the status is tested
    // first.
    if (status != VP8_STATUS_OK || features.has_animation) {
        *reason = status != VP8_STATUS_OK ? webpReason(status) : "an animated WebP";
        return nullptr;
    }
    // WebP's sides are at most 16383, so the size fits with room to spare.
    size_t stride = (size_t)features.width * 3, total = stride * (size_t)features.height;
    // Rows are packed without padding: 100 by 50 pixels give a stride of 300 and 15000 bytes in
    // all.
    uint8_t* pixels = (uint8_t*)malloc(total);
    if (!pixels) {
        *reason = "out of memory";
        return nullptr;
    }
    if (!WebPDecodeRGBInto(bytes, size, pixels, total, (int)stride)) {
        free(pixels);
        *reason = "not valid WebP data";
        return nullptr;
    }
    *width = features.width;
    *height = features.height;
    return pixels;
}

} // namespace

// Failure shows in the null result, not in the reason, which a successful WebP decode leaves
// untouched.
uint8_t* decodePixels(const uint8_t* bytes, size_t size, int* width, int* height,
                      const char** reason) {
    if (isWebp(bytes, size)) {
        return decodeWebp(bytes, size, width, height, reason);
    }
    int channels = 0;
    // The final 3 makes stb_image convert grey or alpha images to three channels; channels
    // receives the file's own count.
    uint8_t* pixels = stbi_load_from_memory(bytes, (int)size, width, height, &channels, 3);
    *reason = pixels ? "" : stbi_failure_reason();
    return pixels;
}

uint8_t* decodePixelFile(FILE* file, int* width, int* height, const char** reason) {
    uint8_t head[12];
    size_t got = fread(head, 1, sizeof head, file);
    struct stat info;
    // Back to the first byte, since either decoder needs the header just read.
    if (fseek(file, 0, SEEK_SET) != 0 || fstat(fileno(file), &info) != 0) {
        *reason = "the file cannot be read";
        return nullptr;
    }
    if (!isWebp(head, got)) {
        int channels = 0;
        uint8_t* pixels = stbi_load_from_file(file, width, height, &channels, 3);
        *reason = pixels ? "" : stbi_failure_reason();
        return pixels;
    }
    // Checked before the buffer is allocated; exactly 256 MB still passes.
    if ((uint64_t)info.st_size > largestWebp) {
        *reason = "a WebP file larger than 256 MB";
        return nullptr;
    }
    std::vector<uint8_t> bytes((size_t)info.st_size);
    if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        *reason = "the file cannot be read";
        return nullptr;
    }
    return decodeWebp(bytes.data(), bytes.size(), width, height, reason);
}
