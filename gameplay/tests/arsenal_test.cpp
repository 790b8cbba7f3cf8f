/*
 * Checks the weapon move table through its three lookups: by weapon, input and combo, by exact
 * state name, and as a whole list. A parameterised suite feeds value triples to the chooser and
 * compares the state name it returns, where an empty expected name stands for no move. The
 * remaining tests read the table itself and pin its size, order, hit times and a few tuning
 * values, so a change to the table has to be repeated here.
 */
#include "kovali/gameplay/arsenal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace kovali_gameplay::arsenal {
namespace {

struct AttackCase {
    std::uint8_t weapon;
    std::uint8_t input;
    std::uint8_t combo;
    std::string_view state;  // empty: no move
};

class AttackTest : public ::testing::TestWithParam<AttackCase> {};

TEST_P(AttackTest, ChoosesTheMoveOfWeaponInputAndCombo) {
    const AttackCase& c = GetParam();
    const auto move = attack(c.weapon, c.input, c.combo);
    if (c.state.empty()) {
        EXPECT_FALSE(move.has_value());
    } else {
        // Stops this case when no move came back, because the next line dereferences the optional.
        ASSERT_TRUE(move.has_value());
        EXPECT_EQ(move->state, c.state);
    }
}

// The combo count selects within one weapon and input: for 0 and 1 it runs from Punch_Right at 0
// and 1 to Punch_Flurry at 9. Weapon 4 leaves Baton_Swing only at combo 2 among the counts tried
// here.
INSTANTIATE_TEST_SUITE_P(
    Table, AttackTest,
    ::testing::Values(AttackCase{0, 1, 0, "Punch_Right"}, AttackCase{0, 1, 1, "Punch_Right"},
                      AttackCase{0, 1, 2, "Punch_Cross"}, AttackCase{0, 1, 4, "Punch_Headbutt"},
                      AttackCase{0, 1, 9, "Punch_Flurry"}, AttackCase{0, 2, 4, "Kick_Spin"},
                      AttackCase{0, 2, 5, "Kick_Spin"}, AttackCase{0, 2, 0, "Kick_Right"},
                      AttackCase{0, 3, 3, "Interact"}, AttackCase{1, 1, 4, "Sword_Slash_4"},
                      AttackCase{1, 1, 7, "Sword_Spin"}, AttackCase{1, 2, 1, "Sword_Kick"},
                      AttackCase{1, 3, 1, "Sword_Thrust"}, AttackCase{2, 1, 1, "Pistol_Fire"},
                      AttackCase{2, 2, 1, "Gun_Strike"}, AttackCase{3, 1, 1, "Rifle_Fire"},
                      AttackCase{3, 2, 1, "Gun_Strike"}, AttackCase{4, 1, 0, "Baton_Swing"},
                      AttackCase{4, 1, 2, "Baton_Down"}, AttackCase{4, 1, 3, "Baton_Swing"},
                      AttackCase{4, 1, 9, "Baton_Swing"}, AttackCase{4, 2, 1, "Kick_Right"},
                      AttackCase{2, 3, 1, ""}, AttackCase{3, 3, 1, ""}, AttackCase{4, 3, 1, ""},
                      AttackCase{5, 1, 1, ""}, AttackCase{0, 0, 1, ""}, AttackCase{0, 4, 1, ""}),
    [](const auto& info) {
        // Googletest needs a unique name per case, so a repeated triple would clash. The first row
        // becomes w0_i1_c0.
        const AttackCase& c = info.param;
        return "w" + std::to_string(c.weapon) + "_i" + std::to_string(c.input) + "_c" +
               std::to_string(c.combo);
    });

TEST(MoveTable, HoldsTwentyTwoUniqueStatesWithTheirTiming) {
    ASSERT_EQ(moves().size(), 22u);
    for (const Move& m : moves()) {
        EXPECT_EQ(by_state(m.state)->state, m.state) << "state names are unique";
        EXPECT_EQ(m.hits.size(), m.state == "Punch_Flurry" ? 4u : 1u) << m.state;
        // The last hit must land strictly before the move ends; back() also relies on a non-empty
        // hit list.
        EXPECT_GT(m.duration, m.hits.back()) << m.state;
        EXPECT_FLOAT_EQ(m.stagger, m.state == "Sword_Thrust" ? 0.5f : 0.2f) << m.state;
    }
    EXPECT_EQ(moves().front().state, "Punch_Right");
    EXPECT_EQ(moves().back().state, "Baton_Down");
}

TEST(MoveTable, ByStateIsExact) {
    const auto spin = by_state("Kick_Spin");
    ASSERT_TRUE(spin.has_value());
    EXPECT_FLOAT_EQ(spin->hits[0], 0.48f);
    EXPECT_FLOAT_EQ(spin->duration, 0.7f);
    EXPECT_FLOAT_EQ(spin->damage, 22.0f);
    EXPECT_FLOAT_EQ(spin->reach, 2.6f);
    EXPECT_FLOAT_EQ(spin->knockback, 7.0f);
    // The lookup is case-sensitive, and an unknown or empty name gives an empty optional.
    EXPECT_FALSE(by_state("kick_spin").has_value());
    EXPECT_FALSE(by_state("Run").has_value());
    EXPECT_FALSE(by_state("").has_value());

    const auto flurry = by_state("Punch_Flurry");
    ASSERT_EQ(flurry->hits.size(), 4u);
    EXPECT_FLOAT_EQ(flurry->hits[2], 0.59f);
    EXPECT_EQ(by_state("Sword_Spin")->form, 1);
    EXPECT_EQ(by_state("Rifle_Fire")->form, 2);
    EXPECT_FLOAT_EQ(by_state("Rifle_Fire")->cone, 0.99f);
    EXPECT_FLOAT_EQ(by_state("Interact")->reach, 14.0f);
    // The client holds the player for the duration, not the first hit.
    EXPECT_FLOAT_EQ(attack(0, 1, 1)->duration, 0.42f);
}

}  // namespace
}  // namespace kovali_gameplay::arsenal
