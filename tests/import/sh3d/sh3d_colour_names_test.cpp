// Colours of materials the furniture's models name without defining them,
// as the designer's own catalogue does: the name read as colour words, the
// model's own library and the design's dressing still over it.
#include "home_rays.h"
#include "model.h"
#include "sh3d_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

float brightness(const float rgb[3]) {
    return (rgb[0] + rgb[1] + rgb[2]) / 3;
}

TEST(HomeColourNames, WordsNameTheirColours) {
    // Names outside the designer's catalogue read as words: each colour
    // within what its word means, [low, high] per channel.
    struct Case {
        const char* name;
        float low[3], high[3];
    } cases[] = {
        {"white3", {0.85f, 0.85f, 0.85f}, {1, 1, 1}},
        {"black2", {0, 0, 0}, {0.15f, 0.15f, 0.15f}},
        {"amber2", {0.85f, 0.5f, 0}, {1, 0.8f, 0.3f}},
        {"flblonde2", {0.75f, 0.6f, 0.35f}, {0.95f, 0.8f, 0.6f}},
        {"yellow_green2", {0.4f, 0.7f, 0}, {0.7f, 0.9f, 0.35f}},
        {"Iris", {0.2f, 0.2f, 0.55f}, {0.5f, 0.45f, 0.85f}},
        {"redwood2", {0.45f, 0.15f, 0.1f}, {0.75f, 0.4f, 0.3f}},
        {"Sky_blue", {0.4f, 0.65f, 0.8f}, {0.7f, 0.9f, 1}},
        {"flesh2", {0.85f, 0.65f, 0.5f}, {1, 0.9f, 0.8f}}, // a word, not "fl" + "esh"
        {"dkblue2", {0, 0, 0.2f}, {0.15f, 0.25f, 0.5f}},
        {"Silver", {0.65f, 0.65f, 0.65f}, {0.85f, 0.85f, 0.85f}},
    };
    for (const Case& c : cases) {
        float rgb[3] = {-1, -1, -1};
        ASSERT_TRUE(colourOfMaterialName(c.name, rgb)) << c.name;
        for (int i = 0; i < 3; i++) {
            EXPECT_GE(rgb[i], c.low[i]) << c.name << " channel " << i;
            EXPECT_LE(rgb[i], c.high[i]) << c.name << " channel " << i;
        }
    }
}

TEST(HomeColourNames, VariantsOfAWordShowItsColour) {
    // Outside the designer's catalogue, a leading "fl", trailing digits,
    // "new", "brt", a dot's suffix and separators are variants of the
    // plain word.
    struct Case {
        const char* variant;
        const char* word;
    } cases[] = {
        {"bone3", "Bone"},           {"flwhite7", "White"},         {"flltgrey3", "Ltgrey"},
        {"fldkdkgrey5", "Dkdkgrey"}, {"offwhite.cool", "Offwhite"}, {"lighttannew3", "Lighttan"},
        {"lighttan5", "Lighttan"},   {"yellowbrt2", "Yellow"},      {"florange2", "Orange"},
        {"archwhite3", "Archwhite"}, {"Sand_Stone", "sandstone"},
    };
    for (const Case& c : cases) {
        float variant[3] = {-1, -1, -1}, word[3] = {-2, -2, -2};
        ASSERT_TRUE(colourOfMaterialName(c.variant, variant)) << c.variant;
        ASSERT_TRUE(colourOfMaterialName(c.word, word)) << c.word;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(variant[i], word[i]) << c.variant << " channel " << i;
        }
    }
}

TEST(HomeColourNames, LightAndDarkShadeTheWord) {
    // Each darker than the one before: light shades lighten, dark darken,
    // and twice dark is darker still.
    const char* const lightToDark[] = {"Flwhite", "Ltgrey",   "Flgrey",
                                       "Dkgrey",  "Dkdkgrey", "Black"};
    float before[3];
    ASSERT_TRUE(colourOfMaterialName(lightToDark[0], before));
    for (size_t i = 1; i < sizeof lightToDark / sizeof *lightToDark; i++) {
        float rgb[3];
        ASSERT_TRUE(colourOfMaterialName(lightToDark[i], rgb)) << lightToDark[i];
        EXPECT_LT(brightness(rgb), brightness(before)) << lightToDark[i];
        std::copy(rgb, rgb + 3, before);
    }
    float tan[3], lightTan[3], flltbrown[3], brown[3];
    ASSERT_TRUE(colourOfMaterialName("Tan", tan) && colourOfMaterialName("Lighttan", lightTan));
    EXPECT_GT(brightness(lightTan), brightness(tan));
    ASSERT_TRUE(colourOfMaterialName("Flltbrown", flltbrown) &&
                colourOfMaterialName("Brown", brown));
    EXPECT_GT(brightness(flltbrown), brightness(brown));
    EXPECT_GT(flltbrown[0], flltbrown[2]) << "light brown is still brown";
}

