#include "lights.h"
#include "state.h"
#include "test_support.h"
#include "viewer_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

const GLenum lights[4] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};
const float rigPositions[4][4] = {
    {1.0f, 1.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, -1.0f, 0.0f},
    {28.0f, 8.0f, 0.0f, 0.0f},
    {28.0f, 8.0f, 53.0f, 0.0f},
};
const float lampPosition[4] = {6.0f, 8.0f, 28.0f, 1.0f};
const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void expectVector(GLenum light, GLenum name, const float* expected) {
    float value[4] = {-9.0f, -9.0f, -9.0f, -9.0f};
    glGetLightfv(light, name, value);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(value[i], expected[i], 1e-4) << "light " << light - GL_LIGHT0 << " parameter 0x"
                                                 << std::hex << name << " [" << i << "]";
    }
}

// Every piece of lighting state the rig owns, set to what it must not be, so
// a call that is missing or made only on a change shows.
void spoilLightingState() {
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    const float dim[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
    glShadeModel(smoothShading ? GL_FLAT : GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, lampMode ? 0 : 1);
    const float elsewhere[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    for (GLenum light : lights) {
        glLightfv(light, GL_POSITION, elsewhere);
        glLightfv(light, GL_DIFFUSE, dim);
        glLightfv(light, GL_SPECULAR, dim);
        glEnable(light);
    }
}

class LightsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetState();
        ensureGlWindow();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Leave the default lights behind for the next test.
    void TearDown() override {
        for (GLenum light : lights) {
            glDisable(light);
        }
        glDisable(GL_LIGHTING);
    }
};

struct RigCase {
    const char* name;
    int lamp;
    int switches[4];
    bool lit[4]; // which of GL_LIGHT0 to GL_LIGHT3 end up enabled
};

void PrintTo(const RigCase& c, std::ostream* os) {
    *os << c.name;
}

class LightsRigTest : public LightsTest, public ::testing::WithParamInterface<RigCase> {};

TEST_P(LightsRigTest, SetsTheWholeLightingState) {
    const RigCase& c = GetParam();
    setLightSwitches(c.lamp, c.switches);
    spoilLightingState();
    setupLights();

    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(ambient[i], ambientLight[i]);
    }
    GLint value = 0;
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &value);
    EXPECT_EQ(value, c.lamp);

    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(glIsEnabled(lights[i]), c.lit[i]) << "light " << i;
        if (!c.lit[i]) {
            continue;
        }
        expectVector(lights[i], GL_POSITION, c.lamp ? lampPosition : rigPositions[i]);
        expectVector(lights[i], GL_DIFFUSE, white);
        expectVector(lights[i], GL_SPECULAR, white);
        // Never set: GL's default black ambient and no fading with distance.
        expectVector(lights[i], GL_AMBIENT, black);
        float attenuation = 0.0f;
        glGetLightfv(lights[i], GL_CONSTANT_ATTENUATION, &attenuation);
        EXPECT_FLOAT_EQ(attenuation, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, LightsRigTest,
    ::testing::Values(RigCase{"StartValues", 0, {0, 1, 1, 1}, {false, true, true, true}},
                      RigCase{"Light0On", 0, {1, 1, 1, 1}, {true, true, true, true}},
                      RigCase{"Light1Off", 0, {0, 0, 1, 1}, {false, false, true, true}},
                      RigCase{"Light2Off", 0, {0, 1, 0, 1}, {false, true, false, true}},
                      RigCase{"Light3Off", 0, {0, 1, 1, 0}, {false, true, true, false}},
                      RigCase{"AllOff", 0, {0, 0, 0, 0}, {false, false, false, false}},
                      RigCase{"LampMode", 1, {0, 1, 1, 1}, {true, false, false, false}},
                      RigCase{"LampModeAllOn", 1, {1, 1, 1, 1}, {true, false, false, false}},
                      RigCase{"LampModeAllOff", 1, {0, 0, 0, 0}, {true, false, false, false}},
                      // Any non-zero value counts as on.
                      RigCase{"NonZeroIsOn", 0, {-1, 2, 0, 0}, {true, true, false, false}}),
    [](const ::testing::TestParamInfo<RigCase>& info) { return std::string(info.param.name); });

TEST_F(LightsTest, LeavingLampModeBringsBackTheSwitchedLights) {
    light0On = 0;
    light2On = 0;
    setupLights();
    lampMode = 1;
    setupLights();
    EXPECT_EQ(light0On, 0);
    EXPECT_EQ(light2On, 0);
    lampMode = 0;
    setupLights();

    GLint localViewer = 1;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, 0);
    const bool expected[4] = {false, true, false, true};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(glIsEnabled(lights[i]), expected[i]) << "light " << i;
    }
    expectVector(GL_LIGHT1, GL_POSITION, rigPositions[1]);
}

TEST_F(LightsTest, FlatShadingWhenSmoothShadingIsOff) {
    smoothShading = 0;
    glShadeModel(GL_SMOOTH);
    setupLights();
    GLint model = 0;
    glGetIntegerv(GL_SHADE_MODEL, &model);
    EXPECT_EQ(model, GL_FLAT);
}

// GL stores a position as transformed by the modelview matrix of the moment,
// so the rig stays fixed in the world only if it is given under the view.
TEST_F(LightsTest, PositionsAreTakenUnderTheViewTransform) {
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(-2.0f, 0.0f, 0.0f);
    float before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    setupLights();
    // A turn of 90 degrees about Y takes (x, y, z) to (z, y, -x); directions
    // ignore the translation.
    const float light3[4] = {53.0f, 8.0f, -28.0f, 0.0f};
    expectVector(GL_LIGHT3, GL_POSITION, light3);

    lampMode = 1;
    setupLights();
    const float lamp[4] = {28.0f, 8.0f, -4.0f, 1.0f};
    expectVector(GL_LIGHT0, GL_POSITION, lamp);

    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(after[i], before[i]) << "modelview element " << i;
    }
}

} // namespace
