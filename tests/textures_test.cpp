#include "textures.h"

#include "bmp_fixture.h"
#include "map.h"
#include "state.h"
#include "test_support.h"
#include "viewer_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

Bytes greyRows(int32_t width, int32_t height) {
    return Bytes((size_t)((3 * width + 3) & ~3) * height, 0x80);
}

// 4 x 2, no pad bytes; rows in file order, pixels blue, green, red.
const Bytes smallRows = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, // bottom row
    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, // top row
};
// The same as GL_RGB: red and blue swapped, bottom row first.
const Bytes smallTexels = {
    3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16, 21, 20, 19, 24, 23, 22,
};

GLint levelSize(GLuint id, int level, GLenum which) {
    glBindTexture(GL_TEXTURE_2D, id);
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

// Level 0 must be width x height; each level halves both sides (down to 1)
// until the 1 x 1 level, the last.
void expectMipmapChain(GLuint id, GLint width, GLint height) {
    int level = 0;
    for (;; level++) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(levelSize(id, level, GL_TEXTURE_WIDTH), width);
        EXPECT_EQ(levelSize(id, level, GL_TEXTURE_HEIGHT), height);
        if ((width == 1 && height == 1) || level > 20) {
            break;
        }
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    // Past the last level: no image, or no such level at all when the GL
    // counts no more levels (the query then fails and leaves -1).
    EXPECT_LE(levelSize(id, level + 1, GL_TEXTURE_WIDTH), 0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void expectParameters(GLuint id) {
    glBindTexture(GL_TEXTURE_2D, id);
    const GLenum names[] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                            GL_TEXTURE_MIN_FILTER};
    const GLint values[] = {GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST};
    for (int i = 0; i < 4; i++) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &value);
        EXPECT_EQ(value, values[i]) << "parameter " << i;
    }
}

Bytes levelZero(GLuint id, GLint width, GLint height) {
    glBindTexture(GL_TEXTURE_2D, id);
    Bytes texels((size_t)((3 * width + 3) & ~3) * height);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

bool isPowerOfTwo(GLint n) {
    return n > 0 && (n & (n - 1)) == 0;
}

class TexturesTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureGlWindow();
        resetState();
    }
    void TearDown() override {
        if (textureIds) {
            glDeleteTextures(map.numTextures, textureIds);
            delete[] textureIds;
        }
        resetState();
    }

    void setMap(const std::vector<std::string>& names) {
        slots.assign(names.size() * mapLineSize + 1, '\0');
        for (size_t i = 0; i < names.size(); i++) {
            names[i].copy(&slots[i * mapLineSize], mapLineSize - 1);
        }
        map = Map{};
        map.numTextures = (int)names.size();
        map.textureNames = slots.data();
        theMap = &map;
    }

    // Loads the textures of a map listing these names; returns what was printed.
    std::string loadNamed(const std::vector<std::string>& names) {
        setMap(names);
        testing::internal::CaptureStderr();
        loadTextures();
        return testing::internal::GetCapturedStderr();
    }

    Map map{};
    std::vector<char> slots;
};

TEST_F(TexturesTest, EveryNameGetsATextureAndBadFilesStayAligned) {
    std::string small = writeTempFile("small.bmp", bmpFile(sized(4, 2), smallRows));
    std::string odd = writeTempFile("odd.bmp", bmpFile(sized(5, 7), greyRows(5, 7)));
    std::string broken = writeTempFile("broken.bmp", bmpFile(sized(4, 2), Bytes(20, 1)));
    std::string missing = tempDir() + "/missing.bmp";
    // Leaves all three in a state that loading must change.
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);

    std::string printed = loadNamed({small, missing, odd, broken, small});

    EXPECT_EQ(printed, ".Unable to open file: " + missing + "\n..Premature end of file: " + broken +
                           ".\n..");
    ASSERT_NE(textureIds, nullptr);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE("texture " + std::to_string(i));
        EXPECT_TRUE(glIsTexture(textureIds[i]));
        for (int j = 0; j < i; j++) {
            EXPECT_NE(textureIds[i], textureIds[j]);
        }
        expectParameters(textureIds[i]);
    }
    // The same file twice: two textures holding the same image.
    for (int i : {0, 4}) {
        SCOPED_TRACE("texture " + std::to_string(i));
        expectMipmapChain(textureIds[i], 4, 2);
        EXPECT_EQ(levelZero(textureIds[i], 4, 2), smallTexels);
    }
    // Each side scaled to its nearest power of two.
    expectMipmapChain(textureIds[2], 4, 8);
    for (int i : {1, 3}) {
        EXPECT_EQ(levelSize(textureIds[i], 0, GL_TEXTURE_WIDTH), 0) << "texture " << i;
    }

    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), std::vector<GLfloat>({0, 0, 0, 0}));
    GLint shadeModel = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    EXPECT_EQ(shadeModel, GL_FLAT);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(TexturesTest, SideBeyondTheGlLimitIsScaledDown) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_LT(maxSize, 100000);
    std::string wide = writeTempFile("wide.bmp", bmpFile(sized(100000, 1), greyRows(100000, 1)));

    EXPECT_EQ(loadNamed({wide}), ".");

    GLint width = levelSize(textureIds[0], 0, GL_TEXTURE_WIDTH);
    EXPECT_TRUE(isPowerOfTwo(width)) << width;
    EXPECT_LE(width, maxSize);
    expectMipmapChain(textureIds[0], width, 1);
}

TEST_F(TexturesTest, NoTexturesMeansNoNamesAndNoDots) {
    for (int count : {0, -1}) {
        setMap({});
        map.numTextures = count;
        testing::internal::CaptureStderr();
        loadTextures();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << count;
        EXPECT_EQ(textureIds, nullptr) << count;
    }
}

} // namespace
