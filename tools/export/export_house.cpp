// roomwalk-export's command line and its steps: plan the output, read the
// map and its textures, build the scene, write it beside OUT and move it
// into place.
#include "export_house.h"

#include "files.h"
#include "map_file.h"
#include "png_encode.h"
#include "texture_file.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

const char* const helpText =
    "usage: roomwalk-export [--force] [MAP] OUT\n"
    "\n"
    "Writes the house that a Roomwalk map describes as a model for other\n"
    "programs. MAP defaults to map_info/house.txt; run it in the folder the\n"
    "programs run in, as texture names are relative to it. OUT's extension\n"
    "chooses the format:\n"
    "  .glb    binary glTF 2.0, the textures inside the file\n"
    "  .gltf   glTF 2.0 text, with STEM.bin and STEM-textures/*.png beside it\n"
    "  .obj    OBJ with STEM.mtl and STEM-textures/*.png beside it\n"
    "\n"
    "Each surface becomes two triangles (corners 0 1 2 and 0 2 3) in map units\n"
    "with the texture coordinates and material the programs draw it with. A\n"
    "glTF file's camera roomwalk-start is the start pose: at the eye, turned\n"
    "by -pitch about x, then by -yaw about y, looking along its -z, with the\n"
    "35 degree view of roomwalk-windowed. OBJ has no cameras.\n"
    "\n"
    "  --force  replace OUT and the files beside it if they exist\n"
    "  --help   print this text\n"
    "\n"
    "Exit status 0 when written; 2 when the map or a texture it uses cannot\n"
    "be read or OUT cannot be written. Files are written beside OUT and\n"
    "renamed into place, OUT last: nothing is left behind on failure.\n";

struct Output {
    ExportFormat format;
    std::string folder;    // where OUT is, "." when OUT names none
    std::string file;      // OUT's name
    std::string companion; // .bin or .mtl beside it, or empty
    std::string textures;  // folder of the PNG files, or empty
};

Output outputOf(const char* out, ExportFormat format) {
    Output o;
    o.format = format;
    o.folder = folderOf(out);
    o.file = baseNameOf(out);
    std::string stem = o.file.substr(0, o.file.rfind('.'));
    if (format == ExportFormat::Gltf) {
        o.companion = stem + ".bin";
    } else if (format == ExportFormat::Obj) {
        o.companion = stem + ".mtl";
    }
    if (format != ExportFormat::Glb) {
        o.textures = stem + "-textures";
    }
    return o;
}

// True, with the reason, when name exists in folder and may not be
// replaced; an empty name is nothing to write.
bool refuseExisting(const std::string& folder, const std::string& name, bool force,
                    std::vector<Diagnostic>* problems) {
    Diagnostic problem;
    if (name.empty() || !refuseToReplace(inFolder(folder, name), force, &problem)) {
        return false;
    }
    problems->push_back(problem);
    return true;
}

Diagnostic outOfMemory() {
    return errorIn("", "not enough memory; nothing written");
}

bool planOutput(const char* outPath, bool force, Output* o, std::vector<Diagnostic>* problems) {
    ExportFormat format = formatOf(outPath);
    if (format == ExportFormat::Unknown) {
        problems->push_back(errorIn(outPath, "the name must end in .glb, .gltf or .obj"));
        return false;
    }
    *o = outputOf(outPath, format);
    return !refuseExisting(o->folder, o->file, force, problems) &&
           !refuseExisting(o->folder, o->companion, force, problems);
}

// A texture's PNG name: its number and its BMP name, with the characters a
// URI would have to escape replaced.
std::string pngName(const Map& map, int i) {
    std::string base = baseNameOf(textureName(&map, i));
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    for (char& c : base) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        c = plain ? c : '_';
    }
    return std::to_string(i) + "-" + base + ".png";
}

