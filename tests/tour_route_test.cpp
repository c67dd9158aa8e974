// roomwalk-tour's route on houses made here: rooms in a row, an L, a room
// with no door, a corridor narrower than the clearance, a room full of
// furniture. What a viewer of the video would see go wrong is checked
// against the houses' own boxes: a room not visited, a step through a wall
// or a piece of furniture, a walk closer to one than the clearance.
#include <gtest/gtest.h>

#include "plan_house.h"
#include "route.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace planhouse;

double distanceToRect(double x, double z, const Box& b) {
    double dx = std::max({b.x0 - x, 0.0, x - b.x1}), dz = std::max({b.z0 - z, 0.0, z - b.z1});
    return std::hypot(dx, dz);
}

bool standsInTheWay(const Box& b) {
    return b.y0 < eyeHeight && b.y1 > 0.45;
}

// Whether the segment crosses the box's plan (Liang-Barsky clipping).
bool crosses(double x0, double z0, double x1, double z1, const Box& b) {
    double t0 = 0, t1 = 1, d[2] = {x1 - x0, z1 - z0}, p[2] = {x0, z0};
    double lo[2] = {b.x0, b.z0}, hi[2] = {b.x1, b.z1};
    for (int axis = 0; axis < 2; axis++) {
        if (std::fabs(d[axis]) < 1e-12) {
            if (p[axis] < lo[axis] || p[axis] > hi[axis]) {
                return false;
            }
            continue;
        }
        double a = (lo[axis] - p[axis]) / d[axis], c = (hi[axis] - p[axis]) / d[axis];
        t0 = std::max(t0, std::min(a, c));
        t1 = std::min(t1, std::max(a, c));
    }
    return t0 <= t1;
}

