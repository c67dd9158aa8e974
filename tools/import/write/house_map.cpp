// The imported house's map, written with the core's map writer.
#include "files.h"
#include "house.h"
#include "map_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// The quad as the map's surface record: its bake, the mean colour of the
// bake it gave up, or its look's material.
Surface surfaceOf(const Quad& quad, const Look& look, int image, const FlatColour* flat) {
    Surface surface = {};
    memcpy(surface.vertices, quad.corners, sizeof surface.vertices);
    surface.textureIndex = image;
    if (image < 0 && flat) {
        memcpy(surface.color, flat->rgb, sizeof flat->rgb);
    } else if (image < 0) {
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

// The programs bind each surface's texture as they draw it, and Mesa pays
// for every change of texture: surfaces showing one image are written one
// after another, the coloured ones first, each group in the model's order.
std::vector<size_t> drawingOrder(const BakeSet& set, size_t count) {
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto image = [&](size_t q) { return q < set.quadImage.size() ? set.quadImage[q] : -1; };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return image(a) < image(b); });
    return order;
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
    for (size_t q : drawingOrder(set, quads.size())) {
        int image = q < set.quadImage.size() ? set.quadImage[q] : -1;
        int flat = q < set.quadFlat.size() ? set.quadFlat[q] : -1;
        writeSurface(&writer, surfaceOf(quads[q], looks[quads[q].look], image,
                                        flat >= 0 ? &set.flatColours[flat] : nullptr));
    }
    int error = endMap(&writer);
    if (error) {
        *problem = cannotWrite(path, error);
    }
    return error == 0;
}

bool writeOverviewCut(const char* path, double cut, Diagnostic* problem) {
    FILE* file = fopen(path, "w");
    if (!file) {
        *problem = cannotWrite(path, errno);
        return false;
    }
    fprintf(file,
            "# roomwalk-shot's overview of this home leaves out what lies above this height\n"
            "# (map units): its ceilings, the levels above its lowest one and its roof.\n"
            "cut-above %.9g\n",
            cut);
    bool written = !ferror(file);
    int error = errno;
    if (fclose(file) != 0 || !written) {
        *problem = cannotWrite(path, written ? errno : error);
        return false;
    }
    return true;
}