// Every texture a surface uses, read with the BMP reader and encoded as
// PNG; the others stay empty. False with the reasons.
bool encodeTextures(const char* mapPath, const Map& map, std::vector<PngImage>* pngs,
                    std::vector<Diagnostic>* problems) {
    std::vector<char> used(map.numTextures, 0);
    for (int i = 0; i < map.numSurfaces; i++) {
        int index = map.surfaces[i].textureIndex;
        if (index >= 0 && index < map.numTextures) {
            used[index] = 1;
        }
    }
    pngs->assign(map.numTextures, PngImage());
    int failed = 0;
    for (int i = 0; i < map.numTextures; i++) {
        Bitmap bitmap;
        BitmapRead result;
        if (!used[i]) {
            continue;
        }
        if (!readToolTexture(textureName(&map, i), &bitmap, &result, problems)) {
            failed++;
        } else if (!encodePng(bitmap.getData(), bitmap.getWidth(), bitmap.getHeight(), 3,
                              bitmap.rowSize(), RowOrder::BottomFirst, &(*pngs)[i])) {
            problems->push_back(errorIn(mapPath, "not enough memory for the textures; nothing "
                                                 "written"));
            return false;
        }
    }
    if (failed > 0) {
        problems->push_back(
            errorIn(mapPath, "%d textures cannot be read; nothing written", failed));
    }
    return failed == 0;
}

int imageCount(const std::vector<PngImage>& pngs) {
    int count = 0;
    for (const PngImage& png : pngs) {
        count += !png.empty();
    }
    return count;
}

// Moves the finished files into place, the textures first and OUT last, so
// that OUT never names files that are not there yet.
bool moveIntoPlace(const Output& o, const std::string& temporary, const Map& map,
                   const std::vector<PngImage>& pngs, Diagnostic* problem) {
    std::vector<std::string> names;
    if (!o.textures.empty()) {
        if (!makeFolder(inFolder(o.folder, o.textures), true, problem)) {
            return false;
        }
        for (int i = 0; i < map.numTextures; i++) {
            if (!pngs[i].empty()) {
                names.push_back(o.textures + "/" + pngName(map, i));
            }
        }
    }
    if (!o.companion.empty()) {
        names.push_back(o.companion);
    }
    names.push_back(o.file);
    for (const std::string& name : names) {
        std::string target = inFolder(o.folder, name);
        if (rename((temporary + "/" + name).c_str(), target.c_str()) != 0) {
            *problem = errorIn(target, "cannot be written: %s", systemError(errno).c_str());
            return false;
        }
    }
    return true;
}

const char* assimpFormat(ExportFormat format) {
    switch (format) {
    case ExportFormat::Gltf:
        return "gltf2";
    case ExportFormat::Glb:
        return "glb2";
    default:
        return "obj";
    }
}

bool writeImages(const Output& o, const std::string& temporary, const Map& map,
                 const std::vector<PngImage>& pngs, Diagnostic* problem) {
    if (o.textures.empty()) {
        return true;
    }
    std::string folder = temporary + "/" + o.textures;
    if (!makeFolder(folder, false, problem)) {
        return false;
    }
    for (int i = 0; i < map.numTextures; i++) {
        if (!pngs[i].empty() && !writeWholeFile(folder + "/" + pngName(map, i), pngs[i].data(),
                                                pngs[i].size(), problem)) {
            return false;
        }
    }
    return true;
}

// Writes the scene and the PNG files into the temporary folder.
bool writeTemporary(const Output& o, const std::string& temporary, const Map& map,
                    const aiScene& scene, const std::vector<PngImage>& pngs, Diagnostic* problem) {
    if (!writeImages(o, temporary, map, pngs, problem)) {
        return false;
    }
    std::string file = temporary + "/" + o.file;
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, assimpFormat(o.format), file) != aiReturn_SUCCESS) {
        *problem = errorIn(inFolder(o.folder, o.file), "Assimp cannot write it: %s",
                           exporter.GetErrorString());
        return false;
    }
    if (!o.companion.empty() && !pathExists(temporary + "/" + o.companion)) {
        *problem = errorIn(inFolder(o.folder, o.companion), "Assimp did not write it");
        return false;
    }
    if (o.format != ExportFormat::Obj &&
        !addGltfCamera(file.c_str(), o.format == ExportFormat::Glb)) {
        *problem = errorIn(inFolder(o.folder, o.file), "the camera cannot be added to it");
        return false;
    }
    return true;
}

