// Fights and vitals in the street: blows within reach and aim, guards, downs and recovery, the
// sparring partners, shots, the police who come for an attacker, and robbing the downed.

#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "street_fixture.hpp"

namespace {

using devserver::Point;
using street_test::kPlayer;
using street_test::kTick;
using street_test::Street;

const devserver::StreetOptions kFights = street_test::with(false, false, true, false);
constexpr std::uint32_t kPartner = devserver::kFirstPartnerId;
constexpr Point kPartnerAt{6.5f, 0.8f, 3.0f};

// An input as the game sends it, stamped with its clock.
protocol::ClientInput aiming_at(Point from, Point to) {
    protocol::ClientInput input;
    input.aim_yaw = std::atan2(to.x - from.x, to.z - from.z);
    input.client_time_ms = 1;
    return input;
}

// Presses a button once (down a tick, then up), aimed from where the player stands at `to`.
void strike(Street& street, Point to, bool kick = false, std::uint32_t weapon = 0) {
    protocol::ClientInput input = aiming_at(*street.world.position(kPlayer), to);
    input.weapon = weapon;
    (kick ? input.kick : input.punch) = true;
    street.hold(input, kTick);
    (kick ? input.kick : input.punch) = false;
    street.hold(input, kTick);
}

float shown_health(const Street& street, std::uint32_t id) {
    return street.shown_entity(id)->health;
}

TEST(StreetFights, BlowsLandWithinReachAndAimOnly) {
    struct Row {
        const char* label;
        Point stand;  // where the player stands
        Point aim;    // what the player aims at
        bool kick;
        float health;  // the partner's shown health after one blow
    } rows[] = {
        {"punch at 1.5 m", {5.0f, 0.8f, 3.0f}, kPartnerAt, false, 0.92f},
        {"kick at 2.2 m", {4.3f, 0.8f, 3.0f}, kPartnerAt, true, 0.86f},
        {"punch at 2.2 m", {4.3f, 0.8f, 3.0f}, kPartnerAt, false, 1.0f},
        {"punch aimed away", {5.0f, 0.8f, 3.0f}, {0.0f, 0.8f, 3.0f}, false, 1.0f},
        {"punch from across the street", {-5.0f, 0.8f, 3.0f}, kPartnerAt, false, 1.0f},
    };
    for (const Row& row : rows) {
        Street street(kFights, row.stand);
        street.tick();
        EXPECT_EQ(shown_health(street, kPartner), 1.0f) << row.label;
        strike(street, row.aim, row.kick);
        EXPECT_NEAR(shown_health(street, kPartner), row.health, 1e-4f) << row.label;
        EXPECT_EQ(street.shown_entity(kPartner)->health_full, 100u) << row.label;
        if (row.health < 1.0f) {
            EXPECT_EQ(street.shown_entity(kPartner)->animation_state, "Hit") << row.label;
            EXPECT_EQ(street.shown_entity(kPlayer)->foe, kPartner) << row.label;
        }
    }
}

// Punches the partner until its health runs out.
void punch_down(Street& street) {
    for (int i = 0; i < 30 && shown_health(street, kPartner) > 0.01f; ++i) {
        strike(street, kPartnerAt);
        street.hold(aiming_at({5.0f, 0.8f, 3.0f}, kPartnerAt), 0.7f);  // the move plays out
    }
}

TEST(StreetFights, APartnerPunchedDownGetsUpAgainAtFullHealth) {
    Street street(kFights, {5.0f, 0.8f, 3.0f});
    punch_down(street);
    EXPECT_LT(shown_health(street, kPartner), 0.01f);
    EXPECT_GT(shown_health(street, kPartner), 0.0f) << "an empty bar, not an unreported one";
    EXPECT_EQ(street.shown_entity(kPartner)->animation_state, "Down");
    const float before = shown_health(street, kPartner);
    strike(street, kPartnerAt);
    EXPECT_EQ(shown_health(street, kPartner), before) << "nobody hits the downed";
    street.hold({}, devserver::kDownSeconds + 0.1f);
    EXPECT_EQ(shown_health(street, kPartner), 1.0f);
    EXPECT_NE(street.shown_entity(kPartner)->animation_state, "Down");
    EXPECT_EQ(street.mission.heat, 0.0f) << "sparring is no crime";
}

// The down lasts the street's own time, or the time a test sets.
TEST(StreetFights, TheDownLastsTheTimeSet) {
    for (const float down : {devserver::kDownSeconds, 20.0f}) {
        devserver::StreetOptions options = kFights;
        if (down != devserver::kDownSeconds)
            options.down_seconds = down;
        Street street(options, {5.0f, 0.8f, 3.0f});
        punch_down(street);
        ASSERT_EQ(street.shown_entity(kPartner)->animation_state, "Down") << down;
        // The punches leave up to 0.7 s of the down behind.
        street.hold({}, down - 1.0f);
        EXPECT_EQ(street.shown_entity(kPartner)->animation_state, "Down") << down;
        street.hold({}, 1.1f);
        EXPECT_EQ(shown_health(street, kPartner), 1.0f) << down;
    }
}

// A run that has seen the down ends its time: the next step has the downed up at full health,
// and a person standing is not touched.
TEST(StreetFights, AnEndedDownIsOverAtTheNextStep) {
    devserver::StreetOptions options = kFights;
    options.down_seconds = 600.0f;
    Street street(options, {5.0f, 0.8f, 3.0f});
    street.world.end_clocks();
    street.tick();
    EXPECT_EQ(shown_health(street, kPartner), 1.0f) << "nobody down, nobody changes";
    punch_down(street);
    ASSERT_EQ(street.shown_entity(kPartner)->animation_state, "Down");
    street.tick();
    ASSERT_EQ(street.shown_entity(kPartner)->animation_state, "Down") << "it lies its time";
    street.world.end_clocks();
    street.tick();
    EXPECT_EQ(shown_health(street, kPartner), 1.0f);
    EXPECT_NE(street.shown_entity(kPartner)->animation_state, "Down");
}

// The partner's answer takes its damage, the street's own or the one set, and a guard lets a
// quarter of it through.
TEST(StreetFights, ThePartnerHitsBackAndAGuardTakesMostOfIt) {
    struct Case {
        bool guard;
        std::optional<float> damage;
        float health;
    };
    for (const Case& c : {Case{false, std::nullopt, 0.92f}, Case{true, std::nullopt, 0.98f},
                          Case{false, 25.0f, 0.75f}, Case{true, 25.0f, 0.9375f}}) {
        devserver::StreetOptions options = kFights;
        options.partner_damage = c.damage;
        Street street(options, {5.0f, 0.8f, 3.0f});
        strike(street, kPartnerAt);
        protocol::ClientInput input = aiming_at({5.0f, 0.8f, 3.0f}, kPartnerAt);
        input.block = c.guard;
        street.hold(input, 1.0f);
        EXPECT_NEAR(shown_health(street, kPlayer), c.health, 1e-4f)
            << c.guard << " " << c.damage.value_or(0.0f);
    }
}

TEST(StreetFights, APlayerHitsToTheGroundAndRecovers) {
    // Punching the partner now and then, the partner's answers take the player down.
    Street again(kFights, {5.0f, 0.8f, 3.0f});
    float lowest = 1.0f;
    bool downed = false;
    float next_blow = 0.0f;
    for (float t = 0.0f; t < 40.0f && !downed; t += kTick) {
        if (t >= next_blow) {
            strike(again, kPartnerAt);
            next_blow = t + 4.0f;
        }
        again.tick();
        lowest = std::min(lowest, shown_health(again, kPlayer));
        downed = again.shown_entity(kPlayer)->animation_state == "Down";
    }
    ASSERT_TRUE(downed);
    EXPECT_TRUE(again.world.holds(kPlayer)) << "a downed player does not walk";
    again.hold({}, devserver::kDownSeconds + 0.1f);
    EXPECT_EQ(shown_health(again, kPlayer), 1.0f);
    EXPECT_FALSE(again.world.holds(kPlayer));
}

// A partner answers a fight while the player keeps it going: after one punch it hits back a
// few times and then leaves the player alone, near or walked away.
TEST(StreetFights, APartnerStopsHittingOnceThePlayerStopsFighting) {
    struct Row {
        const char* label;
        Point then;  // where the player stands after its punch
    } rows[] = {{"standing there", {5.0f, 0.8f, 3.0f}}, {"walked away", {3.0f, 0.8f, 3.0f}}};
    for (const Row& row : rows) {
        Street street(kFights, {5.0f, 0.8f, 3.0f});
        strike(street, kPartnerAt);
        street.teleport(row.then);
        street.hold({}, 6.0f);
        const float after = shown_health(street, kPlayer);
        EXPECT_GT(after, 0.6f) << row.label << ": a few answers at most";
        street.hold({}, 30.0f);
        EXPECT_EQ(shown_health(street, kPlayer), after) << row.label << ": left alone";
        EXPECT_NE(street.shown_entity(kPlayer)->animation_state, "Down") << row.label;
    }
}

TEST(StreetFights, ShotsCarryANewSerialEachAndHitAlongTheLineOfFire) {
    Street street(kFights, {-3.5f, 0.8f, 3.0f});  // 10 m from the partner
    strike(street, kPartnerAt, false, 2);
    const auto first = street.shown_entity(kPlayer)->shot;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[3], 1.0f);
    EXPECT_NEAR(first[0], kPartnerAt.x, 1e-3f) << "the shot ends on the partner";
    EXPECT_NEAR(shown_health(street, kPartner), 0.91f, 1e-4f);
    EXPECT_EQ(street.shown_entity(kPlayer)->weapon, 2u);
    street.hold(aiming_at({-3.5f, 0.8f, 3.0f}, kPartnerAt), 0.5f);
    strike(street, {-3.5f, 0.8f, 20.0f}, false, 2);  // wide of the partner
    const auto second = street.shown_entity(kPlayer)->shot;
    EXPECT_EQ(second[3], 2.0f);
    EXPECT_NEAR(second[2], 3.0f + 30.0f, 0.5f) << "a miss flies the pistol's reach";
    EXPECT_NEAR(shown_health(street, kPartner), 0.91f, 1e-4f);
}

