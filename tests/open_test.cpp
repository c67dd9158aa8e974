// roomwalk-open's choices that need no program run: what the files handed
// over are, the cache key, which houses the cache lets go, and where the
// cache is. The program itself, with the real importer and stand-ins for
// the walkers and the desktop, is tests/e2e/open.sh.
#include <gtest/gtest.h>

#include "test_support.h"
#include "open.h"

#include <cstdlib>
#include <initializer_list>

namespace {

const std::string houseMap = "0 -1.7 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 0\n";

TEST(OpenPlan, HousesAreWalkedAsTheyAreModelsImportedTogether) {
    std::string house = tempDir() + "/plan/hall";
    writeTempFile("plan/hall/map_info/house.txt", houseMap);
    writeTempFile("plan/other/map_info/house.txt", houseMap);
    writeTempFile("plan/loose/house.txt", houseMap);
    writeTempFile("plan/empty/readme", "no house here");
    std::string a = writeTempFile("plan/a.glb", "glTF"), b = writeTempFile("plan/b.obj", "v");
    std::string root = tempDir() + "/plan/";
    struct {
        const char* name;
        std::vector<std::string> files;
        std::string house;
        std::vector<std::string> models;
        const char* problem; // part of the text, or null
    } cases[] = {
        {"a house folder", {house}, house, {}, nullptr},
        {"its folder with a slash", {house + "/"}, house, {}, nullptr},
        {"its map", {house + "/map_info/house.txt"}, house, {}, nullptr},
        {"a model", {a}, "", {a}, nullptr},
        {"two models, in order", {b, a}, "", {b, a}, nullptr},
        {"a map outside map_info", {root + "loose/house.txt"}, "", {}, "not in a map_info"},
        {"a folder without a map", {root + "empty"}, "", {}, "not a house"},
        {"a file that is not there", {root + "gone.glb"}, "", {}, "No such file"},
        {"two houses", {house, root + "other"}, "", {}, "one house"},
        {"a house and a model", {house, a}, "", {}, "one house"},
        {"nothing", {}, "", {}, "nothing to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPlan plan;
        Problem problem;
        bool planned = planOpen(c.files, &plan, &problem);
        ASSERT_EQ(planned, c.problem == nullptr) << problem.text;
        if (planned) {
            EXPECT_EQ(plan.house, c.house);
            EXPECT_EQ(plan.models, c.models);
        } else {
            EXPECT_NE(problem.text.find(c.problem), std::string::npos) << problem.text;
        }
    }
}

std::string keyOf(const std::vector<std::string>& models, const std::string& version,
                  const std::vector<std::string>& options) {
    std::string key;
    Problem problem;
    EXPECT_TRUE(cacheKey(models, version, options, &key, &problem)) << problem.text;
    return key;
}

// Whatever the importer's output can depend on is in the key; where the
// model lies is not, so a copy elsewhere opens at once.
TEST(OpenCacheKey, ChangesWithContentsNameVersionAndOptionsOnly) {
    std::string model = writeTempFile("key/model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    std::string base = keyOf({model}, "roomwalk-import 0.3.0", {});
    ASSERT_EQ(base.size(), 64u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(keyOf({writeTempFile("key/copy/model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")},
                    "roomwalk-import 0.3.0", {}),
              base)
        << "a copy in another folder";
    // Split differently, the same bytes would run together without the
    // lengths: "ab" + "c" against "a" + "bc".
    std::string ab = writeTempFile("key/x", "ab"), c = writeTempFile("key/y", "c");
    std::string a = writeTempFile("key/split/x", "a"), bc = writeTempFile("key/split/y", "bc");
    EXPECT_NE(keyOf({ab, c}, "v", {}), keyOf({a, bc}, "v", {}));
    struct {
        const char* name;
        std::string key;
    } differing[] = {
        {"one byte changed",
         keyOf({writeTempFile("key/changed/model.obj", "v 0 0 0\nv 2 0 0\nv 0 1 0\nf 1 2 3\n")},
               "roomwalk-import 0.3.0", {})},
        {"another name",
         keyOf({writeTempFile("key/other.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")},
               "roomwalk-import 0.3.0", {})},
        {"a new importer", keyOf({model}, "roomwalk-import 0.4.0", {})},
        {"an option", keyOf({model}, "roomwalk-import 0.3.0", {"--up", "z"})},
        {"a second model", keyOf({model, c}, "roomwalk-import 0.3.0", {})},
    };
    for (const auto& d : differing) {
        EXPECT_NE(d.key, base) << d.name;
    }
    std::string key;
    Problem problem;
    EXPECT_FALSE(cacheKey({tempDir() + "/key/missing.obj"}, "v", {}, &key, &problem));
    EXPECT_NE(problem.file.find("missing.obj"), std::string::npos);
}

TEST(OpenCache, LetsTheLeastRecentlyWalkedGoUntilTheRestFit) {
    const std::vector<CachedHouse> houses = {
        {"new", 300, 40}, {"oldest", 100, 10}, {"old", 200, 20}, {"recent", 100, 30}};
    struct {
        const char* name;
        uint64_t maxBytes;
        std::string keep;
        std::vector<std::string> evicted;
    } cases[] = {
        {"all fit", 700, "new", {}},
        {"one over", 699, "new", {"oldest"}},
        {"until the rest fit", 400, "new", {"oldest", "old"}},
        {"never the one walked now", 400, "oldest", {"old", "recent"}},
        {"the one walked now alone over the size", 100, "new", {"oldest", "old", "recent"}},
        {"nothing fits", 0, "", {"oldest", "old", "recent", "new"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(housesToEvict(houses, c.maxBytes, c.keep), c.evicted) << c.name;
    }
}

TEST(OpenCache, SizesInBytesOrWithAPowerOf1024) {
    struct {
        const char* text;
        bool valid;
        uint64_t bytes;
    } cases[] = {
        {"0", true, 0},        {"1500", true, 1500},     {"2K", true, 2048},
        {"3M", true, 3 << 20}, {"2G", true, 2ull << 30}, {"", false, 0},
        {"G", false, 0},       {"-1", false, 0},         {"1.5G", false, 0},
        {"2GB", false, 0},     {"12 ", false, 0},        {"20000000000G", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t bytes = 7;
        EXPECT_EQ(parseSize(c.text, &bytes), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

// The environment is the process's: each case sets all three and the last
// puts back what was there.
TEST(OpenCache, FollowsTheXdgCacheHomeElseHome) {
    struct {
        const char *xdg, *home, *size;
        const char* folder; // null when it cannot be found
        uint64_t maxBytes;
    } cases[] = {
        {"/x/cache", "/home/u", nullptr, "/x/cache/roomwalk", defaultCacheBytes},
        {nullptr, "/home/u", nullptr, "/home/u/.cache/roomwalk", defaultCacheBytes},
        {"relative", "/home/u", nullptr, "/home/u/.cache/roomwalk", defaultCacheBytes},
        {"", "/home/u", "10M", "/home/u/.cache/roomwalk", 10u << 20},
        {nullptr, nullptr, nullptr, nullptr, 0},
        {"/x/cache", "/home/u", "lots", nullptr, 0},
    };
    const char* names[3] = {"XDG_CACHE_HOME", "HOME", "ROOMWALK_CACHE_SIZE"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; i++) {
        had[i] = getenv(names[i]) != nullptr;
        saved[i] = had[i] ? getenv(names[i]) : "";
    }
    for (const auto& c : cases) {
        const char* values[3] = {c.xdg, c.home, c.size};
        for (int i = 0; i < 3; i++) {
            values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        }
        Cache cache;
        Problem problem;
        bool found = findCache(&cache, &problem);
        EXPECT_EQ(found, c.folder != nullptr) << problem.text;
        if (found) {
            EXPECT_EQ(cache.folder, c.folder);
            EXPECT_EQ(cache.maxBytes, c.maxBytes);
        }
    }
    for (int i = 0; i < 3; i++) {
        had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
    }
}

} // namespace
