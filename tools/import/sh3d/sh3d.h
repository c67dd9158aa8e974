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
    bool viewable = true;             // false: not drawn in the design, left out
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
    // Radians about the piece's width (pitch) and depth (roll), its box of
    // width, depth and height tilted by them about its centre.
    double pitch = 0, roll = 0;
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

// What the designer draws around the home: its ground, in a colour or a
// texture, and its sky. Unset colours: the designer's defaults. A Home.xml
// with no environment (the designer always writes one) has no outdoors.
struct HomeEnvironment {
    bool set = false;
    HomeColor ground = {true, {0xA8 / 255.0f, 0x55 / 255.0f, 0x3F / 255.0f}};
    HomeColor sky = {true, {0xCC / 255.0f, 0xE4 / 255.0f, 0xFC / 255.0f}};
    HomeColor light = {true, {0xD0 / 255.0f, 0xD0 / 255.0f, 0xD0 / 255.0f}};
    HomeTexture groundTexture;
};

struct HomeDesign {
    double wallHeight = 250;
    HomeEnvironment environment;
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
const int64_t maxHomeTextures = 256;          // as the house's baked images
const size_t maxRoomPoints = 1000;            // ear clipping takes up to their cube
const double maxHomeLength = 1e6;             // centimetres: 10 km
const size_t maxCutOutPoints = 256;           // corners of an opening's outline
const size_t maxPieceEntryBytes = 256u << 20; // a model or an image of the home

// True for a path named .sh3d.
bool isHomePath(const char* path);
// Home.xml's text into the design; false with the reason in words for the
// modeller. Entity declarations are refused outright.
bool parseHomeXml(const char* text, size_t size, HomeDesign* design, std::string* error);
// The design of the .sh3d at path; false with the reason.
bool readHomeDesign(const char* path, HomeDesign* design, std::string* error);
// Leaves out the levels the design does not draw (viewable or visible
// 'false') with everything on them, saying so in one note, unless allLevels;
// and orders the levels by elevation, then by their index among levels at
// the same elevation.
void keepViewableLevels(HomeDesign* design, bool allLevels, std::vector<std::string>* notes);
// The floor of the level, in centimetres above the home's ground.
double levelElevation(const HomeDesign& design, const std::string& level);
// A camera of the design as a pose in map units.
StartPose poseOf(const HomeCamera& camera);
// Walls with their openings cut, the rooms' floors and ceilings, in map
// units, and the observer as the model's camera.
void buildHome(const HomeDesign& design, Model* model);
// The whole read, as readModel does it for other models: the design, its
// textures, the house built and its furniture read through read/.
bool readHome(const char* path, const ImportOptions& options, Model* model, Diagnostic* problem);
