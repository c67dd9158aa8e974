// The looks of a home's surfaces and its flat polygons as the model's
// triangles: what every builder of the home draws with; and the texture
// images the home holds, decoded once for all of them.
#include "sh3d_internal.h"

#include <cmath>
#include <set>
#include <zip.h>

namespace {

// The triangle with its front along `facing`, whichever way its corners run.
void addFacing(Model* model, const std::array<size_t, 3>& triangle,
               const std::vector<MapPoint>& corners, int look, const TexturePlane& plane) {
    double placed[3][3];
    float uv[3][2];
    for (int k = 0; k < 3; k++) {
        const MapPoint& p = corners[triangle[(size_t)k]];
        for (int i = 0; i < 3; i++) {
            placed[k][i] = p[i];
        }
        // Each texture axis is three weights on the point's coordinates plus an offset, summed in
        // double and narrowed to float only at the end.
        uv[k][0] = (float)(plane.u[0] * p[0] + plane.u[1] * p[1] + plane.u[2] * p[2] + plane.u[3]);
        uv[k][1] = (float)(plane.v[0] * p[0] + plane.v[1] * p[1] + plane.v[2] * p[2] + plane.v[3]);
    }
    addTriangle(model, placed, uv, look, false);
}

} // namespace

// Triangulates the outline in two dimensions, then settles each triangle's winding by its normal
// in space, so the corners may be listed either way round. The result holds indices into corners,
// not points. Only the direction of facing counts, not its length: addSlabEdge passes one as long
// as the edge itself.
std::vector<std::array<size_t, 3>> facingTriangles(const std::vector<MapPoint>& corners,
                                                   const double facing[3]) {
    // The corners as seen along the facing's largest axis.
    int drop = 0;
    // Dropping the axis the polygon faces most keeps the flattened outline from collapsing into a
    // line. For a ceiling's {0, -1, 0} drop becomes 1, so a is 2 and b is 0, and the outline is
    // seen as (z, x).
    for (int i = 1; i < 3; i++) {
        drop = std::fabs(facing[i]) > std::fabs(facing[drop]) ? i : drop;
    }
    int a = (drop + 1) % 3, b = (drop + 2) % 3;
    PlanPolygon flat;
    for (const MapPoint& p : corners) {
        flat.push_back({p[a], p[b]});
    }
    std::vector<std::array<size_t, 3>> triangles = triangulate(flat);
    for (std::array<size_t, 3>& t : triangles) {
        const MapPoint &p = corners[t[0]], &q = corners[t[1]], &r = corners[t[2]];
        double u[3], v[3];
        for (int i = 0; i < 3; i++) {
            u[i] = q[i] - p[i], v[i] = r[i] - p[i];
        }
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
        // A normal against facing means the corners run the wrong way, and swapping two of them
        // reverses it. With facing {0, 1, 0}, the corners (0,0,0), (1,0,0), (0,0,1) give n = (0,
        // -1, 0) and a product of -1, so the last two trade places.
        if (n[0] * facing[0] + n[1] * facing[1] + n[2] * facing[2] < 0) {
            std::swap(t[1], t[2]);
        }
    }
    return triangles;
}

void addHomePolygon(Model* model, const std::vector<MapPoint>& corners, const double facing[3],
                    int look, const TexturePlane& plane) {
    for (const std::array<size_t, 3>& triangle : facingTriangles(corners, facing)) {
        addFacing(model, triangle, corners, look, plane);
    }
}

// Surfaces of one plain colour share a look: the first match is returned by its index, and a new
// look is added only when there is none. Looks with an image or an emission are passed over, so
// the sky's look is not handed to a wall.
int homeLook(Model* model, const HomeColor& color) {
    for (size_t i = 0; i < model->looks.size(); i++) {
        const Look& look = model->looks[i];
        bool lit = look.emission[0] == 0 && look.emission[1] == 0 && look.emission[2] == 0 &&
                   look.ambient[0] < 0; // a piece's material of its own is not the home's
        if (look.image < 0 && lit && look.color[0] == color.rgb[0] &&
            look.color[1] == color.rgb[1] && look.color[2] == color.rgb[2]) {
            return (int)i;
        }
    }
    Look look;
    for (int i = 0; i < 3; i++) {
        look.color[i] = color.rgb[i];
    }
    model->looks.push_back(look);
    return (int)model->looks.size() - 1;
}

