// An uncompressed 24-bit BMP image, held as GL_RGB rows padded to 4 bytes.
#pragma once

#include "bmp.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum BitmapStatus : int32_t {
    Ok = 0,
    OpenFailed = 1,
    BadFormat = 2,
    OutOfMemory = 3,
    Truncated = 4,
};

// What a read found, for a caller that says it in its own words.
struct BitmapRead {
    BitmapStatus status = Ok;
    BmpHeader header;    // as far as the file had one
    int openFailure = 0; // errno of a file that cannot be opened
};

class Bitmap {
  public:
    explicit Bitmap(const char* fileName);
    // An empty image, for a read that prints nothing.
    Bitmap();
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool load(const char* fileName);
    // The same read, printing nothing.
    BitmapRead read(const char* fileName);
    void clear();
    int32_t rowSize() const;
    const uint8_t* getData() const { return data; }
    int32_t getHeight() const { return height; }
    int32_t getWidth() const { return width; }
    BitmapStatus getStatus() const { return status; }

  private:
    uint8_t* data;
    int32_t height;
    int32_t width;
    BitmapStatus status;
};

// Where pixel buffers come from: new (std::nothrow), returning null on
// failure. Only tests replace it, to make allocation fail on purpose;
// whatever it returns is released with delete[].
extern uint8_t* (*allocateBitmapBuffer)(size_t bytes);

// What stopped a read, in words a modeller understands, for the tools; the
// header's faults say more about a BadFormat file.
std::string bitmapFailureText(const BitmapRead& result);
