// The imported house's map, written with the core's map writer.
#include "files.h"
#include "house.h"
#include "map_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// The quad as the map's surface record: its bake, or its look's material.
Surface surfaceOf(const Quad& quad, const Look& look, int image) {
    Surface surface = {};
    memcpy(surface.vertices, quad.corners, sizeof surface.vertices);
    surface.textureIndex = image;
    if (image < 0) {
        memcpy(surface.color, look.color, sizeof look.color);
        memcpy(surface.specular, look.specular, sizeof look.specular);
        memcpy(surface.emission, look.emission, sizeof look.emission);
        surface.shininess = look.shininess;
    }
    return surface;
}

void writeHead(MapWriter* writer, const char* modelPath, const StartPose& start,
               const BakeSet& set) {
    writeComment(writer, std::string("Imported by roomwalk-import from ") + modelPath);
    char eye[100];
    snprintf(eye, sizeof eye, "eye at (%.9g, %.9g, %.9g)", start.eye[0], start.eye[1],
             start.eye[2]);
    writeComment(writer, eye);
    float values[5];
    startValuesOf(start, values);
    writeStart(writer, values);
    std::vector<std::string> names;
    for (const std::string& texture : set.names) {
        names.push_back("map_info/textures/" + texture);
    }
    writeTextures(writer, names);
}

} // namespace

bool writeHouseMap(const char* path, const char* modelPath, const StartPose& start,
                   const std::vector<Quad>& quads, const std::vector<Look>& looks,
                   const BakeSet& set, Diagnostic* problem) {
    MapWriter writer;
    if (!beginMap(&writer, path)) {
        *problem = cannotWrite(path, writer.error);
        return false;
    }
    writeHead(&writer, modelPath, start, set);
    writeSurfaceCount(&writer, (int)quads.size());
    for (size_t q = 0; q < quads.size(); q++) {
        int image = q < set.quadImage.size() ? set.quadImage[q] : -1;
        writeSurface(&writer, surfaceOf(quads[q], looks[quads[q].look], image));
    }
    int error = endMap(&writer);
    if (error) {
        *problem = cannotWrite(path, error);
    }
    return error == 0;
}
