// glTF as web pipelines write it: each extension on a small model made
// here, and the corpus's models through gltfpack, import the faces their
// plain form has.
#include "import.h"
#include "prepare_model.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <webp/encode.h>

using Json = nlohmann::json;

namespace {

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit digits, the highest
// first. Empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: a byte such as 0xFF would otherwise
        // widen to -1 and set bits outside its own eight.
        uint32_t n = (uint8_t)bytes[i] << 16;
        n |= i + 1 < bytes.size() ? (uint8_t)bytes[i + 1] << 8 : 0;
        n |= i + 2 < bytes.size() ? (uint8_t)bytes[i + 2] : 0;
        for (int k = 0; k < 4; k++) {
            // Digit k needs data from byte i + k - 1, so it is real while i + k <= size and
            // padding after that. With one byte left over, k = 0 and 1 give digits and 2 and 3
            // give "=="; with two left over, just k = 3 is '='.
            out += i + k <= bytes.size() ? digits[(n >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

// Copies the elements as they lie in memory, so the result has glTF's little-endian layout on a
// little-endian host.
template <typename T> std::string bytesOf(const std::vector<T>& values) {
    return std::string((const char*)values.data(), values.size() * sizeof(T));
}

// A glTF under construction: one node, one mesh of one primitive, and one
// buffer that every view shares.
struct Builder {
    Json doc = {{"asset", {{"version", "2.0"}}},
                {"scene", 0},
                {"scenes", {{{"nodes", {0}}}}},
                {"nodes", {{{"mesh", 0}}}},
                {"meshes", {{{"primitives", {{{"attributes", Json::object()}}}}}}}};
    // The bytes of buffer 0, growing as views are added. It stays out of the document until
    // writing, when its final length is known.
    std::string bin;

    // The reference points into `doc`. Adding other top-level keys to `doc` leaves it valid, so
    // callers may hold it while they add views and accessors.
    Json& primitive() { return doc["meshes"][0]["primitives"][0]; }

    // Appends the bytes to the shared buffer and returns the new view's index, which is what
    // accessors and images refer to.
    int view(const std::string& bytes, int stride = 0) {
        // Pads to a multiple of 4, so that floats and shorts start aligned as glTF asks. A size of
        // 6 gets 2 zero bytes; the outer % 4 turns the 4 of an already aligned size into 0.
        bin.append((4 - bin.size() % 4) % 4, '\0');
        // The offset is the buffer's size after the padding and before the append; moving this
        // line past either step would point the view at the wrong bytes.
        Json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}};
        // A stride of 0 stands for tightly packed elements and is left out, as glTF has no zero
        // byteStride.
        if (stride) {
            view["byteStride"] = stride;
        }
        bin += bytes;
        doc["bufferViews"].push_back(view);
        return (int)doc["bufferViews"].size() - 1;
    }

    // Returns the new accessor's index. `componentType` is glTF's number: 5120 and 5121 for signed
    // and unsigned bytes, 5122 and 5123 for shorts, 5126 for floats. A negative `view` leaves the
    // accessor without data, which glTF reads as zeros.
    int accessor(int view, int componentType, size_t count, const char* type,
                 bool normalized = false) {
        Json accessor = {{"componentType", componentType}, {"count", count}, {"type", type}};
        if (view >= 0) {
            accessor["bufferView"] = view;
        }
        if (normalized) {
            accessor["normalized"] = true;
        }
        doc["accessors"].push_back(accessor);
        return (int)doc["accessors"].size() - 1;
    }

    // A required extension is listed in both arrays, since glTF wants extensionsRequired to be a
    // subset of extensionsUsed.
    void uses(const char* extension, bool required) {
        doc["extensionsUsed"].push_back(extension);
        if (required) {
            doc["extensionsRequired"].push_back(extension);
        }
    }

    std::string write(const std::string& name) {
        // Works on a copy, so the builder itself never holds the buffers and can still be extended
        // after a write.
        Json out = doc;
        if (!bin.empty()) {
            out["buffers"] = {{{"byteLength", bin.size()},
                               {"uri", "data:application/octet-stream;base64," + base64(bin)}}};
        }
        return writeTempFile("gltf/" + name + ".gltf", out.dump());
    }
};

// The square model: four corners, two triangles, texture coordinates that
// show the image once, and a textured material.
const float squarePositions[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
// glTF's v runs down the image, so the corners at y = 0 have v = 1 and the image stands upright.
const float squareUvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Both triangles run counter-clockwise seen from +z, so they face the same way.
const uint16_t squareIndices[6] = {0, 1, 2, 0, 2, 3};

// A 2 by 2 image of one colour, as the bytes of a PNG file.
std::string pngOf(const uint8_t rgb[3]) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; i++) {
        pixels.insert(pixels.end(), rgb, rgb + 3);
    }
    std::string png;
    // The writer takes a plain function pointer, so the lambda captures nothing and reaches the
    // string through `context`. The last argument is the row stride: 2 pixels of 3 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            ((std::string*)context)->append((const char*)data, (size_t)size);
        },
        &png, 2, 2, 3, pixels.data(), 6);
    return png;
}

