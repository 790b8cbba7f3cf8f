/*
 * Checks the functions that turn raw snapshot numbers into fighters, shots, tethers, hacks,
 * rotations, an avatar scale and status text. The tests share a pattern: accepted input is
 * compared with an exact result, while unusable input must give an empty optional or a neutral
 * value. NaN and infinity appear throughout, because a plain range check can let them through.
 * Only the shot test carries state between calls, in a map of serials by shooter.
 */
#include "kovali/world/world_rules.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using kovali::Fighter;
using namespace kovali::world;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The inputs stand in the argument order of fighter_of, which differs from Fighter: there foe
// comes third, before the full health, and weapon fifth.
struct FighterCase {
    const char* name;
    float health, arrest;
    std::uint32_t weapon, foe, health_full;
    const char* role;
    std::optional<Fighter> want;
};

TEST(WorldRules, FighterFromTheSnapshotValues) {
    // A fighter exists once health, arrest, weapon, foe or role says something usable. Health 0
    // then reads as full, so weapon 2 alone gives health 1 of 100. An unusable value counts as
    // absent: weapon 9 alone yields nothing, but beside health 0.5 it only becomes weapon 0.
    const FighterCase cases[] = {
        {"nothing at all", 0, 0, 0, 0, 0, "", std::nullopt},
        {"nothing, NaN values", nan, nan, 0, 0, 0, "citizen", std::nullopt},
        {"health 0 with a weapon is full", 0, 0, 2, 0, 0, "",
         Fighter{1, 0, 0, 100, 2, false, false}},
        {"health above 1 is 1", 3, 0, 0, 0, 500, "", Fighter{1, 0, 0, 500, 0, false, false}},
        {"part health", 0.25F, 0, 0, 0, 1, "", Fighter{0.25F, 0, 0, 1, 0, false, false}},
        {"hf 0 is 100", 0.5F, 0, 0, 0, 0, "", Fighter{0.5F, 0, 0, 100, 0, false, false}},
        {"hf 20000 is 100", 0.5F, 0, 0, 0, 20000, "", Fighter{0.5F, 0, 0, 100, 0, false, false}},
        {"hf 10000 kept", 0.5F, 0, 0, 0, 10000, "", Fighter{0.5F, 0, 0, 10000, 0, false, false}},
        {"weapon 9 is none", 0.5F, 0, 9, 0, 0, "", Fighter{0.5F, 0, 0, 100, 0, false, false}},
        {"weapon 9 alone is nothing", 0, 0, 9, 0, 0, "", std::nullopt},
        {"weapon 4 kept", 0, 0, 4, 0, 0, "", Fighter{1, 0, 0, 100, 4, false, false}},
        {"arrest capped", 0, 7, 0, 0, 0, "", Fighter{1, 1, 0, 100, 0, false, false}},
        {"infinite arrest is none", 0, inf, 0, 5, 0, "", Fighter{1, 0, 5, 100, 0, false, false}},
        {"a foe alone", 0, 0, 0, 5, 0, "", Fighter{1, 0, 5, 100, 0, false, false}},
        {"police is law", 0, 0, 0, 0, 0, "police", Fighter{1, 0, 0, 100, 0, true, false}},
        {"security is law and security", 0, 0, 0, 0, 0, "security",
         Fighter{1, 0, 0, 100, 0, true, true}},
        {"Police is not law", 0, 0, 0, 0, 0, "Police", std::nullopt},
    };
    for (const FighterCase& c : cases) {
        EXPECT_EQ(fighter_of(c.health, c.arrest, c.weapon, c.foe, c.health_full, c.role), c.want)
            << c.name;
    }
}

TEST(WorldRules, ShotsQueueOncePerSerial) {
    std::unordered_map<std::uint32_t, std::uint32_t> serials;
    const glm::vec3 at(1, 2, 3);
    // The four values are the x, y and z of the end point, then the serial. All calls share one
    // map, so each result depends on the calls before it.
    auto shot = [&](std::vector<float> values, std::uint32_t shooter = 7) {
        return shot_of(values, shooter, at, 3, 1.5, serials);
    };
    const auto first = shot({10, 0, 5, 7});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->shooter, 7u);
    // The start is the given position raised by 0.45 in y: 2 becomes 2.45.
    EXPECT_EQ(first->from, glm::vec3(1, 2.45F, 3));
    EXPECT_EQ(first->to, glm::vec3(10, 0, 5));
    EXPECT_EQ(first->weapon, 3);
    EXPECT_EQ(first->at, 1.5);
    EXPECT_FALSE(shot({10, 0, 5, 7})) << "the same serial again";
    EXPECT_TRUE(shot({10, 0, 5, 8})) << "the next serial";
    // Serials are compared for equality, not order: 8 is stored by now, so 7 differs and counts as
    // new.
    EXPECT_TRUE(shot({0, 0, 0, 7})) << "back to an earlier serial is a new shot";
    EXPECT_TRUE(shot({0, 0, 0, 7}, 8)) << "another shooter keeps its own serials";

    serials.clear();
    // Serial 0 from a shooter without an entry must be accepted; a lookup that default-inserts 0
    // would take it for a repeat.
    EXPECT_TRUE(shot({0, 0, 0, -0.0F}));
    EXPECT_EQ(serials.at(7), 0u);
    EXPECT_FALSE(shot({0, 0, 0, 0.0F})) << "-0.0 counts as 0";
    EXPECT_TRUE(shot({0, 0, 0, 2.9F}));
    EXPECT_EQ(serials.at(7), 2u) << "truncated toward zero";
    // Converting a float beyond the range of uint32 is undefined in C++, so the value has to be
    // clamped first.
    EXPECT_TRUE(shot({0, 0, 0, 1e20F}));
    EXPECT_EQ(serials.at(7), 4294967295U) << "above the range";

    const std::vector<std::vector<float>> refused = {
        {0, 0, 0, -1}, {0, 0, 0, nan}, {nan, 0, 0, 1}, {0, inf, 0, 1}, {0, 0, 0}, {0, 0, 0, 1, 2},
    };
    for (const auto& values : refused) {
        // With an empty map a refusal cannot come from a repeated serial, and any entry written by
        // the call shows up.
        serials.clear();
        EXPECT_FALSE(shot(values)) << values.size();
        EXPECT_TRUE(serials.empty()) << "a refused shot records no serial";
    }
}

