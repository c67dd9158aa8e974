// The size a model comes in at: the unit its file states, else the unit
// its size points to, --units over both and --scale over everything.
#include "import.h"
#include "map.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace {

TEST(UnitFromSizeTest, FurnitureInCentimetresAndHousesInMetres) {
    // The largest side decides, whichever axis it lies on. Up to and including 50 units it is
    // metres, so {50, 8, 30} is "m" and {50.5, 1, 1} already "cm". Of the larger sizes here, 5000
    // is still centimetres and 15000 is millimetres.
    const struct {
        const char* what;
        double size[3];
        const char* unit;
    } cases[] = {
        {"a cup in metres", {0.08, 0.1, 0.08}, "m"},
        {"a house in metres", {12, 7, 10}, "m"},
        {"a tree in metres", {6, 21, 5}, "m"},
        {"a site in metres, at the limit", {50, 8, 30}, "m"},
        {"a chair in centimetres", {45, 90, 50}, "cm"},
        {"just over the limit for metres", {50.5, 1, 1}, "cm"},
        {"a tree in centimetres", {600, 790, 580}, "cm"},
        {"a house in centimetres", {1500, 700, 1200}, "cm"},
        {"a 50 m building in centimetres", {5000, 1200, 3000}, "cm"},
        {"a house in millimetres", {15000, 7000, 12000}, "mm"},
        {"a tower in millimetres", {20000, 150000, 20000}, "mm"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(unitFromSize(c.size).unit.symbol, c.unit) << c.what;
    }
    // The reason tells what the rejected unit would have meant: 214 units would be 214 m in
    // metres, and 15000 units 150 m in centimetres. The figures carry four significant digits, so
    // 7000 prints in full and 15000 as 1.5e+04.
    const double desk[3] = {214, 95, 119}, house[3] = {15000, 7000, 12000}, shed[3] = {3, 2.5, 4};
    EXPECT_EQ(unitFromSize(desk).reason,
              "taken as centimetres: 214 x 95 x 119 units would be a 214 m object");
    EXPECT_EQ(unitFromSize(house).reason, "taken as millimetres: 1.5e+04 x 7000 x 1.2e+04 units "
                                          "would be a 150 m object as centimetres");
    EXPECT_EQ(unitFromSize(shed).reason, "taken as metres: 3 x 2.5 x 4 units, at most 50 m");
    // A size that is not a number matches no rule and must not run past them.
    const double unknown[2][3] = {{NAN, 2, 3}, {1, NAN, NAN}};
    // Comparisons with NaN are false, so a maximum depends on the order in which the sides are
    // taken. One row has NaN first and the other has it last, and both must end in metres with the
    // reason saying so.
    for (const auto& size : unknown) {
        EXPECT_STREQ(unitFromSize(size).unit.symbol, "m");
        EXPECT_NE(unitFromSize(size).reason.find("is not a number"), std::string::npos);
    }
    // Infinity is over any limit, so it must stop at the last rule, millimetres.
    const double endless[3] = {INFINITY, 1, 1};
    EXPECT_STREQ(unitFromSize(endless).unit.symbol, "mm");
}

// The size of the house an import writes, in metres along x, y, z.
std::vector<double> houseSize(const std::string& out) {
    Map* map = readMap((out + "/map_info/house.txt").c_str());
    if (!map) {
        // ADD_FAILURE and not ASSERT, because a function that returns a value cannot use ASSERT.
        // The empty list tells the caller that there is nothing to measure.
        ADD_FAILURE() << "no map in " << out;
        return {};
    }
    // Start from the opposite infinities, so that the first corner sets both ends. A map with no
    // surfaces leaves them as they are and gives a size of minus infinity, which no expected size
    // matches.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int s = 0; s < map->numSurfaces; s++) {
        for (const auto& corner : map->surfaces[s].vertices) {
            for (int i = 0; i < 3; i++) {
                low[i] = std::min(low[i], (double)corner[i]);
                high[i] = std::max(high[i], (double)corner[i]);
            }
        }
    }
    // The extents are held in local arrays by now, so the map can be freed before the result is
    // made.
    freeMap(map);
    return {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
}

// Imports the model with the options into a fresh folder; its summary in
// *out.
std::vector<double> importedSize(const std::string& model, std::vector<std::string> options,
                                 std::string* said = nullptr) {
    // Counts the imports of this run, so that each writes into a folder of its own and houseSize
    // cannot pick up the map of an earlier one.
    static int runs = 0;
    std::string out = tempDir() + "/units-house-" + std::to_string(runs++);
    // The command line becomes the program's name, the options, the model and the folder to write,
    // in that order. options is a copy, so a table row that is passed in stays unchanged.
    options.insert(options.begin(), "roomwalk-import");
    options.push_back(model);
    options.push_back(out);
    ToolRun run = runTool(runImport, options);
    // A failed import is reported here with the importer's own message. The empty list goes back,
    // and *said keeps what it held before.
    if (run.status != 0) {
        ADD_FAILURE() << run.err;
        return {};
    }
    if (said) {
        *said = run.out;
    }
    return houseSize(out);
}

void expectSize(const std::vector<double>& size, double x, double y, double z) {
    // An import that failed gives an empty list; stopping here keeps the lines below from reading
    // past its end.
    ASSERT_EQ(size.size(), 3u);
    // The tolerance is relative, one part in ten thousand: 0.000214 m for 2.14 m. The expected
    // sizes must be above 0, or no difference at all would be allowed.
    EXPECT_NEAR(size[0], x, 1e-4 * x);
    EXPECT_NEAR(size[1], y, 1e-4 * y);
    EXPECT_NEAR(size[2], z, 1e-4 * z);
}

// A box from (0, 0, 0) to (x, y, z) in a format of no unit: its twelve
// triangles, facing out.
std::string boxIn(const std::string& format, double x, double y, double z) {
    std::vector<std::vector<double>> v;
    // The three bits of i choose the corner: bit 0 takes x, bit 1 y and bit 2 z. Corner 5, which
    // is 1 + 4, is thus (x, 0, z).
    for (int i = 0; i < 8; i++) {
        v.push_back({i & 1 ? x : 0, i & 2 ? y : 0, i & 4 ? z : 0});
    }
    // Indices into v, two rows for each side, running anticlockwise as seen from outside. {0, 2,
    // 1} goes from the origin to y and then to x, so its normal points down along z, out of the
    // box.
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    auto point = [&](int i) {
        return std::to_string(v[i][0]) + " " + std::to_string(v[i][1]) + " " +
               std::to_string(v[i][2]);
    };
    std::string text;
    if (format == "obj") {
        for (int i = 0; i < 8; i++) {
            text += "v " + point(i) + "\n";
        }
        for (const auto& f : faces) {
            // OBJ numbers vertices from 1, v from 0.
            text += "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " +
                    std::to_string(f[2] + 1) + "\n";
        }
    } else if (format == "stl") {
        text = "solid box\n";
        for (const auto& f : faces) {
            // A zero normal gives no direction, which leaves the side a facet faces to the order
            // of its corners.
            text += "facet normal 0 0 0\nouter loop\n";
            for (int c : f) {
                text += "vertex " + point(c) + "\n";
            }
            text += "endloop\nendfacet\n";
        }
        text += "endsolid box\n";
    } else if (format == "ply" || format == "off") {
        // The two formats differ only in their header. Both go on with eight lines of corners and
        // twelve of faces, each face line starting with its number of corners and counting them
        // from 0.
        text = format == "ply" ? "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\n"
                                 "property float y\nproperty float z\nelement face 12\n"
                                 "property list uchar int vertex_indices\nend_header\n"
                               : "OFF\n8 12 0\n";
        for (int i = 0; i < 8; i++) {
            text += point(i) + "\n";
        }
        for (const auto& f : faces) {
            text += "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " +
                    std::to_string(f[2]) + "\n";
        }
    }
    // A format not handled above comes out as empty text, so a new one needs a branch of its own.
    return text;
}

TEST(UnitsTest, AModelOfNoUnitComesInAtTheSizeItsSizePointsTo) {
    // The first row has no unit and a largest side of 214, so it is taken as centimetres and must
    // come in 2.14 m wide. With --units in, 84 units make 84 x 0.0254 = 2.1336 m. In the last row
    // --scale replaces --units: a unit is 0.5 m, not half a millimetre.
    const struct {
        const char* format;
        double size[3];
        std::vector<std::string> options;
        double metres; // per model unit
    } cases[] = {
        {"obj", {214, 95, 119}, {}, 0.01},
        {"stl", {3, 2.5, 4}, {}, 1},
        {"ply", {1500, 700, 1200}, {}, 0.01},
        {"off", {15000, 7000, 12000}, {}, 0.001},
        {"obj", {84, 37, 47}, {"--units", "in"}, 0.0254},
        {"obj", {214, 95, 119}, {"--units", "m"}, 1},
        {"stl", {7, 3, 10}, {"--units", "ft"}, 0.3048},
        {"obj", {214, 95, 119}, {"--units", "mm", "--scale", "0.5"}, 0.5},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.size[0]) + " units");
        // The number keeps the files apart, as obj comes up several times and would otherwise use
        // one name again. The extension comes from the format.
        std::string model = writeTempFile("units/box" + std::to_string(n++) + "." + c.format,
                                          boxIn(c.format, c.size[0], c.size[1], c.size[2]));
        // x, y and z are compared each with its own axis, so a box that came in turned would fail,
        // even at the right scale.
        expectSize(importedSize(model, c.options), c.size[0] * c.metres, c.size[1] * c.metres,
                   c.size[2] * c.metres);
    }
}

