// What the files of the home reader share among themselves, file by file
// from the leaves up: the design's heights and levels, looks and polygons,
// cut-out shapes, a wall's pieces and faces, the walls, the levels' floors
// and slabs, the furniture. Plan points are in centimetres, x right, y down
// the page; map points in metres.
#pragma once

#include "plan_geometry.h"
#include "sh3d.h"

#include <array>
#include <string>
#include <vector>

// sh3d_read.cpp: an entry of the open home zip, at most limit bytes; false
// with the reason.
struct zip;
bool unpackHomeEntry(struct zip* archive, const char* name, size_t limit, std::string* bytes,
                     std::string* error);

// sh3d_design.cpp: heights and levels, in centimetres (levelElevation in sh3d.h).
// How far the level's walls reach down through the slab under its floor:
// its floor's thickness above the lowest level, none on it or on no level.
double slabUnder(const HomeDesign& design, const std::string& level);
double wallHeight(const HomeDesign& design, const HomeWall& wall);
// The top of the highest wall on no level, or the home's wall height when
// there is none.
double highestWallTop(const HomeDesign& design);
// Where the room's ceiling is.
double ceilingOf(const HomeDesign& design, const HomeRoom& room);
const HomeLevel* levelOf(const HomeDesign& design, const std::string& id);
// The ceiling of the lowest level drawn (of the rooms on no level when
// there are none), over which an overview cuts the home away.
double lowestCeiling(const HomeDesign& design);

// sh3d_looks.cpp: a look of one colour, shared by every face of it; of the
// texture's image instead when the home holds it.
int homeLook(Model* model, const HomeColor& color);
int homeLook(Model* model, const HomeDesign& design, const HomeColor& color,
             const HomeTexture& texture);
// The home's texture images decoded into the model, named in the design;
// one that cannot be had becomes a note and its surfaces keep their colour.
void loadHomeTextures(const char* path, HomeDesign* design, Model* model);
using MapPoint = std::array<double, 3>;
// A plan point at an elevation (centimetres) as a map point (metres).
inline MapPoint mapPoint(PlanPoint p, double elevation) {
    return {inMetres(p.x), inMetres(elevation), inMetres(p.y)};
}
// Texture coordinates of a map point: u = u[0..2] . p + u[3], v likewise.
struct TexturePlane {
    double u[4] = {0, 0, 0, 0}, v[4] = {0, 0, 0, 0};
};
// The flat polygon's triangles, each with its corners in the order that
// makes its front face along `facing`.
std::vector<std::array<size_t, 3>> facingTriangles(const std::vector<MapPoint>& corners,
                                                   const double facing[3]);
// Adds the flat polygon (map units) as triangles facing along `facing`.
void addHomePolygon(Model* model, const std::vector<MapPoint>& corners, const double facing[3],
                    int look, const TexturePlane& plane = {});
// Tiles of a floor's texture on the plan, as the designer lays them.
TexturePlane floorPlane(const HomeTexture& texture);

// sh3d_cutout.cpp: a cut-out shape (SVG path data) as polygons over the
// unit square of an opening's front, curves flattened; false with the
// reason.
bool parseCutOutShape(const char* path, std::vector<PlanPolygon>* outline, std::string* error);

// sh3d_wall_faces.cpp: the faces of one straight piece of a wall, its two
// sides with the doors' and windows' shapes cut out, its top, its bare ends
// and the reveals inside its openings.
struct WallFrame {
    PlanPoint start, dir, left;          // left: unit normal towards the left side
    double length, half;                 // half: half the thickness
    double base, heightStart, heightEnd; // the foot, and the top above it
    double foot = 0;  // the level's floor above the base: the slab the wall stands through
    int look[4];      // left side, right side, left colour, right colour
    int topLook = -1; // the top's own colour; -1: each half its side's
};

// One side of the piece: from a to b on the plan, which lie at ua and ub
// along the piece's axis.
struct Side {
    PlanPoint a, b;
    double ua = 0, ub = 0;
    PlanPoint facing;
    TexturePlane plane;
};

// The point of the side at u along the piece's axis.
inline PlanPoint sidePoint(const Side& side, double u) {
    double span = side.ub - side.ua;
    double t = span != 0 ? (u - side.ua) / span : 0.0;
    return side.a + (side.b - side.a) * t;
}

// The part of an opening's shape that lies on the piece, as polygons over
// (u along the axis, v above the base), counter-clockwise.
struct CutOut {
    std::vector<PlanPolygon> polygons;
    double uMin, uMax;
};

