// The house an import writes: where its walk starts and its map, beside the
// baked images.
#pragma once

#include "bake.h"
#include "merge.h"
#include "model.h"

#include <map>
#include <string>
#include <vector>

// The house of one or more models in shared coordinates: the quads of
// every model, with the looks and images they show.
struct GatheredHouse {
    std::vector<Quad> quads;
    std::vector<Look> looks;               // of every model; a quad's look indexes it
    std::vector<Image> images;             // a look's image indexes it
    std::map<std::string, int> imageFiles; // image file -> index in images
    int parts = 0;
    // The first model's: its camera, and the unit --start is given in.
    bool hasCamera = false;
    StartPose camera = {};
    double metresPerUnit = 1.0;
    // The lowest of the homes' overview cuts, in map units.
    bool hasOverviewCut = false;
    double overviewCut = 0;
};

// Answers the lights the model was made under (none: nothing to do) with
// the walk's: each quad's look, or for a textured one its bake, is set for
// the way the quad faces, so that it shows the shade it showed there; a
// textured face far brighter there than its texels can be made here shows
// its image's mean colour.
void answerLights(const ModelLights& lights, std::vector<Quad>* quads, std::vector<Look>* looks,
                  const std::vector<Image>& images);

// Adds a model read from partPath and paired into quads; its looks and
// images move to the house, an image file the house holds already is
// shared.
void gatherPart(GatheredHouse* house, Model* part, const std::string& partPath,
                const std::vector<Quad>& quads);

// Outside the model's bounds, in front of it (towards +z), the eye 1.7
// above its lowest point, looking at its middle; a model smaller than a
// person is looked down on from where all of it shows.
StartPose defaultStart(const std::vector<Quad>& quads);
// Where --start's eye (start: X Y Z in model units, pitch, yaw) stands in
// the map, for a model of metresPerUnit and up axis.
StartPose startFromOptions(const double start[5], double metresPerUnit, bool zUp);
// --start when given, else the first model's camera, else defaultStart. A
// camera that shows nothing of the house within the far distance is moved
// ahead along its line of sight, or replaced by defaultStart, and *note
// says so.
StartPose chooseStart(const ImportOptions& options, const GatheredHouse& house, std::string* note);

// A grid over the windowed program's view, for telling what a pose shows.
struct ViewGrid {
    int columns = 80, rows = 64;
};
// The share of the grid's cells that the quads cover seen from pose, within
// the windowed program's near and far planes.
double viewCoverage(const StartPose& pose, const std::vector<Quad>& quads,
                    const ViewGrid& grid = ViewGrid());

// Beside the map, for roomwalk-shot's overview alone (the walkers never
// read it): the height above which it cuts the house away. False with the
// reason.
bool writeOverviewCut(const char* path, double cut, Diagnostic* problem);

// The map of the quads, textured ones naming their bakes in
// map_info/textures/; false with the reason.
bool writeHouseMap(const char* path, const char* modelPath, const StartPose& start,
                   const std::vector<Quad>& quads, const std::vector<Look>& looks,
                   const BakeSet& set, Diagnostic* problem);
