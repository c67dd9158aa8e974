// One GL texture, with its mipmap levels, for each texture the map names.
#pragma once

class Bitmap;

// Reads one texture file, saying what went wrong in the caller's words.
using TextureReader = void (*)(const char* fileName, Bitmap* bitmap);

// Fills textureIds; needs theMap and a current GL context. The programs'
// form prints their messages and a dot for each texture; a tool passes a
// reader that speaks as the tool does.
void loadTextures();
void loadTexturesWith(TextureReader read);
// The programs' reader: their messages, and a dot for each texture.
void readTextureWithDot(const char* fileName, Bitmap* bitmap);
// Deletes the textures loadTexturesWith made and their names; needs the same
// GL context and theMap. The programs never call it (their textures last as
// long as they do); a picture, whose context goes before the process does,
// does.
void releaseTextures();
// Loads the image into the texture bound to GL_TEXTURE_2D.
void loadTexture(const char* fileName);
// The same for an image already read; an empty one leaves the texture
// without an image, as a file that failed to load does.
void uploadTexture(const Bitmap& bitmap);
