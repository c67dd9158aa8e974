// The procedural images of the bundled house, written as 24-bit BMP files.
#pragma once

// The map's texture list, in this order.
enum HouseTexture { Brick, Wood, Tiles, Wallpaper, Carpet, Picture, Sky, houseTextureCount };

// File name of each texture inside the textures folder.
extern const char* const houseTextureFiles[houseTextureCount];

// Writes every texture into folder (which must exist); false after printing
// what failed.
bool writeHouseTextures(const char* folder);