// sh3d_openings.cpp: the doors and windows read once for every wall: each
// one's shape, polygons over its front's unit square (none for the whole
// front), and where on the plan it stands, so that a piece of wall looks
// only at the openings near it and a home's walls take no longer than
// their openings times their walls.
using OpeningShape = std::vector<PlanPolygon>;
struct Openings {
    std::vector<OpeningShape> shapes;
    PlanGrid near; // each opening's reach on the plan
};
Openings openingsOf(const HomeDesign& design, Model* model);
// The openings that may stand across the piece, in the design's order.
std::vector<size_t> openingsNear(const Openings& openings, const WallFrame& frame);

std::vector<CutOut> cutsOf(const HomeDesign& design, const Openings& openings, const HomeWall& wall,
                           const WallFrame& frame);
TexturePlane sidePlane(const WallFrame& frame, const HomeTexture& texture, PlanPoint facing);
void addSide(Model* model, const WallFrame& frame, const Side& side,
             const std::vector<CutOut>& cuts, int look);
void addTop(Model* model, const WallFrame& frame, const Side& left, const Side& right);
void addEnd(Model* model, const WallFrame& frame, const Side& left, const Side& right, bool atEnd);
void addReveals(Model* model, const WallFrame& frame, const Side& left, const Side& right,
                const CutOut& cut);

// sh3d_baseboards.cpp: the side's baseboard, a slim box against it, broken
// where an opening reaches down into it; closed at the side's start or end
// when asked. Its outer face ends where `outer` does (mitred at a joint),
// square at a break.
void addBaseboard(Model* model, const HomeDesign& design, const WallFrame& frame, const Side& side,
                  const Side& outer, const std::vector<CutOut>& cuts, const HomeBaseboard& board,
                  int sideLook, bool closeStart, bool closeEnd);

// sh3d_walls.cpp: every wall, piece by piece.
void buildWalls(const HomeDesign& design, Model* model);
// Each wall's outline on the plan as it is built, joints and all, its left
// side from start to end, then its right side back; in the design's order,
// empty for a wall that is not built.
std::vector<PlanPolygon> wallPlanOutlines(const HomeDesign& design);

// sh3d_slab_edge.cpp: the edge of a room's slab from bottom up to top
// (centimetres), facing out, but where it lies within one of the walls'
// outlines.
void addSlabEdge(Model* model, const HomeRoom& room, double bottom, double top, int look,
                 const std::vector<PlanPolygon>& walls);

// sh3d_levels.cpp: levels at one elevation share their floors' plane:
// where floors of such levels overlap, the floor of the level later in the
// order shows. For each room, true when its floor has such a floor over
// it, which buildLevelFloors then draws only where it shows.
std::vector<bool> floorsUnderAnother(const HomeDesign& design);
// Those floors, and the slab under each room above the lowest level, seen
// from below.
void buildLevelFloors(const HomeDesign& design, Model* model);

// sh3d_tilt.cpp: a piece's pitch and roll as the designer turns its model
// fitted to its box (centimetres about the box's centre, before the turn on
// the plan), and the tilted model centred anew on its own extent.
struct PieceTilt {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double middle[3] = {0, 0, 0}; // the tilted model's centre, moved to the box's
    double height = 0;            // the tilted model's, from its foot to its top
};
PieceTilt tiltOf(const HomePiece& piece, const std::vector<MapPoint>& fitted);
void tiltPoint(const PieceTilt& tilt, const double q[3], double out[3]);

// sh3d_furniture.cpp: each piece's model read from the home's entries
// through the importer's usual path, fitted to its box and placed; what
// cannot be read becomes a note and is left out. Glass is left out too, and
// counted, unless kept (drawn opaque).
void buildFurniture(const char* path, const HomeDesign& design, bool keepGlass, Model* model);

// sh3d_catalogue_colours.cpp: the colour the designer gives a name of its
// catalogue's materials, measured; false for a name it does not know.
bool catalogueColourOf(const std::string& name, float rgb[3]);
// Whether the designer draws that name mostly see-through: glass.
bool catalogueSeeThrough(const std::string& name);
// Its ambient colour likewise, which the designer's lights show it by.
bool catalogueAmbientOf(const std::string& name, float rgb[3]);

// sh3d_colour_names.cpp: the colour a material's name names ("amber",
// "flltgrey", "bone2"), or false, leaving rgb as it was, for a name that
// names none.
bool colourOfMaterialName(const std::string& name, float rgb[3]);
// Materials of an OBJ model that it names but no material library of it
// defines take the colour their names name; for each look, whether it is
// one the designer draws as glass.
std::vector<bool> colourUndefinedMaterials(const std::string& file, Model* model);

// sh3d_outdoors.cpp: the home's ground, a square at its feet a little
// under its lowest floor, and its sky, a box around it facing in and lit
// by its own light, both within the programs' far distance from anywhere
// in the house built so far.
void buildOutdoors(const HomeDesign& design, Model* model);

// sh3d_lights.cpp: the lights the designer's 3D view shows a home under,
// for the import to answer with the walk's.
ModelLights designerLights(const HomeEnvironment& environment);
