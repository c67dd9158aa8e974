// roomwalk-export: writes the house a map describes as glTF 2.0 or OBJ/MTL
// through Assimp's exporter.
#pragma once

#include "map.h"
#include "report.h"
#include "start_pose.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct aiScene;

enum class ExportFormat { Gltf, Glb, Obj, Unknown };

// Chosen by the extension of the output path, in any case.
ExportFormat formatOf(const char* path);

// One texture as the bytes of a PNG file, until it is written or embedded.
using PngImage = std::vector<uint8_t>;

// How the camera is turned at the start pose, as a quaternion x, y, z, w.
// The view transform of the programs is a rotation about x by the pitch,
// then about y by the yaw, then the translation by the start values,
// applied to the world; the camera is its inverse: turned about x by
// -pitch, then about y by -yaw, and moved to the eye. Like a glTF camera it
// looks along its own -z with +y up.
void cameraRotation(const StartPose& pose, float quaternion[4]);

// The camera of roomwalk-windowed (drawing.h) as a glTF camera holds it:
// the vertical field of view in radians, the aspect of the window, and the
// near and far planes in map units.
extern const double cameraYFov;
extern const double cameraAspect;
extern const double cameraNear;
extern const double cameraFar;
const char* const cameraName = "roomwalk-start";

// The scene of the house: a mesh per material (two triangles per surface,
// corners 0 1 2 and 0 2 3, the split Mesa draws a GL quad with), the
// programs' texture coordinates, flat normals, and the start camera.
// textures[i] is texture i as PNG (empty when no surface uses it). With
// embed the images go into the scene; otherwise the materials name
// texturePaths[i]. Null with the reason: a number in the map that is not
// finite, on the line that holds it, or more surfaces of one material than
// a glTF mesh holds.
std::unique_ptr<aiScene> buildHouseScene(const char* mapPath, const Map& map, const MapLines& lines,
                                         const std::vector<PngImage>& textures,
                                         const std::vector<std::string>& texturePaths, bool embed,
                                         Diagnostic* problem);

// Adds the start camera to a glTF file that Assimp wrote without it, text
// (.gltf) or binary (.glb). False when the file does not read as expected.
bool addGltfCamera(const char* path, bool binary);

// The whole program: 0 written, 2 errors (nothing written).
int runExport(int argc, char** argv);
