// Drawing without a window: a GL context of Mesa's surfaceless EGL platform
// on a framebuffer of any size, read back as a picture. No X server and no
// DISPLAY, so it works where file managers run thumbnailers. It is not a
// third backend of platform.h: a picture is drawn by the scene alone, which
// asks nothing of keys, pointer or clock; those belong to the programs'
// controls and frame loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest side asked of the framebuffer; Mesa's own limit may be lower.
const int maxOffscreenSide = 8192;

// Makes a compatibility-profile GL context current, drawing into a
// framebuffer of width x height with an alpha and a 24-bit depth buffer, as
// the programs' windows have. False with the reason in words a person can
// act on.
bool openOffscreen(int width, int height, std::string* reason);

// The framebuffer as RGBA bytes, rows from the top of the picture down.
// False with the reason.
bool readOffscreen(std::vector<uint8_t>* rgba, std::string* reason);

// Releases the context and the display; harmless when none is open.
void closeOffscreen();
