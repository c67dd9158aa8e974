// One GL texture, with its mipmap levels, for each texture the map names.
#pragma once

// Fills textureIds; needs theMap and a current GL context.
void loadTextures();
// Loads the image into the texture bound to GL_TEXTURE_2D.
void loadTexture(const char* fileName);
