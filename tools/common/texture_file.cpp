#include "texture_file.h"

#include <cstdio>

bool readToolTexture(const char* name, Bitmap* bitmap, BitmapRead* result,
                     std::vector<Diagnostic>* problems) {
    *result = bitmap->read(name);
    if (result->status == Ok) {
        return true;
    }
    problems->push_back({Severity::Error, name, 0, bitmapFailureText(*result)});
    // The command helps with what a picture program can mend.
    const struct {
        BmpFault fault;
        bool mendable;
    } faults[] = {{BmpNotBmp, true},  {BmpCutShort, false}, {BmpBitCount, true},
                  {BmpTopDown, true}, {BmpBadWidth, false}, {BmpBadHeight, false}};
    for (const auto& each : faults) {
        if (result->header.faults & each.fault) {
            std::string text = bmpFaultText(result->header, each.fault);
            problems->push_back(
                {Severity::Note, name, 0, each.mendable ? withRewrite(text, name) : text});
        }
    }
    return false;
}

std::string withRewrite(const std::string& text, const char* name) {
    return text + "; rewrite it with: convert " + name + " -alpha off -type TrueColor BMP3:" + name;
}
