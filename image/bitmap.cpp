#include "image/bitmap.h"

// Not written yet.
Bitmap::Bitmap(const char*) : data(nullptr), height(0), width(0), status(Ok) {}
Bitmap::~Bitmap() {}
bool Bitmap::load(const char*) { return false; }
void Bitmap::clear() {}
int32_t Bitmap::rowSize() const { return (3 * width + 3) & ~3; }
