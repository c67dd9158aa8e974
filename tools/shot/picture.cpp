// A house drawn offscreen exactly as the programs draw their frame: the
// same reader, the same texture set, the same render state, projection and
// frame, only into a framebuffer without a window.
#include "shot.h"

#include "app.h"
#include "bitmap.h"
#include "map_file.h"
#include "offscreen.h"
#include "state.h"
#include "texture_file.h"
#include "textures.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Beside the map, the importer's height at which a home's overview is cut.
const char* const overviewCutPath = "map_info/overview.txt";

// Where the texture reader puts what it says, for the one drawing in hand.
std::vector<Diagnostic>* textureProblems = nullptr;

// A texture that cannot be read leaves its surfaces untextured, as in the
// programs, so the picture is still made: each problem is a warning.
void readTexture(const char* fileName, Bitmap* bitmap) {
    BitmapRead result;
    std::vector<Diagnostic> found;
    if (!readToolTexture(fileName, bitmap, &result, &found)) {
        for (Diagnostic& each : found) {
            if (each.severity == Severity::Error) {
                each.severity = Severity::Warning;
                each.text += "; its surfaces are drawn without it";
            }
            textureProblems->push_back(each);
        }
    }
}

StartPose poseFor(const Map& map, const ShotView& view) {
    if (view.kind == ViewKind::Pose) {
        return view.pose;
    }
    StartPose pose = startPoseOf(map);
    double farDistance = windowSettings.farDistance;
    if (view.kind == ViewKind::Overview &&
        overviewPose(map, windowSettings, (double)view.width / view.height, &pose, &farDistance)) {
        // Only the overview looks from outside the far plane the programs
        // use; any other view is drawn with theirs.
        windowSettings.farDistance = farDistance;
    }
    return pose;
}

void releaseWorld() {
    if (textureIds) {
        glDeleteTextures(theMap->numTextures, textureIds);
        delete[] textureIds;
        textureIds = nullptr;
    }
    theMap = nullptr;
    closeOffscreen();
}

} // namespace

bool drawHouse(const std::string& houseFolder, const ShotView& view, Picture* picture,
               std::vector<Diagnostic>* problems) {
    if (chdir(houseFolder.c_str()) != 0) {
        problems->push_back(errorIn(houseFolder, "%s", systemError(errno).c_str()));
        return false;
    }
    MapHandle map = readToolMap(mapPath, problems);
    if (!map) {
        return false;
    }
    windowSettings = view.fullScreen ? fullScreenSettings : windowedSettings;
    if (view.kind == ViewKind::Overview) {
        cutForOverview(map.get(), overviewCutPath);
    }
    float start[5];
    startValuesOf(poseFor(*map, view), start);
    map->startX = start[0], map->startY = start[1], map->startZ = start[2];
    map->startPitch = start[3], map->startYaw = start[4];

    std::string reason;
    if (!openOffscreen(view.width, view.height, &reason)) {
        problems->push_back(errorIn("", "cannot draw without a window: %s", reason.c_str()));
        return false;
    }
    theMap = map.get();
    textureProblems = problems;
    loadTexturesWith(readTexture);
    textureProblems = nullptr;
    initView();
    initRenderState();
    setProjection(view.width, view.height);
    drawFrame(false);
    picture->width = view.width;
    picture->height = view.height;
    bool read = readOffscreen(&picture->rgba, &reason);
    releaseWorld();
    if (!read) {
        problems->push_back(errorIn("", "cannot read the picture back: %s", reason.c_str()));
    }
    return read;
}

Picture halved(const Picture& picture) {
    Picture half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    half.rgba.assign((size_t)half.width * half.height * 4, 0);
    for (int y = 0; y < half.height; y++) {
        for (int x = 0; x < half.width; x++) {
            unsigned sums[4] = {0, 0, 0, 0};
            for (int corner = 0; corner < 4; corner++) {
                size_t from =
                    ((size_t)(2 * y + corner / 2) * picture.width + 2 * x + corner % 2) * 4;
                unsigned alpha = picture.rgba[from + 3];
                for (int channel = 0; channel < 3; channel++) {
                    sums[channel] += picture.rgba[from + channel] * alpha;
                }
                sums[3] += alpha;
            }
            uint8_t* to = &half.rgba[((size_t)y * half.width + x) * 4];
            for (int channel = 0; channel < 3; channel++) {
                to[channel] = sums[3] ? (uint8_t)((sums[channel] + sums[3] / 2) / sums[3]) : 0;
            }
            to[3] = (uint8_t)((sums[3] + 2) / 4);
        }
    }
    return half;
}
