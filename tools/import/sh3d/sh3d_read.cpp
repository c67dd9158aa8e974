// Home.xml read with expat. The file is untrusted: entity declarations
// (the way to billions of laughs) stop the parser, no external entity is ever loaded, every number
// must be finite and within a house's bounds, and element counts and sizes are capped.
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <vector>

namespace {

// The state handed to every expat callback. Start handlers set which object is open and end
// handlers clear it, so that a nested texture, material or point finds its owner. The room, wall
// and baseboard are pointers into the design's vectors and must be set again after a push that may
// move the elements; the piece and material are indices, which survive such a move.
struct XmlRead {
    XML_Parser parser = nullptr;
    HomeDesign* design = nullptr;
    std::string error;
    int64_t elements = 0;
    HomeRoom* room = nullptr;           // the room whose points are being read
    HomeWall* wall = nullptr;           // the wall whose textures are being read
    HomeBaseboard* baseboard = nullptr; // the wall's baseboard being read
    long piece = -1;                    // in design->pieces, the piece whose looks are being read
    long material = -1;                 // its material being read
    // The groups of furniture being read, whether each is hidden, and how
    // many are: a hidden group hides every piece in it.
    std::vector<bool> groups;
    int hiddenGroups = 0;
};

// Expat passes names and values by turns, ended by a null, hence the step of two. The returned
// text belongs to the parser and lasts only for the callback, so what must be kept is copied.
const char* attribute(const char** atts, const char* name) {
    for (int i = 0; atts[i]; i += 2) {
        if (strcmp(atts[i], name) == 0) {
            return atts[i + 1];
        }
    }
    return nullptr;
}

// The first error wins, as later ones may only follow from it. Expat may still deliver a callback
// after being stopped, so callers return at once instead of relying on this to end the handler.
void stop(XmlRead* read, const std::string& error) {
    if (read->error.empty()) {
        read->error = error;
    }
    // XML_FALSE makes the stop final: XML_Parse returns an error and parsing cannot be resumed.
    XML_StopParser(read->parser, XML_FALSE);
}

// A number attribute within [low, high]; absent leaves *value as it is.
bool number(XmlRead* read, const char** atts, const char* name, double low, double high,
            double* value) {
    const char* text = attribute(atts, name);
    if (!text) {
        return true;
    }
    char* end;
    double parsed = strtod(text, &end);
    // The whole text must be the number, so "12cm" is refused at the 'c'. The finite check is
    // needed because strtod also reads "nan" and "inf", and a NaN would pass both range
    // comparisons.
    if (end == text || *end != '\0' || !std::isfinite(parsed) || parsed < low || parsed > high) {
        // At most 40 characters of the value are quoted, so that a long attribute cannot crowd the
        // range out of the message. The leading "line " is what parseHomeXml looks for when it
        // puts "Home.xml" in front.
        char line[160];
        snprintf(line, sizeof line, "line %lu: %s=\"%.40s\" is not a number from %g to %g",
                 (unsigned long)XML_GetCurrentLineNumber(read->parser), name, text, low, high);
        stop(read, line);
        return false;
    }
    *value = parsed;
    // True covers an absent attribute as well. False means the parse has been stopped, so the
    // callers' && chains end there and the half-read object is dropped.
    return true;
}

// For coordinates and elevations, which may be negative; size is for extents, which may not.
bool length(XmlRead* read, const char** atts, const char* name, double* value) {
    return number(read, atts, name, -maxHomeLength, maxHomeLength, value);
}

bool size(XmlRead* read, const char** atts, const char* name, double* value) {
    return number(read, atts, name, 0, maxHomeLength, value);
}

// The range only bounds the value; an angle of several turns is kept as written, not brought back
// into one turn.
bool angle(XmlRead* read, const char** atts, const char* name, double* value) {
    return number(read, atts, name, -1000, 1000, value);
}

// An absent attribute and an empty one come out the same, which is why the users of a texture's
// image or a cut-out shape test for empty.
std::string text(const char** atts, const char* name) {
    const char* value = attribute(atts, name);
    return value ? value : "";
}

// Only the exact text "false" turns a flag off; any other value present counts as true, and
// fallback is used only when the attribute is absent.
bool flag(const char** atts, const char* name, bool fallback) {
    const char* value = attribute(atts, name);
    return value ? strcmp(value, "false") != 0 : fallback;
}

// "AARRGGBB" in hex, as the designer writes colours; anything else is
// left at the default.
HomeColor color(const char** atts, const char* name) {
    HomeColor result;
    const char* value = attribute(atts, name);
    char* end;
    unsigned long argb = value ? strtoul(value, &end, 16) : 0;
    // The test of value comes first because end is set only when strtoul ran. Fewer than eight
    // digits are accepted too, the missing leading ones being zero.
    if (value && *value && *end == '\0' && strlen(value) <= 8) {
        result.set = true;
        for (int i = 0; i < 3; i++) {
            // The shifts are 16, 8 and 0 for red, green and blue, and the alpha byte is dropped.
            // "FFD0D0D0" gives 208 / 255, about 0.816, in each channel.
            result.rgb[i] = (float)((argb >> (16 - 8 * i)) & 0xff) / 255.0f;
        }
    }
    return result;
}

// The wall is built aside and joins the design only when all its numbers were accepted.
void readWall(XmlRead* read, const char** atts) {
    HomeWall wall;
    wall.id = text(atts, "id");
    wall.level = text(atts, "level");
    wall.wallAtStart = text(atts, "wallAtStart");
    wall.wallAtEnd = text(atts, "wallAtEnd");
    bool ok = length(read, atts, "xStart", &wall.xStart) &&
              length(read, atts, "yStart", &wall.yStart) &&
              length(read, atts, "xEnd", &wall.xEnd) && length(read, atts, "yEnd", &wall.yEnd) &&
              size(read, atts, "thickness", &wall.thickness) &&
              size(read, atts, "height", &wall.height) &&
              size(read, atts, "heightAtEnd", &wall.heightAtEnd) &&
              angle(read, atts, "arcExtent", &wall.arcExtent);
    wall.left = color(atts, "leftSideColor");
    wall.right = color(atts, "rightSideColor");
    wall.top = color(atts, "topColor");
    if (ok) {
        // A wall inside a wall's baseboard (only a hostile file nests
        // them) moves the walls: the baseboard being read is gone.
        read->baseboard = nullptr;
        read->design->walls.push_back(std::move(wall));
        // Taken after the push, which may have moved every wall; a pointer from before it would
        // dangle.
        read->wall = &read->design->walls.back();
    }
}

// The texture a texture element sets: a baseboard's, a piece's material's,
// a piece's own, or the side of a wall or a room it names.
HomeTexture* textureFor(XmlRead* read, const std::string& role) {
    // The order of the tests is innermost first: a wall is still open while its baseboard is read,
    // so asking for the wall first would miss the baseboard's texture. A null result means that
    // nothing open takes this texture, and readTexture then ignores it.
    HomeTexture* texture = nullptr;
    if (role == "groundTexture") {
        texture = &read->design->environment.groundTexture;
    } else if (read->baseboard) {
        texture = &read->baseboard->texture;
    } else if (read->piece >= 0) {
        HomePiece& piece = read->design->pieces[(size_t)read->piece];
        texture =
            read->material >= 0 ? &piece.materials[(size_t)read->material].texture : &piece.texture;
    } else if (read->wall) {
        texture = role == "leftSideTexture"    ? &read->wall->leftTexture
                  : role == "rightSideTexture" ? &read->wall->rightTexture
                                               : nullptr;
    } else if (read->room) {
        texture = role == "floorTexture"     ? &read->room->floorTexture
                  : role == "ceilingTexture" ? &read->room->ceilingTexture
                                             : nullptr;
    }
    return texture;
}

void readTexture(XmlRead* read, const char** atts) {
    HomeTexture* texture = textureFor(read, text(atts, "attribute"));
    // Filled aside and assigned whole, so a refused size leaves the surface's texture untouched.
    // The lower bound of 0.01 keeps the later division by the tile's size away from zero.
    HomeTexture tile;
    tile.image = text(atts, "image");
    if (texture && number(read, atts, "width", 0.01, maxHomeLength, &tile.width) &&
        number(read, atts, "height", 0.01, maxHomeLength, &tile.height)) {
        *texture = tile;
    }
}

// "m00 m01 m02 m10 ... m22"; anything else leaves the model unturned.
void readRotation(const char** atts, double rotation[9]) {
    // The values go into a local array first, and rotation is written only after nine good ones.
    // Text that runs out early makes strtod consume nothing, so end equals text and the function
    // returns with rotation unchanged.
    const char* text = attribute(atts, "modelRotation");
    double values[9];
    for (int i = 0; text && i < 9; i++) {
        char* end;
        values[i] = strtod(text, &end);
        // No entry of a rotation matrix exceeds 1 in size; the extra 0.001 leaves room for
        // rounding in the file.
        if (end == text || !std::isfinite(values[i]) || std::fabs(values[i]) > 1.001) {
            return;
        }
        text = end;
    }
    if (text) {
        std::copy(values, values + 9, rotation);
    }
}

// Serves furniture, lights, doors and windows alike. A door or window is stored twice: as a piece
// that is drawn, and as an opening that cuts the walls.
void readPiece(XmlRead* read, const char** atts, bool opening) {
    HomePiece piece;
    piece.level = text(atts, "level");
    piece.name = text(atts, "name");
    piece.model = text(atts, "model");
    piece.mirrored = flag(atts, "modelMirrored", false);
    piece.color = color(atts, "color");
    readRotation(atts, piece.rotation);
    bool ok = length(read, atts, "x", &piece.x) && length(read, atts, "y", &piece.y) &&
              length(read, atts, "elevation", &piece.elevation) &&
              angle(read, atts, "angle", &piece.angle) &&
              angle(read, atts, "pitch", &piece.pitch) && angle(read, atts, "roll", &piece.roll) &&
              size(read, atts, "width", &piece.width) && size(read, atts, "depth", &piece.depth) &&
              size(read, atts, "height", &piece.height);
    // What follows dresses this piece, or none when it is hidden, even
    // inside another (a group's children, or a hostile nesting).
    read->piece = -1, read->material = -1;
    // A hidden piece is left out altogether. As read->piece is already -1, its materials are
    // ignored, and a hidden door adds no opening, so the wall stays whole there.
    if (!ok || !flag(atts, "visible", true) || read->hiddenGroups > 0) {
        return;
    }
    read->design->pieces.push_back(piece);
    // An index, since pushing another piece may move the vector's elements.
    read->piece = (long)read->design->pieces.size() - 1;
    if (opening) {
        // A copy of the piece's placing, so that openings can be used without looking up the
        // piece.
        HomeOpening cut;
        cut.level = piece.level, cut.name = piece.name, cut.cutOutShape = text(atts, "cutOutShape");
        cut.x = piece.x, cut.y = piece.y, cut.elevation = piece.elevation, cut.angle = piece.angle;
        cut.width = piece.width, cut.depth = piece.depth, cut.height = piece.height;
        read->design->openings.push_back(cut);
    }
}

void readMaterial(XmlRead* read, const char** atts) {
    if (read->piece < 0) {
        return; // an invisible piece's: nothing to build
    }
    HomeMaterial material;
    material.name = text(atts, "name");
    material.color = color(atts, "color");
    if (number(read, atts, "shininess", 0, 1, &material.shininess)) {
        auto& materials = read->design->pieces[(size_t)read->piece].materials;
        materials.push_back(material);
        // From here until the material closes, textureFor sends a texture to this material instead
        // of to the piece itself.
        read->material = (long)materials.size() - 1;
    }
}

void readBaseboard(XmlRead* read, const char** atts) {
    std::string side = text(atts, "attribute");
    // Null when no wall is open or the side is not one of the two known names; the baseboard is
    // then skipped without stopping the parse.
    HomeBaseboard* baseboard = !read->wall                    ? nullptr
                               : side == "leftSideBaseboard"  ? &read->wall->leftBaseboard
                               : side == "rightSideBaseboard" ? &read->wall->rightBaseboard
                                                              : nullptr;
    HomeBaseboard board;
    board.set = true;
    board.color = color(atts, "color");
    if (baseboard && size(read, atts, "thickness", &board.thickness) &&
        size(read, atts, "height", &board.height)) {
        *baseboard = board;
        // Points into the open wall, so it holds only while design->walls does not grow.
        read->baseboard = baseboard;
    }
}

void readRoom(XmlRead* read, const char** atts) {
    HomeRoom room;
    room.level = text(atts, "level");
    room.name = text(atts, "name");
    room.floorVisible = flag(atts, "floorVisible", true);
    room.ceilingVisible = flag(atts, "ceilingVisible", true);
    room.floor = color(atts, "floorColor");
    room.ceiling = color(atts, "ceilingColor");
    // The room joins the design before its points are known; readPoint then adds them through
    // read->room.
    read->design->rooms.push_back(room);
    read->room = &read->design->rooms.back();
}

void readPoint(XmlRead* read, const char** atts) {
    if (!read->room) {
        return; // a polyline's or a wall's pattern point: nothing to build
    }
    // The list holds x and y by turns, two entries a point, hence the doubled limit. The test
    // comes before the push, so exactly maxRoomPoints points are accepted and the next one stops
    // the parse.
    if (read->room->points.size() >= 2 * maxRoomPoints) {
        stop(read, "a room has more than " + std::to_string(maxRoomPoints) + " points");
        return;
    }
    // Both coordinates are read before either is stored, which keeps the list in pairs;
    // addSlabEdge walks it two at a time. An absent coordinate counts as 0.
    double x = 0, y = 0;
    if (length(read, atts, "x", &x) && length(read, atts, "y", &y)) {
        read->room->points.push_back(x);
        read->room->points.push_back(y);
    }
}

// observer tells which element was met, while the role comes from its "attribute" attribute. Both
// must name the observer for the camera to become the design's observer; otherwise it can only
// become a viewpoint.
void readCamera(XmlRead* read, const char** atts, bool observer) {
    HomeCamera camera;
    camera.name = text(atts, "name");
    bool ok = length(read, atts, "x", &camera.x) && length(read, atts, "y", &camera.y) &&
              length(read, atts, "z", &camera.z) && angle(read, atts, "yaw", &camera.yaw) &&
              angle(read, atts, "pitch", &camera.pitch);
    if (!ok) {
        return;
    }
    std::string role = text(atts, "attribute");
    if (observer && role == "observerCamera") {
        read->design->hasObserver = true;
        read->design->observer = camera;
    } else if (role.compare(0, 12, "storedCamera") == 0 && !camera.name.empty()) {
        // The designer writes "storedCamera" on the observer's copies.
        read->design->viewpoints.push_back(camera);
    }
}

void readLevel(XmlRead* read, const char** atts) {
    HomeLevel level;
    level.id = text(atts, "id");
    level.name = text(atts, "name");
    // The designer draws a level only when it is both: viewable is the
    // user's choice, visible what its plan left shown when it was saved.
    level.viewable = flag(atts, "viewable", true) && flag(atts, "visible", true);
    // A level with a bad number is not added, and the parse stops with it.
    if (length(read, atts, "elevation", &level.elevation) &&
        size(read, atts, "height", &level.height) &&
        size(read, atts, "floorThickness", &level.floorThickness) &&
        number(read, atts, "elevationIndex", -1e6, 1e6, &level.elevationIndex)) {
        read->design->levels.push_back(level);
    }
}

void readEnvironment(XmlRead* read, const char** atts) {
    HomeEnvironment& environment = read->design->environment;
    // Set by the mere presence of the element, whatever colours it has; buildOutdoors draws
    // nothing without it. Each colour that is absent or unreadable leaves the design's own value
    // in place.
    environment.set = true;
    HomeColor ground = color(atts, "groundColor"), sky = color(atts, "skyColor");
    environment.ground = ground.set ? ground : environment.ground;
    environment.sky = sky.set ? sky : environment.sky;
    HomeColor light = color(atts, "lightColor");
    environment.light = light.set ? light : environment.light;
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** atts) {
    XmlRead* read = (XmlRead*)data;
    // Every element counts, known or not, so a file of unknown elements meets the limit too.
    // Unknown ones are otherwise passed over, while their children are still handled.
    if (++read->elements > maxHomeElements) {
        stop(read, "the home holds more than " + std::to_string(maxHomeElements) + " elements");
        return;
    }
    if (strcmp(name, "home") == 0) {
        // The result can be ignored: a bad value has already recorded its error through stop.
        size(read, atts, "wallHeight", &read->design->wallHeight);
    } else if (strcmp(name, "environment") == 0) {
        readEnvironment(read, atts);
    } else if (strcmp(name, "wall") == 0) {
        readWall(read, atts);
    } else if (strcmp(name, "doorOrWindow") == 0) {
        readPiece(read, atts, true);
    } else if (strcmp(name, "pieceOfFurniture") == 0 || strcmp(name, "light") == 0) {
        readPiece(read, atts, false);
    } else if (strcmp(name, "room") == 0) {
        readRoom(read, atts);
    } else if (strcmp(name, "point") == 0) {
        readPoint(read, atts);
    } else if (strcmp(name, "observerCamera") == 0 || strcmp(name, "camera") == 0) {
        // The first letter tells "observerCamera" from "camera", the only two names that reach
        // this branch.
        readCamera(read, atts, name[0] == 'o');
    } else if (strcmp(name, "level") == 0) {
        readLevel(read, atts);
    } else if (strcmp(name, "texture") == 0) {
        readTexture(read, atts);
    } else if (strcmp(name, "furnitureGroup") == 0) {
        // A visible group inside a hidden one makes groups {true, false} and hiddenGroups 1.
        // Closing the inner one takes off 0 and the outer one 1, so pieces stay hidden until the
        // outer group ends.
        read->groups.push_back(!flag(atts, "visible", true));
        read->hiddenGroups += read->groups.back();
    } else if (strcmp(name, "material") == 0) {
        readMaterial(read, atts);
    } else if (strcmp(name, "baseboard") == 0) {
        readBaseboard(read, atts);
    }
}

// Must name the same elements that startElement passes to readPiece, or a closed piece would go on
// taking the materials and textures that follow it.
bool isPiece(const char* name) {
    return strcmp(name, "pieceOfFurniture") == 0 || strcmp(name, "doorOrWindow") == 0 ||
           strcmp(name, "light") == 0;
}

// Clears what the matching start set, so that later elements do not attach to an object already
// closed.
void XMLCALL endElement(void* data, const XML_Char* name) {
    XmlRead* read = (XmlRead*)data;
    if (strcmp(name, "room") == 0) {
        read->room = nullptr;
    } else if (strcmp(name, "wall") == 0) {
        read->wall = nullptr;
    } else if (strcmp(name, "baseboard") == 0) {
        read->baseboard = nullptr;
    } else if (strcmp(name, "material") == 0) {
        read->material = -1;
    } else if (isPiece(name)) {
        read->piece = -1, read->material = -1;
    } else if (strcmp(name, "furnitureGroup") == 0 && !read->groups.empty()) {
        read->hiddenGroups -= read->groups.back();
        read->groups.pop_back();
    }
}

void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    stop((XmlRead*)data, "Home.xml declares entities, which the designer never writes; "
                         "it is refused");
}

} // namespace

