// The house of a home: its walls, the floors and ceilings of its rooms at
// their levels, and the observer's eye as where the walk starts.
#include "sh3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Point = std::array<double, 3>;

const double pi = 3.14159265358979323846;
const double centimetre = 0.01; // metres: a home's unit

// Twice the signed area of triangle abc, positive when c lies to the left of the line from a to b.
// With a = (0,0), b = (1,0), c = (0,1) it gives 1; swapping b and c gives -1.
double cross2(const double a[2], const double b[2], const double c[2]) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Expects a, b, c counter-clockwise, which isEar has checked by then. A point on the border counts
// as inside.
bool inside(const double p[2], const double a[2], const double b[2], const double c[2]) {
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

// The triangle with its front along `facing`, whichever way its corners run.
void addFacing(Model* model, const Point& a, const Point& b, const Point& c, const double facing[3],
               int look, const TexturePlane& plane) {
    double u[3], v[3];
    for (int i = 0; i < 3; i++) {
        u[i] = b[i] - a[i], v[i] = c[i] - a[i];
    }
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The cross product of the two edges points to the side from which a, b, c run
    // counter-clockwise. If that is against `facing`, swapping b and c turns the front round; a
    // product of zero keeps the order given.
    bool front = n[0] * facing[0] + n[1] * facing[1] + n[2] * facing[2] >= 0;
    const Point* order[3] = {&a, front ? &b : &c, front ? &c : &b};
    double corners[3][3];
    float uv[3][2];
    for (int k = 0; k < 3; k++) {
        const Point& p = *order[k];
        for (int i = 0; i < 3; i++) {
            corners[k][i] = p[i];
        }
        // Texture coordinates come from the position alone, the fourth number being an offset, so
        // neighbouring triangles on one plane carry the pattern on without a seam.
        uv[k][0] = (float)(plane.u[0] * p[0] + plane.u[1] * p[1] + plane.u[2] * p[2] + plane.u[3]);
        uv[k][1] = (float)(plane.v[0] * p[0] + plane.v[1] * p[1] + plane.v[2] * p[2] + plane.v[3]);
    }
    addTriangle(model, corners, uv, look, false);
}

// The corners seen along the facing's largest axis, counter-clockwise.
std::vector<std::array<double, 2>> flatten(const std::vector<Point>& corners,
                                           const double facing[3]) {
    // Dropping the axis the facing leans on most keeps the projection from collapsing to a line.
    // The facing's sign plays no part: addHomePolygon settles the order of the corners and
    // addFacing the front.
    int drop = 0;
    for (int i = 1; i < 3; i++) {
        drop = std::fabs(facing[i]) > std::fabs(facing[drop]) ? i : drop;
    }
    // The two axes left, in cyclic order: for a floor facing up, y is dropped and each corner
    // becomes (z, x).
    int a = (drop + 1) % 3, b = (drop + 2) % 3;
    std::vector<std::array<double, 2>> flat;
    for (const Point& p : corners) {
        flat.push_back({p[a], p[b]});
    }
    return flat;
}

// The shoelace sum over the corners `at` lists, positive when they run counter-clockwise. The unit
// square from (0,0) by (1,0) and (1,1) to (0,1) sums to 2, so its area is 1.
double signedArea(const std::vector<std::array<double, 2>>& flat, const std::vector<size_t>& at) {
    double area = 0;
    for (size_t i = 0; i < at.size(); i++) {
        const auto& p = flat[at[i]];
        const auto& q = flat[at[(i + 1) % at.size()]];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return area / 2;
}

// Whether corner i can be cut off with its two neighbours, leaving the rest of the outline intact.
// Needs `at` counter-clockwise.
bool isEar(const std::vector<std::array<double, 2>>& flat, const std::vector<size_t>& at,
           size_t i) {
    size_t n = at.size();
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero at i = 0.
    const double* a = flat[at[(i + n - 1) % n]].data();
    const double* b = flat[at[i]].data();
    const double* c = flat[at[(i + 1) % n]].data();
    // A hollow corner is no ear, and neither is one on a straight line, whose triangle would have
    // no area.
    if (cross2(a, b, c) <= 0) {
        return false;
    }
    for (size_t j = 0; j < n; j++) {
        const double* p = flat[at[j]].data();
        bool corner = j == i || j == (i + 1) % n || j == (i + n - 1) % n;
        // A corner at the very place of the tip is passed over: it would count as inside by lying
        // on the border, and so block the ear.
        if (!corner && (p[0] != b[0] || p[1] != b[1]) && inside(p, a, b, c)) {
            return false;
        }
    }
    return true;
}

void addRoom(const HomeDesign& design, const HomeRoom& room, Model* model) {
    double floor = levelElevation(design, room.level), top = ceilingOf(design, room);
    const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    // The first pass lays the floor, the second the ceiling, each only if the room shows it.
    for (int ceiling = 0; ceiling < 2; ceiling++) {
        if (!(ceiling ? room.ceilingVisible : room.floorVisible)) {
            continue;
        }
        double y = (ceiling ? top : floor) / 100.0;
        std::vector<Point> corners;
        // The points are a flat list of x, y pairs, the plan's y becoming the map's z; an odd
        // number left at the end is ignored.
        for (size_t i = 0; i + 1 < room.points.size(); i += 2) {
            corners.push_back({room.points[i] / 100.0, y, room.points[i + 1] / 100.0});
        }
        const HomeTexture& texture = ceiling ? room.ceilingTexture : room.floorTexture;
        TexturePlane plane = floorPlane(texture);
        if (!ceiling && floorUnderAnother(design, room)) {
            continue; // buildLevelFloors draws it where it shows
        }
        int look = homeLook(model, design, ceiling ? room.ceiling : room.floor, texture);
        addHomePolygon(model, corners, ceiling ? down : up, look, plane);
    }
}

// A home's unit is the centimetre, always: --scale sets metres per
// centimetre as it sets metres per unit of any model, while --units and
// --up, which say how to read a model's numbers, leave a home as designed.
void applyHomeOptions(const ImportOptions& options, Model* model) {
    model->metresPerUnit = options.hasScale ? options.scale : centimetre;
    if (options.hasScale && options.scale != centimetre) {
        // The triangles were built in metres at a hundredth per unit, so only the ratio is
        // applied: a scale of 0.02 gives a factor of 2.
        double factor = options.scale / centimetre;
        for (Triangle& t : model->triangles) {
            for (auto& corner : t.corners) {
                for (float& value : corner) {
                    value = (float)(value * factor);
                }
            }
        }
        // The eye moves with the house, or the walk would start at the wrong spot; its angles need
        // no scaling.
        for (float& value : model->camera.eye) {
            value = (float)(value * factor);
        }
        char words[120];
        snprintf(words, sizeof words, "scaled %g times its real size by --scale", factor);
        model->unitNote = words;
    }
    if (options.units && options.units->metres != centimetre) {
        model->notes.push_back(std::string("--units ") + options.units->symbol +
                               " is not for a home: its lengths are centimetres as designed");
    }
    if (options.zUp) {
        model->notes.push_back("--up z is not for a home: it stands on its floors as designed");
    }
}

} // namespace

StartPose poseOf(const HomeCamera& camera) {
    StartPose pose;
    pose.eye[0] = (float)(camera.x / 100.0);
    // The plan's z is height, which is the map's y, so the last two coordinates trade places.
    pose.eye[1] = (float)(camera.z / 100.0);
    pose.eye[2] = (float)(camera.y / 100.0);
    // The designer's eye at yaw 0 looks down the plan (+y, the map's +z)
    // and turns towards -x as yaw grows; the walk's yaw 0 looks along -z.
    double yaw = std::fmod(camera.yaw * 180.0 / pi + 180.0, 360.0);
    // fmod keeps the sign of its input, so a negative rest is brought up by a full turn: a yaw of
    // -270 degrees gives -90, then 270. A yaw of 0 gives 180.
    pose.yaw = (float)(yaw < 0 ? yaw + 360.0 : yaw);
    pose.pitch = (float)(camera.pitch * 180.0 / pi);
    return pose;
}

// Tiles run along the plan's x and up the plan (towards -y), as the designer
// shows them from above.
TexturePlane floorPlane(const HomeTexture& texture) {
    TexturePlane plane;
    // Positions are in metres and tile sizes in centimetres: a tile 50 wide repeats 2 times per
    // metre.
    plane.u[0] = 100.0 / texture.width;
    plane.v[2] = -100.0 / texture.height;
    return plane;
}

// Returns the index of a plain look of exactly this colour, adding one only when there is none, so
// faces of one colour share a look.
int homeLook(Model* model, const HomeColor& color) {
    for (size_t i = 0; i < model->looks.size(); i++) {
        const Look& look = model->looks[i];
        if (look.image < 0 && look.color[0] == color.rgb[0] && look.color[1] == color.rgb[1] &&
            look.color[2] == color.rgb[2]) {
            return (int)i;
        }
    }
    Look look;
    for (int i = 0; i < 3; i++) {
        look.color[i] = color.rgb[i];
    }
    model->looks.push_back(look);
    return (int)model->looks.size() - 1;
}

// Cuts the outline into triangles by clipping ears. A simple outline of n corners gives n - 2 of
// them: a pentagon loses two ears and its last three corners make the third.
void addHomePolygon(Model* model, const std::vector<Point>& corners, const double facing[3],
                    int look, const TexturePlane& plane) {
    if (corners.size() < 3) {
        return;
    }
    std::vector<std::array<double, 2>> flat = flatten(corners, facing);
    std::vector<size_t> at;
    for (size_t i = 0; i < corners.size(); i++) {
        at.push_back(i);
    }
    // isEar takes only left turns for ears, so a clockwise outline is walked backwards. The
    // visible side does not change, as addFacing orders each triangle by `facing`.
    if (signedArea(flat, at) < 0) {
        std::reverse(at.begin(), at.end());
    }
    while (at.size() > 3) {
        // `ear` equal to n means none found yet; the search stops at the first ear.
        size_t n = at.size(), ear = n;
        for (size_t i = 0; i < n && ear == n; i++) {
            ear = isEar(flat, at, i) ? i : n;
        }
        if (ear == n) {
            break; // crossing outline: what is left goes as a fan
        }
        addFacing(model, corners[at[(ear + n - 1) % n]], corners[at[ear]],
                  corners[at[(ear + 1) % n]], facing, look, plane);
        // Only the tip goes; its two neighbours become adjacent and may turn into ears themselves.
        at.erase(at.begin() + (long)ear);
    }
    // Usually three corners are left here, making one triangle.
    for (size_t i = 1; i + 1 < at.size(); i++) {
        addFacing(model, corners[at[0]], corners[at[i]], corners[at[i + 1]], facing, look, plane);
    }
}

int homeLook(Model* model, const HomeDesign& design, const HomeColor& color,
             const HomeTexture& texture) {
    auto image = design.images.find(texture.image);
    // The plain colour stands in when no texture is named, its image is not in the design, or the
    // image's index is negative.
    if (texture.image.empty() || image == design.images.end() || image->second < 0) {
        return homeLook(model, color);
    }
    for (size_t i = 0; i < model->looks.size(); i++) {
        // Looks with an image are shared by that image alone; the colour is not compared.
        if (model->looks[i].image == image->second) {
            return (int)i;
        }
    }
    Look look;
    look.image = image->second;
    model->looks.push_back(look);
    return (int)model->looks.size() - 1;
}

void buildHome(const HomeDesign& design, Model* model) {
    buildWalls(design, model);
    for (const HomeRoom& room : design.rooms) {
        addRoom(design, room, model);
    }
    buildLevelFloors(design, model);
    if (design.hasObserver) {
        model->hasCamera = true;
        model->camera = poseOf(design.observer);
    }
}

// On failure `problem` is set and false returned, while the model may already hold part of the
// house.
bool readHome(const char* path, const ImportOptions& options, Model* model, Diagnostic* problem) {
    HomeDesign design;
    std::string error;
    if (!readHomeDesign(path, &design, &error)) {
        *problem = errorIn(path, "%s", error.c_str());
        return false;
    }
    keepViewableLevels(&design, &model->notes);
    // Levels and textures are settled before buildHome, because homeLook consults the design's
    // images while the faces are made.
    loadHomeTextures(path, &design, model);
    buildHome(design, model);
    for (const HomeCamera& viewpoint : design.viewpoints) {
        // The chosen viewpoint replaces the observer's pose set by buildHome; of several with one
        // name, the last wins.
        if (viewpoint.name == options.viewpoint) {
            model->hasCamera = true;
            model->camera = poseOf(viewpoint);
        }
        model->notes.push_back("viewpoint \"" + viewpoint.name + "\"");
    }
    if (!options.viewpoint.empty() &&
        std::none_of(design.viewpoints.begin(), design.viewpoints.end(),
                     [&](const HomeCamera& c) { return c.name == options.viewpoint; })) {
        std::string names;
        for (const HomeCamera& viewpoint : design.viewpoints) {
            // The message lists the names there are, as in ; it has "Hall", "Garden". With no
            // viewpoints the list stays empty and the message ends at the name asked for.
            names += (names.empty() ? "; it has \"" : ", \"") + viewpoint.name + "\"";
        }
        *problem = errorIn(path, "the home has no viewpoint named \"%s\"%s",
                           options.viewpoint.c_str(), names.c_str());
        return false;
    }
    // Furniture is built before the options are applied, so that whatever triangles it adds are
    // scaled along with the house.
    buildFurniture(path, design, model);
    applyHomeOptions(options, model);
    model->counts.triangles = (int64_t)model->triangles.size();
    if (model->triangles.empty()) {
        *problem = errorIn(path, "the home has no walls or rooms to walk");
        return false;
    }
    return true;
}

bool readModelOrHome(const char* path, const ImportOptions& options, Model* model,
                     Diagnostic* problem) {
    if (isHomePath(path)) {
        return readHome(path, options, model, problem);
    }
    // Refused before the model is read, since a viewpoint means something only for a home.
    if (!options.viewpoint.empty()) {
        *problem = errorIn(path, "--viewpoint names a viewpoint of a Sweet Home 3D home (.sh3d)");
        return false;
    }
    return readModel(path, options, model, problem);
}