// The same 2 by 2 image as WebP. It is encoded losslessly, so that a test can compare the decoded
// colour byte for byte.
std::string webpOf(const uint8_t rgb[3]) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; i++) {
        pixels.insert(pixels.end(), rgb, rgb + 3);
    }
    uint8_t* out = nullptr;
    size_t size = WebPEncodeLosslessRGB(pixels.data(), 2, 2, 6, &out);
    // The encoder allocates `out`, so the bytes are copied into the string before WebPFree
    // releases them.
    std::string webp((const char*)out, size);
    WebPFree(out);
    return webp;
}

// Two colours that differ clearly, so that a test can tell which of two images was imported.
const uint8_t red[3] = {200, 30, 30}, green[3] = {30, 200, 30};

// Assigns the three arrays whole, so material, texture and image all have index 0, and an image
// pushed later gets index 1. Calling it again would drop such additions.
void addTexturedMaterial(Builder* b) {
    b->doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
    b->doc["textures"] = {{{"source", 0}}};
    b->doc["images"] = {{{"uri", "data:image/png;base64," + base64(pngOf(red))}}};
    b->primitive()["material"] = 0;
}

// `count` is the number of floats, not of vertices: four positions are 12, four texture
// coordinates 8.
std::vector<float> flat(const float* values, size_t count) {
    return std::vector<float>(values, values + count);
}

// The square as plain glTF: float positions and coordinates, short indices.
Builder plainSquare() {
    Builder b;
    Json& attributes = b.primitive()["attributes"];
    // The order of the three accessors is relied on elsewhere: POSITION is 0, TEXCOORD_0 is 1 and
    // the indices are 2. Cases that change the data look up accessors 0 and 2 by number.
    attributes["POSITION"] =
        b.accessor(b.view(bytesOf(flat(&squarePositions[0][0], 12))), 5126, 4, "VEC3");
    attributes["TEXCOORD_0"] =
        b.accessor(b.view(bytesOf(flat(&squareUvs[0][0], 8))), 5126, 4, "VEC2");
    b.primitive()["indices"] =
        b.accessor(b.view(bytesOf(std::vector<uint16_t>(squareIndices, squareIndices + 6))), 5123,
                   6, "SCALAR");
    addTexturedMaterial(&b);
    return b;
}

Model read(const std::string& path) {
    Model model;
    Diagnostic problem;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a model. After a failure the caller goes on with whatever the model holds.
    EXPECT_TRUE(readModel(path.c_str(), ImportOptions(), &model, &problem)) << problem.text;
    return model;
}

// Corner by corner in the same order; within tolerance, which is 0 for
// forms that hold the very same floats.
void expectSameTriangles(const Model& expected, const Model& got, double tolerance) {
    // Ends the comparison here when the counts differ, as the loop indexes both lists by the same
    // i.
    ASSERT_EQ(got.triangles.size(), expected.triangles.size());
    for (size_t i = 0; i < got.triangles.size(); i++) {
        const Triangle &e = expected.triangles[i], &g = got.triangles[i];
        for (int c = 0; c < 3; c++) {
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(g.corners[c][k], e.corners[c][k], tolerance) << i << " " << c;
            }
            for (int k = 0; k < 2; k++) {
                EXPECT_NEAR(g.uv[c][k], e.uv[c][k], tolerance) << i << " " << c;
            }
        }
        // Compares whether a face has an image, not which one: a negative `image` counts as none.
        EXPECT_EQ(got.looks[g.look].image >= 0, expected.looks[e.look].image >= 0);
    }
}

// Replaces an accessor's data with a view of other bytes and another type.
void retype(Builder* b, const char* attribute, const std::string& bytes, int componentType,
            bool normalized, int stride = 0) {
    // The accessor is changed in place, so its index, count and type stay and the primitive needs
    // no change. The view it had before remains in the buffer, unread by this accessor. The
    // reference survives the call to view(), which adds to bufferViews and not to accessors.
    Json& accessor = b->doc["accessors"][b->primitive()["attributes"][attribute].get<int>()];
    accessor["bufferView"] = b->view(bytes, stride);
    accessor["componentType"] = componentType;
    if (normalized) {
        accessor["normalized"] = true;
    }
}

// Each element of `values`, components at a time, packed into stride
// bytes as type T after scaling.
template <typename T>
std::string packed(const float* values, size_t count, int components, int stride, double scale) {
    // Starts from zeros, so the bytes between the last component and the next stride are defined
    // padding.
    std::string bytes(count * stride, '\0');
    for (size_t i = 0; i < count; i++) {
        for (int c = 0; c < components; c++) {
            // Rounds to nearest, halves away from zero: 1 * 63.5 becomes 64. The scaled value must
            // fit T: 2 * 63.5 = 127 is just the largest int8_t.
            T value = (T)std::lround(values[i * components + c] * scale);
            memcpy(&bytes[i * stride + c * sizeof(T)], &value, sizeof(T));
        }
    }
    return bytes;
}

