// The outline a door or window cuts through its wall: the designer gives it
// as SVG path data over the unit square of the piece's front (x across its
// width, y down from its top), arched and round windows as elliptical arcs.
// Curves are flattened here, each into a bounded number of straight edges,
// so that an outline never holds more than maxCutOutPoints corners.
#include "sh3d_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// A curve is cut into edges turning at most this much, and at most this many.
const double curveStep = pi / 16;
const int maxCurveEdges = 32;
// Corners further than this outside the unit square are not an outline the
// designer would write.
const double maxOutside = 1.0;

struct PathRead {
    const char* at = nullptr;
    std::vector<PlanPolygon>* outline = nullptr;
    PlanPoint pen = {0, 0}, start = {0, 0};
    size_t points = 0;
    std::string* error = nullptr;
};

void skipSeparators(PathRead* read) {
    while (*read->at && (std::isspace((unsigned char)*read->at) || *read->at == ',')) {
        read->at++;
    }
}

bool number(PathRead* read, double* value) {
    skipSeparators(read);
    char* end;
    *value = std::strtod(read->at, &end);
    if (end == read->at || !std::isfinite(*value)) {
        return false;
    }
    read->at = end;
    return true;
}

// Arc flags may be written without a separator ("a1,1 0 11 1,0").
bool flag(PathRead* read, bool* value) {
    skipSeparators(read);
    if (*read->at != '0' && *read->at != '1') {
        return false;
    }
    *value = *read->at++ == '1';
    return true;
}

bool point(PathRead* read, bool relative, PlanPoint* p) {
    if (!number(read, &p->x) || !number(read, &p->y)) {
        return false;
    }
    if (relative) {
        *p = *p + read->pen;
    }
    return true;
}

bool lineTo(PathRead* read, PlanPoint p) {
    if (std::fabs(p.x - 0.5) > 0.5 + maxOutside || std::fabs(p.y - 0.5) > 0.5 + maxOutside) {
        *read->error = "a corner lies far outside the piece";
        return false;
    }
    if (++read->points > maxCutOutPoints) {
        *read->error = "more than " + std::to_string(maxCutOutPoints) + " corners";
        return false;
    }
    if (read->outline->empty()) {
        read->outline->push_back({read->pen});
    }
    read->outline->back().push_back(p);
    read->pen = p;
    return true;
}

// Clamped before it becomes an int: a curve's turn can be past any int's
// range, or no number at all.
int edgesFor(double turn) {
    double edges = std::ceil(std::fabs(turn) / curveStep);
    return edges > maxCurveEdges ? maxCurveEdges : edges >= 1 ? (int)edges : 1;
}