TEST(StreetFights, ShotsHitABodyFromItsFeetToItsHead) {
    struct Row {
        const char* label;
        float behind;  // metres the player stands behind the partner, on its line along +z
        float side;    // metres to the partner's right the player stands
        float pitch;   // of the aim, up from level
        bool hit;
    } rows[] = {
        {"level, at the chest from 1.5 m", 1.5f, 0.0f, 0.0f, true},
        // Aimed where the game's reticle sits, over the partner's head at 1.5 m: through its head.
        {"at the head from 1.5 m", 1.5f, 0.0f, 0.15f, true},
        {"over the head from 6 m", 6.0f, 0.0f, 0.15f, false},
        {"at the feet from 6 m", 6.0f, 0.0f, -0.2f, true},
        {"under the feet from 3 m", 3.0f, 0.0f, -0.6f, false},
        {"a body's width to the side", 6.0f, 0.5f, 0.0f, false},
    };
    for (const Row& row : rows) {
        const Point stand{kPartnerAt.x + row.side, 0.8f, kPartnerAt.z + row.behind};
        Street street(kFights, stand);
        protocol::ClientInput input;
        input.aim_yaw = std::numbers::pi_v<float>;  // along -z, at the partner's line
        input.aim_pitch = row.pitch;
        input.weapon = 2;
        input.client_time_ms = 1;
        input.punch = true;
        street.hold(input, kTick);
        input.punch = false;
        street.hold(input, kTick);
        EXPECT_EQ(street.shown_entity(kPlayer)->shot.size(), 4u) << row.label;
        EXPECT_NEAR(shown_health(street, kPartner), row.hit ? 0.91f : 1.0f, 1e-4f) << row.label;
    }
}

