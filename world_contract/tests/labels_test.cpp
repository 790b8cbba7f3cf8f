/*
 * Pins down how two label checks measure length: presentation::label counts code points, so 160
 * two-byte characters pass although they fill 320 bytes, while regions::label counts bytes and
 * refuses 129 of the same character at 258.
 */
#include <gtest/gtest.h>

#include <string>

#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/presentation.hpp"

namespace {

using namespace kovali::world_contract;

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(PresentationLabel, CountsCodePointsAndRefusesControls) {
    EXPECT_TRUE(presentation::label("Harbour"));
    EXPECT_TRUE(presentation::label(repeat("\xC3\xA9", 160)));  // 320 bytes
    EXPECT_FALSE(presentation::label(repeat("\xC3\xA9", 161)));
    EXPECT_FALSE(presentation::label(""));
    EXPECT_FALSE(presentation::label("   "));
    EXPECT_FALSE(presentation::label("\xC2\xA0\xE3\x80\x80"));  // NBSP and ideographic space only
    EXPECT_FALSE(presentation::label("Harbour\t"));
    EXPECT_FALSE(presentation::label("Har\nbour"));
    EXPECT_FALSE(presentation::label("Harbour\xC2\x85"));  // U+0085
    EXPECT_TRUE(presentation::label(" Harbour "));
}

TEST(RegionLabel, CountsBytes) {
    EXPECT_TRUE(regions::label(std::string(256, 'a')));
    EXPECT_FALSE(regions::label(std::string(257, 'a')));
    EXPECT_FALSE(regions::label(repeat("\xC3\xA9", 129)));  // 258 bytes
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows
    // it, and the b and e of "ber" would be read as part of the number.
    EXPECT_TRUE(
        regions::label("\xC3\x9C"
                       "ber \xE6\x9D\xB1\xE4\xBA\xAC"));
    EXPECT_FALSE(regions::label("    "));
    EXPECT_FALSE(regions::label("Old\tTown"));
    EXPECT_FALSE(regions::label("Old\x7FTown"));
}

}  // namespace
