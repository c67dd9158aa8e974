// What a frame of surfaces costs with drawWorld, beside a loop that issues
// the identical GL calls from flat arrays made beforehand: the difference
// is drawWorld's own work (reading the records, the normals, the scaling),
// the rest is the driver's. At the bundled house and at large maps, to see
// that both grow linearly with the surfaces.
#include "app.h"
#include "bench_maps.h"
#include "bench_window.h"
#include "lights.h"
#include "map.h"
#include "state.h"
#include "surfaces.h"
#include "textures.h"

#include <GL/glu.h>
#include <GL/glut.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One surface's GL calls, their arguments worked out.
struct FlatSurface {
    enum Mode { Coloured, Textured, MissingTexture } mode;
    GLuint texture;
    GLfloat ambient[4], diffuse[4], specular[4], emission[4];
    GLfloat shininess;
    GLfloat normal[3];
    GLfloat vertices[4][3];
};

const GLfloat cornerTexCoords[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

std::vector<FlatSurface> flatten(const Map& map) {
    std::vector<FlatSurface> flat((size_t)map.numSurfaces);
    for (int i = 0; i < map.numSurfaces; i++) {
        const Surface& s = map.surfaces[i];
        FlatSurface& f = flat[(size_t)i];
        if (s.textureIndex >= 0) {
            bool bound = textureIds && s.textureIndex < map.numTextures;
            f.mode = bound ? FlatSurface::Textured : FlatSurface::MissingTexture;
            f.texture = bound ? textureIds[s.textureIndex] : 0;
            for (int k = 0; k < 4; k++) {
                f.ambient[k] = texturedAmbient[k];
                f.diffuse[k] = texturedDiffuse[k];
                f.specular[k] = f.emission[k] = k == 3 ? 1.0f : 0.0f;
            }
            f.shininess = 0.0f;
        } else {
            f.mode = FlatSurface::Coloured;
            f.texture = 0;
            for (int k = 0; k < 4; k++) {
                f.ambient[k] = k == 3 ? 1.0f : s.color[k] / 4.0f;
                f.diffuse[k] = s.color[k];
                f.specular[k] = s.specular[k];
                f.emission[k] = s.emission[k];
            }
            f.shininess = s.shininess;
        }
        const float* v0 = s.vertices[0];
        const float* v1 = s.vertices[1];
        const float* v3 = s.vertices[3];
        float ux = v1[0] - v0[0], uy = v1[1] - v0[1], uz = v1[2] - v0[2];
        float wx = v3[0] - v0[0], wy = v3[1] - v0[1], wz = v3[2] - v0[2];
        f.normal[0] = uy * wz - uz * wy;
        f.normal[1] = uz * wx - ux * wz;
        f.normal[2] = ux * wy - uy * wx;
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 3; k++) {
                f.vertices[j][k] = s.vertices[j][k] * worldScale;
            }
        }
    }
    return flat;
}

void drawFlat(const std::vector<FlatSurface>& flat) {
    setupLights();
    for (const FlatSurface& f : flat) {
        if (f.mode == FlatSurface::Textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, f.texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, f.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, f.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, f.specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, f.shininess);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, f.emission);
        glBegin(GL_QUADS);
        glNormal3f(f.normal[0], f.normal[1], f.normal[2]);
        for (int j = 0; j < 4; j++) {
            glTexCoord2f(cornerTexCoords[j][0], cornerTexCoords[j][1]);
            glVertex3f(f.vertices[j][0], f.vertices[j][1], f.vertices[j][2]);
        }
        glEnd();
    }
}

// The windowed program's projection.
void setProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const WindowSettings& view = windowedSettings;
    gluPerspective(view.fieldOfView, (double)view.width / view.height, nearDistance,
                   view.farDistance);
    glMatrixMode(GL_MODELVIEW);
}

// One frame's surfaces and lights at the size of the windowed program,
// without the swap: the cost that grows with the house. glFinish makes the
// rasteriser's work count.
template <typename Draw> void drawFrames(benchmark::State& state, Draw draw) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(pitch, 1.0f, 0.0f, 0.0f);
        glRotatef(yaw, 0.0f, 1.0f, 0.0f);
        glTranslatef(viewPosX, viewPosY, viewPosZ);
        draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * theMap->numSurfaces);
}

// Loads a map once for all the benchmarks that draw it; the bundled house
// (count 0) or, for count -1, the house folder ROOMWALK_BENCH_HOUSE names
// (an imported model or home, say), with its textures and start pose.
bool useMap(benchmark::State& state, int count) {
    static int loaded = -1;
    if (!ensureBenchWindow()) {
        state.SkipWithError("needs a display");
        return false;
    }
    setProjection();
    if (loaded == count) {
        return true;
    }
    loaded = -1;
    if (count <= 0) {
        const char* folder = count == 0 ? ROOMWALK_HOUSE_DIR : getenv("ROOMWALK_BENCH_HOUSE");
        if (!folder) {
            state.SkipWithError("ROOMWALK_BENCH_HOUSE names no house folder");
            return false;
        }
        if (chdir(folder) != 0 || !(theMap = readMap("map_info/house.txt"))) {
            state.SkipWithError("the house cannot be read");
            return false;
        }
        loadTextures();
        initView();
    } else {
        std::string path = writeMap(count);
        theMap = readMap(path.c_str());
        remove(path.c_str());
        static GLuint texture = 0;
        glGenTextures(1, &texture);
        textureIds = &texture;
        viewPosX = viewPosY = viewPosZ = 0.0f;
        pitch = yaw = 0.0f;
    }
    initRenderState();
    loaded = count;
    return true;
}

void drawWorldFrames(benchmark::State& state) {
    if (useMap(state, (int)state.range(0))) {
        drawFrames(state, drawWorld);
    }
}
void flatCallFrames(benchmark::State& state) {
    if (useMap(state, (int)state.range(0))) {
        std::vector<FlatSurface> flat = flatten(*theMap);
        drawFrames(state, [&flat] { drawFlat(flat); });
    }
}
// Argument 0 is the bundled house, -1 the folder ROOMWALK_BENCH_HOUSE
// names; each pair runs back to back on one map.
BENCHMARK(drawWorldFrames)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(flatCallFrames)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(drawWorldFrames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(flatCallFrames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(drawWorldFrames)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(flatCallFrames)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(drawWorldFrames)->Arg(-1)->Unit(benchmark::kMillisecond);
BENCHMARK(flatCallFrames)->Arg(-1)->Unit(benchmark::kMillisecond);

} // namespace