TEST(StreetFights, TheChosenWeaponIsInHandBeforeItsFirstShotAndStaysThroughBlankInputs) {
    struct Step {
        const char* label;
        std::uint32_t weapon;
        std::uint32_t client_time_ms;  // 0: the blank input a game sends while its own is stale
        std::uint32_t shown;
    } steps[] = {
        {"the pistol drawn", 2, 10, 2}, {"a blank input", 0, 0, 2},   {"the rifle drawn", 3, 20, 3},
        {"fists again", 0, 30, 0},      {"no such weapon", 9, 40, 0},
    };
    Street street(kFights, {0.0f, 0.8f, 0.0f});
    for (const Step& step : steps) {
        protocol::ClientInput input;
        input.weapon = step.weapon;
        input.client_time_ms = step.client_time_ms;
        street.hold(input, kTick);
        EXPECT_EQ(street.shown_entity(kPlayer)->weapon, step.shown) << step.label;
        EXPECT_TRUE(street.shown_entity(kPlayer)->shot.empty()) << step.label;
    }
}

TEST(StreetFights, AttackingAPasserByBringsTheOfficerAndTheArrestBar) {
    Street street(kFights, {0.0f, 0.8f, 0.0f});
    const Point victim{1.2f, 0.8f, 0.0f};
    street.passers = {{2, victim}};
    strike(street, victim);
    EXPECT_NEAR(street.mission.heat, 1.0f, 0.01f);
    EXPECT_EQ(street.mission.officer, 0u);
    for (int i = 0; i < 2; ++i) {
        street.hold(aiming_at({0, 0.8f, 0}, victim), 0.6f);
        strike(street, victim);
    }
    EXPECT_GE(street.mission.heat, devserver::kPoliceHeat);
    street.tick();
    EXPECT_EQ(street.mission.officer, devserver::kOfficerId);
    const auto* officer = street.shown_entity(devserver::kOfficerId);
    ASSERT_NE(officer, nullptr);
    EXPECT_EQ(officer->role, "police");
    // The officer walks up; standing still, the arrest bar fills and the player is caught.
    float arrest = 0.0f;
    for (float t = 0.0f; t < 12.0f && street.codes.empty(); t += kTick) {
        street.tick();
        arrest = std::max(arrest, street.shown_entity(kPlayer)->arrest);
    }
    EXPECT_GT(arrest, 0.9f);
    EXPECT_EQ(street.codes, (std::vector<std::string>{"POLICE_CAUGHT"}));
    EXPECT_EQ(street.charges, (std::vector<std::int64_t>{-devserver::kFine}));
    street.tick();
    EXPECT_EQ(street.mission.officer, 0u);
    EXPECT_EQ(street.mission.heat, 0.0f);
    EXPECT_GE(street.mission.hack_locked_seconds, 59u);
    EXPECT_EQ(street.shown_entity(devserver::kOfficerId), nullptr) << "the officer has gone";
}