// Feeds the whole text to expat in one call, the handlers writing straight into design. On false,
// design may therefore hold part of the home and should not be built from; error says why.
bool parseHomeXml(const char* xml, size_t length, HomeDesign* design, std::string* error) {
    XmlRead read;
    read.design = design;
    read.parser = XML_ParserCreate(nullptr);
    if (!read.parser) {
        *error = "no memory for the XML parser";
        return false;
    }
    XML_SetUserData(read.parser, &read);
    XML_SetElementHandler(read.parser, startElement, endElement);
    XML_SetEntityDeclHandler(read.parser, entityDeclaration);
    XML_SetParamEntityParsing(read.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    bool parsed = length <= (size_t)INT32_MAX &&
                  XML_Parse(read.parser, xml, (int)length, XML_TRUE) == XML_STATUS_OK;
    // An error recorded by stop is kept, as it says more than expat's own report of an aborted
    // parse. The line number must be asked for before the parser is freed.
    if (!parsed && read.error.empty()) {
        read.error = "Home.xml line " + std::to_string(XML_GetCurrentLineNumber(read.parser)) +
                     ": " + XML_ErrorString(XML_GetErrorCode(read.parser));
    }
    XML_ParserFree(read.parser);
    if (!read.error.empty()) {
        *error = read.error.compare(0, 5, "line ") == 0 ? "Home.xml " + read.error : read.error;
        return false;
    }
    // Worked out last, as it needs every wall of the home.
    design->noLevelCeiling = highestWallTop(*design);
    return true;
}
