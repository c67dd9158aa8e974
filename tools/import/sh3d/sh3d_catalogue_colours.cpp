// The colours the designer gives the material names its catalogue's models
// use without defining them, as its own OBJ loader reads each name (a
// triangle of one `usemtl NAME` loaded by com.eteks.sweethome3d.j3d
// .OBJLoader of Sweet Home 3D 7.0.2, its diffuse and ambient colours and
// transparency read back). A name it does not know takes its default, which is left
// out here: such names fall to the colour words of sh3d_colour_names.cpp.
#include "sh3d_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Looks up a material name in a fixed table of measured colours and hands back its diffuse colour,
// its ambient colour, or whether it counts as glass. The three public functions share one search,
// measuredColourOf, and keep no state, so they can be called in any order. The two that fill a
// colour write to the caller's array when the name is found and otherwise leave it untouched.
// colourOfMaterialName asks here before it tries its own colour words, so a row in this table wins
// over a word of the same name.
struct MeasuredColour {
    const char* name; // as the models write it
    float rgb[3];
    float ambient[3];   // what it shows in ambient light, often far from rgb
    float transparency; // 0 opaque
};

// Names are matched whole and by case, so each row must keep the exact spelling of the models,
// "lavendar" and the dot of "offwhite.warm" included. Both colours run from 0 to 1. The rows stand
// in alphabetical order for the reader's sake; the search does not depend on it.
const MeasuredColour catalogueColours[] = {
    {"amber", {0.5755f, 0.2678f, 0.0000f}, {0.0531f, 0.0531f, 0.0531f}, 0.000f},
    {"archwhite", {0.9959f, 0.9959f, 0.9959f}, {0.2816f, 0.2816f, 0.2816f}, 0.000f},
    {"archwhite2", {0.8408f, 0.8408f, 0.8408f}, {0.2816f, 0.2816f, 0.2816f}, 0.000f},
    {"black", {0.0020f, 0.0020f, 0.0020f}, {0.0000f, 0.0000f, 0.0000f}, 0.000f},
    {"bluegrey", {0.1881f, 0.2786f, 0.2898f}, {0.4000f, 0.4000f, 0.4000f}, 0.000f},
    {"bluteal", {0.0776f, 0.2571f, 0.2041f}, {0.0041f, 0.1123f, 0.1224f}, 0.000f},
    {"bone", {0.9000f, 0.7626f, 0.4261f}, {0.3061f, 0.1654f, 0.0650f}, 0.000f},
    {"bone2", {0.9837f, 0.8620f, 0.6504f}, {0.6408f, 0.5388f, 0.3348f}, 0.000f},
    {"brown", {0.0857f, 0.0147f, 0.0000f}, {0.1020f, 0.0185f, 0.0013f}, 0.000f},
    {"brownlips", {0.1429f, 0.0653f, 0.0408f}, {0.1143f, 0.0694f, 0.0245f}, 0.000f},
    {"brzskin", {0.3796f, 0.2898f, 0.2122f}, {0.4408f, 0.2694f, 0.1592f}, 0.000f},
    {"dkblue", {0.0000f, 0.0041f, 0.0571f}, {0.0000f, 0.0029f, 0.0408f}, 0.000f},
    {"dkdkgrey", {0.0122f, 0.0122f, 0.0122f}, {0.0000f, 0.0000f, 0.0000f}, 0.000f},
    {"dkgrey", {0.0490f, 0.0490f, 0.0490f}, {0.0490f, 0.0490f, 0.0490f}, 0.000f},
    {"dkred", {0.2286f, 0.0000f, 0.0000f}, {0.0939f, 0.0000f, 0.0000f}, 0.000f},
    {"flblack", {0.0041f, 0.0041f, 0.0041f}, {0.0000f, 0.0000f, 0.0000f}, 0.000f},
    {"flblonde", {0.5714f, 0.3283f, 0.0443f}, {0.4449f, 0.2632f, 0.0509f}, 0.000f},
    {"flbrown", {0.1102f, 0.0120f, 0.0013f}, {0.0571f, 0.0066f, 0.0011f}, 0.000f},
    {"fldkdkgrey", {0.0122f, 0.0122f, 0.0122f}, {0.0000f, 0.0000f, 0.0000f}, 0.000f},
    {"fldkgrey", {0.0939f, 0.0939f, 0.0939f}, {0.0449f, 0.0449f, 0.0449f}, 0.000f},
    {"flesh", {0.5265f, 0.4127f, 0.3374f}, {0.4612f, 0.3638f, 0.2993f}, 0.000f},
    {"flgrey", {0.5000f, 0.5000f, 0.5000f}, {0.2163f, 0.2163f, 0.2163f}, 0.000f},
    {"flltbrown", {0.2776f, 0.1143f, 0.0531f}, {0.1306f, 0.0538f, 0.0250f}, 0.000f},
    {"flltgrey", {0.8245f, 0.8245f, 0.8245f}, {0.5224f, 0.5224f, 0.5224f}, 0.000f},
    {"florange", {1.0000f, 0.1667f, 0.0000f}, {0.6857f, 0.1143f, 0.0000f}, 0.000f},
    {"fltan", {0.6612f, 0.4567f, 0.1295f}, {0.4000f, 0.3121f, 0.1202f}, 0.000f},
    {"flwhite", {0.9837f, 0.9309f, 0.8392f}, {0.6449f, 0.6116f, 0.5447f}, 0.000f},
    {"flwhite1", {1.0000f, 1.0000f, 1.0000f}, {0.9306f, 0.9306f, 0.9306f}, 0.000f},
    {"flyellow", {1.0000f, 0.6667f, 0.0000f}, {0.7388f, 0.4925f, 0.0000f}, 0.000f},
    {"grey", {0.1837f, 0.1837f, 0.1837f}, {0.5000f, 0.5000f, 0.5000f}, 0.000f},
    {"iris", {0.0000f, 0.0572f, 0.3184f}, {0.3061f, 0.0556f, 0.0037f}, 0.000f},
    {"jetflame", {0.9510f, 0.4939f, 0.0980f}, {0.7714f, 0.0000f, 0.0000f}, 0.000f},
    {"lavendar", {0.2187f, 0.0906f, 0.3469f}, {0.1281f, 0.0857f, 0.2122f}, 0.000f},
    {"lighttan", {0.7020f, 0.4210f, 0.2206f}, {0.0980f, 0.0536f, 0.0220f}, 0.000f},
    {"lighttan2", {0.3143f, 0.1870f, 0.0962f}, {0.0980f, 0.0492f, 0.0144f}, 0.000f},
    {"lighttannew", {0.7878f, 0.6070f, 0.3216f}, {0.0980f, 0.0492f, 0.0144f}, 0.000f},
    {"ltgrey", {0.3837f, 0.3837f, 0.3837f}, {0.5000f, 0.5000f, 0.5000f}, 0.000f},
    {"offwhite.warm", {0.8367f, 0.6898f, 0.4490f}, {0.5184f, 0.4501f, 0.3703f}, 0.000f},
    {"red", {0.7714f, 0.0000f, 0.0000f}, {0.4449f, 0.0000f, 0.0000f}, 0.000f},
    {"redwood", {0.2571f, 0.0330f, 0.0000f}, {0.0204f, 0.0027f, 0.0000f}, 0.000f},
    {"ruby", {1.0000f, 0.0000f, 0.0000f}, {1.0000f, 0.0000f, 0.0000f}, 0.750f},
    {"sand_stone", {0.1256f, 0.1138f, 0.0965f}, {0.1299f, 0.1177f, 0.0998f}, 0.000f},
    {"ship2", {1.0000f, 1.0000f, 1.0000f}, {0.0000f, 0.0000f, 0.0000f}, 0.000f},
    {"silver", {0.6163f, 0.6163f, 0.6163f}, {0.9551f, 0.9551f, 0.9551f}, 0.000f},
    {"sky_blue", {0.1241f, 0.5931f, 0.8000f}, {0.1363f, 0.2264f, 0.4122f}, 0.000f},
    {"tan", {0.6612f, 0.5221f, 0.2186f}, {0.4000f, 0.3121f, 0.1202f}, 0.000f},
    {"teeth", {0.9837f, 0.7959f, 0.4694f}, {0.6408f, 0.5554f, 0.3845f}, 0.000f},
    {"white", {1.0000f, 1.0000f, 1.0000f}, {0.4000f, 0.4000f, 0.4000f}, 0.000f},
    {"yellow", {1.0000f, 0.6667f, 0.0000f}, {1.0000f, 0.6667f, 0.0000f}, 0.000f},
    {"yellow_green", {0.1875f, 0.4082f, 0.0017f}, {0.0000f, 0.0000f, 0.0000f}, 0.000f},
    {"yellowbrt", {1.0000f, 0.7837f, 0.0000f}, {0.4000f, 0.4000f, 0.4000f}, 0.000f},
};

