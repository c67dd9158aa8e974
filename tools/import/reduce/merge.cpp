// Triangles to the map's quads: two triangles that share an edge, lie in one
// plane, show the same look and continue one texture mapping make one quad;
// every other triangle is a quad of its own.
#include "merge.h"

#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint64_t pointHash(const float* p) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 3; i++) {
        uint32_t bits;
        memcpy(&bits, &p[i], sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

namespace {

// Corner 2 of a written quad may stray this far from the plane of corners
// 0, 1 and 3 (the map checker allows 0.001).
const double planeSlack = 0.0002;
// Smallest sine of a corner angle: anything flatter is no convex quad.
const double minCornerSine = 1e-3;
// The map takes a surface's normal from the angle at corner 0 alone, and
// its checker warns when that angle's sine is under 1e-6: a lone triangle
// starts at a corner ten times wider than that. The simplifier leaves
// slivers whose first corner is flat; one flat at every corner has no area
// to show.
const double minNormalSine = 1e-5;

// An edge by the exact bits of its two ends, whichever way it runs, so that
// the two triangles of a shared edge sort next to each other.
uint64_t edgeKey(const float* a, const float* b) {
    uint64_t ha = pointHash(a), hb = pointHash(b);
    uint64_t low = ha < hb ? ha : hb, high = ha < hb ? hb : ha;
    uint64_t h = (low ^ (high * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

bool samePoint(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool sameUv(const float* a, const float* b) {
    return std::fabs(a[0] - b[0]) <= 1e-6f * (1.0f + std::fabs(a[0])) &&
           std::fabs(a[1] - b[1]) <= 1e-6f * (1.0f + std::fabs(a[1]));
}

// The quad made of two triangles, with the shared edge from corner 0 to
// corner 2: GL's split of the quad then draws exactly the two triangles.
// (Paired textured triangles continue one mapping, so they may start
// elsewhere: see upright.)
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
    Vec3 c[4];
    for (int i = 0; i < 4; i++) {
        c[i] = pointAt(quad.corners[i]);
    }
    Vec3 normal = cross(sub(c[1], c[0]), sub(c[3], c[0]));
    double normalLength = length(normal);
    if (!(normalLength > 0.0)) {
        return 0.0;
    }
    if (std::fabs(dot(normal, sub(c[2], c[0]))) / normalLength > planeSlack) {
        return 0.0;
    }
    double smallest = 1.0;
    for (int i = 0; i < 4; i++) {
        Vec3 in = sub(c[i], c[(i + 3) % 4]), out = sub(c[(i + 1) % 4], c[i]);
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
    Vec3 a = pointAt(t1.corners[k]), b = pointAt(t1.corners[i]), c = pointAt(t1.corners[j]);
    Vec3 d = pointAt(t2.corners[m]);
    Vec3 normal = cross(sub(b, a), sub(c, a));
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
    Vec3 u = sub(b, a), w = sub(c, a), p = sub(d, a);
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

// The pair's one mapping draws the same whichever corner the quad starts
// at, so it starts at the corner showing the image's top left: a face that
// shows a whole image once bakes to that image the right way up.
Quad upright(const Quad& quad) {
    int first = 0;
    for (int c = 1; c < 4; c++) {
        if (quad.uv[c][0] - quad.uv[c][1] < quad.uv[first][0] - quad.uv[first][1]) {
            first = c;
        }
    }
    Quad turned = quad;
    for (int c = 0; c < 4; c++) {
        memcpy(turned.corners[c], quad.corners[(first + c) % 4], sizeof turned.corners[c]);
        memcpy(turned.uv[c], quad.uv[(first + c) % 4], sizeof turned.uv[c]);
    }
    return turned;
}

// The sine of the triangle's angle at corner c.
double cornerSine(const Triangle& t, int c) {
    Vec3 at = pointAt(t.corners[c]);
    Vec3 u = sub(pointAt(t.corners[(c + 1) % 3]), at), w = sub(pointAt(t.corners[(c + 2) % 3]), at);
    double lengths = length(u) * length(w);
    double sine = lengths > 0.0 ? length(cross(u, w)) / lengths : 0.0;
    return std::isfinite(sine) ? sine : 0.0;
}

// The corner a lone triangle's quad starts at: its own first when the map
// lights it from there, as most are, else its widest; -1 when none is wide
// enough.
int normalCorner(const Triangle& t) {
    int best = 0;
    double bestSine = cornerSine(t, 0);
    for (int c = 1; c < 3 && bestSine <= minNormalSine; c++) {
        double sine = cornerSine(t, c);
        if (sine > bestSine) {
            best = c;
            bestSine = sine;
        }
    }
    return bestSine > minNormalSine ? best : -1;
}

// The triangle as a quad starting at corner first, turning the same way.
Quad singleQuad(const Triangle& t, int first) {
    Quad quad;
    for (int c = 0; c < 4; c++) {
        int from = (first + (c < 3 ? c : 2)) % 3;
        memcpy(quad.corners[c], t.corners[from], sizeof quad.corners[c]);
        memcpy(quad.uv[c], t.uv[from], sizeof quad.uv[c]);
    }
    quad.look = t.look;
    return quad;
}

// Every edge of every triangle as one number: its key above, its place
// (triangle * 3 + edge) in the low bits, so that a plain sort of numbers
// groups the edges by key in a fixed order. Keys cut short may fall
// together; the corners are compared anyway.
struct EdgeIndex {
    std::vector<uint64_t> edges;    // sorted
    std::vector<uint32_t> sortedAt; // where each place stands in edges
    uint64_t placeMask;
};

EdgeIndex indexEdges(const std::vector<Triangle>& triangles) {
    size_t count = triangles.size() * 3;
    int placeBits = 1;
    while (placeBits < 63 && ((uint64_t)1 << placeBits) < count) {
        placeBits++;
    }
    EdgeIndex index;
    index.placeMask = ((uint64_t)1 << placeBits) - 1;
    index.edges.resize(count);
    for (size_t t = 0; t < triangles.size(); t++) {
        for (int e = 0; e < 3; e++) {
            uint64_t key = edgeKey(triangles[t].corners[e], triangles[t].corners[(e + 1) % 3]);
            index.edges[t * 3 + e] = (key & ~index.placeMask) | (t * 3 + e);
        }
    }
    std::sort(index.edges.begin(), index.edges.end());
    // An edge's sharers are the entries around it with the same key.
    index.sortedAt.resize(count);
    for (size_t i = 0; i < count; i++) {
        index.sortedAt[index.edges[i] & index.placeMask] = (uint32_t)i;
    }
    return index;
}

// A triangle not yet used, and the quad it makes with the best neighbour.
struct Pairing {
    double best = minCornerSine;
    Quad quad;
    int other = -1;
};

// Tries the unused neighbours of triangle t across edge e.
void tryEdge(const std::vector<Triangle>& triangles, const EdgeIndex& index,
             const std::vector<char>& used, size_t t, int e, bool textured, Pairing* pairing) {
    const Triangle& t1 = triangles[t];
    const float* from = t1.corners[e];
    const float* to = t1.corners[(e + 1) % 3];
    size_t at = index.sortedAt[t * 3 + e];
    uint64_t key = index.edges[at] & ~index.placeMask;
    size_t first = at;
    while (first > 0 && (index.edges[first - 1] & ~index.placeMask) == key) {
        first--;
    }
    for (size_t i = first; i < index.edges.size() && (index.edges[i] & ~index.placeMask) == key;
         i++) {
        size_t other = (size_t)(index.edges[i] & index.placeMask) / 3;
        int otherEdge = (int)((index.edges[i] & index.placeMask) % 3);
        const Triangle& t2 = triangles[other];
        if (other == t || used[other] || t2.look != t1.look ||
            !samePoint(t2.corners[otherEdge], to) ||
            !samePoint(t2.corners[(otherEdge + 1) % 3], from) ||
            !continues(t1, e, t2, otherEdge, textured)) {
            continue;
        }
        Quad quad = pairQuad(t1, e, t2, otherEdge);
        double shape = quadShape(quad);
        if (shape > pairing->best) {
            pairing->best = shape;
            pairing->quad = quad;
            pairing->other = (int)other;
        }
    }
}

} // namespace

std::vector<Quad> mergeTriangles(const std::vector<Triangle>& triangles,
                                 const std::vector<Look>& looks) {
    EdgeIndex index = indexEdges(triangles);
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
        Pairing pairing;
        for (int e = 0; e < 3; e++) {
            tryEdge(triangles, index, used, t, e, textured, &pairing);
        }
        if (pairing.other >= 0) {
            used[pairing.other] = 1;
            quads.push_back(textured ? upright(pairing.quad) : pairing.quad);
        } else if (int first = normalCorner(t1); first >= 0) {
            quads.push_back(singleQuad(t1, first));
        }
    }
    return quads;
}
