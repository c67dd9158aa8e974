// roomwalk-shot and roomwalk-thumbnailer: a house, a map or models drawn as
// a picture without a window, by the viewer's own drawing code on the
// offscreen platform, and written as a PNG.
#pragma once

#include "drawing.h"
#include "map_file.h"
#include "report.h"
#include "start_pose.h"

#include <cstdint>
#include <string>
#include <vector>

struct Map;

enum class ViewKind { Start, Overview, Pose };

// What a picture shows, how large it is, and the budgets it is made within.
struct ShotView {
    ViewKind kind = ViewKind::Start;
    StartPose pose = {};     // with ViewKind::Pose: the eye in map units
    bool fullScreen = false; // the full-screen program's field of view and far distance
    int width = 400, height = 320;
    int64_t maxSurfaces = 0;    // a map with more is not drawn; 0 for no limit
    double importSeconds = 0.0; // models' import stopped past this; 0 for no limit
};

// The overview: where the eye stands to see the whole house from above and
// in front, a little to the right, framed in a picture of that aspect with
// the settings' field of view. *farDistance gets the far plane that keeps
// all of it, at least the settings' own. False when the map has no surface
// with finite corners. A home's sky and ground frame nothing: a home is
// known by its sky, or told (cutHome) once its cut has taken the sky away.
bool overviewPose(const Map& map, const WindowSettings& settings, double aspect, bool cutHome,
                  StartPose* pose, double* farDistance);

// The overview of a home shows its rooms, as its designer's aerial view
// does: when the house folder holds the importer's map_info/overview.txt
// ("cut-above Y"), the surfaces at or above that height are left out of
// the map (its ceilings, upper levels and roof), save the faces looking up
// in that plane, the walls' tops. Returns whether it was cut so.
bool cutForOverview(Map* map, const char* cutPath);

// An RGBA picture, rows from the top down.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Draws the house in the folder (one holding map_info/house.txt), read as
// the programs read it, and works in that folder while it does, going back
// to the caller's afterwards. Problems
// that still leave a picture (a texture that cannot be read) come back as
// warnings beside true.
bool drawHouse(const std::string& houseFolder, const ShotView& view, Picture* picture,
               std::vector<Diagnostic>* problems);

// A house held open for drawing many pictures of one size, as the tour
// draws its frames: the map as read, the start it holds and the pose the
// view asks for, and the GL context with its textures loaded.
struct HouseDrawing {
    MapHandle map;
    StartPose start = {}, pose = {};
    int width = 0, height = 0;
    int previousFolder = -1; // the caller's working folder, gone back to on closing
};
// Reads the house in the folder (and works in that folder while it is
// open, until closeHouseDrawing) and makes the context; false with the problems, warnings for
// textures that cannot be read beside true.
bool openHouseDrawing(const std::string& houseFolder, const ShotView& view, HouseDrawing* drawing,
                      std::vector<Diagnostic>* problems);
// The house from pose, as the programs draw a frame; false with the reason
// the picture could not be read back.
bool drawPose(const HouseDrawing& drawing, const StartPose& pose, Picture* picture,
              std::string* reason);
// Releases the context and goes back to the caller's folder; false, with
// errno, when it could not go back.
bool closeHouseDrawing(HouseDrawing* drawing);

// Halves both sides, each pixel the mean of four weighted by their alpha,
// so that edges against a transparent background stay their own colour.
Picture halved(const Picture& picture);

// Writes the picture as a PNG, whole or not at all: into a file beside
// path, renamed into place. False with the reason.
bool writePng(const Picture& picture, const std::string& path, Diagnostic* problem);

// The picture of what the command line names, as both programs draw it: a
// house folder, its map_info/house.txt, or models, which are imported into
// `work` (a folder the caller made for it, removed here once the house is
// drawn) by roomwalk-import, run as a program with importOptions as they
// are. False when nothing was drawn; every problem goes into problems,
// those that still leave a picture (a texture that cannot be read) beside
// true. A stop signal passes to the importer and gives false with *stopped
// set.
bool drawInputs(const std::vector<std::string>& inputs, const std::string& work,
                const std::vector<std::string>& importOptions, const ShotView& view,
                Picture* picture, std::vector<Diagnostic>* problems, int* stopped);

// The house that inputs name: a house folder as it is, or models imported
// into work by roomwalk-import as drawInputs imports them. Sets *house;
// false with the problem, or with *stopped set by a stop signal. An import
// that takes more than seconds (when over 0) is ended and refused.
bool houseToDraw(const std::vector<std::string>& inputs, const std::string& work,
                 const std::vector<std::string>& importOptions, double seconds, std::string* house,
                 Diagnostic* problem, int* stopped);

// The two programs; each returns its exit status.
int runShot(int argc, char** argv);
int runThumbnailer(int argc, char** argv);