// An elliptical arc from the pen to `to`, its centre found from the end
// points and flags as SVG defines it; radii too small to reach are grown.
bool arcTo(PathRead* read, double rx, double ry, double rotation, bool large, bool sweep,
           PlanPoint to) {
    PlanPoint from = read->pen;
    rx = std::fabs(rx), ry = std::fabs(ry);
    if (rx < 1e-9 || ry < 1e-9) {
        return lineTo(read, to);
    }
    double c = std::cos(radians(rotation)), s = std::sin(radians(rotation));
    double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    double grow = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (grow > 1) {
        rx *= std::sqrt(grow), ry *= std::sqrt(grow);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (large == sweep) {
        k = -k;
    }
    double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    double cx = c * cx1 - s * cy1 + (from.x + to.x) / 2;
    double cy = s * cx1 + c * cy1 + (from.y + to.y) / 2;
    PlanPoint u = {(x1 - cx1) / rx, (y1 - cy1) / ry}, v = {(-x1 - cx1) / rx, (-y1 - cy1) / ry};
    double theta = angleBetween({1, 0}, u), turn = angleBetween(u, v);
    if (!sweep && turn > 0) {
        turn -= 2 * pi;
    } else if (sweep && turn < 0) {
        turn += 2 * pi;
    }
    int edges = edgesFor(turn);
    for (int i = 1; i < edges; i++) {
        double a = theta + turn * i / edges;
        double ex = rx * std::cos(a), ey = ry * std::sin(a);
        if (!lineTo(read, {cx + c * ex - s * ey, cy + s * ex + c * ey})) {
            return false;
        }
    }
    return lineTo(read, to);
}

// Quadratic (two controls given) or cubic Bézier curves from the pen.
bool curveTo(PathRead* read, const PlanPolygon& controls) {
    PlanPoint p0 = read->pen;
    double turn = 0;
    PlanPoint last = p0;
    for (const PlanPoint& p : controls) {
        turn += length(p - last);
        last = p;
    }
    int edges = edgesFor(turn * 4); // about a quarter unit of length an edge
    for (int i = 1; i <= edges; i++) {
        double t = (double)i / edges, u = 1 - t;
        PlanPoint p = controls.size() == 2
                          ? p0 * (u * u) + controls[0] * (2 * u * t) + controls[1] * (t * t)
                          : p0 * (u * u * u) + controls[0] * (3 * u * u * t) +
                                controls[1] * (3 * u * t * t) + controls[2] * (t * t * t);
        if (!lineTo(read, p)) {
            return false;
        }
    }
    return true;
}

// One command's arguments, as many times as they are repeated.
bool command(PathRead* read, char letter) {
    bool relative = std::islower((unsigned char)letter);
    char kind = (char)std::toupper((unsigned char)letter);
    do {
        PlanPoint p = read->pen;
        double rx, ry, rotation;
        bool large, sweep;
        if (kind == 'M') {
            if (!point(read, relative, &p)) {
                return false;
            }
            read->outline->push_back({p});
            read->pen = read->start = p;
            kind = 'L'; // further pairs draw lines
        } else if (kind == 'L' || kind == 'H' || kind == 'V') {
            bool ok = kind == 'L'   ? point(read, relative, &p)
                      : kind == 'H' ? number(read, &p.x)
                                    : number(read, &p.y);
            if (kind == 'H' && relative) {
                p.x += read->pen.x;
            } else if (kind == 'V' && relative) {
                p.y += read->pen.y;
            }
            if (!ok || !lineTo(read, p)) {
                return false;
            }
        } else if (kind == 'A') {
            if (!number(read, &rx) || !number(read, &ry) || !number(read, &rotation) ||
                !flag(read, &large) || !flag(read, &sweep) || !point(read, relative, &p) ||
                !arcTo(read, rx, ry, rotation, large, sweep, p)) {
                return false;
            }
        } else if (kind == 'Q' || kind == 'C') {
            PlanPolygon controls(kind == 'Q' ? 2 : 3);
            for (PlanPoint& control : controls) {
                if (!point(read, relative, &control)) {
                    return false;
                }
            }
            if (!curveTo(read, controls)) {
                return false;
            }
        } else if (kind == 'Z') {
            read->pen = read->start;
            return true;
        } else {
            *read->error = std::string("the command '") + letter + "' is not read";
            return false;
        }
        skipSeparators(read);
    } while (*read->at && !std::isalpha((unsigned char)*read->at));
    return true;
}

} // namespace

bool parseCutOutShape(const char* path, std::vector<PlanPolygon>* outline, std::string* error) {
    outline->clear();
    error->clear();
    PathRead read;
    read.at = path, read.outline = outline, read.error = error;
    skipSeparators(&read);
    while (*read.at) {
        char letter = *read.at++;
        if (!command(&read, letter)) {
            if (error->empty()) {
                *error = std::string("the command '") + letter + "' has bad numbers";
            }
            outline->clear();
            return false;
        }
        skipSeparators(&read);
    }
    std::vector<PlanPolygon> kept;
    for (PlanPolygon& polygon : *outline) {
        PlanPolygon corners;
        for (const PlanPoint& p : polygon) {
            if (corners.empty() || length(p - corners.back()) > 1e-9) {
                corners.push_back(p);
            }
        }
        while (corners.size() > 1 && length(corners[0] - corners.back()) <= 1e-9) {
            corners.pop_back();
        }
        polygon = std::move(corners);
        if (polygon.size() >= 3) {
            kept.push_back(std::move(polygon));
        }
    }
    *outline = std::move(kept);
    if (outline->empty()) {
        *error = "it encloses nothing";
        return false;
    }
    return true;
}
