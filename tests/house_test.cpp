// The bundled house as a walker meets it: from the start pose every room
// can be reached through doorways at body height, and no gap in a wall leads
// outside.
#include "map.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A floor plan of 0.1 map units covering the house and a margin around it.
const float cellSize = 0.1f, planLeft = -3, planBack = -3;
const int planWidth = 200, planDepth = 340;
// A body from the ankle to the eye meets whatever spans this band.
const float bodyLow = 0.1f, bodyHigh = 1.8f;
const int bodyRadiusCells = 2;

struct Plan {
    std::vector<char> blocked = std::vector<char>(planWidth * planDepth, 0);
    char& at(int i, int j) { return blocked[j * planWidth + i]; }
};

int column(float x) {
    return (int)std::floor((x - planLeft) / cellSize);
}
int row(float z) {
    return (int)std::floor((z - planBack) / cellSize);
}
bool inside(int i, int j) {
    return i >= 0 && i < planWidth && j >= 0 && j < planDepth;
}

// Marks the footprint of every upright surface that stands in the body's way.
Plan wallsOf(const Map* map) {
    Plan plan;
    for (int s = 0; s < map->numSurfaces; s++) {
        const float(*v)[3] = map->surfaces[s].vertices;
        float ux = v[1][0] - v[0][0], uy = v[1][1] - v[0][1], uz = v[1][2] - v[0][2];
        float wx = v[3][0] - v[0][0], wy = v[3][1] - v[0][1], wz = v[3][2] - v[0][2];
        float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        float low = v[0][1], high = v[0][1];
        for (int c = 1; c < 4; c++) {
            low = std::fmin(low, v[c][1]);
            high = std::fmax(high, v[c][1]);
        }
        if (std::fabs(ny) > 0.01f * std::sqrt(nx * nx + ny * ny + nz * nz) || high < bodyLow ||
            low > bodyHigh) {
            continue;
        }
        // An upright quad's footprint is the segment between its two corners
        // farthest apart on the floor.
        int a = 0, b = 1;
        float longest = -1;
        for (int p = 0; p < 4; p++) {
            for (int q = p + 1; q < 4; q++) {
                float dx = v[q][0] - v[p][0], dz = v[q][2] - v[p][2];
                if (dx * dx + dz * dz > longest) {
                    longest = dx * dx + dz * dz;
                    a = p;
                    b = q;
                }
            }
        }
        int steps = (int)(std::sqrt(longest) / (cellSize / 4)) + 1;
        for (int k = 0; k <= steps; k++) {
            float t = (float)k / steps;
            int i = column(v[a][0] + (v[b][0] - v[a][0]) * t);
            int j = row(v[a][2] + (v[b][2] - v[a][2]) * t);
            for (int di = -bodyRadiusCells; di <= bodyRadiusCells; di++) {
                for (int dj = -bodyRadiusCells; dj <= bodyRadiusCells; dj++) {
                    if (inside(i + di, j + dj)) {
                        plan.at(i + di, j + dj) = 1;
                    }
                }
            }
        }
    }
    return plan;
}

// Every cell a walker reaches from (x, z) without passing a marked one.
std::vector<char> reachable(Plan& plan, float x, float z) {
    std::vector<char> seen(planWidth * planDepth, 0);
    std::vector<int> todo = {row(z) * planWidth + column(x)};
    seen[todo[0]] = 1;
    while (!todo.empty()) {
        int cell = todo.back();
        todo.pop_back();
        int i = cell % planWidth, j = cell / planWidth;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            int ni = i + step[0], nj = j + step[1];
            if (inside(ni, nj) && !plan.at(ni, nj) && !seen[nj * planWidth + ni]) {
                seen[nj * planWidth + ni] = 1;
                todo.push_back(nj * planWidth + ni);
            }
        }
    }
    return seen;
}

} // namespace

TEST(BundledHouse, EveryRoomIsReachedFromTheStartAndTheOutsideIsNot) {
    std::string path = std::string(ROOMWALK_HOUSE_DIR) + "/map_info/house.txt";
    const Map* map = readMap(path.c_str());
    ASSERT_NE(map, nullptr);
    // The start values are the world's translation: the eye stands at their negation.
    float eyeX = -map->startX, eyeY = -map->startY, eyeZ = -map->startZ;
    EXPECT_NEAR(eyeY, 1.7f, 0.2f) << "the eye should be at standing height";

    Plan plan = wallsOf(map);
    ASSERT_FALSE(plan.at(column(eyeX), row(eyeZ))) << "the start is inside something";
    std::vector<char> seen = reachable(plan, eyeX, eyeZ);
    auto reached = [&](float x, float z) { return seen[row(z) * planWidth + column(x)] != 0; };

    struct Place {
        const char* name;
        float x, z;
    };
    const Place rooms[] = {{"hall", 2, 23.5f},  {"living room", 5.5f, 11}, {"corridor", 8, 10},
                           {"kitchen", 10, 25}, {"bedroom", 11, 5},        {"study", 4, 3}};
    for (const Place& room : rooms) {
        EXPECT_TRUE(reached(room.x, room.z)) << room.name;
    }
    const Place outside[] = {
        {"in front", 7, 29}, {"left", -2, 13}, {"right", 16, 13}, {"behind", 7, -2}};
    for (const Place& place : outside) {
        EXPECT_FALSE(reached(place.x, place.z)) << "a gap leads outside, " << place.name;
    }
}
