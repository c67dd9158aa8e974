// How the importer's budgets are written on the command line and in its
// messages, and their defaults.
#include "watch.h"

#include <gtest/gtest.h>

namespace {

// Checks the text forms of the budgets in both directions: sizes and seconds parsed from strings,
// byte counts turned back into text, then the default budgets. The parsers return whether they
// accept the text and write the value through a pointer, so a refused row checks only the return
// value.
TEST(BudgetsTest, SizesTakeABinaryUnit) {
    const struct {
        const char* text;
        bool ok;
        int64_t bytes;
    } cases[] = {
        {"512M", true, 512LL << 20},
        {"4G", true, 4LL << 30},
        {"4g", true, 4LL << 30},
        {"1.5GiB", true, 3LL << 29},
        {"2GB", true, 2LL << 30},
        {"64K", true, 64LL << 10},
        {"1T", true, 1LL << 40},
        {"976562500000000K", true, 1000000000000000000LL}, // the largest, 10^18 bytes
        {"976562500000001K", false, 0},
        {"4", false, 0},
        {"4X", false, 0},
        {"G", false, 0},
        {"0G", false, 0},
        {"-1G", false, 0},
        {"4Gb", false, 0},
        {"4G ", false, 0},
        {"nanG", false, 0},
        {"1e30G", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        // No accepted row expects -1, so a parser that reports success without writing its result
        // fails.
        int64_t bytes = -1;
        EXPECT_EQ(parseSize(c.text, &bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

// A bare number or one ending in s passes, up to and including 1e9; inf is refused although it is
// above zero.
TEST(BudgetsTest, SecondsAreAboveZero) {
    const struct {
        const char* text;
        bool ok;
        double seconds;
    } cases[] = {
        {"90", true, 90.0},       {"2.5s", true, 2.5}, {"0.1", true, 0.1},
        {"0", false, 0},          {"-5", false, 0},    {"1m", false, 0},
        {"s", false, 0},          {"inf", false, 0},   {"1000000000", true, 1e9}, // the largest
        {"1000000001", false, 0},
    };
    for (const auto& c : cases) {
        double seconds = -1.0;
        EXPECT_EQ(parseSeconds(c.text, &seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

// Exact whole values carry no decimal. One byte under 1 MiB is 1023.999 KiB, which would round to
// 1024.0 KiB, so it moves up a unit as 1.0 MiB.
TEST(BudgetsTest, SizesAreDescribedInTheLargestWholeUnit) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {8LL << 30, "8 GiB"},
        {(1LL << 40) * 3 / 2, "1.5 TiB"},
        {(1LL << 20) - 1, "1.0 MiB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describeSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(BudgetsTest, DefaultsLeaveTheDesktopRoomAndGrowWithTheModel) {
    int64_t memory = defaultMemoryBudget();
    EXPECT_GT(memory, 0);
    EXPECT_LE(memory, 8LL << 30);
    EXPECT_EQ(defaultReadSeconds(0), 60.0);
    // 60 seconds plus one for each whole MiB: 100 MiB gives 160, and the 5 spare bytes add
    // nothing.
    EXPECT_EQ(defaultReadSeconds((100LL << 20) + 5), 160.0);
}

} // namespace
