#include "export_house.h"

#include <new>
#include <stb_image_write.h>

namespace {

struct Growing {
    PngImage* png;
    bool failed;
};

// Called from stb_image_write's C code, which no exception may cross.
void append(void* context, void* data, int size) {
    Growing* out = static_cast<Growing*>(context);
    if (out->failed || size <= 0) {
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    try {
        out->png->insert(out->png->end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        out->failed = true;
    }
}

} // namespace

bool encodePng(const uint8_t* rows, int32_t width, int32_t height, int32_t rowSize, PngImage* png) {
    png->clear();
    Growing out = {png, false};
    // The BMP's rows run from the bottom of the picture up, a PNG's from the
    // top down; the padded row length is the stride, so nothing is copied.
    stbi_flip_vertically_on_write(1);
    int written = stbi_write_png_to_func(append, &out, width, height, 3, rows, rowSize);
    stbi_flip_vertically_on_write(0);
    if (!written || out.failed) {
        png->clear();
        return false;
    }
    return true;
}
