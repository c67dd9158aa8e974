#include "textures.h"

#include "bitmap.h"
#include "map.h"
#include "state.h"

#include <GL/glu.h>
#include <cstdio>
#include <new>

void readTextureWithDot(const char* fileName, Bitmap* bitmap) {
    bitmap->load(fileName);
    fprintf(stderr, ".");
}

void loadTextures() {
    loadTexturesWith(readTextureWithDot);
}

void releaseTextures() {
    if (textureIds) {
        glDeleteTextures(theMap->numTextures, textureIds);
        delete[] textureIds;
        textureIds = nullptr;
    }
}

void loadTexturesWith(TextureReader read) {
    int count = theMap->numTextures;
    if (count <= 0) {
        return;
    }
    textureIds = new (std::nothrow) GLuint[count];
    if (!textureIds) {
        fprintf(stderr, "Unable to allocate memory for %d texture names.\n", count);
        // Drawing indexes textureIds only below numTextures, so with no
        // names there must be no textures: the surfaces fall back to their
        // untextured look instead of reading through a null array.
        theMap->numTextures = 0;
        return;
    }
    // All names first, so that each texture's name is known before any file
    // is read, whatever happens to the files.
    glGenTextures(count, textureIds);
    for (int i = 0; i < count; i++) {
        glBindTexture(GL_TEXTURE_2D, textureIds[i]);
        Bitmap bitmap;
        read(textureName(theMap, i), &bitmap);
        uploadTexture(bitmap);
    }
}

void loadTexture(const char* fileName) {
    Bitmap bitmap(fileName);
    uploadTexture(bitmap);
}

void uploadTexture(const Bitmap& bitmap) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    // Set on a failed file too, so that every texture object looks alike
    // apart from its image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (bitmap.getData()) {
        // The rows are padded to 4 bytes, which is GL's unpack alignment as
        // long as nobody changes it. GLU scales sides that are not powers of
        // two, or too large for the GL, before it builds the levels.
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, bitmap.getWidth(), bitmap.getHeight(), GL_RGB,
                          GL_UNSIGNED_BYTE, bitmap.getData());
    }
}
