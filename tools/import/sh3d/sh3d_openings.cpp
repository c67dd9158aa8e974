// The doors and windows of a home, read once for every wall: their shapes,
// and a grid of the plan that tells each piece of wall which openings stand
// near it. A home has about as many openings as walls, and each piece
// asking every opening would make the walls' time grow as their square.
#include "sh3d_internal.h"

#include <algorithm>
#include <set>

Openings openingsOf(const HomeDesign& design, Model* model) {
    Openings openings;
    std::set<std::string> noted;
    for (size_t i = 0; i < design.openings.size(); i++) {
        const HomeOpening& opening = design.openings[i];
        openings.shapes.emplace_back();
        std::string error;
        if (!opening.cutOutShape.empty() &&
            !parseCutOutShape(opening.cutOutShape.c_str(), &openings.shapes.back(), &error) &&
            noted.insert(opening.cutOutShape).second) {
            model->notes.push_back("\"" + opening.name + "\" cuts its whole box out of the wall: " +
                                   "its cut-out shape cannot be read (" + error + ")");
        }
        // However it is turned, the opening reaches no further from its
        // centre than its width and depth together.
        PlanPoint centre = {opening.x, opening.y}, reach = {1, 1};
        reach = reach * (opening.width + opening.depth);
        fileBox(&openings.near, i, centre - reach, centre + reach);
    }
    return openings;
}

std::vector<size_t> openingsNear(const Openings& openings, const WallFrame& frame) {
    PlanPoint end = frame.start + frame.dir * frame.length, margin = {1, 1};
    margin = margin * (frame.half + 1);
    PlanPoint low = {std::min(frame.start.x, end.x), std::min(frame.start.y, end.y)};
    PlanPoint high = {std::max(frame.start.x, end.x), std::max(frame.start.y, end.y)};
    return boxesNear(openings.near, low - margin, high + margin);
}