// Sizes the output for the worst case, then cuts it to the length the encoder returns. meshopt's
// vertex codec needs a stride that is a multiple of 4; the callers use 4, 8 and 12.
std::string meshoptVertices(const std::string& raw, size_t count, size_t stride) {
    std::vector<uint8_t> out(meshopt_encodeVertexBufferBound(count, stride));
    out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), raw.data(), count, stride));
    return std::string(out.begin(), out.end());
}

// Moves a view's bytes into meshopt's form: the view reads a fallback
// buffer without data, the extension the compressed bytes.
void compressView(Builder* b, int view, const std::string& compressed, size_t count, size_t stride,
                  const char* mode, const char* filter = "NONE") {
    // Aligns the start of the compressed bytes as view() does; the byteOffset below is read after
    // this and before the append at the end.
    b->bin.append((4 - b->bin.size() % 4) % 4, '\0');
    Json& v = b->doc["bufferViews"][view];
    // Buffer 1 is the fallback, which the caller has to add when it writes the text. The view
    // keeps its byteLength, the size of the decoded data.
    v["buffer"] = 1;
    v["byteOffset"] = 0;
    v["extensions"]["EXT_meshopt_compression"] = {{"buffer", 0},
                                                  {"byteOffset", b->bin.size()},
                                                  {"byteLength", compressed.size()},
                                                  {"byteStride", stride},
                                                  {"count", count},
                                                  {"mode", mode},
                                                  {"filter", filter}};
    b->bin += compressed;
}

// Writes the model with buffer 0 holding the data and buffer 1 the fallback that compressView()
// points at. Builder::write() would give the file just the first, so compressed models go through
// here.
std::string writeWithFallback(Builder* b, const std::string& name) {
    // The fallback has a length but no uri. The length must cover the largest view placed in it,
    // here the 48 bytes of the positions.
    Json fallback = {{"byteLength", 4096},
                     {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}};
    Json out = b->doc;
    out["buffers"] = {{{"byteLength", b->bin.size()},
                       {"uri", "data:application/octet-stream;base64," + base64(b->bin)}},
                      fallback};
    return writeTempFile("gltf/" + name + ".gltf", out.dump());
}

// Follows attribute to accessor to view, so a caller need not know the view's index.
int attributeView(Builder* b, const char* attribute) {
    int accessor = b->primitive()["attributes"][attribute];
    return b->doc["accessors"][accessor]["bufferView"];
}

// One way of storing the square. `write` is a function, so the model is built when its test runs
// and not when the parameters are listed. A tolerance of 0 asks for exactly equal floats.
struct ExtensionCase {
    const char* description;
    std::function<std::string(const std::string& name)> write; // the model's path
    double tolerance;
};