TEST(HomeColourNames, EveryColourNameOfTheDesignersCatalogueIsRead) {
    // The names the catalogue's models use without defining them.
    for (const char* name :
         {"white",    "flblonde",   "flyellow", "silver",        "dkgrey",      "yellow_green",
          "flltgrey", "amber",      "bone2",    "flgrey",        "iris",        "flwhite1",
          "bone",     "yellow",     "flbrown",  "yellowbrt",     "archwhite",   "archwhite2",
          "grey",     "redwood",    "fldkgrey", "dkdkgrey",      "black",       "ltgrey",
          "flwhite",  "fltan",      "dkblue",   "flesh",         "fldkdkgrey",  "red",
          "lighttan", "flltbrown",  "brzskin",  "bluteal",       "teeth",       "tan",
          "sky_blue", "sand_stone", "ruby",     "offwhite.warm", "lighttannew", "lighttan2",
          "lavendar", "jetflame",   "florange", "flblack",       "dkred",       "brownlips",
          "brown",    "bluegrey"}) {
        float rgb[3];
        EXPECT_TRUE(colourOfMaterialName(name, rgb)) << name;
    }
}

TEST(HomeColourNames, CatalogueNamesShowAsTheDesignerShowsThem) {
    // The cases people saw wrong, and their designer's look: the
    // terracotta pot's "amber" is a dark orange, not yellow; a television's
    // "dkgrey" screen is black; "ltgrey" is darker than "flgrey" there.
    float amber[3], screen[3], ltgrey[3], flgrey[3], white[3];
    ASSERT_TRUE(colourOfMaterialName("amber", amber));
    EXPECT_LT(amber[1], amber[0] / 2) << "amber shows yellow";
    EXPECT_LT(amber[0], 0.7f);
    ASSERT_TRUE(colourOfMaterialName("dkgrey", screen));
    EXPECT_LT(brightness(screen), 0.06f) << "a screen shows grey";
    ASSERT_TRUE(colourOfMaterialName("ltgrey", ltgrey) && colourOfMaterialName("flgrey", flgrey));
    EXPECT_LT(brightness(ltgrey), brightness(flgrey));
    ASSERT_TRUE(colourOfMaterialName("white", white));
    EXPECT_EQ(brightness(white), 1.0f);
    // Only the names the designer draws see-through are glass.
    EXPECT_TRUE(catalogueSeeThrough("ruby"));
    for (const char* name : {"red", "white", "Ruby", "glassy"}) {
        EXPECT_FALSE(catalogueSeeThrough(name)) << name;
    }
}

TEST(HomeColourNames, NamesOfNoColourLeaveItAsItWas) {
    for (const char* name :
         {"ship3", "DefaultMaterial", "", "fl", "lt", "dkdk", "2", ".warm", "greyish", "xwhite"}) {
        float rgb[3] = {0.25f, 0.5f, 0.75f};
        EXPECT_FALSE(colourOfMaterialName(name, rgb)) << name;
        EXPECT_EQ(rgb[0], 0.25f) << name;
        EXPECT_EQ(rgb[1], 0.5f) << name;
        EXPECT_EQ(rgb[2], 0.75f) << name;
    }
}

// A 1 x 1 x 1 box whose top shows the material named, in its own group
// when one is named, under `header` (mtllib lines), the rest no material
// at all.
std::string boxObj(const std::string& header, const std::string& material,
                   const std::string& group = "") {
    return header +
           "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 0 1 0\nv 1 1 0\nv 1 1 1\nv 0 1 1\n"
           "f 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n" +
           (group.empty() ? "" : "g " + group + "\n") +
           (material.empty() ? "" : "usemtl " + material + "\n") + "f 5 6 7 8\n";
}

