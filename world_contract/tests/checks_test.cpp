/*
 * Pins the accepted and refused edges of the name, vector and path checks, and the text form of
 * the SHA-256 digest. Names, vectors and digests are asserted directly, while paths run through a
 * table that becomes one generated test per row. The tests share no state and can run in any
 * order.
 */
#include "kovali/world_contract/checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kovali/world_contract/sha256.hpp"

namespace {

using namespace kovali::world_contract;

TEST(Identifier, AcceptsOnlyShortAsciiWords) {
    EXPECT_FALSE(identifier(""));
    EXPECT_TRUE(identifier(std::string(96, 'a')));
    EXPECT_FALSE(identifier(std::string(97, 'a')));
    EXPECT_TRUE(identifier("road-4_B"));
    EXPECT_TRUE(identifier("-"));
    EXPECT_TRUE(identifier("_"));
    // One otherwise good word per refused kind: a dot, a space, a slash, and an accented letter,
    // which is two UTF-8 bytes above 0x7F.
    for (const char* bad : {"a.b", "a b", "a/b", "caf\xC3\xA9"})
        EXPECT_FALSE(identifier(bad)) << bad;
}

TEST(FiniteVector, ChecksEveryAxisAgainstTheLimit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(finite_vector({0, 0, 0}, 0));
    EXPECT_TRUE(finite_vector({-10000, 0, 10000}, 10000));
    EXPECT_TRUE(finite_vector({-0.0f, 0, 0}, 0));
    // An infinite component passes a plain comparison with an infinite limit, so finiteness has to
    // be tested on its own.
    EXPECT_FALSE(finite_vector({0, inf, 0}, inf));
    EXPECT_FALSE(finite_vector({0, 0, nan}, 10));
    // Every comparison with NaN is false, so the check must accept on |v| <= limit; refusing on
    // |v| > limit would let this through.
    EXPECT_FALSE(finite_vector({0, 0, 0}, nan));
    EXPECT_FALSE(finite_vector({10000.5f, 0, 0}, 10000));
}

struct PathCase {
    const char* label;
    // A std::string and not a C string, so that the nul case can carry a zero byte in its middle.
    std::string path;
    bool portable;
};

class PortablePath : public testing::TestWithParam<PathCase> {};

TEST_P(PortablePath, Decides) {
    EXPECT_EQ(portable_relative_path(GetParam().path), GetParam().portable);
}

// Length counts bytes, not characters: 238 letters plus a two-byte accented letter make 240 and
// pass, 239 plus the same letter make 241 and fail. The lambda turns each label into a test name,
// so labels must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PortablePath,
    testing::Values(
        PathCase{"plain", "models/tower.glb", true},
        PathCase{"absolute", "/models/tower.glb", false},
        PathCase{"doubled_slash", "models//tower.glb", false},
        PathCase{"trailing_slash", "models/", false},
        PathCase{"current_folder", "./tower.glb", false},
        PathCase{"parent_folder", "models/../tower.glb", false},
        PathCase{"drive_letter", "C:/tower.glb", false},
        PathCase{"colon_inside", "models/a:b.glb", false},
        PathCase{"backslash", "models\\tower.glb", false},
        PathCase{"nul", std::string("a\0b", 3), false},
        PathCase{"dots_in_name", "..tower.glb", true}, PathCase{"hidden", ".hidden/a.glb", true},
        PathCase{"spaces_inside", "my models/a b.glb", true},
        PathCase{"length_240", std::string(238, 'a') + "\xC3\xA9", true},
        PathCase{"length_241", std::string(239, 'a') + "\xC3\xA9", false},
        PathCase{"empty", "", false},
        // Windows would open a device or a different file for these.
        PathCase{"device_con", "models/CON", false},
        PathCase{"device_nul_extension", "models/nul.glb", false},
        PathCase{"device_com1_mixed_case", "cOm1.tar.gz", false},
        PathCase{"device_lpt9", "LPT9/a.glb", false}, PathCase{"device_aux_prn", "aux.json", false},
        PathCase{"device_prn", "x/Prn", false}, PathCase{"not_device_com0", "COM0.glb", true},
        PathCase{"not_device_com10", "COM10.glb", true},
        PathCase{"not_device_console", "console.glb", true},
        PathCase{"trailing_dot", "models./a.glb", false},
        PathCase{"trailing_space", "models/a.glb ", false}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

// The digest is expected as 64 lower-case hex digits; upper case would fail the string comparison.
TEST(Sha256, MatchesKnownVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