std::vector<ExtensionCase> extensionCases() {
    std::vector<ExtensionCase> cases;
    cases.push_back({"normalized byte coordinates need no extension",
                     [](const std::string& name) {
                         Builder b = plainSquare();
                         // 0 and 1 become 0 and 255, which normalize back to exactly 0 and 1,
                         // hence the tolerance of 0. Two bytes per element are padded to a stride
                         // of 4 to keep each element aligned.
                         retype(&b, "TEXCOORD_0", packed<uint8_t>(&squareUvs[0][0], 4, 2, 4, 255),
                                5121, true, 4);
                         return b.write(name);
                     },
                     0.0});
    cases.push_back({"KHR_mesh_quantization: short integers scaled by the node",
                     [](const std::string& name) {
                         Builder b = plainSquare();
                         b.uses("KHR_mesh_quantization", true);
                         // An x of 2 is stored as 2000 and the node's scale of 0.001 brings it
                         // back to 2, give or take float rounding. Three shorts take 6 bytes and
                         // are padded to 8.
                         retype(&b, "POSITION",
                                packed<uint16_t>(&squarePositions[0][0], 4, 3, 8, 1000), 5123,
                                false, 8);
                         b.doc["nodes"][0]["scale"] = {0.001, 0.001, 0.001};
                         retype(&b, "TEXCOORD_0",
                                packed<uint16_t>(&squareUvs[0][0], 4, 2, 4, 65535), 5123, true);
                         return b.write(name);
                     },
                     1e-6});
    cases.push_back(
        {"KHR_mesh_quantization: normalized signed bytes, sparse corrections",
         [](const std::string& name) {
             Builder b = plainSquare();
             b.uses("KHR_mesh_quantization", true);
             // The second corner is stored wrong and set right
             // by the accessor's sparse values.
             float wrong[4][3];
             memcpy(wrong, squarePositions, sizeof wrong);
             wrong[1][1] = -1;
             // An x of 2 becomes 127, which normalizes to 1 and is doubled by the node's scale. A
             // y of 1 becomes 64, which comes back as 64 / 127 * 2 = 1.008; the tolerance of 0.02
             // covers that step.
             retype(&b, "POSITION", packed<int8_t>(&wrong[0][0], 4, 3, 4, 63.5), 5120, true, 4);
             Json& position = b.doc["accessors"][0];
             // One correction: index 1, stored as a byte, gets the bytes 127, 0, 0, which come
             // back as the corner (2, 0, 0). The strings are built with explicit lengths, as the
             // zeros would end them early.
             position["sparse"] = {
                 {"count", 1},
                 {"indices",
                  {{"bufferView", b.view(std::string("\1", 1))}, {"componentType", 5121}}},
                 {"values", {{"bufferView", b.view(std::string("\177\0\0", 3))}}}};
             b.doc["nodes"][0]["scale"] = {2, 2, 2};
             return b.write(name);
         },
         0.02});
    cases.push_back({"EXT_meshopt_compression: vertex and triangle codecs",
                     [](const std::string& name) {
                         Builder b = plainSquare();
                         b.uses("EXT_meshopt_compression", true);
                         std::string raw = bytesOf(flat(&squarePositions[0][0], 12));
                         // The vertex codec loses nothing, so the raw floats must come back
                         // exactly.
                         compressView(&b, attributeView(&b, "POSITION"),
                                      meshoptVertices(raw, 4, 12), 4, 12, "ATTRIBUTES");
                         const unsigned indices[6] = {0, 1, 2, 0, 2, 3};
                         std::vector<uint8_t> out(meshopt_encodeIndexBufferBound(6, 4));
                         out.resize(meshopt_encodeIndexBuffer(out.data(), out.size(), indices, 6));
                         // The encoder takes 32-bit indices, while the stride of 2 asks for
                         // decoding into the shorts the accessor declares. The comparison goes
                         // corner by corner, so the triangles must come back in the same order and
                         // not turned round.
                         compressView(&b, b.doc["accessors"][2]["bufferView"],
                                      std::string(out.begin(), out.end()), 6, 2, "TRIANGLES");
                         return writeWithFallback(&b, name);
                     },
                     0.0});
    cases.push_back(
        {"EXT_meshopt_compression: index sequence and exponential filter",
         [](const std::string& name) {
             Builder b = plainSquare();
             b.uses("EXT_meshopt_compression", true);
             std::vector<float> filtered(12);
             // Stores each float as a mantissa of 15 bits and an exponent in 4 bytes, so the
             // stride stays 12. It can round, which is why this case has a tolerance although the
             // codec after it is lossless.
             meshopt_encodeFilterExp(filtered.data(), 4, 12, 15, &squarePositions[0][0]);
             compressView(&b, attributeView(&b, "POSITION"),
                          meshoptVertices(bytesOf(filtered), 4, 12), 4, 12, "ATTRIBUTES",
                          "EXPONENTIAL");
             const unsigned indices[6] = {0, 1, 2, 0, 2, 3};
             std::vector<uint8_t> out(meshopt_encodeIndexSequenceBound(6, 4));
             // The sequence codec keeps a plain list of indices in order and knows nothing of
             // triangles; its mode is INDICES.
             out.resize(meshopt_encodeIndexSequence(out.data(), out.size(), indices, 6));
             compressView(&b, b.doc["accessors"][2]["bufferView"],
                          std::string(out.begin(), out.end()), 6, 2, "INDICES");
             return writeWithFallback(&b, name);
         },
         1e-4});
    return cases;
}

class ExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTest, ImportsTheFacesOfThePlainForm) {
    const ExtensionCase& c = GetParam();
    Model plain = read(plainSquare().write("plain"));
    // Guards against a comparison of two empty models, which would pass without checking a face.
    ASSERT_EQ(plain.triangles.size(), 2u);
    Model model = read(c.write(testNameOf(c.description)));
    expectSameTriangles(plain, model, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtensionTest, testing::ValuesIn(extensionCases()),
                         [](const testing::TestParamInfo<ExtensionCase>& info) {
                             // gtest accepts just letters, digits and underscores in a test's
                             // name, so the description goes through testNameOf().
                             return testNameOf(info.param.description);
                         });

TEST(TextureTransformTest, BakedIntoTheCoordinatesTheTextureReads) {
    const double offset[2] = {0.25, -0.5}, rotation = 0.7, scale[2] = {2, 3};
    // The texture reads set 1 by the transform's own texCoord; set 0 is
    // nonsense that must not show.
    Builder b = plainSquare();
    Json& attributes = b.primitive()["attributes"];
    // Set 1 takes over the good coordinates before set 0 is replaced; the other way round both
    // would be lost.
    attributes["TEXCOORD_1"] = attributes["TEXCOORD_0"];
    // No view, so every coordinate of set 0 reads as (0, 0).
    attributes["TEXCOORD_0"] = b.accessor(-1, 5126, 4, "VEC2");
    b.uses("KHR_texture_transform", false);
    b.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["extensions"] = {
        {"KHR_texture_transform",
         {{"offset", {offset[0], offset[1]}},
          {"rotation", rotation},
          {"scale", {scale[0], scale[1]}},
          {"texCoord", 1}}}};
    // As the extension's sample (TextureTransformTest) shows it: scaled,
    // turned, then moved.
    float moved[4][2];
    double c = std::cos(rotation), s = std::sin(rotation);
    for (int i = 0; i < 4; i++) {
        // The second corner, (1, 1), scales to (2, 3), turns to about (3.462, 1.006) and moves to
        // (3.712, 0.506). Another order of the steps would give other numbers, since the two
        // scales differ.
        double u = squareUvs[i][0] * scale[0], v = squareUvs[i][1] * scale[1];
        moved[i][0] = (float)(c * u + s * v + offset[0]);
        moved[i][1] = (float)(-s * u + c * v + offset[1]);
    }
    Builder expected = plainSquare();
    // The expected model has the moved coordinates written out as plain floats and uses no
    // extension.
    retype(&expected, "TEXCOORD_0", bytesOf(flat(&moved[0][0], 8)), 5126, false);
    expectSameTriangles(read(expected.write("moved-coordinates")),
                        read(b.write("texture-transform")), 1e-5);
}

TEST(WebpTest, TheWebpImageShowsWhereverItIs) {
    const std::string webp = webpOf(green);
    // Goes into the same folder as the models, so the relative uri "green.webp" finds it.
    writeTempFile("gltf/green.webp", webp);
    const struct {
        const char* where;
        Json image;
    } cases[] = {
        {"a file beside the model", {{"uri", "green.webp"}}},
        {"a data URI", {{"uri", "data:image/webp;base64," + base64(webp)}}},
        {"a buffer view", {{"bufferView", -1}, {"mimeType", "image/webp"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Builder b = plainSquare();
        b.uses("EXT_texture_webp", false);
        Json image = c.image;
        // The -1 in the table is a placeholder: the view's index exists once this case's builder
        // has stored the bytes.
        if (image.contains("bufferView")) {
            image["bufferView"] = b.view(webp);
        }
        // The texture's own source is a red PNG, for viewers without WebP.
        b.doc["images"].push_back(image);
        // Source 1 is the image just pushed, behind the red one at 0.
        b.doc["textures"][0]["extensions"] = {{"EXT_texture_webp", {{"source", 1}}}};
        Model model = read(b.write(testNameOf(c.where)));
        // Exactly one image: the red fallback must not be imported beside the green one.
        ASSERT_EQ(model.images.size(), 1u);
        ASSERT_EQ(model.images[0].width, 2);
        // Checks the first pixel exactly, which the lossless encoding allows.
        EXPECT_EQ(memcmp(model.images[0].rgb.get(), green, 3), 0);
    }
}

// Runs the rewriting step alone on text in memory. `source` points into `gltf` without a copy, so
// the string must outlive the call. Files are not allowed, so all data has to be in data URIs.
GltfResult rewrite(const std::string& gltf, std::vector<uint8_t>* glb) {
    GltfSource source;
    source.bytes = (const uint8_t*)gltf.data();
    source.size = gltf.size();
    source.filesAllowed = false;
    std::string error;
    GltfResult result = rewriteGltf(source, glb, &error);
    EXPECT_EQ(error, "");
    return result;
}

// The text that write() would store, without the file, for tests that hand it straight to
// rewrite().
std::string textOf(Builder* b) {
    Json out = b->doc;
    out["buffers"] = {{{"byteLength", b->bin.size()},
                       {"uri", "data:application/octet-stream;base64," + base64(b->bin)}}};
    return out.dump();
}

TEST(RewriteTest, PlainFilesAndExtensionsOnlyUsedAreLeftAsTheyAre) {
    Builder plain = plainSquare();
    std::vector<uint8_t> glb;
    EXPECT_EQ(rewrite(textOf(&plain), &glb), GltfResult::Unchanged);
    // An unknown extension that is used but not required must not cause a rewrite.
    plain.uses("EXT_made_up", false);
    // Even a required extension leaves the file alone when it concerns shading and not how the
    // mesh data is stored.
    plain.uses("KHR_materials_unlit", true);
    EXPECT_EQ(rewrite(textOf(&plain), &glb), GltfResult::Unchanged);
    EXPECT_TRUE(glb.empty());
}

// An accessor of the rewritten .glb, as floats.
std::vector<float> accessorValues(const std::vector<uint8_t>& glb, int index) {
    uint32_t jsonLength;
    // A .glb has a 12-byte header, then chunks with 8 bytes of length and type each. So the JSON's
    // length is at 12, its text at 20, and the binary data at 20 + jsonLength + 8.
    memcpy(&jsonLength, &glb[12], 4);
    Json doc = Json::parse(glb.begin() + 20, glb.begin() + 20 + jsonLength);
    const uint8_t* bin = glb.data() + 28 + jsonLength;
    const Json& accessor = doc["accessors"][index];
    const Json& view = doc["bufferViews"][accessor["bufferView"].get<int>()];
    // Covers what the test below reads: VEC3 or VEC4, of floats or normalized shorts. Without a
    // byteStride the elements are tight, so a VEC3 of shorts steps by 6 bytes.
    int components = accessor["type"] == "VEC4" ? 4 : 3, type = accessor["componentType"];
    int size = type == 5126 ? 4 : 2, stride = view.value("byteStride", components * size);
    std::vector<float> values;
    for (int i = 0; i < accessor["count"].get<int>(); i++) {
        for (int c = 0; c < components; c++) {
            const uint8_t* at = bin + view["byteOffset"].get<int>() + i * stride + c * size;
            float f;
            int16_t s;
            memcpy(type == 5126 ? (void*)&f : (void*)&s, at, size);
            // glTF's rule for normalized shorts: 32767 is 1, and -32768, which would fall just
            // below -1, is clamped to it.
            values.push_back(type == 5126 ? f : std::fmax(s / 32767.0f, -1.0f));
        }
    }
    return values;
}

TEST(RewriteTest, MeshoptFiltersDecodeToTheVectorsEncoded) {
    const float normals[4][4] = {
        {0, 0, 1, 0}, {0.6f, 0.8f, 0, 0}, {0, -1, 0, 0}, {-0.8f, 0, 0.6f, 0}};
    const float turns[4][4] = {
        {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0.6f, 0, 0.8f}, {-0.8f, 0, 0.6f, 0}};
    Builder b = plainSquare();
    b.uses("EXT_meshopt_compression", true);
    b.uses("KHR_mesh_quantization", true);
    std::vector<int8_t> octahedral(16);
    // Takes four floats per normal and stores 4 bytes, hence the unused fourth column in
    // `normals`.
    meshopt_encodeFilterOct(octahedral.data(), 4, 4, 8, &normals[0][0]);
    // Four shorts per turn, a stride of 8 bytes, with 12 bits kept per component.
    std::vector<int16_t> quaternions(16);
    meshopt_encodeFilterQuat(quaternions.data(), 4, 8, 12, &turns[0][0]);
    Json& attributes = b.primitive()["attributes"];
    // The zeros just give the view its decoded size, 4 normals of 4 bytes; compressView() then
    // points it at the fallback. The accessor reads three of each four bytes.
    attributes["NORMAL"] = b.accessor(b.view(std::string(16, '\0'), 4), 5120, 4, "VEC3", true);
    attributes["_TURN"] = b.accessor(b.view(std::string(32, '\0'), 8), 5122, 4, "VEC4", true);
    compressView(&b, attributeView(&b, "NORMAL"), meshoptVertices(bytesOf(octahedral), 4, 4), 4, 4,
                 "ATTRIBUTES", "OCTAHEDRAL");
    compressView(&b, attributeView(&b, "_TURN"), meshoptVertices(bytesOf(quaternions), 4, 8), 4, 8,
                 "ATTRIBUTES", "QUATERNION");
    std::string text = textOf(&b);
    Json doc = Json::parse(text);
    // textOf() writes buffer 0 alone, so the fallback is appended as buffer 1. Its 64 bytes cover
    // the larger view, 32 bytes of turns.
    doc["buffers"].push_back(
        {{"byteLength", 64}, {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}});
    std::vector<uint8_t> glb;
    ASSERT_EQ(rewrite(doc.dump(), &glb), GltfResult::Rewritten);
    // Looks the accessors up by their old indices, so this also requires the rewrite to keep their
    // numbering.
    std::vector<float> n = accessorValues(glb, attributes["NORMAL"]);
    std::vector<float> q = accessorValues(glb, attributes["_TURN"]);
    ASSERT_EQ(n.size(), 12u);
    ASSERT_EQ(q.size(), 16u);
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(n[i * 3 + k], normals[i][k], 0.02) << i;
        }
        // q and -q are the same turn, and the filter keeps either.
        double sign = q[i * 4] * turns[i][0] + q[i * 4 + 1] * turns[i][1] +
                                  q[i * 4 + 2] * turns[i][2] + q[i * 4 + 3] * turns[i][3] <
                              0
                          ? -1
                          : 1;
        // A negative dot product means the decoded turn came out as -q, and the sign flips it back
        // before the components are compared.
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(sign * q[i * 4 + k], turns[i][k], 0.002) << i;
        }
    }
}

} // namespace