TEST(WorldRules, TetherAndHacksNeedTheirExactCounts) {
    EXPECT_EQ(tether_of({1, 2, 3})->point, glm::vec3(1, 2, 3));
    for (const std::vector<float>& bad :
         std::vector<std::vector<float>>{{}, {1, 2}, {1, 2, 3, 4}, {1, nan, 3}, {inf, 2, 3}})
        EXPECT_FALSE(tether_of(bad)) << bad.size();

    const auto hacking = hacking_of({1, 2, 3, 1.5F});
    ASSERT_TRUE(hacking);
    EXPECT_EQ(hacking->target, glm::vec3(1, 2, 3));
    // Progress is clamped to 0..1, here from 1.5, but a NaN progress refuses the whole hack.
    EXPECT_EQ(hacking->progress, 1.0F);
    EXPECT_EQ(hacking_of({1, 2, 3, -2})->progress, 0.0F);
    for (const std::vector<float>& bad :
         std::vector<std::vector<float>>{{1, 2, 3}, {1, 2, 3, 4, 5}, {1, 2, 3, nan}}) {
        EXPECT_FALSE(hacking_of(bad)) << bad.size();
        EXPECT_FALSE(drone_hack(bad)) << bad.size();
    }
    EXPECT_EQ(drone_hack({4, 5, 6, 0.5F})->progress, 0.5F);
}

TEST(WorldRules, RotationsAreUnitQuaternions) {
    // The glm constructor takes w first, whereas the rotation functions under test take x, y, z,
    // w.
    const glm::quat identity(1, 0, 0, 0);
    EXPECT_EQ(drone_rotation(0, 0, 0, 0), identity) << "a zero rotation is the identity";
    const glm::quat scaled = drone_rotation(0, 0, 0, 2);
    EXPECT_EQ(scaled, identity);
    // The square of 3e30 is 9e60, far above the float maximum of about 3.4e38, so a length
    // computed in float would be infinite.
    const glm::quat big = drone_rotation(0, 3e30F, 0, 0);
    EXPECT_FLOAT_EQ(big.y, 1.0F) << "large components do not overflow the length";

    // Unlike the drone's, a player rotation that is too short is refused; the limit on the squared
    // length lies between 0.09 and 0.1005.
    EXPECT_FALSE(player_rotation(0, 0, 0, 0.3F)) << "squared length 0.09";
    ASSERT_TRUE(player_rotation(0, 0, 0, 0.317F)) << "squared length 0.1005";
    EXPECT_FLOAT_EQ(player_rotation(0, 0, 0, 0.317F)->w, 1.0F);
    EXPECT_FALSE(player_rotation(nan, 0, 0, 1));
    EXPECT_FALSE(player_rotation(0, 0, inf, 1));
    const glm::quat half = *player_rotation(0, 2, 0, 2);
    EXPECT_FLOAT_EQ(glm::length(half), 1.0F);
}

TEST(WorldRules, CustomAvatarScaleAndStatusSuffix) {
    // Both results fit 0.8 divided by the argument: 0.8 / 1.6 is 0.5.
    EXPECT_FLOAT_EQ(custom_avatar_scale(0.8F), 1.0F);
    EXPECT_FLOAT_EQ(custom_avatar_scale(1.6F), 0.5F);
    EXPECT_FLOAT_EQ(custom_avatar_scale(0.0F), 1.0F) << "no division by zero";
    EXPECT_FLOAT_EQ(custom_avatar_scale(nan), 1.0F);

    EXPECT_EQ(without_waiting_suffix("Connected as Ana \u2014 waiting for world"),
              "Connected as Ana");
    EXPECT_EQ(without_waiting_suffix("Connected - waiting for world"),
              "Connected - waiting for world")
        << "the hyphen form of the network thread stays";
    // Every occurrence goes, not just one at the end, along with the space before its dash.
    EXPECT_EQ(without_waiting_suffix("a \u2014 waiting for world b \u2014 waiting for world"),
              "a b");
    EXPECT_EQ(without_waiting_suffix(""), "");
}

}  // namespace
