// What loads but draws wrongly in the map itself: texture indices, the
// shape of each quad, the material and the numbers.
#include "map_check.h"

#include "geometry.h"

#include <cmath>

namespace {

// The drawing takes the normal from corners 0, 1 and 3 alone; corner 2 is
// only checked against their plane.
void checkShape(const char* path, int line, int index, const Surface& surface,
                std::vector<Diagnostic>* found) {
    const float(*v)[3] = surface.vertices;
    Vec3 u = sub(pointAt(v[1]), pointAt(v[0])), w = sub(pointAt(v[3]), pointAt(v[0]));
    Vec3 normal = cross(u, w);
    double area = length(normal);
    // Relative, so that a tiny quad is not taken for a degenerate one.
    if (area <= 1e-6 * std::sqrt(dot(u, u) * dot(w, w))) {
        found->push_back(diagnosticAt(
            Severity::Warning, path, line,
            "surface %d: zero normal: corners 0, 1 and 3 coincide or lie on a line", index));
        return;
    }
    double offPlane = std::fabs(dot(normal, sub(pointAt(v[2]), pointAt(v[0])))) / area;
    if (offPlane > planeTolerance) {
        found->push_back(diagnosticAt(Severity::Warning, path, line,
                                      "surface %d: corner 2 lies %g off the plane of corners 0, 1 "
                                      "and 3",
                                      index, offPlane));
    }
}

// The material of a textured surface is never set, so only a coloured one
// has a material to check.
void checkMaterial(const char* path, int line, int index, const Surface& surface,
                   std::vector<Diagnostic>* found) {
    struct Field {
        const char* name;
        const float* values;
        int count;
    };
    const Field fields[] = {{"COLOR", surface.color, 3},
                            {"SPECULAR", surface.specular, 3},
                            {"EMISSION", surface.emission, 3},
                            {"SHININESS", &surface.shininess, 1}};
    for (const Field& field : fields) {
        if (!allFinite(field.values, field.count)) {
            found->push_back(diagnosticAt(Severity::Warning, path, line,
                                          "surface %d: %s is not a finite number", index,
                                          field.name));
        }
    }
    if (std::isfinite(surface.shininess) &&
        (surface.shininess < 0.0f || surface.shininess > 128.0f)) {
        found->push_back(diagnosticAt(Severity::Warning, path, line,
                                      "surface %d: shininess %g is outside 0 to 128", index,
                                      surface.shininess));
    }
}

} // namespace

void checkSurface(const char* path, const SurfaceBlock& block, int index, const Surface& surface,
                  int numTextures, std::vector<Diagnostic>* found) {
    int line = block.line;
    if (!block.textured) {
        checkMaterial(path, line, index, surface, found);
    } else if (surface.textureIndex < 0 || surface.textureIndex >= numTextures) {
        found->push_back(diagnosticAt(Severity::Warning, path, line,
                                      "surface %d: texture %d is not in the list of %d textures",
                                      index, surface.textureIndex, numTextures));
    }
    bool cornersFinite = true;
    for (int corner = 0; corner < 4; corner++) {
        if (!allFinite(surface.vertices[corner], 3)) {
            found->push_back(diagnosticAt(Severity::Warning, path, line,
                                          "surface %d: corner %d is not a finite number", index,
                                          corner));
            cornersFinite = false;
        }
    }
    if (cornersFinite) {
        checkShape(path, line, index, surface, found);
    }
}
