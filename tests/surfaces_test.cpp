#include "drawing.h"
#include "map.h"
#include "state.h"
#include "surfaces.h"
#include "test_support.h"
#include "viewer_support.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const int windowSize = 64;
// Allowed difference per channel, in 8-bit steps, for the GL's rounding.
const int tolerance = 2;

struct Vec3 {
    float x, y, z;
};

Vec3 normalised(Vec3 v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Material {
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float emission[3];
    float shininess;
};

const Material texturedGrey = {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, {0, 0, 0}, 0};

Material materialOf(const Surface& s) {
    Material m = {};
    for (int i = 0; i < 3; i++) {
        m.ambient[i] = s.color[i] / 4.0f;
        m.diffuse[i] = s.color[i];
        m.specular[i] = s.specular[i];
        m.emission[i] = s.emission[i];
    }
    m.shininess = s.shininess;
    return m;
}

// Directions towards the lights of the normal rig that are switched on. The
// test's view only moves the world back along Z, so eye directions are
// world directions.
std::vector<Vec3> rigDirections() {
    std::vector<Vec3> directions;
    const int* switches[4] = {&light0On, &light1On, &light2On, &light3On};
    const Vec3 positions[4] = {{1, 1, 1}, {-1, 1, -1}, {28, 8, 0}, {28, 8, 53}};
    for (int i = 0; i < 4; i++) {
        if (*switches[i]) {
            directions.push_back(normalised(positions[i]));
        }
    }
    return directions;
}

// GL's fixed-function lighting of one vertex with white lights of no ambient
// and no attenuation: emission, global ambient times material ambient, and
// per light the diffuse and (facing it only) the specular term.
Vec3 lightingEquation(const Material& m, const std::vector<Vec3>& toLights, Vec3 normal,
                      Vec3 toViewer) {
    float c[3];
    for (int i = 0; i < 3; i++) {
        c[i] = m.emission[i] + ambientLight[i] * m.ambient[i];
    }
    for (Vec3 l : toLights) {
        float diffuse = std::max(0.0f, dot(normal, l));
        float specular = 0.0f;
        if (diffuse > 0.0f) {
            Vec3 half = normalised({l.x + toViewer.x, l.y + toViewer.y, l.z + toViewer.z});
            specular = std::pow(std::max(0.0f, dot(normal, half)), m.shininess);
        }
        for (int i = 0; i < 3; i++) {
            c[i] += diffuse * m.diffuse[i] + specular * m.specular[i];
        }
    }
    return {std::min(c[0], 1.0f), std::min(c[1], 1.0f), std::min(c[2], 1.0f)};
}

const Vec3 towardsViewer = {0, 0, 1};

// Seen from the viewer with the start lights.
Vec3 litFacingViewer(const Material& m) {
    return lightingEquation(m, rigDirections(), towardsViewer, towardsViewer);
}

Vec3 times(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

const Vec3 black = {0, 0, 0};

// A quad in the plane z = 0 whose corners run top left, bottom left, bottom
// right, top right as seen from +z, the side the test's viewer looks from.
Surface facingQuad(float left, float bottom, float right, float top) {
    Surface s = {};
    const float corners[4][3] = {
        {left, top, 0}, {left, bottom, 0}, {right, bottom, 0}, {right, top, 0}};
    memcpy(s.vertices, corners, sizeof corners);
    s.textureIndex = -1;
    return s;
}

Surface coloured(Surface s, Vec3 colour) {
    const float rgba[4] = {colour.x, colour.y, colour.z, 1.0f};
    memcpy(s.color, rgba, sizeof rgba);
    return s;
}

Surface textured(Surface s, int index) {
    s.textureIndex = index;
    return s;
}

class SurfacesTest : public ::testing::Test {
  protected:
    Map map = {};
    std::vector<Surface> surfaces;
    std::vector<GLuint> textures;

    void SetUp() override {
        resetState();
        ensureGlWindow(windowSize, windowSize);
        glViewport(0, 0, windowSize, windowSize);
        // One world unit is 32 pixels; the world is moved two units back, as
        // a view transform would.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 0.5, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_TEXTURE_2D);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }

    void TearDown() override {
        glDeleteTextures((GLsizei)textures.size(), textures.data());
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // Rows of two texels, bottom row of the picture first and each padded to
    // 4 bytes, as the BMP reader keeps them.
    GLuint makeTexture(Vec3 bottomLeft, Vec3 bottomRight, Vec3 topLeft, Vec3 topRight) {
        unsigned char data[16] = {};
        const Vec3 texels[4] = {bottomLeft, bottomRight, topLeft, topRight};
        for (int i = 0; i < 4; i++) {
            unsigned char* texel = data + (i / 2) * 8 + (i % 2) * 3;
            texel[0] = (unsigned char)std::lround(texels[i].x * 255);
            texel[1] = (unsigned char)std::lround(texels[i].y * 255);
            texel[2] = (unsigned char)std::lround(texels[i].z * 255);
        }
        GLuint id = makeEmptyTexture();
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
        glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    }

    // A texture whose file failed to load: a name and its parameters, no image.
    GLuint makeEmptyTexture() {
        GLuint id = 0;
        glGenTextures(1, &id);
        textures.push_back(id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    }

    void draw() {
        map.surfaces = surfaces.data();
        map.numSurfaces = (int)surfaces.size();
        theMap = &map;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        glTranslatef(0, 0, -2);
        drawWorld();
        glPopMatrix();
        glFinish();
    }

    static Vec3 pixel(int x, int y) {
        unsigned char rgb[3] = {0, 0, 0};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
    }

    static ::testing::AssertionResult near(Vec3 actual, Vec3 expected) {
        float worst = std::max({std::fabs(actual.x - expected.x), std::fabs(actual.y - expected.y),
                                std::fabs(actual.z - expected.z)});
        if (worst * 255.0f <= tolerance + 0.5f) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "pixel (" << actual.x * 255 << ", " << actual.y * 255 << ", " << actual.z * 255
               << "), expected (" << expected.x * 255 << ", " << expected.y * 255 << ", "
               << expected.z * 255 << ")";
    }

    static bool isBlack(Vec3 c) { return c.x == 0 && c.y == 0 && c.z == 0; }
};

// --- The normal of a quad ---

struct NormalCase {
    const char* name;
    float corners[4][3];
    Vec3 normal;
};

void PrintTo(const NormalCase& c, std::ostream* os) {
    *os << c.name;
}

class QuadNormalTest : public SurfacesTest, public ::testing::WithParamInterface<NormalCase> {};

TEST_P(QuadNormalTest, IsTheUnnormalisedCrossProductOfTwoEdges) {
    const NormalCase& c = GetParam();
    Surface s = {};
    memcpy(s.vertices, c.corners, sizeof c.corners);
    glNormal3f(7, 7, 7);
    setQuadNormal(s);
    float normal[3] = {};
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    EXPECT_FLOAT_EQ(normal[0], c.normal.x);
    EXPECT_FLOAT_EQ(normal[1], c.normal.y);
    EXPECT_FLOAT_EQ(normal[2], c.normal.z);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, QuadNormalTest,
    ::testing::Values(
        NormalCase{
            "CounterClockwiseUnitSquare", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        NormalCase{"ClockwiseFacesAway", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        // Map units, not scaled and not of unit length.
        NormalCase{"TwoByThree", {{0, 3, 0}, {0, 0, 0}, {2, 0, 0}, {2, 3, 0}}, {0, 0, 6}},
        NormalCase{"FloorFacesUp", {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 100, 0}},
        NormalCase{"Corner2OffThePlane", {{0, 0, 0}, {1, 0, 0}, {4, 5, 6}, {0, 1, 0}}, {0, 0, 1}},
        NormalCase{"CollinearGivesZero", {{0, 0, 0}, {1, 1, 1}, {5, 0, 0}, {2, 2, 2}}, {0, 0, 0}},
        NormalCase{"CoincidentGivesZero", {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return std::string(info.param.name); });

// --- Materials as GL holds them after a frame ---

void expectMaterial(GLenum face, GLenum name, const float* expected) {
    float value[4] = {-9, -9, -9, -9};
    glGetMaterialfv(face, name, value);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(value[i], expected[i]) << (face == GL_FRONT ? "front" : "back") << " 0x"
                                               << std::hex << name << " [" << i << "]";
    }
}

// The whole material, read back from both faces: every call names both.
void expectMaterialOnBothFaces(const float* ambient, const float* diffuse, const float* specular,
                               const float* emission, float shininess) {
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        expectMaterial(face, GL_AMBIENT, ambient);
        expectMaterial(face, GL_DIFFUSE, diffuse);
        expectMaterial(face, GL_SPECULAR, specular);
        expectMaterial(face, GL_EMISSION, emission);
        float value = -1;
        glGetMaterialfv(face, GL_SHININESS, &value);
        EXPECT_FLOAT_EQ(value, shininess) << (face == GL_FRONT ? "front" : "back");
    }
}

TEST_F(SurfacesTest, ColouredMaterialHasAQuarterAmbientWithAlphaOne) {
    Surface s = facingQuad(-0.25f, -0.25f, 0.25f, 0.25f);
    const float color[4] = {1.0f, 0.5f, 0.0f, 0.7f};
    const float specular[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float emission[4] = {0.05f, 0.0f, 0.25f, 0.5f};
    memcpy(s.color, color, sizeof color);
    memcpy(s.specular, specular, sizeof specular);
    memcpy(s.emission, emission, sizeof emission);
    s.shininess = 12.5f;
    s.textureIndex = -3; // any negative index is a coloured surface
    surfaces = {s};
    draw();

    const float ambient[4] = {0.25f, 0.125f, 0.0f, 1.0f};
    expectMaterialOnBothFaces(ambient, color, specular, emission, 12.5f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SurfacesTest, TexturedMaterialIgnoresTheSurfaceFields) {
    GLuint ids[1] = {makeTexture(black, black, black, black)};
    textureIds = ids;
    map.numTextures = 1;
    Surface s = facingQuad(-0.25f, -0.25f, 0.25f, 0.25f);
    for (int i = 0; i < 4; i++) {
        s.color[i] = s.specular[i] = s.emission[i] = 0.9f;
    }
    s.shininess = 50;
    s.textureIndex = 0;
    surfaces = {s};
    draw();

    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    expectMaterialOnBothFaces(ambient, diffuse, none, none, 0.0f);
    // The last surface's texture stays on for the caller to switch off.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, ids[0]);
}

// GL refuses a shininess above 128; passing it unclamped keeps the one before.
TEST_F(SurfacesTest, ShininessIsPassedUnclamped) {
    surfaces = {facingQuad(-0.25f, -0.25f, 0.25f, 0.25f), facingQuad(-0.25f, -0.25f, 0.25f, 0.25f)};
    surfaces[0].shininess = 10;
    surfaces[1].shininess = 200;
    draw();
    EXPECT_EQ(glGetError(), (GLenum)GL_INVALID_VALUE);
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 10.0f);
}

TEST_F(SurfacesTest, EmptyMapStillSetsUpTheLights) {
    glDisable(GL_LIGHTING);
    float before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    draw();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_TRUE(isBlack(pixel(32, 32)));
    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(after[i], before[i]);
    }
}

// --- Pixels of a coloured quad against the lighting equation ---

struct LitCase {
    const char* name;
    int lamp;
    int switches[4];
    Vec3 colour;
    Vec3 specular;
    float shininess;
    Vec3 emission;
};

void PrintTo(const LitCase& c, std::ostream* os) {
    *os << c.name;
}

class LitQuadTest : public SurfacesTest, public ::testing::WithParamInterface<LitCase> {};

TEST_P(LitQuadTest, MatchesTheLightingEquation) {
    const LitCase& c = GetParam();
    setLightSwitches(c.lamp, c.switches);
    // Small, so that the positional lamp's direction barely varies over it.
    Surface s = coloured(facingQuad(-0.05f, -0.05f, 0.05f, 0.05f), c.colour);
    const float specular[4] = {c.specular.x, c.specular.y, c.specular.z, 1};
    const float emission[4] = {c.emission.x, c.emission.y, c.emission.z, 1};
    memcpy(s.specular, specular, sizeof specular);
    memcpy(s.emission, emission, sizeof emission);
    s.shininess = c.shininess;
    surfaces = {s};
    draw();

    // The lamp at world (6, 8, 28) as seen from the quad's centre at the origin.
    std::vector<Vec3> toLights =
        c.lamp ? std::vector<Vec3>{normalised({6, 8, 28})} : rigDirections();
    Vec3 expected = lightingEquation(materialOf(s), toLights, towardsViewer, towardsViewer);
    EXPECT_TRUE(near(pixel(32, 32), expected));
    EXPECT_TRUE(isBlack(pixel(20, 32)));
}

INSTANTIATE_TEST_SUITE_P(
    Rig, LitQuadTest,
    ::testing::Values(
        LitCase{"StartLights", 0, {0, 1, 1, 1}, {0.8f, 0.6f, 0.4f}, {0, 0, 0}, 0, {0, 0, 0}},
        LitCase{"Light0AlsoOn", 0, {1, 1, 1, 1}, {0.5f, 0.3f, 0.1f}, {0, 0, 0}, 0, {0, 0, 0}},
        LitCase{"OnlyLight3", 0, {0, 0, 0, 1}, {0.9f, 0.9f, 0.2f}, {0, 0, 0}, 0, {0, 0, 0}},
        // Only the global ambient: 0.6 times a quarter of the colour.
        LitCase{"AllLightsOff", 0, {0, 0, 0, 0}, {0.8f, 0.6f, 0.4f}, {0, 0, 0}, 0, {0, 0, 0}},
        LitCase{"Emissive", 0, {0, 0, 0, 0}, {0.2f, 0.4f, 0.0f}, {0, 0, 0}, 0, {0.5f, 0.1f, 0.3f}},
        LitCase{
            "EmissiveAndLit", 0, {0, 1, 1, 1}, {0.3f, 0.2f, 0.1f}, {0, 0, 0}, 0, {0.2f, 0.2f, 0}},
        LitCase{"Specular", 0, {0, 1, 1, 1}, {0.2f, 0.3f, 0.4f}, {0.6f, 0.5f, 0.4f}, 20, {0, 0, 0}},
        LitCase{"Lamp", 1, {0, 1, 1, 1}, {0.5f, 0.6f, 0.9f}, {0, 0, 0}, 0, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<LitCase>& info) { return std::string(info.param.name); });

// --- What the importer takes the start's lights to show ---

// The importer shades a model made under other lights with rigShade: it
// must agree with the lighting the pixels above are checked against, for
// the switches a program starts with, whichever way a surface faces.
TEST(RigShade, IsTheLightingEquationAtTheStart) {
    const int start[4] = {0, 1, 1, 1};
    setLightSwitches(0, start);
    const Vec3 normals[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0},       {-1, 0, 0},
                            {0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {-0.48f, 0.6f, -0.64f}};
    Surface grey = {};
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 1};
    memcpy(grey.color, quarter, sizeof quarter);
    for (Vec3 n : normals) {
        const float normal[3] = {n.x * 3, n.y * 3, n.z * 3}; // any length
        Vec3 coloured = lightingEquation(materialOf(grey), rigDirections(), n, n);
        Vec3 textured = lightingEquation(texturedGrey, rigDirections(), n, n);
        EXPECT_NEAR(0.25f * rigShade(normal, false), coloured.x, 1e-5)
            << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(std::min(1.0f, rigShade(normal, true)), textured.x, 1e-5)
            << n.x << " " << n.y << " " << n.z;
    }
}

// --- Pixels of textured quads ---

TEST_F(SurfacesTest, TextureReadsUprightAndUnmirrored) {
    const Vec3 red = {1, 0, 0}, green = {0, 1, 0}, blue = {0, 0, 1}, white = {1, 1, 1};
    GLuint ids[1] = {makeTexture(red, green, blue, white)};
    textureIds = ids;
    map.numTextures = 1;
    surfaces = {textured(facingQuad(-0.5f, -0.5f, 0.5f, 0.5f), 0)};
    draw();

    // Modulated by the lit grey of the fixed material.
    Vec3 grey = litFacingViewer(texturedGrey);
    EXPECT_TRUE(near(pixel(16, 48), times(blue, grey))) << "top left";
    EXPECT_TRUE(near(pixel(48, 48), times(white, grey))) << "top right";
    EXPECT_TRUE(near(pixel(16, 16), times(red, grey))) << "bottom left";
    EXPECT_TRUE(near(pixel(48, 16), times(green, grey))) << "bottom right";
}

// GL leaves the split of a quad into triangles to the driver, and texture
// coordinates are interpolated across each triangle. Mesa splits along the
// diagonal from corner 0 to corner 2; roomwalk-export writes the same two
// triangles, and this pins that choice. On a trapezoid the two diagonals
// give a point different texture coordinates: here s = 0.625 with Mesa's
// split, 0.375 with the other, so one shows the right column of the
// picture and the other the left.
TEST_F(SurfacesTest, QuadsAreSplitAlongTheDiagonalFromCornerZeroToCornerTwo) {
    const Vec3 red = {1, 0, 0}, green = {0, 1, 0}, blue = {0, 0, 1}, white = {1, 1, 1};
    GLuint ids[1] = {makeTexture(red, green, blue, white)};
    textureIds = ids;
    map.numTextures = 1;
    Surface trapezoid = textured(facingQuad(-0.4f, -0.4f, 0.4f, 0.4f), 0);
    trapezoid.vertices[2][0] = 0.0f; // the bottom edge half as long
    surfaces = {trapezoid};
    draw();
    // Map point (-0.15, -0.2), t = 0.25: the bottom row of the picture.
    Vec3 grey = litFacingViewer(texturedGrey);
    EXPECT_TRUE(near(pixel(22, 19), times(green, grey)));
}

struct MissingImageCase {
    const char* name;
    bool haveIds;
    int index;
};

void PrintTo(const MissingImageCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingImageTest : public SurfacesTest,
                         public ::testing::WithParamInterface<MissingImageCase> {};

// Shown in the plain lit grey. The map has one texture, without an image; the
// entry beyond it holds a red texture, which shows if it is ever read.
TEST_P(MissingImageTest, ShowsTheFixedGrey) {
    const MissingImageCase& c = GetParam();
    const Vec3 red = {1, 0, 0};
    GLuint ids[2] = {makeEmptyTexture(), makeTexture(red, red, red, red)};
    textureIds = c.haveIds ? ids : nullptr;
    map.numTextures = 1;
    surfaces = {textured(facingQuad(-0.25f, -0.25f, 0.25f, 0.25f), c.index)};
    draw();
    EXPECT_TRUE(near(pixel(32, 32), litFacingViewer(texturedGrey)));
}

INSTANTIATE_TEST_SUITE_P(Indices, MissingImageTest,
                         ::testing::Values(MissingImageCase{"ImageFailedToLoad", true, 0},
                                           MissingImageCase{"IndexJustPastTheEnd", true, 1},
                                           MissingImageCase{"IndexFarOutOfRange", true, 1000000},
                                           MissingImageCase{"NoTextureArray", false, 0}),
                         [](const ::testing::TestParamInfo<MissingImageCase>& info) {
                             return std::string(info.param.name);
                         });

// Each surface gets its own texture state: a coloured quad drawn after a
// textured one is not textured.
TEST_F(SurfacesTest, EachSurfaceInMapOrderWithItsOwnLook) {
    const Vec3 red = {1, 0, 0};
    GLuint ids[1] = {makeTexture(red, red, red, red)};
    textureIds = ids;
    map.numTextures = 1;
    const Vec3 colour = {0.3f, 0.6f, 0.9f};
    surfaces = {textured(facingQuad(-0.5f, -0.25f, 0.0f, 0.25f), 0),
                coloured(facingQuad(0.0f, -0.25f, 0.5f, 0.25f), colour),
                textured(facingQuad(-0.25f, 0.25f, 0.25f, 0.5f), 0)};
    draw();
    EXPECT_TRUE(near(pixel(16, 32), times(red, litFacingViewer(texturedGrey))));
    EXPECT_TRUE(near(pixel(48, 32), litFacingViewer(materialOf(surfaces[1]))));
    EXPECT_TRUE(near(pixel(32, 56), times(red, litFacingViewer(texturedGrey))));
}

// --- Faces, culling, polygon mode and scale ---

TEST_F(SurfacesTest, ClockwiseQuadIsCulledOrLitAsABackFace) {
    const Vec3 colour = {0.8f, 0.6f, 0.4f};
    Surface front = coloured(facingQuad(-0.25f, -0.25f, 0.25f, 0.25f), colour);
    Surface back = front;
    // The same corners listed the other way round as seen by the viewer.
    std::reverse(&back.vertices[0], &back.vertices[4]);
    surfaces = {back};

    glEnable(GL_CULL_FACE);
    draw();
    EXPECT_TRUE(isBlack(pixel(32, 32)));

    glDisable(GL_CULL_FACE);
    draw();
    // Two-sided lighting turns the normal, which points away, back to the
    // viewer; lit one-sided, light 1 would light it instead of light 3.
    EXPECT_TRUE(near(pixel(32, 32), litFacingViewer(materialOf(back))));
}

TEST_F(SurfacesTest, WireframeDrawsOnlyTheOutline) {
    const Vec3 colour = {1, 1, 1};
    surfaces = {coloured(facingQuad(-0.25f, -0.25f, 0.25f, 0.25f), colour)};
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    draw();
    EXPECT_TRUE(isBlack(pixel(32, 32)));
    // The edges lie at pixel 16 and 48 along each axis.
    auto litNear = [](int x0, int y0, int dx, int dy) {
        for (int k = -2; k <= 2; k++) {
            if (!isBlack(pixel(x0 + k * dx, y0 + k * dy))) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(litNear(16, 32, 1, 0)) << "left edge";
    EXPECT_TRUE(litNear(48, 32, 1, 0)) << "right edge";
    EXPECT_TRUE(litNear(32, 16, 0, 1)) << "bottom edge";
    EXPECT_TRUE(litNear(32, 48, 0, 1)) << "top edge";
}

TEST_F(SurfacesTest, CornersAreScaledToWorldUnits) {
    const Vec3 colour = {1, 1, 1};
    // Half a map unit wide: one world unit, pixels 16 to 48.
    surfaces = {coloured(facingQuad(-0.25f, -0.25f, 0.25f, 0.25f), colour)};
    draw();
    EXPECT_FALSE(isBlack(pixel(18, 32)));
    EXPECT_FALSE(isBlack(pixel(45, 45)));
    EXPECT_TRUE(isBlack(pixel(13, 32)));
    EXPECT_TRUE(isBlack(pixel(50, 50)));
}

} // namespace
