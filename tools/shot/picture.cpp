// A house drawn offscreen exactly as the programs draw their frame: the
// same reader, the same texture set, the same render state, projection and
// frame, only into a framebuffer without a window.
#include "shot.h"

#include "app.h"
#include "bitmap.h"
#include "files.h"
#include "map_file.h"
#include "offscreen.h"
#include "state.h"
#include "texture_file.h"
#include "textures.h"

#include <cerrno>
#include <fcntl.h>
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

StartPose poseFor(const Map& map, const ShotView& view, bool cutHome) {
    if (view.kind == ViewKind::Pose) {
        return view.pose;
    }
    StartPose pose = startPoseOf(map);
    double farDistance = windowSettings.farDistance;
    if (view.kind == ViewKind::Overview &&
        overviewPose(map, windowSettings, (double)view.width / view.height, cutHome, &pose,
                     &farDistance)) {
        // Only the overview looks from outside the far plane the programs
        // use; any other view is drawn with theirs.
        windowSettings.farDistance = farDistance;
    }
    return pose;
}

void releaseWorld() {
    releaseTextures();
    theMap = nullptr;
    closeOffscreen();
}

} // namespace

bool openHouseDrawing(const std::string& houseFolder, const ShotView& view, HouseDrawing* drawing,
                      std::vector<Diagnostic>* problems) {
    // Kept open so that closing goes back, and the caller's relative paths
    // mean what they meant before.
    drawing->previousFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (drawing->previousFolder < 0 || chdir(houseFolder.c_str()) != 0) {
        problems->push_back(errorIn(drawing->previousFolder < 0 ? "." : houseFolder, "%s",
                                    systemError(errno).c_str()));
        closeHouseDrawing(drawing);
        return false;
    }
    drawing->map = readToolMap(mapPath, problems);
    if (drawing->map && view.maxSurfaces > 0 && drawing->map->numSurfaces > view.maxSurfaces) {
        // Named whole: the caller did not hand over the folder's inside.
        problems->push_back(errorIn(inFolder(houseFolder, mapPath),
                                    "%d surfaces, more than the %lld a picture here draws",
                                    drawing->map->numSurfaces, (long long)view.maxSurfaces));
        drawing->map.reset();
    }
    if (!drawing->map) {
        closeHouseDrawing(drawing);
        return false;
    }
    windowSettings = view.fullScreen ? fullScreenSettings : windowedSettings;
    // The cut takes a home's sky away with its roof: framing then has to be
    // told the ground is the home's.
    bool cutHome =
        view.kind == ViewKind::Overview && cutForOverview(drawing->map.get(), overviewCutPath);
    drawing->start = startPoseOf(*drawing->map);
    drawing->pose = poseFor(*drawing->map, view, cutHome);
    drawing->width = view.width;
    drawing->height = view.height;

    std::string reason;
    if (!openOffscreen(view.width, view.height, &reason)) {
        problems->push_back(errorIn("", "cannot draw without a window: %s", reason.c_str()));
        drawing->map.reset();
        closeHouseDrawing(drawing);
        return false;
    }
    theMap = drawing->map.get();
    textureProblems = problems;
    startScene(readTexture);
    textureProblems = nullptr;
    setProjection(view.width, view.height);
    return true;
}

bool drawPose(const HouseDrawing& drawing, const StartPose& pose, Picture* picture,
              std::string* reason) {
    float start[5];
    startValuesOf(pose, start);
    Map& map = *drawing.map;
    map.startX = start[0], map.startY = start[1], map.startZ = start[2];
    map.startPitch = start[3], map.startYaw = start[4];
    initView();
    drawFrame(false);
    picture->width = drawing.width;
    picture->height = drawing.height;
    return readOffscreen(&picture->rgba, reason);
}

bool closeHouseDrawing(HouseDrawing* drawing) {
    if (drawing->map) {
        releaseWorld();
        drawing->map.reset();
    }
    bool back = true;
    if (drawing->previousFolder >= 0) {
        back = fchdir(drawing->previousFolder) == 0;
        close(drawing->previousFolder);
        drawing->previousFolder = -1;
    }
    return back;
}

bool drawHouse(const std::string& houseFolder, const ShotView& view, Picture* picture,
               std::vector<Diagnostic>* problems) {
    HouseDrawing drawing;
    if (!openHouseDrawing(houseFolder, view, &drawing, problems)) {
        return false;
    }
    std::string reason;
    bool read = drawPose(drawing, drawing.pose, picture, &reason);
    if (!read) {
        problems->push_back(errorIn("", "cannot read the picture back: %s", reason.c_str()));
    }
    if (!closeHouseDrawing(&drawing)) {
        problems->push_back(errorIn(".", "cannot go back: %s", systemError(errno).c_str()));
        read = false;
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
