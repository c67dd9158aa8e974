// Triangles to the map's quads: two triangles that share an edge, lie in one
// plane, show the same look and continue one texture mapping make one quad;
// every other triangle is a quad of its own.
#include "tools/import/import.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Corner 2 of a written quad may stray this far from the plane of corners
// 0, 1 and 3 (the map checker allows 0.001).
const double planeSlack = 0.0002;
// Smallest sine of a corner angle: anything flatter is no convex quad.
const double minCornerSine = 1e-3;

struct Vec {
    double x, y, z;
};

Vec at(const float* p) {
    return {p[0], p[1], p[2]};
}
Vec sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec a) {
    return std::sqrt(dot(a, a));
}

uint64_t mixBits(uint64_t h, const float* p) {
    for (int i = 0; i < 3; i++) {
        uint32_t bits;
        memcpy(&bits, &p[i], sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

// A directed edge from corner a to corner b, by the exact bits of its ends.
uint64_t edgeKey(const float* a, const float* b) {
    return mixBits(mixBits(0xcbf29ce484222325ull, a), b);
}

struct EdgeEntry {
    uint64_t key;
    int triangle;
    int edge; // runs from corner `edge` to corner `edge + 1`
};

bool samePoint(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool sameUv(const float* a, const float* b) {
    return std::fabs(a[0] - b[0]) <= 1e-6f * (1.0f + std::fabs(a[0])) &&
           std::fabs(a[1] - b[1]) <= 1e-6f * (1.0f + std::fabs(a[1]));
}

// The quad made of two triangles, with the shared edge from corner 0 to
// corner 2: GL's split of the quad then draws exactly the two triangles.
Quad pairQuad(const Triangle& t1, int e1, const Triangle& t2, int e2) {
    int i = e1, j = (e1 + 1) % 3, k = (e1 + 2) % 3; // t1: k, i, j counter-clockwise
    int m = (e2 + 2) % 3;                           // t2: m, j, i
    const float* corners[4] = {t1.corners[i], t2.corners[m], t1.corners[j], t1.corners[k]};
    const float* uvs[4] = {t1.uv[i], t2.uv[m], t1.uv[j], t1.uv[k]};
    Quad quad;
    for (int c = 0; c < 4; c++) {
        memcpy(quad.corners[c], corners[c], sizeof quad.corners[c]);
        memcpy(quad.uv[c], uvs[c], sizeof quad.uv[c]);
    }
    quad.look = t1.look;
    return quad;
}

// The smallest sine of the quad's four corner angles, or 0 when it is not
// a convex quad that the map draws as it is.
double quadShape(const Quad& quad) {
    Vec c[4];
    for (int i = 0; i < 4; i++) {
        c[i] = at(quad.corners[i]);
    }
    Vec normal = cross(sub(c[1], c[0]), sub(c[3], c[0]));
    double normalLength = length(normal);
    if (!(normalLength > 0.0)) {
        return 0.0;
    }
    if (std::fabs(dot(normal, sub(c[2], c[0]))) / normalLength > planeSlack) {
        return 0.0;
    }
    double smallest = 1.0;
    for (int i = 0; i < 4; i++) {
        Vec in = sub(c[i], c[(i + 3) % 4]), out = sub(c[(i + 1) % 4], c[i]);
        double lengths = length(in) * length(out);
        if (!(lengths > 0.0)) {
            return 0.0;
        }
        double sine = dot(cross(in, out), normal) / (lengths * normalLength);
        smallest = std::min(smallest, sine);
    }
    return smallest;
}

// Whether the far corner of t2 lies in t1's plane and, for a textured look,
// where t1's own mapping puts it: one mapping across both triangles, so the
// quad shows the same whichever way it is split.
bool continues(const Triangle& t1, int e1, const Triangle& t2, int e2, bool textured) {
    int i = e1, j = (e1 + 1) % 3, k = (e1 + 2) % 3;
    int m = (e2 + 2) % 3;
    Vec a = at(t1.corners[k]), b = at(t1.corners[i]), c = at(t1.corners[j]);
    Vec d = at(t2.corners[m]);
    Vec normal = cross(sub(b, a), sub(c, a));
    double normalLength = length(normal);
    double size = std::max({length(sub(b, a)), length(sub(c, a)), length(sub(d, a))});
    double distance = std::fabs(dot(normal, sub(d, a))) / normalLength;
    if (!(distance <= std::min(planeSlack, 1e-5 * size))) {
        return false;
    }
    if (!textured) {
        return true;
    }
    if (!sameUv(t1.uv[i], t2.uv[(e2 + 1) % 3]) || !sameUv(t1.uv[j], t2.uv[e2])) {
        return false;
    }
    // d in t1's barycentric coordinates, through the plane's two edges.
    Vec u = sub(b, a), w = sub(c, a), p = sub(d, a);
    double uu = dot(u, u), uw = dot(u, w), ww = dot(w, w), pu = dot(p, u), pw = dot(p, w);
    double det = uu * ww - uw * uw;
    double beta = (ww * pu - uw * pw) / det, gamma = (uu * pw - uw * pu) / det;
    double alpha = 1.0 - beta - gamma;
    for (int axis = 0; axis < 2; axis++) {
        double predicted = alpha * t1.uv[k][axis] + beta * t1.uv[i][axis] + gamma * t1.uv[j][axis];
        double actual = t2.uv[m][axis];
        if (!(std::fabs(predicted - actual) <= 1e-4 * (1.0 + std::fabs(actual)))) {
            return false;
        }
    }
    return true;
}

Quad singleQuad(const Triangle& t) {
    Quad quad;
    for (int c = 0; c < 4; c++) {
        int from = c < 3 ? c : 2;
        memcpy(quad.corners[c], t.corners[from], sizeof quad.corners[c]);
        memcpy(quad.uv[c], t.uv[from], sizeof quad.uv[c]);
    }
    quad.look = t.look;
    return quad;
}

} // namespace

std::vector<Quad> mergeTriangles(const std::vector<Triangle>& triangles,
                                 const std::vector<Look>& looks) {
    std::vector<EdgeEntry> edges;
    edges.reserve(triangles.size() * 3);
    for (size_t t = 0; t < triangles.size(); t++) {
        for (int e = 0; e < 3; e++) {
            edges.push_back(
                {edgeKey(triangles[t].corners[e], triangles[t].corners[(e + 1) % 3]), (int)t, e});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const EdgeEntry& a, const EdgeEntry& b) {
        return a.key != b.key
                   ? a.key < b.key
                   : (a.triangle != b.triangle ? a.triangle < b.triangle : a.edge < b.edge);
    });

    std::vector<char> used(triangles.size(), 0);
    std::vector<Quad> quads;
    quads.reserve(triangles.size());
    for (size_t t = 0; t < triangles.size(); t++) {
        if (used[t]) {
            continue;
        }
        used[t] = 1;
        const Triangle& t1 = triangles[t];
        bool textured = t1.look >= 0 && t1.look < (int)looks.size() && looks[t1.look].image >= 0;
        // Of the neighbours that fit, the one giving the squarest quad: a
        // grid of rectangles cut in two pairs back into its rectangles.
        double best = minCornerSine;
        Quad bestQuad;
        int bestTriangle = -1;
        for (int e = 0; e < 3; e++) {
            const float* from = t1.corners[e];
            const float* to = t1.corners[(e + 1) % 3];
            uint64_t key = edgeKey(to, from);
            auto first = std::lower_bound(
                edges.begin(), edges.end(), key,
                [](const EdgeEntry& entry, uint64_t value) { return entry.key < value; });
            for (auto it = first; it != edges.end() && it->key == key; ++it) {
                const Triangle& t2 = triangles[it->triangle];
                if (used[it->triangle] || t2.look != t1.look ||
                    !samePoint(t2.corners[it->edge], to) ||
                    !samePoint(t2.corners[(it->edge + 1) % 3], from) ||
                    !continues(t1, e, t2, it->edge, textured)) {
                    continue;
                }
                Quad quad = pairQuad(t1, e, t2, it->edge);
                double shape = quadShape(quad);
                if (shape > best) {
                    best = shape;
                    bestQuad = quad;
                    bestTriangle = it->triangle;
                }
            }
        }
        if (bestTriangle >= 0) {
            used[bestTriangle] = 1;
            quads.push_back(bestQuad);
        } else {
            quads.push_back(singleQuad(t1));
        }
    }
    return quads;
}
