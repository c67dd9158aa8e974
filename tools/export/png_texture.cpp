#include "export_house.h"

#include <cstdlib>
#include <cstring>
#include <stb_image_write.h>

namespace {

struct Growing {
    PngImage* png;
    size_t capacity;
    bool failed;
};

void append(void* context, void* data, int size) {
    Growing* out = static_cast<Growing*>(context);
    if (out->failed || size <= 0) {
        return;
    }
    size_t needed = out->png->size + (size_t)size;
    if (needed > out->capacity) {
        size_t capacity = needed > 2 * out->capacity ? needed : 2 * out->capacity;
        void* grown = realloc(out->png->bytes, capacity);
        if (!grown) {
            out->failed = true;
            return;
        }
        out->png->bytes = static_cast<uint8_t*>(grown);
        out->capacity = capacity;
    }
    memcpy(out->png->bytes + out->png->size, data, (size_t)size);
    out->png->size = needed;
}

} // namespace

bool encodePng(const uint8_t* rows, int32_t width, int32_t height, int32_t rowSize, PngImage* png) {
    png->bytes = nullptr;
    png->size = 0;
    Growing out = {png, 0, false};
    // The BMP's rows run from the bottom of the picture up, a PNG's from the
    // top down; the padded row length is the stride, so nothing is copied.
    stbi_flip_vertically_on_write(1);
    int written = stbi_write_png_to_func(append, &out, width, height, 3, rows, rowSize);
    stbi_flip_vertically_on_write(0);
    if (!written || out.failed) {
        free(png->bytes);
        png->bytes = nullptr;
        png->size = 0;
        return false;
    }
    return true;
}
