#include "design_plan.h"

#include "sh3d.h"

#include <algorithm>
#include <cmath>

namespace {

const double metresPerCentimetre = 0.01;

// A door's frame stands within its box, this far in from each side at most
// (centimetres): only the leaf between is passable, so that the walk keeps
// its clearance from the frame as from the wall.
const double frameWidth = 10.0;

// The four corners of an opening's box on the plan less its frame, turned
// by its angle as the designer turns it, in map units (the plan's y is the
// map's z).
void boxCorners(const HomeOpening& opening, double corners[4][2]) {
    double c = std::cos(opening.angle), s = std::sin(opening.angle);
    double half = opening.width / 2 - std::min(frameWidth, opening.width / 4);
    const double sides[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
        double across = sides[k][0] * half, deep = sides[k][1] * opening.depth / 2;
        corners[k][0] = (opening.x + across * c - deep * s) * metresPerCentimetre;
        corners[k][1] = (opening.y + across * s + deep * c) * metresPerCentimetre;
    }
}

} // namespace

bool readDesignPlan(const std::string& path, DesignPlan* plan, std::string* reason) {
    HomeDesign design;
    if (!readHomeDesign(path.c_str(), &design, reason)) {
        return false;
    }
    std::vector<std::string> notes; // the importer has said them
    keepViewableLevels(&design, false, &notes);
    for (const HomeRoom& room : design.rooms) {
        DesignRoom each;
        each.name = room.name;
        each.floorY = levelElevation(design, room.level) * metresPerCentimetre;
        for (double value : room.points) {
            each.outline.push_back(value * metresPerCentimetre);
        }
        plan->rooms.push_back(each);
    }
    for (const HomeOpening& opening : design.openings) {
        DesignDoor door;
        door.bottom =
            (levelElevation(design, opening.level) + opening.elevation) * metresPerCentimetre;
        boxCorners(opening, door.corners);
        plan->doors.push_back(door);
    }
    for (const HomeCamera& camera : design.viewpoints) {
        plan->viewpoints.push_back(poseOf(camera));
    }
    return true;
}
