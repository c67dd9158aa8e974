// Homes from Sweet Home 3D (.sh3d): a zip holding Home.xml, the design of
// walls, rooms, doors and windows, levels and cameras, in centimetres on a
// plan whose x runs right, y down the page (towards the viewer in 3D) and
// elevation up. The house is built from the design itself, in metres.
#pragma once

#include "model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A colour as the designer writes it, "FFRRGGBB"; set false for "as the
// designer's default".
struct HomeColor {
    bool set = false;
    float rgb[3] = {0.8f, 0.8f, 0.8f};
};

// An image entry tiled over a surface, each tile width x height
// centimetres.
struct HomeTexture {
    std::string image; // the entry; empty for none
    double width = 100, height = 100;
};

struct HomeLevel {
    std::string id, name;
    double elevation = 0, height = 0; // height 0: the home's wall height
    double floorThickness = 0;        // the slab under the level's rooms
    double elevationIndex = 0;        // the order of levels at one elevation
    bool viewable = true;             // false: hidden in the design, left out
};

// A strip along the foot of a wall's side; set false for none.
struct HomeBaseboard {
    bool set = false;
    double thickness = 0, height = 0;
    HomeColor color;
    HomeTexture texture;
};

struct HomeWall {
    std::string id, level, wallAtStart, wallAtEnd;
    double xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;
    double thickness = 0, height = 0, heightAtEnd = -1; // height 0: the home's
    double arcExtent = 0;                               // radians, 0 straight
    HomeColor left, right, top;
    HomeTexture leftTexture, rightTexture;
    HomeBaseboard leftBaseboard, rightBaseboard;
};

// A door or window: its box on the plan, at its elevation, and the shape
// it cuts in the walls it stands across (SVG path data over the unit square
// of its front, x across, y down); no shape: its whole front.
struct HomeOpening {
    std::string level, name, cutOutShape;
    double x = 0, y = 0, elevation = 0, angle = 0, width = 0, depth = 0, height = 0;
};

// What the design sets on one of a model's materials, found by its name:
// a colour or a texture instead of the model's own, and its shininess.
struct HomeMaterial {
    std::string name;
    HomeColor color;
    HomeTexture texture;
    double shininess = -1; // below 0: the model's own
};

// A piece of furniture, door, window or light with its model entry.
struct HomePiece {
    std::string level, name, model;
    double x = 0, y = 0, elevation = 0, angle = 0, width = 0, depth = 0, height = 0;
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // the model's own turn, row by row
    bool mirrored = false;
    // The look over the model's own: the colour over everything, else the
    // texture, else the materials named.
    HomeColor color;
    HomeTexture texture;
    std::vector<HomeMaterial> materials;
};

struct HomeRoom {
    std::string level, name;
    std::vector<double> points; // x, y pairs
    bool floorVisible = true, ceilingVisible = true;
    HomeColor floor, ceiling;
    HomeTexture floorTexture, ceilingTexture;
};

struct HomeCamera {
    std::string name;
    double x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};

struct HomeDesign {
    double wallHeight = 250;
    // Rooms on no level have their ceiling over the highest wall's top, as
    // the designer's 3D view puts it, so a sloping wall that rises past its
    // neighbours lifts the whole ceiling; set once all is read.
    double noLevelCeiling = 250;
    std::vector<HomeLevel> levels;
    std::vector<HomeWall> walls;
    std::vector<HomeOpening> openings;
    std::vector<HomeRoom> rooms;
    std::vector<HomePiece> pieces;
    std::map<std::string, int> images; // texture entry -> index in the model's images
    bool hasObserver = false;
    HomeCamera observer;
    std::vector<HomeCamera> viewpoints; // the stored, named cameras
};

// Limits a home is held to, so that a hostile file is refused early.
const size_t maxHomeXmlBytes = 64u << 20;
const int64_t maxHomeElements = 200000;
const int64_t maxHomeTextures = 256; // as the house's baked images
const size_t maxRoomPoints = 1000;   // ear clipping takes up to their cube
const double maxHomeLength = 1e6;    // centimetres: 10 km
const size_t maxCutOutPoints = 256;  // corners of an opening's outline

// A cut-out shape (SVG path data) as polygons, curves flattened; false with
// the reason.
bool parseCutOutShape(const char* path, std::vector<std::vector<std::array<double, 2>>>* outline,
                      std::string* error);