// Writes into a folder beside OUT and moves the files into place; the
// folder goes, whatever happens.
bool writeBeside(const char* outPath, const Output& o, const Map& map, const aiScene& scene,
                 const std::vector<PngImage>& pngs, Diagnostic* problem) {
    std::string temporary;
    if (!makeFolderBeside(outPath, "export", &temporary, problem)) {
        return false;
    }
    bool written = false;
    try {
        written = writeTemporary(o, temporary, map, scene, pngs, problem) &&
                  moveIntoPlace(o, temporary, map, pngs, problem);
    } catch (const std::bad_alloc&) {
        *problem = outOfMemory();
    }
    removeTree(temporary);
    return written;
}

std::vector<std::string> texturePaths(const Output& o, const Map& map) {
    std::vector<std::string> paths;
    for (int i = 0; i < map.numTextures; i++) {
        paths.push_back(o.textures + "/" + pngName(map, i));
    }
    return paths;
}

int failed(const std::vector<Diagnostic>& problems) {
    for (const Diagnostic& problem : problems) {
        printDiagnostic(problem);
    }
    return 2;
}

int exportHouse(const char* mapPath, const char* outPath, bool force) {
    std::vector<Diagnostic> problems;
    Output o;
    MapLines lines;
    std::vector<PngImage> pngs;
    if (!planOutput(outPath, force, &o, &problems)) {
        return failed(problems);
    }
    MapHandle map = readToolMap(mapPath, &problems, &lines);
    if (!map || !encodeTextures(mapPath, *map, &pngs, &problems)) {
        return failed(problems);
    }
    if (imageCount(pngs) == 0) {
        o.textures.clear(); // no folder of images without images
    }
    if (refuseExisting(o.folder, o.textures, force, &problems)) {
        return failed(problems);
    }
    Diagnostic problem;
    std::unique_ptr<aiScene> scene = buildHouseScene(
        mapPath, *map, lines, pngs, texturePaths(o, *map), o.format == ExportFormat::Glb, &problem);
    if (!scene || !writeBeside(outPath, o, *map, *scene, pngs, &problem)) {
        return failed({problem});
    }
    report(Severity::Note, outPath, 0, "%d surfaces, %u materials, %d textures", map->numSurfaces,
           scene->mNumMaterials, imageCount(pngs));
    return 0;
}

} // namespace

ExportFormat formatOf(const char* path) {
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '/');
    if (!dot || (slash && dot < slash) || dot == path || (slash && dot == slash + 1)) {
        return ExportFormat::Unknown;
    }
    if (strcasecmp(dot, ".gltf") == 0) {
        return ExportFormat::Gltf;
    }
    if (strcasecmp(dot, ".glb") == 0) {
        return ExportFormat::Glb;
    }
    if (strcasecmp(dot, ".obj") == 0) {
        return ExportFormat::Obj;
    }
    return ExportFormat::Unknown;
}

int runExport(int argc, char** argv) {
    setToolName("roomwalk-export");
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    bool force = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(helpText, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (argv[i][0] != '-' && pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            printDiagnostic(unexpectedArgument(argv[i]));
            return 2;
        }
    }
    if (pathCount == 0) {
        report(Severity::Error, "", 0, "no output file (try --help)");
        return 2;
    }
    try {
        return exportHouse(pathCount == 2 ? paths[0] : mapPath, paths[pathCount - 1], force);
    } catch (const std::bad_alloc&) {
        printDiagnostic(outOfMemory());
        return 2;
    }
}
