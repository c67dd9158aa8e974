// What the design says of heights and levels, asked by the readers and the
// builders alike.
#include "sh3d_internal.h"

#include <algorithm>

// Answers questions of height from the design alone, changing nothing and putting a default
// wherever a value is missing. A wall or level height of zero or less counts as not given and
// yields to the design's wall height. Levels are found by id, the first match winning, and two of
// the functions take the front of the list as the lowest level.
double wallHeight(const HomeDesign& design, const HomeWall& wall) {
    return wall.height > 0 ? wall.height : design.wallHeight;
}

double highestWallTop(const HomeDesign& design) {
    // Below any real height, so that it survives when no wall without a level is found and the
    // design's height is returned.
    double top = -1;
    for (const HomeWall& wall : design.walls) {
        if (wall.level.empty()) {
            // A sloping wall counts by its higher end: 250 rising to 300 gives 300.
            top = std::max({top, wallHeight(design, wall), wall.heightAtEnd});
        }
    }
    return top >= 0 ? top : design.wallHeight;
}

const HomeLevel* levelOf(const HomeDesign& design, const std::string& id) {
    for (const HomeLevel& level : design.levels) {
        if (level.id == id) {
            return &level;
        }
    }
    return nullptr;
}

double levelElevation(const HomeDesign& design, const std::string& level) {
    const HomeLevel* found = levelOf(design, level);
    return found ? found->elevation : 0;
}

double slabUnder(const HomeDesign& design, const std::string& level) {
    for (const HomeLevel& candidate : design.levels) {
        // The lowest level, and any at its elevation, gets no slab.
        if (candidate.id == level && candidate.elevation > design.levels.front().elevation) {
            return std::max(0.0, candidate.floorThickness);
        }
    }
    return 0;
}

double ceilingOf(const HomeDesign& design, const HomeRoom& room) {
    const HomeLevel* level = levelOf(design, room.level);
    if (!level) {
        return design.noLevelCeiling;
    }
    // A level at 260 with height 250 has its ceiling at 510.
    return level->elevation + (level->height > 0 ? level->height : design.wallHeight);
}

double lowestCeiling(const HomeDesign& design) {
    if (design.levels.empty()) {
        return design.noLevelCeiling;
    }
    const HomeLevel& lowest = design.levels.front(); // in order once the hidden are gone
    return lowest.elevation + (lowest.height > 0 ? lowest.height : design.wallHeight);
}
