// Texture files as the BMP reader takes them: why one is refused, and what
// in one that loads draws wrongly, each with the command that rewrites it.
#include "map_check.h"

#include "texture_file.h"

#include <cstdio>

namespace {

const char* compressionName(uint32_t compression) {
    switch (compression) {
    case 1:
        return "RLE8";
    case 2:
        return "RLE4";
    case 3:
        return "BITFIELDS";
    case 4:
        return "JPEG";
    case 5:
        return "PNG";
    case 6:
        return "ALPHABITFIELDS";
    default:
        return "unknown";
    }
}

// Compressed rows are usually shorter than raw ones, so such a file is
// often refused as cut short; in one that loads they draw as noise. Files
// of other bit counts have their note.
void explainCompression(const char* name, const BmpHeader& header, bool loaded,
                        std::vector<Diagnostic>* found) {
    if (header.compression == 0 || header.bitCount != 24) {
        return;
    }
    char text[160];
    snprintf(text, sizeof text, "compression %u (%s); the programs take the bytes as raw pixels",
             header.compression, compressionName(header.compression));
    found->push_back(
        {loaded ? Severity::Warning : Severity::Note, name, 0, withRewrite(text, name)});
}

} // namespace

void checkTexture(const char* name, std::vector<Diagnostic>* found) {
    Bitmap bitmap;
    BitmapRead result;
    bool loaded = readToolTexture(name, &bitmap, &result, found);
    explainCompression(name, result.header, loaded, found);
    if (loaded && result.header.dataOffset < 54) {
        char text[160];
        snprintf(text, sizeof text,
                 "the pixel data offset %u lies inside the 54-byte headers; the programs read the "
                 "rows from byte 54",
                 result.header.dataOffset);
        found->push_back({Severity::Warning, name, 0, withRewrite(text, name)});
    }
}