TEST(StreetFights, OnlyACriminalRobsTheDownedAndOnlyOnce) {
    Street street(kFights, {5.0f, 0.8f, 3.0f});
    while (shown_health(street, kPartner) > 0.01f) {
        strike(street, kPartnerAt);
        street.hold(aiming_at({5.0f, 0.8f, 3.0f}, kPartnerAt), 0.7f);
    }
    const auto press_v = [&] {
        street.hold(street_test::pressing(true), kTick);
        street.hold(street_test::pressing(false), kTick);
    };
    press_v();
    EXPECT_EQ(street.codes, (std::vector<std::string>{"ROB_NOT_CRIMINAL"}));
    street.world.set_criminal(kPlayer, true);
    press_v();
    EXPECT_EQ(street.charges, (std::vector<std::int64_t>{devserver::kRobbery}));
    press_v();
    EXPECT_EQ(street.codes.back(), "ROB_EMPTY");
    EXPECT_EQ(street.charges.size(), 1u);
}

TEST(StreetFights, ADownedPlayerIsRobbedOutOfItsOwnPurse) {
    Street street(kFights, {0.0f, 0.8f, 0.0f});
    constexpr std::uint32_t kOther = 101;
    const Point other{1.0f, 0.8f, 0.0f};
    ASSERT_TRUE(street.world.join(kOther, other));
    street.passers = {{kOther, other}};  // as the other player's session shows it
    street.tick();
    while (shown_health(street, kOther) > 0.01f) {
        strike(street, other);
        street.hold(aiming_at({0.0f, 0.8f, 0.0f}, other), 0.7f);
    }
    EXPECT_TRUE(street.world.holds(kOther)) << "the downed player lies there";
    street.world.set_criminal(kPlayer, true);
    street.hold(street_test::pressing(true), kTick);
    street.hold(street_test::pressing(false), kTick);
    EXPECT_EQ(street.charges,
              (std::vector<std::int64_t>{-devserver::kRobbery, devserver::kRobbery}))
        << "taken from the one, given to the other";
}

}  // namespace