namespace {

// Runs a program quietly; its exit status, or -1.
int runProgram(std::vector<std::string> args) {
    // The pointers lead into `args`, which is taken by value and so stays alive and writable up to
    // the exec. execvp needs the closing null.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout) && freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        // Reached when the program can't be started; 127 is the shell's status for that. _exit
        // skips the exit handlers and the stdio buffers the child inherited, which exit would run
        // and flush a second time.
        _exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait and a death by signal all give -1, so a check for 0 catches
    // each of them.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                           : -1;
}

// Distance between two points of n components; widening to double comes before the subtraction, so
// it adds no float rounding.
double distance(const float* a, const float* b, int n) {
    double sum = 0;
    for (int i = 0; i < n; i++) {
        sum += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
    }
    return std::sqrt(sum);
}

// The largest distance allowed between paired corners, in model units and in texture coordinates.
struct Tolerance {
    double position, uv;
};

// The same face, its corners turned round or not (meshopt's index codec
// turns triangles round to compress them better; it keeps their front).
bool sameFace(const Model& a, const Triangle& s, const Model& b, const Triangle& t,
              const Tolerance& tolerance) {
    const Look &x = a.looks[s.look], &y = b.looks[t.look];
    if ((x.image >= 0) != (y.image >= 0) || distance(x.color, y.color, 3) > 0.01) {
        return false;
    }
    // Turn 1 pairs corners 0, 1, 2 with 1, 2, 0. The reversed order 0, 2, 1 is never tried, so a
    // face that has been flipped does not count as the same.
    for (int turn = 0; turn < 3; turn++) {
        bool same = true;
        for (int c = 0; c < 3 && same; c++) {
            int d = (c + turn) % 3;
            // Texture coordinates count just when there is an image to show; the check above has
            // made sure that both faces have one or neither has.
            same = distance(s.corners[c], t.corners[d], 3) <= tolerance.position &&
                   (x.image < 0 || distance(s.uv[c], t.uv[d], 2) <= tolerance.uv);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

// The smallest height of a triangle over its sides.
double thinness(const Triangle& t) {
    double longest = 0, area2 = 0, n[3];
    for (int c = 0; c < 3; c++) {
        longest = std::fmax(longest, distance(t.corners[c], t.corners[(c + 1) % 3], 3));
    }
    double u[3], w[3];
    for (int i = 0; i < 3; i++) {
        u[i] = t.corners[1][i] - t.corners[0][i];
        w[i] = t.corners[2][i] - t.corners[0][i];
    }
    n[0] = u[1] * w[2] - u[2] * w[1], n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
    // The length of the cross product is twice the area, and twice the area over the longest side
    // is the smallest height. Sides of 3, 4 and 5 give 12 / 5 = 2.4.
    area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle whose corners all coincide has no longest side and counts as height 0, without a
    // division by zero.
    return longest > 0 ? area2 / longest : 0;
}

// The tally of faces without a partner. The first two counts must be 0; the third may be small.
struct Matching {
    int64_t unmatched = 0; // faces of the plain form missing from the other
    int64_t madeUp = 0;    // faces of the other form the plain one lacks
    int64_t collapsed = 0; // faces thinner than the grid, gone with it
};

using Cell = std::tuple<int64_t, int64_t, int64_t>;

// The grid cell of the triangle's centre. The centre does not depend on which corner comes first,
// so a face turned round stays in its cell.
Cell cellOf(const Triangle& t, double size) {
    double c[3];
    for (int i = 0; i < 3; i++) {
        c[i] = (t.corners[0][i] + t.corners[1][i] + t.corners[2][i]) / 3 / size;
    }
    // floor and not a cast, which rounds towards zero and would put both -0.5 and 0.5 in cell 0,
    // making that cell twice as wide.
    return {(int64_t)std::floor(c[0]), (int64_t)std::floor(c[1]), (int64_t)std::floor(c[2])};
}

// Every face of each form found in the other, by a grid of face centres.
Matching matchFaces(const Model& plain, const Model& packed, const Tolerance& tolerance) {
    // If paired corners are within the tolerance, so are the centres. With cells four times that
    // size, a match lies in the same cell or one next to it, and searching 27 cells is enough.
    const double cell = 4 * tolerance.position;
    std::multimap<Cell, size_t> grid;
    for (size_t i = 0; i < packed.triangles.size(); i++) {
        grid.insert({cellOf(packed.triangles[i], cell), i});
    }
    // Each packed face can serve one plain face, so a face that occurs twice must be there twice.
    std::vector<bool> used(packed.triangles.size(), false);
    Matching result;
    for (const Triangle& t : plain.triangles) {
        Cell at = cellOf(t, cell);
        bool found = false;
        for (int n = 0; n < 27 && !found; n++) {
            // Reads n as three base-3 digits, each less 1: n = 0 is the neighbour at (-1, -1, -1),
            // n = 13 the cell itself and n = 26 the one at (1, 1, 1).
            Cell near = {std::get<0>(at) + n % 3 - 1, std::get<1>(at) + n / 3 % 3 - 1,
                         std::get<2>(at) + n / 9 - 1};
            auto range = grid.equal_range(near);
            for (auto it = range.first; it != range.second && !found; ++it) {
                found = !used[it->second] &&
                        sameFace(plain, t, packed, packed.triangles[it->second], tolerance);
                used[it->second] = used[it->second] || found;
            }
        }
        bool thin = thinness(t) < 2 * tolerance.position;
        // A face without a partner is counted once: as collapsed when it is thin, as unmatched
        // otherwise.
        result.unmatched += !found && !thin;
        result.collapsed += !found && thin;
    }
    // A face thinner than the grid may also come out of one the plain form
    // drops for having no area.
    for (size_t i = 0; i < used.size(); i++) {
        bool thin = thinness(packed.triangles[i]) < 2 * tolerance.position;
        result.madeUp += !used[i] && !thin;
        result.collapsed += !used[i] && thin;
    }
    return result;
}

// gltfpack's grids: 14 bits over the scene for positions, 12 over each
// mapping's range for texture coordinates; four steps of either is a miss.
Tolerance toleranceOf(const Model& model) {
    // Slots 0 to 2 are the position's axes, 3 and 4 the texture coordinates. The start values lie
    // outside any usual model, so the first corner replaces them; the model must have triangles
    // for the result to mean anything.
    float low[5] = {1e30f, 1e30f, 1e30f, 1e30f, 1e30f},
          high[5] = {-1e30f, -1e30f, -1e30f, -1e30f, -1e30f};
    for (const Triangle& t : model.triangles) {
        for (int c = 0; c < 3; c++) {
            for (int i = 0; i < 5; i++) {
                float v = i < 3 ? t.corners[c][i] : t.uv[c][i - 3];
                low[i] = std::fmin(low[i], v);
                high[i] = std::fmax(high[i], v);
            }
        }
    }
    // One step size serves all three axes, so the longest one sets it.
    double extent = std::fmax(high[0] - low[0], std::fmax(high[1] - low[1], high[2] - low[2]));
    double uvExtent = std::fmax(high[3] - low[3], high[4] - low[4]);
    // 16384 is 2^14 and 4096 is 2^12. A model 2 units long gets 2 * 4 / 16384 = 0.0005; a mapping
    // within 0 to 1 gets 4 / 4096 = 0.001. A smaller mapping is treated as if its range were 1.
    return {extent * 4 / 16384, std::fmax(uvExtent, 1.0) * 4 / 4096};
}

struct PackCase {
    const char* model; // in assimp-testmodels
    const char* form;  // gltfpack's option, "" for its default
};

class GltfpackTest : public testing::TestWithParam<PackCase> {};

TEST_P(GltfpackTest, ImportsTheFacesOfTheUnquantizedForm) {
    const PackCase& c = GetParam();
    std::string model = std::string("/usr/share/assimp/models/") + c.model;
    std::string folder = tempDir() + "/gltfpack-" + testNameOf(c.model) + testNameOf(c.form);
    // The result is ignored, as the folder may be there from an earlier run. Each model and form
    // has its own folder, so cases do not overwrite each other's files.
    mkdir(folder.c_str(), 0755);
    std::string plainPath = folder + "/plain.glb", packedPath = folder + "/packed.glb";
    // The reference also goes through gltfpack, with quantization off. What the tool changes in
    // both forms thus cancels out, and the comparison is left with quantization and compression.
    ASSERT_EQ(runProgram({"gltfpack", "-noq", "-i", model, "-o", plainPath}), 0);
    std::vector<std::string> pack = {"gltfpack", "-i", model, "-o", packedPath};
    // The option goes right after the program's name. The default form has none, and an empty
    // argument must not be passed in its place.
    if (*c.form) {
        pack.insert(pack.begin() + 1, c.form);
    }
    ASSERT_EQ(runProgram(pack), 0);
    Model plain = read(plainPath), packed = read(packedPath);
    ASSERT_FALSE(plain.triangles.empty());
    // The tolerance comes from the plain form, whose coordinates are not rounded to a grid.
    Matching m = matchFaces(plain, packed, toleranceOf(plain));
    EXPECT_EQ(m.unmatched, 0) << "of " << plain.triangles.size() << " faces";
    EXPECT_EQ(m.madeUp, 0) << "of " << packed.triangles.size() << " faces";
    // Only faces thinner than the grid may differ, and few.
    EXPECT_LE(m.collapsed * 1000, (int64_t)plain.triangles.size()) << m.collapsed;
}

const char* const packedModels[] = {
    "glTF2/BoxTextured-glTF/BoxTextured.gltf",
    "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
    "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
    "glTF2/ClearCoat-glTF/ClearCoatTest.gltf",
    "glTF2/textureTransform/TextureTransformTest.gltf",
    "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf",
    "OBJ/WusonOBJ.obj",
};

std::vector<PackCase> packCases() {
    std::vector<PackCase> cases;
    for (const char* model : packedModels) {
        // Quantized alone, then with gltfpack's two levels of meshopt compression.
        for (const char* form : {"", "-c", "-cc"}) {
            cases.push_back({model, form});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GltfpackTest, testing::ValuesIn(packCases()),
                         [](const testing::TestParamInfo<PackCase>& info) {
                             // The default form has an empty option, so its name gets "-q" to show
                             // in the test list which form ran.
                             std::string form = *info.param.form ? info.param.form : "-q";
                             return testNameOf((info.param.model + form).c_str());
                         });

} // namespace
