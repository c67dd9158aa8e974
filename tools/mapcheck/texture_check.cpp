#include "map_check.h"

#include "bitmap.h"

#include <cstdint>
#include <cstdio>

namespace {

// What the BMP reader refuses or still takes literally is explained with
// one command that writes a file the programs read as meant.
const char* const rewriteCommand = "convert %s -alpha off -type TrueColor BMP3:%s";

uint32_t fieldAt(const uint8_t* header, int at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; i--) {
        value = value << 8 | header[at + i];
    }
    return value;
}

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

void printRewrite(const char* name) {
    fputs("; rewrite it with: ", stderr);
    fprintf(stderr, rewriteCommand, name, name);
    fputc('\n', stderr);
}

} // namespace

bool readBmpFacts(const char* name, BmpFacts* facts) {
    FILE* file = fopen(name, "rb");
    if (!file) {
        return false;
    }
    uint8_t header[54];
    size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    if (got != sizeof header || header[0] != 'B' || header[1] != 'M') {
        return false;
    }
    facts->dataOffset = fieldAt(header, 10, 4);
    facts->height = (int32_t)fieldAt(header, 22, 4);
    facts->bitCount = (int16_t)fieldAt(header, 28, 2);
    facts->compression = fieldAt(header, 30, 4);
    return true;
}

int explainTexture(const char* name, bool loaded, int* warnings) {
    BmpFacts facts;
    if (!readBmpFacts(name, &facts)) {
        return 0;
    }
    // A refused file has had the reader's message, which cannot tell the
    // cause: notes follow it. What a loaded file draws wrongly is a warning.
    int lines = 0;
    if (!loaded && facts.bitCount != 24) {
        fprintf(stderr, "%s: note: %d bits per pixel; the programs read 24-bit files only", name,
                facts.bitCount);
        printRewrite(name);
        lines++;
    }
    if (!loaded && facts.height < 0) {
        fprintf(stderr,
                "%s: note: the rows run top-down (negative height); the programs read "
                "bottom-up files only",
                name);
        printRewrite(name);
        lines++;
    }
    // Compressed rows are usually shorter than raw ones, so such a file is
    // often refused as cut short. Files of other bit counts have their note.
    if (facts.compression != 0 && facts.bitCount == 24) {
        fprintf(stderr, "%s: %s: compression %u (%s); the programs take the bytes as raw pixels",
                name, loaded ? "warning" : "note", facts.compression,
                compressionName(facts.compression));
        printRewrite(name);
        *warnings += loaded ? 1 : 0;
        lines++;
    }
    if (loaded && facts.dataOffset < 54) {
        fprintf(stderr,
                "%s: warning: the pixel data offset %u lies inside the 54-byte headers; the "
                "programs read the rows from byte 54",
                name, facts.dataOffset);
        printRewrite(name);
        (*warnings)++;
        lines++;
    }
    return lines;
}

int checkTextures(const Map* map, int* warnings) {
    int failed = 0;
    for (int i = 0; i < map->numTextures; i++) {
        const char* name = textureName(map, i);
        bool loaded = Bitmap(name).getData() != nullptr;
        if (!loaded) {
            failed++;
        }
        explainTexture(name, loaded, warnings);
    }
    return failed;
}
