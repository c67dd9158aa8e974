// The designer's furniture: each piece's model is an entry of the home (a
// folder of entries for an OBJ with its .mtl and images), unpacked into a
// temporary folder and read like any other model, then fitted to the
// piece's box: turned by its model rotation, scaled to its width, height
// and depth, mirrored, turned by its angle on the plan and set at its
// place and elevation.
#include "files.h"
#include "sh3d_internal.h"
#include "watch.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>
#include <zip.h>

namespace {

// Entries unpacked for one model at most, so a hostile folder of entries
// is refused rather than written out.
const int64_t maxModelEntries = 1000;

struct Fitted {
    Model model;
    double low[3], high[3]; // the turned model's bounds
    // Looks the designer draws as glass by their catalogue name alone; the
    // glass the model's own library defines the reader already left out
    // (counted in model.counts), unless kept.
    std::vector<bool> glass;
    bool read = false;
    std::string problem;
    int imageBase = -1; // where its images went in the house, once placed
};

bool safeName(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

// What a lone entry is, from its first bytes, as the extension Assimp
// goes by.
const char* extensionOf(const std::string& bytes) {
    if (bytes.size() >= 2 && (uint8_t)bytes[0] == 0x4d && (uint8_t)bytes[1] == 0x4d) {
        return ".3ds";
    }
    if (bytes.compare(0, 5, "<?xml") == 0 || bytes.compare(0, 8, "<COLLADA") == 0) {
        return ".dae";
    }
    return ".obj";
}

bool unpackTo(zip_t* zip, const std::string& name, const std::string& file, std::string* error) {
    std::string bytes;
    Diagnostic problem;
    if (!unpackHomeEntry(zip, name.c_str(), maxPieceEntryBytes, &bytes, error)) {
        return false;
    }
    std::string folder = folderOf(file);
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        makeFolder(folder.substr(0, at), true, &problem);
    }
    if (!makeFolder(folder, true, &problem) ||
        !writeWholeFile(file, bytes.data(), bytes.size(), &problem)) {
        *error = problem.text;
        return false;
    }
    return true;
}

// The model's entries written under work; the path to read, or empty with
// the reason.
std::string unpackModel(zip_t* zip, const std::string& entry, const std::string& work,
                        std::string* error) {
    size_t slash = entry.find('/');
    if (!safeName(entry)) {
        *error = "its model entry \"" + entry + "\" is no name inside the home";
        return "";
    }
    if (slash == std::string::npos) {
        std::string bytes;
        if (!unpackHomeEntry(zip, entry.c_str(), maxPieceEntryBytes, &bytes, error)) {
            return "";
        }
        std::string file = work + "/" + entry + extensionOf(bytes);
        Diagnostic problem;
        if (!writeWholeFile(file, bytes.data(), bytes.size(), &problem)) {
            *error = problem.text;
            return "";
        }
        return file;
    }
    std::string prefix = entry.substr(0, slash + 1);
    zip_int64_t count = zip_get_num_entries(zip, 0);
    int64_t written = 0;
    for (zip_int64_t i = 0; i < count; i++) {
        const char* name = zip_get_name(zip, (zip_uint64_t)i, 0);
        if (!name || strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
            name[strlen(name) - 1] == '/') {
            continue;
        }
        if (!safeName(name) || ++written > maxModelEntries) {
            *error = "its model's folder of entries is refused: \"" + std::string(name) + "\"";
            return "";
        }
        if (!unpackTo(zip, name, work + "/" + name, error)) {
            return "";
        }
    }
    return work + "/" + entry;
}

void readFitted(zip_t* zip, const std::string& entry, const std::string& work, bool keepGlass,
                Fitted* fitted) {
    std::string error;
    std::string file = unpackModel(zip, entry, work, &error);
    Diagnostic problem;
    if (file.empty()) {
        fitted->problem = error;
        return;
    }
    ImportOptions options;
    options.nameLooks = true;
    options.keepGlass = keepGlass;
    options.paneNames = "sweethome3d_window_pane";
    if (!readModel(file.c_str(), options, &fitted->model, &problem)) {
        fitted->problem = problem.text;
        return;
    }
    fitted->glass = colourUndefinedMaterials(file, &fitted->model);
    fitted->read = true;
}

void turn(const double m[9], const float p[3], double out[3]) {
    for (int r = 0; r < 3; r++) {
        out[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
    }
}

void bounds(const HomePiece& piece, Fitted* fitted) {
    for (int i = 0; i < 3; i++) {
        fitted->low[i] = INFINITY, fitted->high[i] = -INFINITY;
    }
    for (const Triangle& t : fitted->model.triangles) {
        for (const auto& corner : t.corners) {
            double p[3];
            turn(piece.rotation, corner, p);
            for (int i = 0; i < 3; i++) {
                fitted->low[i] = std::min(fitted->low[i], p[i]);
                fitted->high[i] = std::max(fitted->high[i], p[i]);
            }
        }
    }
}

// What the design sets over one of the model's looks: a colour, or an
// image tiled at a size in centimetres, with the shininess it gives.
struct Override {
    const HomeColor* color = nullptr;
    const HomeTexture* texture = nullptr;
    double shininess = -1;
};

Override overrideOf(const HomePiece& piece, const Model& part, size_t look) {
    Override over;
    if (piece.color.set) {
        over.color = &piece.color;
    } else if (!piece.texture.image.empty()) {
        over.texture = &piece.texture;
    } else if (look < part.lookNames.size()) {
        for (const HomeMaterial& material : piece.materials) {
            if (material.name != part.lookNames[look]) {
                continue;
            }
            over.color = material.color.set ? &material.color : nullptr;
            over.texture = !material.texture.image.empty() ? &material.texture : nullptr;
            over.shininess = material.shininess;
        }
    }
    return over;
}

// The image the home gives the texture, or -1 when it could not.
int imageOf(const HomeDesign& design, const HomeTexture* texture) {
    auto image = texture ? design.images.find(texture->image) : design.images.end();
    return image != design.images.end() ? image->second : -1;
}

// A look in the house: the model's own, or what the design sets over it.
// A texture the home could not give leaves the model's own look.
int placedLook(const HomeDesign& design, const Look& own, int imageBase, const Override& over,
               Model* model) {
    Look look = own;
    look.image = own.image >= 0 ? own.image + imageBase : -1;
    if (over.color) {
        look.image = -1;
        std::copy(over.color->rgb, over.color->rgb + 3, look.color);
        // The designer lights a colour it sets in that colour alone.
        std::fill(look.ambient, look.ambient + 3, -1.0f);
    } else if (imageOf(design, over.texture) >= 0) {
        look.image = imageOf(design, over.texture);
        look.wrapU = look.wrapV = Wrap::Repeat;
    }
    if (over.shininess >= 0) {
        float s = (float)over.shininess;
        look.specular[0] = look.specular[1] = look.specular[2] = s;
        look.shininess = 128.0f * s;
    }
    model->looks.push_back(look);
    return (int)model->looks.size() - 1;
}

void copyImages(const Model& part, Model* model) {
    for (const Image& image : part.images) {
        Image copy;
        copy.width = image.width, copy.height = image.height, copy.name = image.name;
        size_t bytes = (size_t)image.width * (size_t)image.height * 3;
        copy.rgb.reset((uint8_t*)malloc(bytes));
        if (copy.rgb && image.rgb) {
            memcpy(copy.rgb.get(), image.rgb.get(), bytes);
        }
        model->images.push_back(std::move(copy));
    }
}

// Texture coordinates of a face whose image the design sets: tiles of the
// texture's size on the placed piece, in centimetres, laid on the face from
// the side it faces most, so that no face shows its tiles stretched.
void tileFace(const double q[3][3], const HomeTexture& texture, float uv[3][2]) {
    double e1[3], e2[3];
    for (int i = 0; i < 3; i++) {
        e1[i] = q[1][i] - q[0][i], e2[i] = q[2][i] - q[0][i];
    }
    double n[3] = {std::fabs(e1[1] * e2[2] - e1[2] * e2[1]),
                   std::fabs(e1[2] * e2[0] - e1[0] * e2[2]),
                   std::fabs(e1[0] * e2[1] - e1[1] * e2[0])};
    int across = n[0] >= n[1] && n[0] >= n[2] ? 2 : 0; // along the face, sideways
    int upward = n[1] >= n[0] && n[1] >= n[2] ? 2 : 1; // along the face, up or back
    for (int k = 0; k < 3; k++) {
        uv[k][0] = (float)(q[k][across] / texture.width);
        uv[k][1] = (float)(q[k][upward] / texture.height);
    }
}

// The model's images go into the house once, shared by all its pieces.
// Its glass is left out of each piece and counted there, unless kept.
void placePiece(const HomeDesign& design, const HomePiece& piece, bool keepGlass, Fitted* fitted,
                Model* model) {
    const Model& part = fitted->model;
    if (fitted->imageBase < 0) {
        fitted->imageBase = (int)model->images.size();
        copyImages(part, model);
    }
    std::vector<int> looks;
    std::vector<Override> overrides;
    for (size_t i = 0; i < part.looks.size(); i++) {
        overrides.push_back(overrideOf(piece, part, i));
        looks.push_back(
            placedLook(design, part.looks[i], fitted->imageBase, overrides.back(), model));
    }
    double size[3] = {piece.width, piece.height, piece.depth}, scale[3], middle[3];
    for (int i = 0; i < 3; i++) {
        double extent = fitted->high[i] - fitted->low[i];
        scale[i] = extent > 0 ? size[i] / extent : 0;
        middle[i] = (fitted->high[i] + fitted->low[i]) / 2;
    }
    // Each corner fitted to the box, mirrored as a negative width would.
    std::vector<MapPoint> boxed(part.triangles.size() * 3);
    for (size_t j = 0; j < boxed.size(); j++) {
        double* q = boxed[j].data();
        turn(piece.rotation, part.triangles[j / 3].corners[j % 3], q);
        for (int i = 0; i < 3; i++) {
            q[i] = (q[i] - middle[i]) * scale[i];
        }
        if (piece.mirrored) {
            q[0] = -q[0];
        }
    }
    PieceTilt tilt = tiltOf(piece, boxed);
    double c = std::cos(piece.angle), s = std::sin(piece.angle);
    double base = levelElevation(design, piece.level) + piece.elevation + tilt.height / 2;
    // A mirror or a turn that flips turns the faces inside out.
    const double* m = piece.rotation;
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    model->counts.glass += part.counts.glass;
    for (size_t j = 0; j < part.triangles.size(); j++) {
        const Triangle& t = part.triangles[j];
        if (!keepGlass && fitted->glass[(size_t)t.look]) {
            model->counts.glass++;
            continue;
        }
        double corners[3][3], q[3][3];
        for (int k = 0; k < 3; k++) {
            double r[3];
            std::copy(boxed[3 * j + k].begin(), boxed[3 * j + k].end(), q[k]);
            tiltPoint(tilt, q[k], r);
            corners[k][0] = inMetres(piece.x + r[0] * c - r[2] * s);
            corners[k][1] = inMetres(base + r[1]);
            corners[k][2] = inMetres(piece.y + r[0] * s + r[2] * c);
        }
        float uv[3][2];
        memcpy(uv, t.uv, sizeof uv);
        const Override& over = overrides[(size_t)t.look];
        if (!over.color && imageOf(design, over.texture) >= 0) {
            tileFace(q, *over.texture, uv);
        }
        if ((det < 0) != piece.mirrored) {
            std::swap(corners[1], corners[2]);
            std::swap(uv[1], uv[2]);
        }
        addTriangle(model, corners, uv, looks[(size_t)t.look], false);
    }
}

} // namespace

void buildFurniture(const char* path, const HomeDesign& design, bool keepGlass, Model* model) {
    if (design.pieces.empty()) {
        return;
    }
    int code = 0;
    zip_t* zip = zip_open(path, ZIP_RDONLY, &code);
    std::string work;
    Diagnostic problem;
    if (!zip || !makeTemporaryFolder("home", &work, &problem)) {
        model->notes.push_back("the furniture is left out: its models cannot be unpacked");
        if (zip) {
            zip_close(zip);
        }
        return;
    }
    watchScratchFolder(work.c_str());
    std::map<std::string, Fitted> models;
    int64_t left = 0;
    for (const HomePiece& piece : design.pieces) {
        Fitted& fitted = models[piece.model];
        if (!fitted.read && fitted.problem.empty()) {
            readFitted(zip, piece.model, work, keepGlass, &fitted);
        }
        if (!fitted.read || piece.width <= 0 || piece.height <= 0 || piece.depth <= 0) {
            left++;
            if (left <= 5) {
                model->notes.push_back("\"" + piece.name + "\" is left out: " +
                                       (fitted.read ? "it has no size" : fitted.problem));
            }
            continue;
        }
        bounds(piece, &fitted);
        placePiece(design, piece, keepGlass, &fitted, model);
    }
    if (left > 5) {
        model->notes.push_back(std::to_string(left - 5) + " more pieces are left out");
    }
    zip_close(zip);
    removeTree(work);
}