// One triangle of the given size in a Collada file stating unitLine.
std::string colladaTriangle(const std::string& unitLine, double x, double y) {
    // unitLine goes into the asset element as it is, and an empty one leaves the file with no
    // unit. The nine numbers are three corners of three, (0, 0, 0), (x, 0, 0) and (0, y, 0), which
    // matches the accessor's count and stride.
    return "<?xml version=\"1.0\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset>" +
           unitLine +
           "<up_axis>Y_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"g\"><mesh>\n"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 " +
           std::to_string(x) + " 0 0 0 " + std::to_string(y) +
           " 0</float_array>\n"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
           "<p>0 1 2</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
           "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

// A 3MF package holding one triangle of the given size, its model element
// with the given attributes.
std::string threeMfTriangle(const std::string& name, const std::string& attributes, double x,
                            double y) {
    std::string path = tempDir() + "/" + name;
    // libzip does not make folders, so the one that the names passed in begin with has to exist
    // before the archive is written.
    mkdir((tempDir() + "/units").c_str(), 0755);
    remove(path.c_str());
    // The package's list of contents, which gives a type to each file extension used in it. The
    // .rels and .model parts below need their entries here.
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://schemas.openxmlformats."
        "org/package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"model\" "
        "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>\n";
    // A reader finds the model through this relationship, so its Target must stay the same as the
    // member's name below, with a slash in front.
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas."
        "openxmlformats.org/package/2006/relationships\"><Relationship Target=\"/3D/"
        "3dmodel.model\" Id=\"rel0\" Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/"
        "3dmodel\"/></Relationships>\n";
    // attributes go into the model element, where 3MF states its unit. With no unit among them the
    // format's default, the millimetre, holds.
    const std::string model =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model " + attributes +
        " xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources>"
        "<object id=\"1\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
        "<vertex x=\"" +
        std::to_string(x) + "\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"" + std::to_string(y) +
        "\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>"
        "</triangles></mesh></object></resources><build><item objectid=\"1\"/></build>"
        "</model>\n";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Pointers to the strings above and not copies. libzip reads the bytes only in zip_close, so
    // types, rels and model must live until then.
    const std::pair<const char*, const std::string*> members[] = {
        {"[Content_Types].xml", &types}, {"_rels/.rels", &rels}, {"3D/3dmodel.model", &model}};
    for (const auto& member : members) {
        zip_source_t* source =
            zip_source_buffer(zip, member.second->data(), member.second->size(), 0);
        zip_file_add(zip, member.first, source, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);
    return path;
}

// An AMF file of one triangle, x by y, its <amf> with the attributes.
std::string amfTriangle(const std::string& name, const std::string& attributes, double x, double y) {
    std::string vertices;
    // The corners (0, 0), (x, 0) and (0, y), in the order in which the triangle below numbers them
    // from 0. z is written as 0 for each.
    for (const auto& v : {std::pair<double, double>{0, 0}, {x, 0}, {0, y}}) {
        vertices += "<vertex><coordinates><x>" + std::to_string(v.first) + "</x><y>" +
                    std::to_string(v.second) + "</y><z>0</z></coordinates></vertex>";
    }
    return writeTempFile(name, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<amf " + attributes +
                                   "><object id=\"1\"><mesh><vertices>" + vertices +
                                   "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3>"
                                   "</triangle></volume></mesh></object></amf>\n");
}

// What the file states is taken: Assimp applies some units, the importer
// the rest; --units and --scale replace it.
TEST(UnitsTest, AModelComesInInTheUnitItsFileStates) {
    std::string dir = "units/";
    // The rows are built from top to bottom, and that order counts: the first row with cm.dae
    // writes the file, and the two with --scale and --units only name it again. Its 214 units are
    // 2.14 m by the file's own 0.01, 214 m with --scale 1 and 0.214 m with --units mm. In
    // comma.dae the unit has a decimal comma, and 0,010000 must still be read as 0.01.
    const struct {
        std::string model;
        std::vector<std::string> options;
        // In metres. The triangles lie flat in z = 0, so there is no third size to compare.
        double x, y;         // the map's size
        // Empty where there is nothing to report: the unit is the metre, or an option on the
        // command line has replaced the file's.
        const char* summary; // the unit's line, or "" for none
    } cases[] = {
        {writeTempFile(dir + "engine.gltf", gltfOf({0, 0, 0, 743, 0, 0, 0, 268, 0})),
         {},
         743,
         268,
         ""},
        {writeTempFile(dir + "cm.dae",
                       colladaTriangle("<unit meter=\"0.01\" name=\"centimeter\"/>", 214, 95)),
         {},
         2.14,
         0.95,
         "  in centimetres, as the file says\n"},
        {writeTempFile(dir + "inch.dae", colladaTriangle("<unit meter=\"0.0254\"/>", 84, 37)),
         {},
         84 * 0.0254,
         37 * 0.0254,
         "  in inches, as the file says\n"},
        {writeTempFile(dir + "comma.dae", colladaTriangle("<unit meter=\"0,010000\"/>", 214, 95)),
         {},
         2.14,
         0.95,
         "  in centimetres, as the file says\n"},
        {writeTempFile(dir + "metres.dae", colladaTriangle("", 214, 95)), {}, 214, 95, ""},
        {dir + "cm.dae", {"--scale", "1"}, 214, 95, ""},
        {dir + "cm.dae", {"--units", "mm"}, 0.214, 0.095, ""},
        {threeMfTriangle(dir + "cm.3mf", "unit=\"centimeter\"", 214, 95),
         {},
         2.14,
         0.95,
         "  in centimetres, as the file says\n"},
        {threeMfTriangle(dir + "plain.3mf", "xml:lang=\"en-US\"", 2140, 950),
         {},
         2.14,
         0.95,
         "  in millimetres, as the file says\n"},
        {threeMfTriangle(dir + "inch.3mf", "unit=\"inch\"", 84, 37),
         {},
         84 * 0.0254,
         37 * 0.0254,
         "  in inches, as the file says\n"},
        {amfTriangle(dir + "plain.amf", "", 2140, 950),
         {},
         2.14,
         0.95,
         "  in millimetres, as the file says\n"},
        {amfTriangle(dir + "feet.amf", "unit=\"feet\"", 7, 3),
         {},
         7 * 0.3048,
         3 * 0.3048,
         "  in feet, as the file says\n"},
    };
    for (const auto& c : cases) {
        // A row that has just written its file holds a full path; one that names cm.dae again
        // holds a path below the temporary folder.
        std::string model = c.model[0] == '/' ? c.model : tempDir() + "/" + c.model;
        SCOPED_TRACE(model);
        std::string said;
        std::vector<double> size = importedSize(model, c.options, &said);
        ASSERT_EQ(size.size(), 3u);
        EXPECT_NEAR(size[0], c.x, 1e-4 * c.x);
        EXPECT_NEAR(size[1], c.y, 1e-4 * c.y);
        if (*c.summary) {
            EXPECT_NE(said.find(c.summary), std::string::npos) << said;
        } else {
            // With no line expected, neither way of choosing a unit may be mentioned: not the
            // file's statement, and not the guess from the size.
            EXPECT_EQ(said.find(" as the file says"), std::string::npos) << said;
            EXPECT_EQ(said.find("taken as"), std::string::npos) << said;
        }
    }
}

// FBX counts centimetres per unit in its UnitScaleFactor, which Assimp
// reports and leaves to us: Assimp's own test files.
TEST(UnitsTest, FbxUnitScaleIsApplied) {
    const std::string folder = "/usr/share/assimp/models/FBX/";
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    std::string said;
    // UnitScaleFactor 500: five metres a unit; 100: metres.
    std::vector<double> five = importedSize(folder + "global_settings.fbx", {}, &said);
    EXPECT_NE(said.find("  in units of 5 m, as the file says\n"), std::string::npos) << said;
    // --scale 1 sets the file's unit aside and takes a unit as a metre. The same model must then
    // come out at a fifth of the size above, which tests the factor without knowing the model's
    // measurements.
    std::vector<double> one = importedSize(folder + "global_settings.fbx", {"--scale", "1"});
    ASSERT_EQ(five.size(), 3u);
    ASSERT_EQ(one.size(), 3u);
    // Relative again, but at one part in a thousand, wider than for the models made above.
    EXPECT_NEAR(five[0], 5 * one[0], 1e-3 * five[0]);
    // 100 centimetres a unit is a metre, so nothing is said about it. said is overwritten by this
    // import, which keeps the line about 5 m out of the check.
    std::vector<double> metres = importedSize(folder + "box.fbx", {}, &said);
    EXPECT_EQ(said.find("as the file says"), std::string::npos) << said;
    // Exactly equal, with no tolerance: metres from the file and metres from the option must lead
    // to the same numbers.
    EXPECT_EQ(metres, importedSize(folder + "box.fbx", {"--units", "m"}));
}

} // namespace
