#include "app.h"
#include "fake_platform.h"
#include "map.h"
#include "state.h"
#include "test_support.h"
#include "viewer_support.h"

#include <GL/glu.h>
#include <cmath>
#include <gtest/gtest.h>

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetState();
        ensureGlWindow();
        windowSettings = windowedSettings;
    }
    void TearDown() override { windowSettings = windowedSettings; }
};

TEST_F(AppTest, InitViewScalesThePositionButNotTheAngles) {
    Map map = {};
    map.startX = 1.0f;
    map.startY = -3.0f;
    map.startZ = 4.0f;
    map.startPitch = 10.0f;
    map.startYaw = 270.0f; // outside the range mouse look keeps, taken as it is
    theMap = &map;
    initView();
    EXPECT_FLOAT_EQ(viewPosX, 2.0f);
    EXPECT_FLOAT_EQ(viewPosY, -6.0f);
    EXPECT_FLOAT_EQ(viewPosZ, 8.0f);
    EXPECT_FLOAT_EQ(pitch, 10.0f);
    EXPECT_FLOAT_EQ(yaw, 270.0f);
}

struct RenderStateCase {
    int cull;
    int wire;
    GLboolean cullEnabled;
    GLint polygonMode;
};

class InitRenderStateTest : public AppTest,
                            public ::testing::WithParamInterface<RenderStateCase> {};

TEST_P(InitRenderStateTest, FollowsTheSwitches) {
    const RenderStateCase& c = GetParam();
    cullFaces = c.cull;
    wireframe = c.wire;
    // Start from the opposite of what is expected, so a missing call shows.
    glDisable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    glPolygonMode(GL_FRONT_AND_BACK, c.polygonMode == GL_LINE ? GL_FILL : GL_LINE);
    if (c.cullEnabled) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
    initRenderState();

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.cullEnabled);
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], c.polygonMode);
    EXPECT_EQ(modes[1], c.polygonMode);
}

INSTANTIATE_TEST_SUITE_P(Switches, InitRenderStateTest,
                         ::testing::Values(RenderStateCase{1, 0, GL_TRUE, GL_FILL},
                                           RenderStateCase{0, 0, GL_FALSE, GL_FILL},
                                           RenderStateCase{1, 1, GL_TRUE, GL_LINE},
                                           RenderStateCase{0, 1, GL_FALSE, GL_LINE}));

struct ReshapeCase {
    bool fullScreen;
    int width, height;
    int anchorX, anchorY;
    double aspect;
};

class ReshapeTest : public AppTest, public ::testing::WithParamInterface<ReshapeCase> {};

// The projection gluPerspective builds, written out independently.
static void perspective(double fovy, double aspect, double zNear, double zFar, double m[16]) {
    double f = 1.0 / tan(fovy * M_PI / 360.0);
    for (int i = 0; i < 16; i++) {
        m[i] = 0.0;
    }
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0;
    m[14] = 2.0 * zFar * zNear / (zNear - zFar);
}

TEST_P(ReshapeTest, SetsViewportProjectionAndAnchor) {
    const ReshapeCase& c = GetParam();
    windowSettings = c.fullScreen ? fullScreenSettings : windowedSettings;
    glMatrixMode(GL_MODELVIEW);
    onReshape(c.width, c.height);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.height);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    double expected[16];
    perspective(c.fullScreen ? 50.0 : 35.0, c.aspect, 0.5, c.fullScreen ? 300.0 : 200.0,
                expected);
    GLfloat actual[16];
    glGetFloatv(GL_PROJECTION_MATRIX, actual);
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5 * (1.0 + fabs(expected[i]))) << "element " << i;
    }

    EXPECT_EQ(anchorX, c.anchorX);
    EXPECT_EQ(anchorY, c.anchorY);
    EXPECT_EQ(fakeWarpCount(), 1);
    EXPECT_EQ(fakeLastWarp().x, c.anchorX);
    EXPECT_EQ(fakeLastWarp().y, c.anchorY);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReshapeTest,
    ::testing::Values(ReshapeCase{false, 400, 320, 200, 160, 1.25},
                      ReshapeCase{false, 401, 321, 200, 160, 401.0 / 321.0},
                      ReshapeCase{false, 0, 320, 0, 160, 1.0 / 320.0},
                      ReshapeCase{false, 400, 0, 200, 0, 400.0},
                      ReshapeCase{true, 1280, 1024, 640, 512, 1.25},
                      ReshapeCase{true, 1920, 1080, 960, 540, 1920.0 / 1080.0}));

TEST_F(AppTest, AnchorStartsAtFiftyFiftyUntilTheFirstReshape) {
    EXPECT_EQ(anchorX, 50);
    EXPECT_EQ(anchorY, 50);
    EXPECT_EQ(fakeWarpCount(), 0);
}

TEST_F(AppTest, DisplayEndsWithTexturingOffAndTheModelviewRestored) {
    Map map = {};
    theMap = &map;
    glEnable(GL_TEXTURE_2D);
    onReshape(64, 64);
    onDisplay();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }
    GLint envMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_MODULATE);
}

// The eye's height shows in the lamp's position in eye coordinates, which GL
// keeps from the view transform the frame built: the lamp stands 8 world
// units up, the eye 5.5, or half that crouched. One
// reading of the input serves the whole frame.
TEST_F(AppTest, CtrlHeldLowersTheEyeToHalfHeightForThatFrameOnly) {
    Map map = {};
    theMap = &map;
    lampMode = 1;
    onReshape(64, 64);
    fakeSetPointer(anchorX, anchorY);
    struct {
        int key;
        bool down;
        float lampY;
    } frames[] = {
        {VK_CONTROL, false, 8.0f - 5.5f},
        {VK_CONTROL, true, 8.0f - 2.75f},
        {VK_CONTROL, false, 8.0f - 5.5f},
        {VK_LSHIFT, true, 8.0f - 5.5f}, // Shift only slows the walk
    };
    int frameCount = 0;
    for (const auto& f : frames) {
        fakeSetKey(f.key, f.down);
        onDisplay();
        frameCount++;
        EXPECT_EQ(fakeInputFrames(), frameCount);
        GLfloat lamp[4];
        glGetLightfv(GL_LIGHT0, GL_POSITION, lamp);
        EXPECT_FLOAT_EQ(lamp[1], f.lampY) << "key " << f.key << (f.down ? " down" : " up");
        EXPECT_FLOAT_EQ(viewPosY, -5.5f);
    }
}
