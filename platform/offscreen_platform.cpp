#include "offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0;
int surfaceHeight = 0;

std::string eglFailure(const char* what) {
    char text[160];
    snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, (unsigned)eglGetError());
    return text;
}

// Mesa's surfaceless platform needs neither a display server nor a GPU: it
// falls back to llvmpipe when no render node can be opened.
EGLDisplay openDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        return EGL_NO_DISPLAY;
    }
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

bool chooseConfig(EGLConfig* config) {
    // What glutInitDisplayMode(GLUT_RGB | GLUT_DEPTH) gets from Mesa, and an
    // alpha channel so that a picture can leave the background transparent.
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display, wanted, config, 1, &count) && count == 1;
}

bool makeSurface(EGLConfig config, int width, int height, std::string* reason) {
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) {
        *reason = eglFailure("a framebuffer of that size");
        return false;
    }
    // Mesa may clamp a pbuffer to its largest size instead of refusing it.
    EGLint gotWidth = 0, gotHeight = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &gotWidth);
    eglQuerySurface(display, surface, EGL_HEIGHT, &gotHeight);
    if (gotWidth != width || gotHeight != height) {
        char text[120];
        snprintf(text, sizeof text, "the GL gives a framebuffer of %dx%d at most, not %dx%d",
                 gotWidth, gotHeight, width, height);
        *reason = text;
        return false;
    }
    surfaceWidth = width;
    surfaceHeight = height;
    return true;
}

} // namespace

bool openOffscreen(int width, int height, std::string* reason) {
    closeOffscreen();
    if (width <= 0 || height <= 0 || width > maxOffscreenSide || height > maxOffscreenSide) {
        *reason = "a picture's sides must be from 1 to " + std::to_string(maxOffscreenSide);
        return false;
    }
    // Mesa keeps compiled shaders in the user's cache folder; a picture,
    // a thumbnail above all, must leave nothing there.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    display = openDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        *reason = eglFailure("Mesa's surfaceless EGL display (is libegl-mesa0 installed?)");
        display = EGL_NO_DISPLAY;
        return false;
    }
    EGLConfig config;
    if (!eglBindAPI(EGL_OPENGL_API) || !chooseConfig(&config)) {
        *reason = eglFailure("an OpenGL framebuffer with alpha and depth");
        closeOffscreen();
        return false;
    }
    // No attributes: a compatibility-profile context, whose fixed-function
    // pipeline the programs draw with.
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        *reason = eglFailure("an OpenGL context");
        closeOffscreen();
        return false;
    }
    if (!makeSurface(config, width, height, reason)) {
        closeOffscreen();
        return false;
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        *reason = eglFailure("making the OpenGL context current");
        closeOffscreen();
        return false;
    }
    return true;
}

bool readOffscreen(std::vector<uint8_t>* rgba, std::string* reason) {
    if (surface == EGL_NO_SURFACE) {
        *reason = "no framebuffer is open";
        return false;
    }
    size_t rowSize = (size_t)surfaceWidth * 4;
    std::vector<uint8_t> rows(rowSize * (size_t)surfaceHeight);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surfaceWidth, surfaceHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) {
        *reason = "the GL could not read the picture back";
        return false;
    }
    // GL's rows run from the bottom of the picture up.
    rgba->resize(rows.size());
    for (int y = 0; y < surfaceHeight; y++) {
        const uint8_t* from = rows.data() + rowSize * (size_t)(surfaceHeight - 1 - y);
        std::copy(from, from + rowSize, rgba->data() + rowSize * (size_t)y);
    }
    return true;
}

void closeOffscreen() {
    if (display == EGL_NO_DISPLAY) {
        return;
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
    }
    if (context != EGL_NO_CONTEXT) {
        eglDestroyContext(display, context);
    }
    eglTerminate(display);
    display = EGL_NO_DISPLAY;
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
}