struct RouteCase {
    const char* name;
    PlanHouse (*make)();
    double startX, startZ, startYaw;
    int unreachable;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class RoomsRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(RoomsRoute, VisitsEveryReachableRoomWithoutPassingThroughAnything) {
    const RouteCase& c = GetParam();
    PlanHouse house = c.make();
    StartPose start = {
        {(float)c.startX, (float)eyeHeight, (float)c.startZ}, 5.0f, (float)c.startYaw};
    WalkRules rules;
    WalkGrid grid;
    ASSERT_TRUE(buildWalkGrid(house.asMap(), start, rules, &grid));
    std::vector<int> roomOf;
    std::vector<Room> rooms = findRooms(grid, cellAt(grid, c.startX, c.startZ), &roomOf);
    TourPoses poses = roomsRoute(grid, rooms, start, rules);
    ASSERT_GT(poses.size(), 1u);
    EXPECT_EQ(0, memcmp(&poses[0], &start, sizeof start)) << "the first frame is the start";

    for (const Rect& room : house.rooms) {
        double mx = (room.x0 + room.x1) / 2, mz = (room.z0 + room.z1) / 2, nearest = HUGE_VAL;
        for (const StartPose& pose : poses) {
            nearest = std::min(nearest, std::hypot(pose.eye[0] - mx, pose.eye[2] - mz));
        }
        if (room.reachable) {
            EXPECT_LE(nearest, 1.0) << "the room around " << mx << ", " << mz << " is passed by";
        } else {
            EXPECT_GT(nearest, 1.0) << "the closed room around " << mx << ", " << mz;
        }
    }
    for (size_t i = 0; i < poses.size(); i++) {
        const float* eye = poses[i].eye;
        ASSERT_FLOAT_EQ(eye[1], (float)eyeHeight) << "frame " << i;
        for (const Box& b : house.solids) {
            if (!standsInTheWay(b)) {
                continue;
            }
            ASSERT_GE(distanceToRect(eye[0], eye[2], b), rules.clearance)
                << "frame " << i << " at " << eye[0] << ", " << eye[2];
            if (i > 0) {
                const float* was = poses[i - 1].eye;
                ASSERT_FALSE(crosses(was[0], was[2], eye[0], eye[2], b)) << "frame " << i;
            }
        }
        if (i > 0) {
            // Gentle: no jump in place or in gaze between two frames.
            const StartPose& was = poses[i - 1];
            double step = std::hypot(eye[0] - was.eye[0], eye[2] - was.eye[2]);
            double turn = std::fabs(std::remainder(poses[i].yaw - was.yaw, 360.0));
            ASSERT_LE(step, rules.speed * 1.05 / rules.fps) << "frame " << i;
            ASSERT_LE(turn, 95.0 / rules.fps) << "frame " << i;
        }
    }
    int unreachable =
        (int)std::count_if(rooms.begin(), rooms.end(), [](const Room& r) { return !r.reachable; });
    EXPECT_EQ(c.unreachable, unreachable);
    std::string note = unreachableNote(rooms);
    EXPECT_EQ(c.unreachable > 0, !note.empty()) << note;
    for (const Room& r : rooms) {
        if (r.reachable) {
            continue;
        }
        bool inClosedRoom = std::any_of(house.rooms.begin(), house.rooms.end(), [&](const Rect& q) {
            return !q.reachable && r.middleX > q.x0 && r.middleX < q.x1 && r.middleZ > q.z0 &&
                   r.middleZ < q.z1;
        });
        EXPECT_TRUE(inClosedRoom) << "an unreachable room around " << r.middleX << ", "
                                  << r.middleZ;
    }
}

PlanHouse narrowCorridor() {
    return aCorridor(0.5);
}
PlanHouse wideCorridor() {
    return aCorridor(1.1);
}

INSTANTIATE_TEST_SUITE_P(
    Houses, RoomsRoute,
    testing::Values(RouteCase{"RoomsInARow", roomsInARow, 1.0, 1.0, 90, 0},
                    RouteCase{"AnL", anL, 6.5, 3.0, -90, 0},
                    RouteCase{"ARoomWithNoDoor", aRoomWithNoDoor, 1.0, 2.0, 90, 1},
                    RouteCase{"ACorridorNarrowerThanTheClearance", narrowCorridor, 1.0, 2.0, 90, 1},
                    RouteCase{"ACorridorWideEnough", wideCorridor, 1.0, 2.0, 90, 0},
                    RouteCase{"ARoomFullOfFurniture", aFurnishedRoom, 1.5, 2.5, 90, 0}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(RoomsRoute, FindsTheRoomsTheDoorwaysSeparate) {
    PlanHouse house = roomsInARow();
    StartPose start = {{1.0f, (float)eyeHeight, 1.0f}, 0, 0};
    WalkGrid grid;
    ASSERT_TRUE(buildWalkGrid(house.asMap(), start, WalkRules(), &grid));
    std::vector<int> roomOf;
    std::vector<Room> rooms = findRooms(grid, cellAt(grid, 1.0, 1.0), &roomOf);
    ASSERT_EQ(3u, rooms.size());
    for (const Room& r : rooms) {
        EXPECT_TRUE(r.reachable);
        double middle = std::floor(r.middleX / 4) * 4 + 2;
        EXPECT_NEAR(middle, r.middleX, 0.3);
        EXPECT_NEAR(2.0, r.middleZ, 0.3);
    }
}

TEST(RoomsRoute, AHomesDoorsDrawnShutAreWalkedThroughAndItsRoomsNamed) {
    // Rooms in a row whose door leaves are drawn shut, as a home's are.
    PlanHouse house = roomsInARow();
    house.box({3.97, 1.55, 4.03, 2.45, 0, doorHeight});
    house.box({7.97, 2.8, 8.03, 3.7, 0, doorHeight});
    DesignPlan design;
    const char* names[3] = {"Hall", "Living room", "Kitchen"};
    for (int k = 0; k < 3; k++) {
        double x0 = 4.0 * k, x1 = x0 + 4;
        design.rooms.push_back({names[k], 0.0, {x0, 0, x1, 0, x1, 4, x0, 4}});
    }
    design.doors.push_back({0.0, {{3.9, 1.55}, {4.1, 1.55}, {4.1, 2.45}, {3.9, 2.45}}});
    StartPose start = {{1.0f, (float)eyeHeight, 2.0f}, 0, 90};
    WalkRules rules;
    struct {
        const char* name;
        const DesignPlan* design;
        int reachable;
        const char* note;
    } cases[] = {
        {"without the design, the doors are shut", nullptr, 1, "2 rooms cannot be reached"},
        {"with it, the first door opens", &design, 2, "1 room cannot be reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkGrid grid;
        ASSERT_TRUE(buildWalkGrid(house.asMap(), start, rules, &grid, c.design));
        std::vector<int> roomOf;
        std::vector<Room> rooms = findRooms(grid, cellAt(grid, 1.0, 2.0), &roomOf, c.design);
        EXPECT_EQ(c.reachable, std::count_if(rooms.begin(), rooms.end(),
                                             [](const Room& r) { return r.reachable; }));
        std::string note = unreachableNote(rooms);
        EXPECT_EQ(0u, note.find(c.note)) << note;
        if (c.design) {
            EXPECT_NE(std::string::npos, note.find("\"Kitchen\"")) << note;
        }
    }
}

TEST(RoomsRoute, NoFloorUnderTheStartIsNoWalk) {
    PlanHouse object;
    object.box({0, 0, 1, 1, 0, 1}); // a crate with nothing under it
    WalkGrid grid;
    StartPose inFront = {{0.5f, 1.7f, 3.0f}, 10, 0};
    StartPose above = {{0.5f, 5.0f, 0.5f}, 10, 0}; // its top is far below the eye
    EXPECT_FALSE(buildWalkGrid(object.asMap(), inFront, WalkRules(), &grid));
    EXPECT_FALSE(buildWalkGrid(object.asMap(), above, WalkRules(), &grid));
    StartPose nan = {{NAN, 1.7f, 0.5f}, 0, 0};
    EXPECT_FALSE(buildWalkGrid(object.asMap(), nan, WalkRules(), &grid));
}

TEST(ViewpointsRoute, StopsAtEachViewpointInOrderWalkingBetween) {
    PlanHouse house = roomsInARow();
    std::vector<StartPose> viewpoints = {{{1.0f, 1.7f, 1.0f}, 0, 90},
                                         {{10.0f, 1.7f, 3.0f}, 10, -45},
                                         {{6.0f, 6.0f, -5.0f}, 40, 0}}; // outside, above
    WalkRules rules;
    WalkGrid grid;
    ASSERT_TRUE(buildWalkGrid(house.asMap(), viewpoints[0], rules, &grid));
    TourPoses poses = viewpointsRoute(&grid, viewpoints, rules);
    size_t found = 0;
    for (size_t i = 0; i < poses.size() && found < viewpoints.size(); i++) {
        if (memcmp(&poses[i], &viewpoints[found], sizeof(StartPose)) == 0) {
            // Held there for a while, not passed through.
            ASSERT_LT(i + 29, poses.size());
            EXPECT_EQ(0, memcmp(&poses[i + 29], &viewpoints[found], sizeof(StartPose)));
            found++;
        }
    }
    EXPECT_EQ(viewpoints.size(), found);
    // From the first to the second on foot: through the doors, not the walls.
    for (size_t i = 1; i < poses.size() && poses[i].eye[1] == 1.7f; i++) {
        for (const Box& b : house.solids) {
            ASSERT_FALSE(crosses(poses[i - 1].eye[0], poses[i - 1].eye[2], poses[i].eye[0],
                                 poses[i].eye[2], b) &&
                         standsInTheWay(b))
                << "frame " << i;
        }
    }
}

TEST(OrbitRoute, TurnsOnceRoundTheObjectKeepingItInView) {
    StartPose overview = {{4.0f, 6.0f, 9.0f}, 30.0f, -35.0f};
    const double centre[3] = {1.0, 0.5, 2.0};
    WalkRules rules;
    TourPoses poses = orbitRoute(overview, centre, rules);
    ASSERT_GT(poses.size(), 100u);
    EXPECT_EQ(0, memcmp(&poses[0], &overview, sizeof overview));
    double radius = std::hypot(4.0 - 1.0, 9.0 - 2.0);
    double swept = 0;
    for (size_t i = 0; i < poses.size(); i++) {
        const StartPose& p = poses[i];
        EXPECT_NEAR(radius, std::hypot(p.eye[0] - centre[0], p.eye[2] - centre[2]), 1e-3);
        EXPECT_FLOAT_EQ(6.0f, p.eye[1]);
        EXPECT_FLOAT_EQ(30.0f, p.pitch);
        // The gaze turns with the eye: the angle between the gaze and the
        // line to the centre stays the overview's.
        double toCentre = std::atan2(centre[0] - p.eye[0], -(centre[2] - p.eye[2])) * 180 / M_PI;
        double first = std::atan2(centre[0] - 4.0, -(centre[2] - 9.0)) * 180 / M_PI;
        EXPECT_NEAR(0.0, std::remainder((p.yaw - toCentre) - (-35.0 - first), 360.0), 1e-2);
        if (i > 0) {
            swept += std::remainder(p.yaw - poses[i - 1].yaw, 360.0);
        }
    }
    EXPECT_NEAR(360.0, swept + 360.0 / poses.size(), 1e-2);
}

} // namespace