// Walks the table from the top and returns the first row whose name is equal, so a second row of
// the same name would never be reached. The pointer refers to static data: it stays valid for the
// whole run and must not be freed.
const MeasuredColour* measuredColourOf(const std::string& name) {
    for (const MeasuredColour& measured : catalogueColours) {
        if (name == measured.name) {
            return &measured;
        }
    }
    // Null tells the callers that the name has no row, so each must test the pointer before
    // reading through it.
    return nullptr;
}

} // namespace

// False sends colourOfMaterialName on to its colour words: "FlLtGrey" has no row here because of
// its capitals, but is then lowered and read there as a light grey.
bool catalogueColourOf(const std::string& name, float rgb[3]) {
    const MeasuredColour* measured = measuredColourOf(name);
    if (measured) {
        std::copy(measured->rgb, measured->rgb + 3, rgb);
    }
    return measured != nullptr;
}

// colourUndefinedMaterials ignores this result and relies on a miss changing nothing: a look
// coloured by a word alone keeps the ambient colour it already had.
bool catalogueAmbientOf(const std::string& name, float rgb[3]) {
    const MeasuredColour* measured = measuredColourOf(name);
    if (measured) {
        std::copy(measured->ambient, measured->ambient + 3, rgb);
    }
    return measured != nullptr;
}

bool catalogueSeeThrough(const std::string& name) {
    const MeasuredColour* measured = measuredColourOf(name);
    // Transparency is turned into opacity before it is compared: "ruby", the one row that is not
    // opaque, gives 1 - 0.75 = 0.25. The test for null comes first, so an unknown name is never
    // glass.
    return measured && 1.0f - measured->transparency < glassOpacity;
}
