// The house of a home: its walls, the floors and ceilings of its rooms at
// their levels, and the observer's eye as where the walk starts.
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

void addRoom(const HomeDesign& design, const HomeRoom& room, bool underAnother, Model* model) {
    double floor = levelElevation(design, room.level), top = ceilingOf(design, room);
    const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    for (int ceiling = 0; ceiling < 2; ceiling++) {
        if (!(ceiling ? room.ceilingVisible : room.floorVisible)) {
            continue;
        }
        double y = inMetres(ceiling ? top : floor);
        std::vector<MapPoint> corners;
        for (size_t i = 0; i + 1 < room.points.size(); i += 2) {
            corners.push_back({inMetres(room.points[i]), y, inMetres(room.points[i + 1])});
        }
        const HomeTexture& texture = ceiling ? room.ceilingTexture : room.floorTexture;
        TexturePlane plane = floorPlane(texture);
        if (!ceiling && underAnother) {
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
        double factor = options.scale / centimetre;
        scaleModel(model, factor);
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
    pose.eye[0] = (float)inMetres(camera.x);
    pose.eye[1] = (float)inMetres(camera.z);
    pose.eye[2] = (float)inMetres(camera.y);
    // The designer's eye at yaw 0 looks down the plan (+y, the map's +z)
    // and turns towards -x as yaw grows; the walk's yaw 0 looks along -z.
    double yaw = std::fmod(degrees(camera.yaw) + 180.0, 360.0);
    pose.yaw = (float)(yaw < 0 ? yaw + 360.0 : yaw);
    pose.pitch = (float)degrees(camera.pitch);
    return pose;
}

void buildHome(const HomeDesign& design, Model* model) {
    buildWalls(design, model);
    std::vector<bool> under = floorsUnderAnother(design);
    for (size_t i = 0; i < design.rooms.size(); i++) {
        addRoom(design, design.rooms[i], under[i], model);
    }
    buildLevelFloors(design, model);
    buildOutdoors(design, model);
    model->lights = designerLights(design.environment);
    if (design.hasObserver) {
        model->hasCamera = true;
        model->camera = poseOf(design.observer);
    }
}

bool readHome(const char* path, const ImportOptions& options, Model* model, Diagnostic* problem) {
    HomeDesign design;
    std::string error;
    if (!readHomeDesign(path, &design, &error)) {
        *problem = errorIn(path, "%s", error.c_str());
        return false;
    }
    // A mistyped name is told before the work of building the whole home.
    if (!options.viewpoint.empty() &&
        std::none_of(design.viewpoints.begin(), design.viewpoints.end(),
                     [&](const HomeCamera& c) { return c.name == options.viewpoint; })) {
        std::string names;
        for (const HomeCamera& viewpoint : design.viewpoints) {
            names += (names.empty() ? "; it has \"" : ", \"") + viewpoint.name + "\"";
        }
        *problem = errorIn(path, "the home has no viewpoint named \"%s\"%s",
                           options.viewpoint.c_str(), names.c_str());
        return false;
    }
    keepViewableLevels(&design, options.allLevels, &model->notes);
    loadHomeTextures(path, &design, model);
    buildHome(design, model);
    for (const HomeCamera& viewpoint : design.viewpoints) {
        if (viewpoint.name == options.viewpoint) {
            model->hasCamera = true;
            model->camera = poseOf(viewpoint);
        }
        model->notes.push_back("viewpoint \"" + viewpoint.name + "\"");
    }
    buildFurniture(path, design, options.keepGlass, model);
    model->hasOverviewCut = true;
    model->overviewCut = inMetres(lowestCeiling(design));
    applyHomeOptions(options, model);
    model->counts.triangles = (int64_t)model->triangles.size();
    if (model->triangles.empty()) {
        *problem = errorIn(path, "the home has no walls or rooms to walk");
        return false;
    }
    return true;
}
