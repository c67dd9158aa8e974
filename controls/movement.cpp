#include "movement.h"

#include "mouse_look.h"
#include "platform.h"
#include "state.h"

#include <cmath>

// Held in 32 bits on purpose: the heading in radians is the float product.
const float degreesToRadians = 0.017453292f;

// False while the pointer cannot be read for us (another screen, another
// window has the focus). The user has moved the mouse freely meanwhile, so
// the first readable position says nothing about turning.
static bool pointerWasReadable = true;

static bool keyHeld(int virtualKey) {
    return (GetKeyState(virtualKey) & keyDownFlag) != 0;
}

float frameStep() {
    // Read once: the same reading both measures this frame and starts the
    // next, so no time is lost or counted twice between frames.
    int reading = clockTicks();
    float seconds = (reading - lastTicks) / 1000.0f;
    lastTicks = (float)reading;
    return seconds * moveSpeed;
}

void updateMovement() {
    float step = frameStep();
    if (keyHeld(VK_LSHIFT) || keyHeld(VK_RSHIFT)) {
        step *= 0.35f;
    }
    if (keyHeld(VK_CONTROL)) {
        step *= 0.25f;
    }
    float theta = yaw * degreesToRadians;
    double sinTheta = sin((double)theta);
    double cosTheta = cos((double)theta);
    if (keyHeld(VK_UP) || keyHeld('W')) {
        viewPosX -= sinTheta * step;
        viewPosZ += cosTheta * step;
    }
    if (keyHeld(VK_DOWN) || keyHeld('S')) {
        viewPosX += sinTheta * step;
        viewPosZ -= cosTheta * step;
    }
    if (keyHeld(VK_LEFT) || keyHeld('A')) {
        viewPosX += cosTheta * step;
        viewPosZ += sinTheta * step;
    }
    if (keyHeld(VK_RIGHT) || keyHeld('D')) {
        viewPosX -= cosTheta * step;
        viewPosZ -= sinTheta * step;
    }

    CursorPoint point;
    if (!GetCursorPos(&point)) {
        // Leave the pointer alone, so the user can work in another window.
        pointerWasReadable = false;
        return;
    }
    if (!pointerWasReadable) {
        pointerWasReadable = true;
        SetCursorPos(anchorX, anchorY);
        return;
    }
    applyMouseLook(point.x, point.y);
}
