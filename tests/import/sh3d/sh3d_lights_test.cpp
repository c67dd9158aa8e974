// A home shows in the walk as the designer's 3D view shows it: every face
// of a sixteen-sided room, its floor and its ceiling, all 808080, under the
// walk's lights as a program starts, against the shades the designer's view
// drew of the same room (tests/e2e/sh3d/MeasureLight.java, Sweet Home 3D
// 7.0.2 on llvmpipe), for two light colours.
#include "drawing.h"
#include "geometry.h"
#include "home_rays.h"
#include "house.h"
#include "merge.h"
#include "sh3d.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const int sides = 16;
const double radius = 400; // centimetres

// What the designer's view showed of 808080 facing (x, y, z): x along the
// plan, y up, z down the plan, for the default light colour D0D0D0 and for
// FFFFFF. The sides face the room's middle.
struct Measured {
    double x, y, z;
    int shownD0, shownFF;
};
const Measured measured[] = {
    {-0.9808, 0, -0.1951, 109, 128},
    {-0.8315, 0, -0.5556, 108, 126},
    {-0.5556, 0, -0.8315, 93, 109},
    {-0.1951, 0, -0.9808, 106, 124},
    {0.1951, 0, -0.9808, 106, 124},
    {0.5556, 0, -0.8315, 93, 109},
    {0.8315, 0, -0.5556, 108, 126},
    {0.9808, 0, -0.1951, 109, 128},
    {0.9808, 0, 0.1951, 114, 134},
    {0.8315, 0, 0.5556, 121, 143},
    {0.5556, 0, 0.8315, 114, 134},
    {0.1951, 0, 0.9808, 129, 153},
    {-0.1951, 0, 0.9808, 129, 153},
    {-0.5556, 0, 0.8315, 114, 134},
    {-0.8315, 0, 0.5556, 121, 143},
    {-0.9808, 0, 0.1951, 114, 134},
    {0, 1, 0, 176, 209},
    {0, -1, 0, 99, 115},
};

std::string sixteenSidedRoom(const char* lightColour, const char* textures) {
    std::string walls, points;
    for (int i = 0; i < sides; i++) {
        double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides;
        char wall[300], point[80];
        snprintf(wall, sizeof wall,
                 "<wall xStart='%.4f' yStart='%.4f' xEnd='%.4f' yEnd='%.4f' thickness='20' "
                 "leftSideColor='FF808080' rightSideColor='FF808080'/>\n",
                 radius * cos(a0), radius * sin(a0), radius * cos(a1), radius * sin(a1));
        snprintf(point, sizeof point, "<point x='%.4f' y='%.4f'/>", radius * cos(a0),
                 radius * sin(a0));
        walls += wall;
        points += point;
    }
    return std::string("<environment lightColor='FF") + lightColour + "'/>\n" + walls + "<room " +
           (*textures ? "" : "floorColor='FF808080' ceilingColor='FF808080'") + ">" + points +
           textures + "</room>\n";
}

struct Face {
    Vec3 normal; // unit
    Vec3 middle;
};

Face faceOf(const Quad& quad) {
    Vec3 c0 = pointAt(quad.corners[0]);
    Vec3 n = cross(pointAt(quad.corners[1]) - c0, pointAt(quad.corners[3]) - c0);
    Vec3 middle = (c0 + pointAt(quad.corners[2])) * 0.5;
    return {n * (1.0 / length(n)), middle};
}

// The quads of the room's inside facing `facing`, away from its walls' ends.
std::vector<const Quad*> facesInside(const std::vector<Quad>& quads, Vec3 facing) {
    std::vector<const Quad*> found;
    for (const Quad& quad : quads) {
        Face face = faceOf(quad);
        double across = std::hypot(face.middle.x, face.middle.z);
        // Inside the walls, between the floor and the ceiling: not the
        // ground under the house nor the sky over it.
        bool inside =
            across < radius / 100.0 - 0.05 && face.middle.y > -0.001 && face.middle.y < 2.6;
        if (dot(face.normal, facing) > 0.9999 && inside) {
            found.push_back(&quad);
        }
    }
    return found;
}

std::vector<Quad> answeredQuads(const std::string& home, Model* model) {
    *model = readHomeModelOf(home);
    std::vector<Quad> quads = mergeTriangles(model->triangles, model->looks);
    answerLights(model->lights, &quads, &model->looks, model->images);
    return quads;
}

// What the walk shows of a coloured quad, 0 to 255, before the screen's
// rounding: its colour under the lights a program starts with, and its
// emission.
double shownColoured(const Quad& quad, const Look& look, int channel) {
    Face face = faceOf(quad);
    const float n[3] = {(float)face.normal.x, (float)face.normal.y, (float)face.normal.z};
    double shown = look.color[channel] * rigShade(n, false) + look.emission[channel];
    return 255.0 * std::min(1.0, shown);
}

