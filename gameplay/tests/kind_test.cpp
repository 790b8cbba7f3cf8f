/*
 * Checks the table of 82 kinds from both directions: a number and an id must each lead back to the
 * same Kind. The first test walks all values, which also proves the ids unique and the three
 * families disjoint. The others pin exact id matching, family membership, the order of the show
 * kinds and the text and durations of chosen rows. The tests share no state.
 */
#include "kovali/gameplay/kind.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kovali_gameplay {
namespace {

TEST(Kind, EveryRowDescribesItsOwnValue) {
    ASSERT_EQ(catalogue().size(), 82u);
    std::set<std::string_view> ids;
    for (std::uint8_t v = 0; v < 82; ++v) {
        // The optional is dereferenced unchecked, so every value below 82 has to convert.
        const Kind kind = *Kind::from_value(v);
        EXPECT_EQ(kind.index(), v);
        EXPECT_EQ(kind.spec().kind, kind);
        EXPECT_EQ(Kind::from_id(kind.spec().id), kind);
        EXPECT_TRUE(ids.insert(kind.spec().id).second) << kind.spec().id;
        // The bools add as 0 or 1: a sum of 0 would be a kind without a family, 2 an overlap.
        const int families = kind.is_classic() + kind.is_arena() + kind.is_show();
        EXPECT_EQ(families, 1) << v;
    }
    EXPECT_FALSE(Kind::from_value(82).has_value());
}

TEST(Kind, FromIdIsExact) {
    EXPECT_EQ(Kind::from_id("neon_signal"), Kind(Kind::NeonSignal));
    EXPECT_EQ(Kind::from_id("rally"), Kind(Kind::Rally));
    EXPECT_FALSE(Kind::from_id("Rally"));
    EXPECT_FALSE(Kind::from_id("rally "));
    EXPECT_FALSE(Kind::from_id(""));
}

TEST(Kind, Families) {
    EXPECT_FALSE(Kind(Kind::TeamRelay).is_arena());
    EXPECT_FALSE(Kind(Kind::MeteorStorm).is_arena());
    EXPECT_TRUE(Kind(Kind::SkylineObby).is_arena());
    EXPECT_TRUE(Kind(Kind::NeonMaze).is_arena());
    EXPECT_FALSE(Kind(Kind::NeonMaze).is_show());
    EXPECT_TRUE(Kind(Kind::MeteorStorm).is_show());
    EXPECT_TRUE(Kind(Kind::Rally).is_show());
    ASSERT_EQ(show_kinds().size(), 50u);
    // Show kinds are the tail of the table in value order, 32 to 81, so a row inserted before them
    // breaks this.
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_EQ(show_kinds()[i].value(), 32 + i);
}

// The literal with the en dash is split before its 4 because a hex escape swallows every hex digit
// that follows it.
TEST(Kind, RowsAndNames) {
    const KindSpec& roof = Kind(Kind::KingOfRoof).spec();
    EXPECT_EQ(roof.title, "King of the Roof");
    EXPECT_EQ(roof.id, "king_of_roof");
    EXPECT_EQ(Kind(Kind::KingOfRoof).name(), "KingOfRoof");
    EXPECT_EQ(
        fmt::format("{} {} {}", Kind(Kind::NeonSignal), Kind(Kind::NeonMaze), Kind(Kind::Rally)),
        "NeonSignal NeonMaze Rally");
    EXPECT_EQ(Kind(Kind::PulseTiming).spec().duration_ms, 25000u);
    EXPECT_EQ(Kind(Kind::NeonMaze).spec().duration_ms, 90000u);
    EXPECT_EQ(Kind(Kind::Rally).spec().duration_ms, 180000u);
    // The en dash of "1–4" is U+2013 in UTF-8, and "symbols1" keeps no space.
    EXPECT_NE(Kind(Kind::MemoryCircuit)
                  .spec()
                  .instructions.find("symbols1\xe2\x80\x93"
                                     "4 and submit"),
              std::string_view::npos);
    EXPECT_EQ(Kind(Kind::PulseTiming).spec().instructions,
              "Press1 when the pulse says TAP. Land three successful taps before five pulses "
              "expire.");
}

}  // namespace
}  // namespace kovali_gameplay