int homeLook(Model* model, const HomeDesign& design, const HomeColor& color,
             const HomeTexture& texture) {
    // Falls back to the plain colour when the surface names no image, when the image was not
    // loaded, or when its entry is the -1 that loadHomeTextures leaves for a failure. That
    // function must therefore run before textured looks are asked for.
    auto image = design.images.find(texture.image);
    if (texture.image.empty() || image == design.images.end() || image->second < 0) {
        return homeLook(model, color);
    }
    for (size_t i = 0; i < model->looks.size(); i++) {
        if (model->looks[i].image == image->second) {
            return (int)i;
        }
    }
    Look look;
    look.image = image->second;
    model->looks.push_back(look);
    return (int)model->looks.size() - 1;
}

// Tiles run along the plan's x and up the plan (towards -y), as the designer
// shows them from above.
TexturePlane floorPlane(const HomeTexture& texture) {
    TexturePlane plane;
    // A tile 50 centimetres wide gives u[0] = 2, so a point at x = 3 metres has u = 6, six tiles
    // along. The sizes are divisors, which is why readTexture accepts none below 0.01.
    plane.u[0] = centimetresPerMetre / texture.width;
    plane.v[2] = -centimetresPerMetre / texture.height;
    return plane;
}

void loadHomeTextures(const char* path, HomeDesign* design, Model* model) {
    // The order of this list decides who loses when the cap is reached: the ground, walls and
    // rooms come first, then baseboards, then pieces and their materials. The pointers stay good
    // because the loop below changes only design->images.
    std::vector<const HomeTexture*> textures = {&design->environment.groundTexture};
    for (const HomeWall& wall : design->walls) {
        textures.push_back(&wall.leftTexture), textures.push_back(&wall.rightTexture);
    }
    for (const HomeRoom& room : design->rooms) {
        textures.push_back(&room.floorTexture), textures.push_back(&room.ceilingTexture);
    }
    for (const HomeWall& wall : design->walls) {
        textures.push_back(&wall.leftBaseboard.texture);
        textures.push_back(&wall.rightBaseboard.texture);
    }
    for (const HomePiece& piece : design->pieces) {
        textures.push_back(&piece.texture);
        for (const HomeMaterial& material : piece.materials) {
            textures.push_back(&material.texture);
        }
    }
    int code = 0;
    zip_t* zip = zip_open(path, ZIP_RDONLY, &code);
    std::set<std::string> pastCap;
    for (const HomeTexture* texture : textures) {
        if (!zip || texture->image.empty() || design->images.count(texture->image)) {
            continue;
        }
        // Images that failed count towards the cap too, as they keep their entry in the map.
        if (design->images.size() >= (size_t)maxHomeTextures) {
            pastCap.insert(texture->image);
            continue;
        }
        // Entered as failed before the attempt, so an image shared by many surfaces is tried once
        // and noted once. Success overwrites the entry below.
        design->images[texture->image] = -1;
        std::string bytes, error;
        Image image;
        const char* reason = "";
        if (unpackHomeEntry(zip, texture->image.c_str(), maxPieceEntryBytes, &bytes, &error)) {
            image.rgb.reset(decodePixels((const uint8_t*)bytes.data(), bytes.size(), &image.width,
                                         &image.height, &reason));
            error = image.rgb ? "" : std::string("it cannot be decoded: ") + reason;
        }
        if (!error.empty()) {
            model->notes.push_back("texture \"" + texture->image + "\" is left out, " +
                                   "its surfaces show their colour: " + error);
            continue;
        }
        image.name = "home-" + texture->image;
        model->images.push_back(std::move(image));
        design->images[texture->image] = (int)model->images.size() - 1;
    }
    // pastCap is a set, so the note counts distinct images and not the surfaces that use them.
    if (!pastCap.empty()) {
        model->notes.push_back(std::to_string(pastCap.size()) + " textures past the " +
                               std::to_string(maxHomeTextures) +
                               " a home may hold are left out, their surfaces show their colour");
    }
    if (zip) {
        zip_close(zip);
    }
}
