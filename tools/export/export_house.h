// roomwalk-export: writes the house a map describes as glTF 2.0 or OBJ/MTL
// through Assimp's exporter.
#pragma once

#include "map.h"

#include <cstddef>
#include <cstdint>

struct aiScene;

enum class ExportFormat { Gltf, Glb, Obj, Unknown };

// Chosen by the extension of the output path, in any case.
ExportFormat formatOf(const char* path);

// One texture as a PNG file, in memory until it is written or embedded.
struct PngImage {
    uint8_t* bytes; // malloc'ed
    size_t size;
};

// Encodes a loaded BMP as PNG, top row first; false when there is no memory.
bool encodePng(const uint8_t* rows, int32_t width, int32_t height, int32_t rowSize, PngImage* png);

// Where the eye stands and how the camera is turned at the start pose, in
// map units. The view transform of the programs is a rotation about x by
// the pitch, then about y by the yaw, then the translation by the start
// values, applied to the world; the camera is its inverse: turned about x
// by -pitch, then about y by -yaw, and moved to the eye at minus the start
// values. Like a glTF camera it looks along its own -z with +y up.
struct StartPose {
    float eye[3];
    float rotation[4]; // quaternion x, y, z, w
};
StartPose startPose(const Map* map);

// The camera of roomwalk-windowed: 35 degrees high, 400 x 320, near and far
// planes 0.5 and 200 world units, which are 0.25 and 100 map units.
const double cameraYFov = 35.0 * 3.14159265358979323846 / 180.0;
const double cameraAspect = 1.25;
const double cameraNear = 0.25;
const double cameraFar = 100.0;
const char* const cameraName = "roomwalk-start";

// The scene of the house: a mesh per material (two triangles per surface,
// corners 0 1 2 and 0 2 3, the split Mesa draws a GL quad with), the
// programs' texture coordinates, flat normals, and the start camera.
// textures[i] is texture i as PNG (bytes null when no surface uses it).
// With embed the images go into the scene; otherwise the materials name
// texturePaths[i]. Null result, after a message: no memory, or a number in
// the map that is not finite.
aiScene* buildHouseScene(const char* mapPath, const Map* map, const PngImage* textures,
                         const char* const* texturePaths, bool embed);

// Adds the start camera to a glTF file that Assimp wrote without it, text
// (.gltf) or binary (.glb). False when the file does not read as expected.
bool addGltfCamera(const char* path, bool binary);

// The whole program: 0 written, 2 errors (nothing written).
int runExport(int argc, char** argv);
