#include "bitmap.h"
#include "bmp.h"

#include <cstdio>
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

static uint32_t readByte(FILE* file) {
    return (uint32_t)fgetc(file) & 0xFF;
}

static int16_t readInt16LE(FILE* file) {
    uint32_t b0 = readByte(file);
    uint32_t b1 = readByte(file);
    return (int16_t)(uint16_t)(b0 | b1 << 8);
}

static int32_t readInt32LE(FILE* file) {
    uint32_t b0 = readByte(file);
    uint32_t b1 = readByte(file);
    uint32_t b2 = readByte(file);
    uint32_t b3 = readByte(file);
    return (int32_t)(b0 | b1 << 8 | b2 << 16 | b3 << 24);
}

static void skipBytes(FILE* file, int count) {
    for (int i = 0; i < count; i++) {
        fgetc(file);
    }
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

// The 54 bytes of the two headers; true when they describe an image we read.
// Both signature bytes are read before either is compared, so that a file
// shorter than the header always fails here and never later.
static bool readHeader(FILE* file, int32_t* width, int32_t* height, uint32_t* dataOffset) {
    int first = fgetc(file);
    int second = fgetc(file);
    if (first != 'B' || second != 'M') {
        return false;
    }
    skipBytes(file, 8);
    *dataOffset = (uint32_t)readInt32LE(file);
    skipBytes(file, 4);
    *width = readInt32LE(file);
    *height = readInt32LE(file);
    skipBytes(file, 2);
    int16_t bitCount = readInt16LE(file);
    skipBytes(file, 24);
    // A negative height (a top-down file) is refused with the rest.
    return *width >= 1 && *width <= 100000 && *height >= 1 && *height <= 100000 && bitCount == 24 &&
           !streamFailed(file);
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

Bitmap::~Bitmap() {
    delete[] data;
}

bool Bitmap::load(const char* fileName) {
    clear();
    FILE* file = fopen(fileName, "rb");
    if (!file) {
        fprintf(stderr, "Unable to open file: %s\n", fileName);
        status = OpenFailed;
        return false;
    }

    int32_t fileWidth = 0;
    int32_t fileHeight = 0;
    uint32_t dataOffset = 0;
    if (!readHeader(file, &fileWidth, &fileHeight, &dataOffset)) {
        fprintf(stderr, "Not a valid 24-bit bitmap file: %s.\n", fileName);
        fclose(file);
        status = BadFormat;
        return false;
    }
    width = fileWidth;
    height = fileHeight;

    // Up to 100000 rows of 300004 bytes: far beyond 32 bits, and beyond
    // size_t where that is 32 bits wide.
    int64_t bytes = (int64_t)height * rowSize();
    if ((uint64_t)bytes <= (uint64_t)SIZE_MAX) {
        data = allocateBitmapBuffer((size_t)bytes);
    }
    if (!data) {
        fprintf(stderr, "Unable to allocate memory for %ld x %ld bitmap: %s.\n", (long)height,
                (long)width, fileName);
        fclose(file);
        clear();
        status = OutOfMemory;
        return false;
    }

    if (!skipToPixels(file, dataOffset) || !readRows(file, data, width, height, rowSize())) {
        fprintf(stderr, "Premature end of file: %s.\n", fileName);
        fclose(file);
        clear();
        status = Truncated;
        return false;
    }
    fclose(file);
    return true;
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
