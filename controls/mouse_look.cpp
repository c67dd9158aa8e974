#include "mouse_look.h"

#include "platform.h"
#include "state.h"

void applyMouseLook(int x, int y) {
    // A still mouse must neither turn the view nor cost a warp (a round trip
    // to the X server) every frame.
    if (x == anchorX && y == anchorY) {
        return;
    }
    // One wrap per frame, not a loop: a turn of more than a full circle in one
    // frame is only brought back over later frames.
    yaw = yaw + (x - anchorX) * mouseSensitivity;
    if (yaw > 180.0f) {
        yaw -= 360.0f;
    }
    if (yaw < -180.0f) {
        yaw += 360.0f;
    }
    pitch = pitch + (y - anchorY) * mouseSensitivity;
    if (pitch > 90.0f) {
        pitch = 90.0f;
    }
    if (pitch < -90.0f) {
        pitch = -90.0f;
    }
    SetCursorPos(anchorX, anchorY);
}
