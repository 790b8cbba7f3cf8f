/*
 * Checks the short status text for hour and weather, the parser for a debug hour, and the file
 * reader that polls such an hour from disk. The reader tests pass their own time points, so its
 * half-second cache is exercised without waiting.
 */
#include "kovali/environment/environment.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::environment {
namespace {

using namespace std::chrono_literals;

TEST(EnvironmentLabel, TimeAndWeatherText) {
    struct Row {
        float hour, rain;
        glm::vec3 wind;
        float cloud;
        bool weather;
        const char* label;
    };
    // Minutes are cut off, not rounded, so 23.999998 stays 23:59. Wind is the length of the
    // vector: (5, 0, 5) gives 7.07, shown as 7. With weather off, rain, wind and cloud are all
    // ignored.
    const Row rows[] = {
        {7.5F, 0.456F, {}, 0, true, "07:30 | Rain 46%"},
        {23.999998F, 0, {}, 0, true, "23:59 | Clear"},
        {0.0F, 0, {}, 0, true, "00:00 | Clear"},
        {12.25F, 0, {}, 0, true, "12:15 | Clear"},
        {-1.0F, 0, {}, 0, true, "23:00 | Clear"},
        {12.0F, 0.05F, {}, 0, true, "12:00 | Clear"},  // strictly greater than 0.05
        {12.0F, 0.051F, {}, 0, true, "12:00 | Rain 5%"},
        {12.0F, 0.125F, {}, 0, true, "12:00 | Rain 12%"},  // halves to even
        {12.0F, 0, {5, 0, 5}, 0, true, "12:00 | Wind 7 m/s"},
        {12.0F, 0, {6, 0, 0}, 0.46F, true, "12:00 | Cloudy"},  // exactly 6 m/s is no wind
        {12.0F, 0, {}, 0.45F, true, "12:00 | Clear"},
        {12.0F, 0.9F, {20, 0, 0}, 1, false, "12:00 | Clear"},  // weather off
    };
    for (const Row& row : rows) {
        EnvironmentState state;
        state.hour = row.hour;
        state.rain = row.rain;
        state.wind = row.wind;
        state.cloud = row.cloud;
        state.weather = row.weather;
        EXPECT_EQ(state.label(), row.label);
    }
}

TEST(DebugHour, ParsesOneFiniteNumber) {
    struct Row {
        const char* text;
        std::optional<float> hour;
    };
    // Hours outside the day wrap, so 25 becomes 1. The last text is split in two because a hex
    // escape takes in every hex digit after it, and the 3 would become part of it.
    const Row rows[] = {
        {"  6.5\n", 6.5F},
        {"25", 1.0F},
        {"-1", 23.0F},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"6.5 7", std::nullopt},
        {"\xE2\x80\x83"
         "3\xC2\xA0",
         3.0F},  // Unicode white space trims too
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse_debug_hour(row.text), row.hour) << row.text;
    }
}

// Members are initialised in the order declared, so scratch must come before path, and path before
// file.
struct DebugHourFileTest : testing::Test {
    ScratchFolder scratch;
    std::filesystem::path path = scratch.path() / "hour.txt";
    DebugHourFile file{path};
    DebugHourFile::Clock::time_point start = DebugHourFile::Clock::now();

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(DebugHourFileTest, EditsShowWithinHalfASecondAndDeletionReturnsNone) {
    write("6.5");
    EXPECT_EQ(file.read(start), 6.5F);
    write("8");
    EXPECT_EQ(file.read(start + 500ms), 6.5F);  // cached
    // A read happens only when more than 500 ms have passed since the last real one, here at 0,
    // 501, 1002 and 1503 ms.
    EXPECT_EQ(file.read(start + 501ms), 8.0F);
    std::filesystem::remove(path);
    EXPECT_EQ(file.read(start + 900ms), 8.0F);
    EXPECT_EQ(file.read(start + 1002ms), std::nullopt);
    write("9");
    EXPECT_EQ(file.read(start + 1400ms), std::nullopt);  // a failed read is not retried sooner
    EXPECT_EQ(file.read(start + 1503ms), 9.0F);
}

TEST_F(DebugHourFileTest, LongFileIsNoHour) {
    // 301 bytes are too many although trimming would leave a valid 6; 251 bytes still pass. The
    // second read comes 1 s later to get past the cache.
    write(std::string(300, ' ') + "6");
    EXPECT_EQ(file.read(start), std::nullopt);
    write(std::string(250, ' ') + "6");
    EXPECT_EQ(file.read(start + 1s), 6.0F);
}

}  // namespace
}  // namespace kovali::environment