TEST(HomeColourNames, PiecesShowTheColoursTheirModelsNameButNeverDefine) {
    // The box's top seen from above at (2, 3); the second box, at (5, 3),
    // names no material at all and shows the default. Glass, the names the
    // designer draws see-through as the materials the library makes mostly
    // clear, leaves the top out (two triangles counted) unless kept.
    enum Shows { Amber, AmberWord, Blue, Red, Ruby, TheDefault, LeftOut };
    // Faces before the first material take it: the glass cases name one of
    // no colour for the rest first, so that only the top is glass.
    const std::string framed = "usemtl ship3\n", pane = "sweethome3d_window_pane_1";
    struct Case {
        const char* what;
        std::string obj, mtl;
        const char* dress;
        Shows top;
        bool keepGlass = false;
    } cases[] = {
        {"no library", boxObj("", "amber"), "", "", Amber},
        {"a variant of the word", boxObj("", "flamber2"), "", "", AmberWord},
        {"its library defines it", boxObj("mtllib box.mtl\n", "amber"), "newmtl amber\nKd 0 0 1\n",
         "", Blue},
        {"its library defines others", boxObj("mtllib box.mtl\n", "amber"),
         "newmtl other\nKd 0 0 1\n", "", Amber},
        {"its library is missing", boxObj("mtllib gone.mtl\n", "amber"), "", "", Amber},
        // The reader then takes the .mtl of the model's own name, which
        // defines it.
        {"its library is missing, its name's is not", boxObj("mtllib gone.mtl\n", "amber"),
         "newmtl amber\nKd 0 0 1\n", "", Blue},
        {"a name of no colour", boxObj("", "ship3"), "", "", TheDefault},
        {"the design's material over it", boxObj("", "amber"), "",
         "<material name='amber' color='FFFF0000'/>", Red},
        {"a see-through name is glass", boxObj(framed, "ruby"), "", "", LeftOut},
        {"a see-through name, glass kept", boxObj(framed, "ruby"), "", "", Ruby, true},
        {"its library defines the see-through name", boxObj("mtllib box.mtl\n" + framed, "ruby"),
         "newmtl ruby\nKd 0 0 1\n", "", Blue},
        {"its library's glass", boxObj("mtllib box.mtl\n" + framed, "pane"),
         "newmtl pane\nKd 0 0 1\nd 0.2\n", "", LeftOut},
        {"its library's glass, kept", boxObj("mtllib box.mtl\n" + framed, "pane"),
         "newmtl pane\nKd 0 0 1\nd 0.2\n", "", Blue, true},
        // The designer draws its window panes half clear, as glass, unless
        // their material says how clear.
        {"a window pane", boxObj(framed, "flltgrey", pane), "", "", LeftOut},
        {"a window pane, kept", boxObj("mtllib box.mtl\n" + framed, "pane", pane),
         "newmtl pane\nKd 0 0 1\n", "", Blue, true},
        {"a window pane of its own clearness", boxObj("mtllib box.mtl\n" + framed, "pane", pane),
         "newmtl pane\nKd 0 0 1\nd 0.8\n", "", Blue},
        {"a pane of another name", boxObj(framed, "amber", "window_pane"), "", "", Amber},
    };
    for (const Case& c : cases) {
        std::string box = "y='300' width='100' depth='100' height='100' ";
        std::string xml =
            "<?xml version='1.0'?><home wallHeight='250'><pieceOfFurniture "
            "name='A' x='200' model='3/box.obj' " +
            box + ">" + c.dress +
            "</pieceOfFurniture><pieceOfFurniture name='B' x='500' model='4/box.obj' " + box +
            "/></home>";
        std::vector<HomeEntry> entries = {
            {"Home.xml", xml}, {"3/box.obj", c.obj}, {"4/box.obj", boxObj("", "")}};
        if (!c.mtl.empty()) {
            entries.push_back({"3/box.mtl", c.mtl});
        }
        ImportOptions options;
        options.keepGlass = c.keepGlass;
        Model model = readHomeModelOf(writeHomeZip(testNameOf(c.what) + ".sh3d", entries), options);
        EXPECT_EQ(model.counts.glass, c.top == LeftOut ? 2 : 0) << c.what;
        if (c.top == LeftOut) {
            std::optional<double> height = rayTop(model, 2.0, 3.0);
            ASSERT_TRUE(height.has_value()) << c.what;
            EXPECT_LT(*height, 0.5) << c.what << ": the glass top is drawn";
            continue;
        }
        int top = rayTopLook(model, 2.0, 3.0), plain = rayTopLook(model, 5.0, 3.0);
        ASSERT_GE(top, 0) << c.what;
        ASSERT_GE(plain, 0) << c.what;
        const float* rgb = model.looks[(size_t)top].color;
        const float* fallback = model.looks[(size_t)plain].color;
        float amber[3], word[3], blue[3] = {0, 0, 1}, red[3] = {1, 0, 0}, ruby[3];
        ASSERT_TRUE(colourOfMaterialName("amber", amber));
        ASSERT_TRUE(catalogueColourOf("ruby", ruby));
        ASSERT_TRUE(colourOfMaterialName("Amber", word));
        const float* want = c.top == Amber       ? amber
                            : c.top == AmberWord ? word
                            : c.top == Blue      ? blue
                            : c.top == Red       ? red
                            : c.top == Ruby      ? ruby
                                                 : fallback;
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(rgb[i], want[i], 1e-6) << c.what << " channel " << i;
        }
        EXPECT_NE(fallback[0], amber[0]) << c.what << ": the plain box is not amber";
    }
}

} // namespace
