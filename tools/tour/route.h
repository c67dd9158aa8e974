// The tour's route, from the map's surfaces alone (no GL): where a person
// can walk at the start's floor, the rooms that floor falls into, and the
// path a visitor takes through them, one pose per frame.
#pragma once

#include "map.h"
#include "start_pose.h"

#include <cstdint>
#include <string>
#include <vector>

// The measures of a walk, in map units (metres) and seconds.
struct WalkRules {
    double cell = 0.05;      // the grid's side; grown for a large plot
    double clearance = 0.25; // from anything that stands in a walker's way
    double step = 0.3;       // floor within this of the start's is walkable
    double knee = 0.45;      // below this over the floor, a step or a rug
    double headroom = 0.15;  // above the eye, a lintel ducked under
    double speed = 1.0;      // walking, metres a second
    double fps = 30.0;
};

// A plan of cells over the start's floor, rows along +z, columns along +x.
struct WalkGrid {
    double originX = 0, originZ = 0, cell = 0.05; // the centre of cell 0
    int columns = 0, rows = 0;
    double floorY = 0, eyeY = 0;
    std::vector<uint8_t> walkable; // floor under foot and clear of everything
    std::vector<float> distance;   // to the nearest thing in the way, metres
};

// What a home's design says that its map cannot: its rooms' outlines, where
// its doors stand (their leaves are drawn shut, and a visitor opens them)
// and its saved viewpoints; in map units, each at the height of its floor.
struct DesignRoom {
    std::string name;
    double floorY = 0;
    std::vector<double> outline; // x, z pairs
};
struct DesignDoor {
    double bottom = 0;
    double corners[4][2]; // x, z on the plan
};
struct DesignPlan {
    std::vector<DesignRoom> rooms;
    std::vector<DesignDoor> doors;
    std::vector<StartPose> viewpoints; // the stored ones, in order
};

// Builds the grid around the start; false when there is no floor under it
// (a single object rather than a house) or the start has no finite pose.
// With a design, its doors at the start's floor are passable.
bool buildWalkGrid(const Map& map, const StartPose& start, const WalkRules& rules, WalkGrid* grid,
                   const DesignPlan* design = nullptr);

// The cell holding a point, or -1 outside the grid.
int cellAt(const WalkGrid& grid, double x, double z);
void cellCentre(const WalkGrid& grid, int cell, double* x, double* z);
// Whether every cell a straight line crosses is walkable.
bool walkableLine(const WalkGrid& grid, double x0, double z0, double x1, double z1);

// A room of the design, or an open area that doorways separate from the
// others.
struct Room {
    std::string name;                // the design's, when it names the room
    double middleX = 0, middleZ = 0; // a walkable point nearest the area's centre
    double area = 0;                 // walkable square metres
    bool reachable = false;          // on foot from the start
};

// The rooms of the grid's walkable floor, and the room of each cell (-1 for
// none). start is the cell the walk begins in. A design's rooms at the
// grid's floor name the areas in them, and each is visited even where no
// doorway sets it apart.
std::vector<Room> findRooms(const WalkGrid& grid, int start, std::vector<int>* roomOfCell,
                            const DesignPlan* design = nullptr);

// Where the eye is and looks in one frame.
using TourPoses = std::vector<StartPose>;

// The walk from the start through every reachable room, each visited at
// its middle with a slow look around. The first pose is start itself.
TourPoses roomsRoute(const WalkGrid& grid, const std::vector<Room>& rooms, const StartPose& start,
                     const WalkRules& rules);
// The walk from each viewpoint to the next, pausing at each; the first is
// the start. The video cuts to a viewpoint that cannot be walked to.
TourPoses viewpointsRoute(const WalkGrid* grid, const std::vector<StartPose>& viewpoints,
                          const WalkRules& rules);
// One slow turn around centre (map units) from the overview's pose, its eye
// kept at the same height and distance.
TourPoses orbitRoute(const StartPose& overview, const double centre[3], const WalkRules& rules);

// The centre of the map's bounds; false when no surface has finite corners.
bool mapCentre(const Map& map, double centre[3]);

// The note naming the rooms that cannot be reached, or empty.
std::string unreachableNote(const std::vector<Room>& rooms);
