#include "bitmap.h"
#include "bmp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

static uint8_t* allocateWithNew(size_t bytes) {
    return new (std::nothrow) uint8_t[bytes];
}

uint8_t* (*allocateBitmapBuffer)(size_t bytes) = allocateWithNew;

// The file is read front to back and never seeked. A byte that cannot be
// read, for the end of the file or a read error alike, counts as missing: the
// caller tests for both once the header or the rows are through.
static bool streamFailed(FILE* file) {
    return feof(file) || ferror(file);
}

// Reads and drops the bytes between the end of the 40-byte information
// header and the rows: the rest of a longer header (108 bytes for V4, 124
// for V5, which ImageMagick and GIMP write by default) and any colour table.
// False when the file ends first. An offset of 54 or less points into the
// headers themselves; those files are read from 54, as they always were.
static bool skipToPixels(FILE* file, uint32_t dataOffset) {
    uint8_t scratch[4096];
    uint64_t left = dataOffset > 54 ? dataOffset - 54 : 0;
    while (left > 0) {
        size_t chunk = left < sizeof scratch ? (size_t)left : sizeof scratch;
        if (fread(scratch, 1, chunk, file) != chunk) {
            return false;
        }
        left -= chunk;
    }
    return !streamFailed(file);
}

// A file row has the same length as a buffer row, so each row is read in
// place and then put in order: blue, green, red becomes red, green, blue and
// the pad bytes become 0. Only bytes that the file held are ever written,
// so a short file never touches the rest of a large buffer.
static bool readRows(FILE* file, uint8_t* data, int32_t width, int32_t height, int32_t rowSize) {
    for (int32_t r = 0; r < height; r++) {
        uint8_t* row = data + (int64_t)r * rowSize;
        if (fread(row, 1, rowSize, file) != (size_t)rowSize || streamFailed(file)) {
            return false;
        }
        for (int32_t c = 0; c < width; c++) {
            uint8_t blue = row[3 * c];
            row[3 * c] = row[3 * c + 2];
            row[3 * c + 2] = blue;
        }
        for (int32_t i = 3 * width; i < rowSize; i++) {
            row[i] = 0;
        }
    }
    return true;
}

Bitmap::Bitmap(const char* fileName) : data(nullptr), height(0), width(0), status(Ok) {
    load(fileName);
}

Bitmap::Bitmap() : data(nullptr), height(0), width(0), status(Ok) {}

Bitmap::~Bitmap() {
    delete[] data;
}

// Every failure empties the image, so no size is left without its data.
BitmapRead Bitmap::read(const char* fileName) {
    clear();
    BitmapRead result = {Ok, BmpHeader(), 0};
    FILE* file = fopen(fileName, "rb");
    if (!file) {
        result.openFailure = errno;
        result.status = status = OpenFailed;
        return result;
    }
    result.header = readBmpHeader(file);
    if (result.header.faults != 0) {
        status = BadFormat;
    } else {
        width = result.header.width;
        height = result.header.height;
        // Up to 100000 rows of 300004 bytes: far beyond 32 bits, and beyond
        // size_t where that is 32 bits wide.
        int64_t bytes = (int64_t)height * rowSize();
        data =
            (uint64_t)bytes <= (uint64_t)SIZE_MAX ? allocateBitmapBuffer((size_t)bytes) : nullptr;
        if (!data) {
            status = OutOfMemory;
        } else if (!skipToPixels(file, result.header.dataOffset) ||
                   !readRows(file, data, width, height, rowSize())) {
            status = Truncated;
        }
    }
    fclose(file);
    if (status != Ok) {
        BitmapStatus failure = status;
        clear();
        status = failure;
    }
    result.status = status;
    return result;
}

bool Bitmap::load(const char* fileName) {
    BitmapRead result = read(fileName);
    switch (result.status) {
    case Ok:
        return true;
    case OpenFailed:
        fprintf(stderr, "Unable to open file: %s\n", fileName);
        break;
    case BadFormat:
        fprintf(stderr, "Not a valid 24-bit bitmap file: %s.\n", fileName);
        break;
    case OutOfMemory:
        fprintf(stderr, "Unable to allocate memory for %ld x %ld bitmap: %s.\n",
                (long)result.header.height, (long)result.header.width, fileName);
        break;
    case Truncated:
        fprintf(stderr, "Premature end of file: %s.\n", fileName);
        break;
    }
    return false;
}

void Bitmap::clear() {
    height = 0;
    width = 0;
    delete[] data;
    data = nullptr;
    status = Ok;
}

int32_t Bitmap::rowSize() const {
    return (int32_t)bmpRowSize(width);
}

std::string bitmapFailureText(const BitmapRead& result) {
    char text[120];
    switch (result.status) {
    case Ok:
        return "";
    case OpenFailed:
        return std::string("cannot open: ") + strerror(result.openFailure);
    case BadFormat:
        return "not a 24-bit BMP file that the programs read";
    case OutOfMemory:
        snprintf(text, sizeof text, "no memory for its %d x %d pixels", (int)result.header.width,
                 (int)result.header.height);
        return text;
    case Truncated:
        return "the file ends before its last row of pixels";
    }
    return "";
}