// True for a path named .sh3d.
bool isHomePath(const char* path);
// Home.xml's text into the design; false with the reason in words for the
// modeller. Entity declarations are refused outright.
bool parseHomeXml(const char* text, size_t size, HomeDesign* design, std::string* error);
// The design of the .sh3d at path; false with the reason.
bool readHomeDesign(const char* path, HomeDesign* design, std::string* error);
// Walls with their openings cut, the rooms' floors and ceilings, in map
// units, and the observer as the model's camera.
void buildHome(const HomeDesign& design, Model* model);
// A camera of the design as a pose in map units.
StartPose poseOf(const HomeCamera& camera);
// The whole read, as readModel does it for other models.
bool readHome(const char* path, const ImportOptions& options, Model* model, Diagnostic* problem);
// What a run reads each file with: a home by readHome, any other model by
// readModel.
bool readModelOrHome(const char* path, const ImportOptions& options, Model* model,
                     Diagnostic* problem);

// Leaves out the levels the design hides (viewable='false') with everything
// on them, saying so in one note, and orders the levels by elevation, then
// by their index among levels at the same elevation.
void keepViewableLevels(HomeDesign* design, std::vector<std::string>* notes);

// Used by the builders: a look of one colour, shared by every face of it;
// of the texture's image instead when the home holds it.
int homeLook(Model* model, const HomeColor& color);
int homeLook(Model* model, const HomeDesign& design, const HomeColor& color,
             const HomeTexture& texture);
// Texture coordinates of a map point: u = u[0..2] . p + u[3], v likewise.
struct TexturePlane {
    double u[4] = {0, 0, 0, 0}, v[4] = {0, 0, 0, 0};
};
// Adds the plane polygon (map units) as triangles facing along `facing`,
// ears clipped so that concave outlines fill only their inside.
void addHomePolygon(Model* model, const std::vector<std::array<double, 3>>& corners,
                    const double facing[3], int look, const TexturePlane& plane = {});
// The home's texture images decoded into the model, named in the design;
// one that cannot be had becomes a note and its surfaces keep their colour.
void loadHomeTextures(const char* path, HomeDesign* design, Model* model);
void buildWalls(const HomeDesign& design, Model* model);
// A wall's outline on the plan as it is built, joints and all: its left
// side from start to end, then its right side back.
using PlanOutline = std::vector<std::array<double, 2>>;
// Each wall's, in the design's order; empty for a wall that is not built.
std::vector<PlanOutline> wallPlanOutlines(const HomeDesign& design);
// The edge of a room's slab from bottom up to top (centimetres), facing
// out, but where it lies within one of the walls' outlines.
void addSlabEdge(Model* model, const HomeRoom& room, double bottom, double top, int look,
                 const std::vector<PlanOutline>& walls);
// The top of the highest wall on no level, or the home's wall height when
// there is none.
double highestWallTop(const HomeDesign& design);
// Where the room's ceiling is, in centimetres.
double ceilingOf(const HomeDesign& design, const HomeRoom& room);
// Levels at one elevation share their floors' plane: where floors of such
// levels overlap, the floor of the level later in the order shows. True
// when the room's floor has such a floor over it, which buildLevelFloors
// then draws only where it shows.
bool floorUnderAnother(const HomeDesign& design, const HomeRoom& room);
// Those floors, and the slab under each room above the lowest level, seen
// from below.
void buildLevelFloors(const HomeDesign& design, Model* model);
// Tiles of a floor's texture on the plan, as the designer lays them.
TexturePlane floorPlane(const HomeTexture& texture);
// Each piece's model read from the home's entries through the importer's
// usual path, fitted to its box and placed; what cannot be read becomes a
// note and is left out.
void buildFurniture(const char* path, const HomeDesign& design, Model* model);
// The colour a material's name names ("amber", "flltgrey", "bone2"), or
// false, leaving rgb as it was, for a name that names none.
bool colourOfMaterialName(const std::string& name, float rgb[3]);
// Materials of an OBJ model that it names but no material library of it
// defines take the colour their names name.
void colourUndefinedMaterials(const std::string& file, Model* model);
const size_t maxPieceEntryBytes = 256u << 20;
// An entry of the open home zip, at most limit bytes; false with the reason.
struct zip;
bool unpackHomeEntry(struct zip* archive, const char* name, size_t limit, std::string* bytes,
                     std::string* error);
double levelElevation(const HomeDesign& design, const std::string& level);
// How far the level's walls reach down through the slab under its floor:
// its floor's thickness above the lowest level, none on it or on no level.
double slabUnder(const HomeDesign& design, const std::string& level);
