// Texture files as the tools read them: with the programs' BMP reader, its
// refusals explained in words a modeller understands.
#pragma once

#include "bitmap.h"
#include "report.h"

#include <string>
#include <vector>

// Reads name into *bitmap; false with an error that says why, and a note
// for each reason its headers were refused. *result keeps the headers for
// more questions.
bool readToolTexture(const char* name, Bitmap* bitmap, BitmapRead* result,
                     std::vector<Diagnostic>* problems);

// text and the one command that writes name as a file the programs read
// as meant.
std::string withRewrite(const std::string& text, const char* name);
