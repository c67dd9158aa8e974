#include "app.h"

int main(int argc, char** argv) {
#ifdef ROOMWALK_WINDOWED
    return runRoomwalk(argc, argv, windowedSettings);
#else
    return runRoomwalk(argc, argv, fullScreenSettings);
#endif
}
