// PNG through stb_image_write, into a vector.
#include "png_encode.h"

#include <new>
#include <stb_image_write.h>

namespace {

struct Growing {
    std::vector<uint8_t>* png;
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

bool encodePng(const uint8_t* pixels, int width, int height, int channels, int stride,
               RowOrder order, std::vector<uint8_t>* png) {
    png->clear();
    Growing out = {png, false};
    // PNG's rows run from the top down: rows held bottom first are written
    // in turn from the last, with the stride as it is, so nothing is copied.
    stbi_flip_vertically_on_write(order == RowOrder::BottomFirst);
    int written = stbi_write_png_to_func(append, &out, width, height, channels, pixels, stride);
    stbi_flip_vertically_on_write(0);
    if (!written || out.failed) {
        png->clear();
        return false;
    }
    return true;
}
