/*
 * Tests how the saved station and volume are read, repaired, changed and written to disk. Reading
 * and writing are checked as text first, including that written text reads back to an equal value.
 * The file tests then use a scratch folder to check replacement through a temporary file and that
 * a failed save leaves things as they were.
 */
#include "kovali/radio/preferences.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::radio {
namespace {

// Separates what is repaired from what is refused. A volume outside 0 to 1 is clamped, and an
// unknown station is dropped while the volume stays. 1e39 fits a double but not a float, so it
// becomes the default, while 1e400 fits neither and refuses the whole text. A missing station is
// allowed, but a missing volume, a wrong type or a repeated key is not.
TEST(ReadPreferences, SanitizesWhatTheFileHolds) {
    struct Case {
        std::string text;
        std::optional<Preferences> expected;
    };
    const Case cases[] = {
        {R"({"station":"pop","volume":0.5})", Preferences{"pop", 0.5f}},
        {R"({"station":null,"volume":0.2})", Preferences{std::nullopt, 0.2f}},
        {R"({"volume":0.2,"theme":"dark"})", Preferences{std::nullopt, 0.2f}},
        {R"(["trap",0.75])", Preferences{"trap", 0.75f}},
        {R"({"station":"pop","volume":1.7})", Preferences{"pop", 1.0f}},
        {R"({"station":"pop","volume":-3})", Preferences{"pop", 0.0f}},
        {R"({"station":"pop","volume":1e39})", Preferences{"pop", kDefaultVolume}},
        {R"({"station":"Glitchhop","volume":0.5})", Preferences{std::nullopt, 0.5f}},
        {R"({"station":"radio-x","volume":0.5})", Preferences{std::nullopt, 0.5f}},
        {R"({"station":"pop"})", std::nullopt},
        {R"({"station":"pop","volume":"loud"})", std::nullopt},
        {R"({"station":3,"volume":0.5})", std::nullopt},
        {R"({"volume":0.5,"volume":0.6})", std::nullopt},
        {R"({"volume":1e400})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_preferences(c.text), c.expected) << c.text;
}

TEST(Preferences, SanitizeSelectAndVolumeSteps) {
    Preferences p{"pop", std::numeric_limits<float>::quiet_NaN()};
    p.sanitize();
    EXPECT_EQ(p, (Preferences{"pop", kDefaultVolume}));

    struct Step {
        float from;
        float step;
        float to;
    };
    // The first two steps would leave the range, to -0.03 and 1.03, and must stop at its ends.
    const Step steps[] = {{0.02f, -0.05f, 0.0f}, {0.98f, 0.05f, 1.0f}, {0.35f, 0.05f, 0.4f}};
    for (const Step& s : steps) {
        Preferences q{std::nullopt, s.from};
        q.change_volume(s.step);
        EXPECT_FLOAT_EQ(q.volume, s.to) << s.from << " " << s.step;
    }

    p.select("lofi-anime");
    EXPECT_EQ(p.station, "lofi-anime");
    // Ids match by exact case, so this one is unknown, and selecting it clears the station instead
    // of keeping the old one.
    p.select("LOFI-ANIME");
    EXPECT_FALSE(p.station);
    p.select("pop");
    p.select(std::nullopt);
    EXPECT_FALSE(p.station);
}

// Numbers are written with the fewest digits that read back to the same float. 0.35f - 0.05f lands
// just below the float nearest 0.3, so it needs 0.29999998; writing 0.3 would read back as a
// different value and break the equality check below.
TEST(WritePreferences, CompactShortestBytesThatReadBack) {
    struct Case {
        Preferences preferences;
        std::string bytes;
    };
    const Case cases[] = {
        {Preferences{}, R"({"station":null,"volume":0.35})"},
        {Preferences{"city-pop", 1.0f}, R"({"station":"city-pop","volume":1})"},
        {Preferences{"pop", 0.0f}, R"({"station":"pop","volume":0})"},
        {Preferences{"trap", 0.1f + 0.2f}, R"({"station":"trap","volume":0.3})"},
        {Preferences{"trap", 0.35f - 0.05f}, R"({"station":"trap","volume":0.29999998})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_preferences(c.preferences), c.bytes);
        EXPECT_EQ(read_preferences(c.bytes), c.preferences) << c.bytes;
    }
}

// A file that is missing or cannot be opened gives an empty string, so a comparison with expected
// text fails instead of throwing.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SavePreferences, WritesThroughFixedTemporaryAndCreatesFolders) {
    ScratchFolder dir;
    // Neither parent folder exists yet, so the first save has to create both.
    const auto path = dir.path() / "cache" / "origin" / "radio-preferences.json";
    save_preferences(path, Preferences{"pop", 0.5f});
    EXPECT_EQ(slurp(path), R"({"station":"pop","volume":0.5})");
    // The second save has to replace an existing file, not just create one.
    save_preferences(path, Preferences{});
    EXPECT_EQ(slurp(path), R"({"station":null,"volume":0.35})");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST(SavePreferences, FailuresAreIgnoredAndLeaveTheOldFile) {
    ScratchFolder dir;
    // A folder where the temporary file must go: writing it fails, the file stays.
    const auto path = dir.path() / "radio-preferences.json";
    save_preferences(path, Preferences{"pop", 0.5f});
    // A folder cannot be opened for writing as a file, so the save fails before it touches the
    // real one.
    std::filesystem::create_directory(path.string() + ".tmp");
    save_preferences(path, Preferences{"trap", 0.1f});
    EXPECT_EQ(slurp(path), R"({"station":"pop","volume":0.5})");
    // A file where a parent folder must be.
    const auto blocked = dir.path() / "radio-preferences.json" / "x" / "radio-preferences.json";
    // The file saved above sits where a folder is needed. An exception escaping from here would
    // fail the test, so the call must swallow the error.
    save_preferences(blocked, Preferences{});
    EXPECT_FALSE(std::filesystem::exists(blocked));
}

}  // namespace
}  // namespace kovali::radio
