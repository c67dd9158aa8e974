#include "export_house.h"

#include "bitmap.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const defaultMapPath = "map_info/house.txt";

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
    "be read (the readers' own messages) or OUT cannot be written. Files are\n"
    "written beside OUT and renamed into place, OUT last: nothing is left\n"
    "behind on failure.\n";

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
    std::string path = out;
    size_t slash = path.rfind('/');
    o.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    o.file = slash == std::string::npos ? path : path.substr(slash + 1);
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

std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder == ".") {
        return name; // OUT named no folder
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// True, after the message, when name exists in folder and may not be
// replaced; an empty name is nothing to write.
bool refuseExisting(const std::string& folder, const std::string& name, bool force) {
    std::string path = inFolder(folder, name);
    if (name.empty() || force || !exists(path)) {
        return false;
    }
    fprintf(stderr, "roomwalk-export: %s exists (--force replaces it)\n", path.c_str());
    return true;
}

// A texture's PNG name: its number and its BMP name, with the characters a
// URI would have to escape replaced.
std::string pngName(const Map* map, int i) {
    const char* name = textureName(map, i);
    const char* slash = strrchr(name, '/');
    std::string base = slash ? slash + 1 : name;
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

// Reads every texture a surface uses with the BMP reader, which reports
// its own failures, and encodes it; returns how many could not be read.
int loadTextures(const Map* map, PngImage* pngs, bool* outOfMemory) {
    bool* used = new (std::nothrow) bool[map->numTextures]();
    if (!used) {
        *outOfMemory = true;
        return 0;
    }
    for (int i = 0; i < map->numSurfaces; i++) {
        int index = map->surfaces[i].textureIndex;
        if (index >= 0 && index < map->numTextures) {
            used[index] = true;
        }
    }
    int failed = 0;
    for (int i = 0; i < map->numTextures; i++) {
        pngs[i] = {nullptr, 0};
        if (!used[i]) {
            continue;
        }
        Bitmap bitmap(textureName(map, i));
        if (!bitmap.getData()) {
            failed++;
        } else if (!encodePng(bitmap.getData(), bitmap.getWidth(), bitmap.getHeight(),
                              bitmap.rowSize(), &pngs[i])) {
            *outOfMemory = true;
        }
    }
    delete[] used;
    return failed;
}

bool writeBytes(const std::string& path, const PngImage& png) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool ok = fwrite(png.bytes, 1, png.size, file) == png.size;
    return fclose(file) == 0 && ok;
}

// Our own temporary folder: its files and the one folder of textures.
void removeTemporary(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    while (dir) {
        struct dirent* entry = readdir(dir);
        if (!entry) {
            break;
        }
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        std::string path = folder + "/" + entry->d_name;
        if (unlink(path.c_str()) != 0 && errno == EISDIR) {
            removeTemporary(path);
        }
    }
    if (dir) {
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// Moves the finished files into place, the textures first and OUT last, so
// that OUT never names files that are not there yet.
bool moveIntoPlace(const Output& o, const std::string& temporary, const Map* map,
                   const PngImage* pngs) {
    if (!o.textures.empty()) {
        std::string textures = inFolder(o.folder, o.textures);
        if (mkdir(textures.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        for (int i = 0; i < map->numTextures; i++) {
            if (!pngs[i].bytes) {
                continue;
            }
            std::string name = o.textures + "/" + pngName(map, i);
            if (rename((temporary + "/" + name).c_str(), inFolder(o.folder, name).c_str()) != 0) {
                return false;
            }
        }
    }
    if (!o.companion.empty() && rename((temporary + "/" + o.companion).c_str(),
                                       inFolder(o.folder, o.companion).c_str()) != 0) {
        return false;
    }
    return rename((temporary + "/" + o.file).c_str(), inFolder(o.folder, o.file).c_str()) == 0;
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

// Writes the scene and the PNG files into the temporary folder.
bool writeTemporary(const Output& o, const std::string& temporary, const Map* map,
                    const aiScene* scene, const PngImage* pngs) {
    if (!o.textures.empty()) {
        if (mkdir((temporary + "/" + o.textures).c_str(), 0777) != 0) {
            return false;
        }
        for (int i = 0; i < map->numTextures; i++) {
            if (pngs[i].bytes &&
                !writeBytes(temporary + "/" + o.textures + "/" + pngName(map, i), pngs[i])) {
                return false;
            }
        }
    }
    std::string file = temporary + "/" + o.file;
    Assimp::Exporter exporter;
    if (exporter.Export(scene, assimpFormat(o.format), file) != aiReturn_SUCCESS) {
        fprintf(stderr, "roomwalk-export: Assimp: %s\n", exporter.GetErrorString());
        return false;
    }
    if (!o.companion.empty() && !exists(temporary + "/" + o.companion)) {
        return false;
    }
    if (o.format != ExportFormat::Obj &&
        !addGltfCamera(file.c_str(), o.format == ExportFormat::Glb)) {
        fprintf(stderr, "roomwalk-export: the camera cannot be added to %s\n", o.file.c_str());
        return false;
    }
    return true;
}

int exportHouse(const char* mapPath, const char* outPath, bool force) {
    ExportFormat format = formatOf(outPath);
    if (format == ExportFormat::Unknown) {
        fprintf(stderr, "roomwalk-export: %s: the name must end in .glb, .gltf or .obj\n", outPath);
        return 2;
    }
    Output o = outputOf(outPath, format);
    if (refuseExisting(o.folder, o.file, force) || refuseExisting(o.folder, o.companion, force)) {
        return 2;
    }

    FILE* probe = fopen(mapPath, "r");
    if (!probe) {
        // The reader is silent about a file it cannot open.
        fprintf(stderr, "cannot open %s: %s\n", mapPath, strerror(errno));
        return 2;
    }
    fclose(probe);
    Map* map = readMap(mapPath);
    if (!map) {
        fprintf(stderr, "%s: the map cannot be read; nothing written\n", mapPath);
        return 2;
    }

    int textures = map->numTextures;
    PngImage* pngs = new (std::nothrow) PngImage[textures > 0 ? textures : 1];
    bool outOfMemory = !pngs;
    int failed = pngs ? loadTextures(map, pngs, &outOfMemory) : 0;
    aiScene* scene = nullptr;
    int status = 2;
    int written = 0;
    for (int i = 0; pngs && i < textures; i++) {
        written += pngs[i].bytes ? 1 : 0;
    }
    if (written == 0) {
        o.textures.clear(); // no folder of images without images
    }
    if (outOfMemory) {
        fprintf(stderr, "%s: not enough memory for the textures; nothing written\n", mapPath);
    } else if (failed > 0) {
        fprintf(stderr, "%s: %d textures cannot be read; nothing written\n", mapPath, failed);
    } else if (!refuseExisting(o.folder, o.textures, force)) {
        std::string* paths = new (std::nothrow) std::string[textures > 0 ? textures : 1];
        const char** pathTexts = new (std::nothrow) const char*[textures > 0 ? textures : 1];
        if (paths && pathTexts) {
            for (int i = 0; i < textures; i++) {
                paths[i] = o.textures + "/" + pngName(map, i);
                pathTexts[i] = paths[i].c_str();
            }
            scene = buildHouseScene(mapPath, map, pngs, pathTexts, format == ExportFormat::Glb);
        }
        delete[] pathTexts;
        delete[] paths;
    }
    if (scene) {
        std::string pattern = inFolder(o.folder, "." + o.file + ".export-XXXXXX");
        std::string temporary = pattern;
        if (!mkdtemp(&temporary[0])) {
            fprintf(stderr, "roomwalk-export: cannot write in %s: %s\n", o.folder.c_str(),
                    strerror(errno));
        } else if (!writeTemporary(o, temporary, map, scene, pngs) ||
                   !moveIntoPlace(o, temporary, map, pngs)) {
            fprintf(stderr, "roomwalk-export: %s cannot be written: %s\n", outPath,
                    strerror(errno));
            removeTemporary(temporary);
        } else {
            removeTemporary(temporary);
            fprintf(stderr, "%s: %d surfaces, %u materials, %d textures\n", outPath,
                    map->numSurfaces, scene->mNumMaterials, written);
            status = 0;
        }
    }
    delete scene;
    for (int i = 0; pngs && i < textures; i++) {
        free(pngs[i].bytes);
    }
    delete[] pngs;
    return status;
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
            fprintf(stderr, "roomwalk-export: unexpected argument %s (try --help)\n", argv[i]);
            return 2;
        }
    }
    if (pathCount == 0) {
        fputs("roomwalk-export: no output file (try --help)\n", stderr);
        return 2;
    }
    const char* mapPath = pathCount == 2 ? paths[0] : defaultMapPath;
    return exportHouse(mapPath, paths[pathCount - 1], force);
}
