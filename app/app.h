// Start-up and the frame loop.
#pragma once

// What tells the two programs apart; each program picks one when it is built.
struct WindowSettings {
    bool fullScreen;
    int x, y, width, height; // used only when not full screen
    double fieldOfView;      // vertical, degrees
    double farDistance;
};

extern const WindowSettings fullScreenSettings;
extern const WindowSettings windowedSettings;
extern WindowSettings windowSettings; // the one in force

// Relative to the working directory; messages print it as written here.
extern const char* const mapPath;

// Opens the window, loads the world and enters GLUT's loop. Returns -1 only
// when the map cannot be read; otherwise it never returns.
int runRoomwalk(int argc, char** argv, const WindowSettings& settings);

void initView();
void initRenderState();
void onReshape(int width, int height);
void onDisplay();