TEST(HomeLights, EveryFacingShowsAsTheDesignersViewShowsIt) {
    for (bool white : {false, true}) {
        SCOPED_TRACE(white ? "light colour FFFFFF" : "light colour D0D0D0");
        Model model;
        std::vector<Quad> quads = answeredQuads(
            writeHomeOf("sixteen.sh3d", sixteenSidedRoom(white ? "FFFFFF" : "D0D0D0", "")), &model);
        for (const Measured& m : measured) {
            SCOPED_TRACE(testing::Message() << "facing " << m.x << " " << m.y << " " << m.z);
            std::vector<const Quad*> faces = facesInside(quads, {m.x, m.y, m.z});
            ASSERT_FALSE(faces.empty());
            for (const Quad* quad : faces) {
                const Look& look = model.looks[(size_t)quad->look];
                EXPECT_NEAR(shownColoured(*quad, look, 0), white ? m.shownFF : m.shownD0, 2.5);
            }
        }
    }
}

// A textured floor keeps the walk's fixed grey: its bake is brightened so
// that a texel of 80 shows as the designer shows it. A textured ceiling
// would have to pass white, which texels cannot: it shows its image's mean
// colour (60) as the designer shows that, 0.77 times, by emission.
TEST(HomeLights, TexturedFacesAreAnsweredInTheirBakesOrTheirMeanColour) {
    // Two greys: an image of one colour is taken as that colour.
    const std::string grey =
        std::string("P6\n2 1\n255\n") + std::string(3, '\x80') + std::string(3, '\x40');
    const std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>" +
        sixteenSidedRoom("D0D0D0", "<texture attribute='floorTexture' image='g' "
                                   "width='50' height='50'/>"
                                   "<texture attribute='ceilingTexture' image='g' "
                                   "width='50' height='50'/>") +
        "</home>";
    Model model;
    std::vector<Quad> quads =
        answeredQuads(writeHomeZip("textured.sh3d", {{"Home.xml", xml}, {"g", grey}}), &model);
    std::vector<const Quad*> floors = facesInside(quads, {0, 1, 0});
    ASSERT_FALSE(floors.empty());
    const float up[3] = {0, 1, 0};
    for (const Quad* floor : floors) {
        if (faceOf(*floor).middle.y > 0.01) {
            continue; // the walls' tops
        }
        ASSERT_GE(model.looks[(size_t)floor->look].image, 0);
        for (float gain : floor->texelGain) {
            double texel = std::min(255.0, 0x80 * (double)gain);
            EXPECT_NEAR(texel * rigShade(up, true), 176, 2.5);
        }
    }
    std::vector<const Quad*> ceilings = facesInside(quads, {0, -1, 0});
    ASSERT_FALSE(ceilings.empty());
    for (const Quad* ceiling : ceilings) {
        const Look& look = model.looks[(size_t)ceiling->look];
        EXPECT_LT(look.image, 0);
        EXPECT_NEAR(shownColoured(*ceiling, look, 0), 0x60 * 99.0 / 128.0, 2.5);
    }
}

// The catalogue's "white" shows 0.4 in the designer's ambient light, not
// its full colour (its loader's material, read back), so the underside of
// a white box, lit only by the ambient light and the light from below,
// shows 0.2 x 0.4 + 0.7 x D0/FF, 166, and a side facing -z 183; a white the
// design sets over it is its own ambient colour: 197 and 213.
TEST(HomeLights, CatalogueNamesShowByTheirOwnAmbientColour) {
    const std::string box = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 0 1 0\nv 1 1 0\nv 1 1 1\n"
                            "v 0 1 1\nusemtl white\nf 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\n"
                            "f 3 4 8 7\nf 4 1 5 8\nf 5 6 7 8\n";
    struct Case {
        const char* what;
        const char* dress;
        double under, side;
    } cases[] = {
        {"the catalogue's white", "", 166, 183},
        {"white set by the design", "<material name='white' color='FFFFFFFF'/>", 197, 213},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = std::string("<?xml version='1.0'?><home wallHeight='250'>"
                                      "<pieceOfFurniture name='box' x='200' y='300' "
                                      "elevation='50' width='100' depth='100' height='100' "
                                      "model='3/box.obj'>") +
                          c.dress + "</pieceOfFurniture></home>";
        Model model;
        std::vector<Quad> quads = answeredQuads(
            writeHomeZip("white.sh3d", {{"Home.xml", xml}, {"3/box.obj", box}}), &model);
        int seen = 0;
        for (const Quad& quad : quads) {
            Face face = faceOf(quad);
            double want = face.normal.y < -0.999 ? c.under : face.normal.z < -0.999 ? c.side : -1;
            if (want >= 0) {
                EXPECT_NEAR(shownColoured(quad, model.looks[(size_t)quad.look], 0), want, 2.5);
                seen++;
            }
        }
        EXPECT_GE(seen, 2);
    }
}

// Nothing but a home brings its lights: a model's looks stay as they are.
TEST(HomeLights, ModelWithoutLightsIsLeftAlone) {
    std::vector<Look> looks(1);
    std::vector<Quad> quads(1);
    const float corners[4][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    memcpy(quads[0].corners, corners, sizeof corners);
    quads[0].look = 0;
    answerLights(ModelLights(), &quads, &looks, {});
    EXPECT_EQ(looks.size(), 1u);
    EXPECT_EQ(quads[0].look, 0);
    EXPECT_EQ(quads[0].texelGain[0], 1.0f);
}

} // namespace
