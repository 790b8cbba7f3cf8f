// The air taxis: a call brings one, boarding flies the ride through every phase the status
// chip shows and charges the fare once, skipping lands at once, and requests that make no
// sense are refused with the codes the client words.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "street_fixture.hpp"
#include "traffic.hpp"

namespace {

using devserver::Point;
using street_test::kPlayer;
using street_test::Street;

const devserver::StreetOptions kAir = street_test::with(false, true, false, false);
constexpr std::uint32_t kTaxi = devserver::kTrafficTaxiId;

const devserver::AirTaxi& taxi(const Street& street) {
    return street.world.air().taxis().front();
}

// Ticks until the ride (or its absence) satisfies `done`, at most `limit` seconds; the phases
// the ride went through come back in order.
template <class Done>
std::vector<std::string> fly(Street& street, Done done, float limit = 90.0f) {
    std::vector<std::string> phases;
    for (float t = 0.0f; t < limit && !done(street); t += street_test::kTick) {
        street.tick();
        const std::string phase = street.mission.air ? street.mission.air->phase : "none";
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
    }
    return phases;
}

bool no_ride(const Street& street) {
    return !street.mission.air.has_value();
}

TEST(AirTaxis, ACallBringsTheTaxiToWaitBesideThePlayer) {
    Street street(kAir, {60.0f, 0.8f, 40.0f});
    EXPECT_EQ(street.air("call"), "AIR_CALLED");
    ASSERT_TRUE(street.mission.air);
    EXPECT_EQ(street.mission.air->phase, "coming");
    EXPECT_GT(street.mission.air->eta_s, 0u);
    EXPECT_FALSE(street.mission.air->aboard);
    EXPECT_EQ(street.air("call"), "AIR_COMING");
    const auto phases = fly(
        street, [](const Street& s) { return s.mission.air && s.mission.air->phase == "waiting"; });
    EXPECT_EQ(phases.back(), "waiting");
    EXPECT_LT(devserver::ground_distance(taxi(street).at, {60.0f, 0.0f, 40.0f}), 6.5f);
    EXPECT_EQ(taxi(street).at.y, 0.0f) << "landed";
    EXPECT_EQ(street.shown_entity(kTaxi)->vehicle->phase, "parked") << "ready to board";
    EXPECT_EQ(street.air("call"), "AIR_HERE");
}

TEST(AirTaxis, ABoardedRideClimbsCruisesLandsAndChargesItsFareOnce) {
    Street street(kAir);
    EXPECT_EQ(street.air("board 3500000 2"), "");  // Old Town, 18 credits
    EXPECT_EQ(street.charges, (std::vector<std::int64_t>{-18}));
    ASSERT_TRUE(street.mission.air);
    EXPECT_TRUE(street.mission.air->aboard);
    EXPECT_EQ(street.mission.air->destination, "Old Town");
    EXPECT_EQ(street.shown_entity(kTaxi)->vehicle->passengers,
              (std::vector<std::uint32_t>{kPlayer}));
    EXPECT_EQ(street.air("board 3500000 2"), "AIR_ABOARD") << "a repeated request";
    EXPECT_EQ(street.air("call"), "AIR_ABOARD");
    bool skippable = false;
    float highest = 0.0f;
    const auto phases = fly(street, [&](const Street& s) {
        skippable |= s.mission.air && s.mission.air->can_skip;
        if (s.mission.air)
            highest = std::max(highest, s.mission.air->y);
        return no_ride(s);
    });
    EXPECT_EQ(phases, (std::vector<std::string>{"doors", "climbing", "flying", "landing", "none"}));
    EXPECT_TRUE(skippable);
    EXPECT_GT(highest, 20.0f);
    EXPECT_EQ(street.charges.size(), 1u) << "charged once";
    const Point at = *street.world.position(kPlayer);
    EXPECT_LT(devserver::ground_distance(at, {-160.0f, 0.0f, 120.0f}), 5.0f) << "at the pad";
    EXPECT_FALSE(street.world.holds(kPlayer));
    EXPECT_EQ(taxi(street).phase, "parked");
}

// At landing the rider steps out of the cabin's side door onto the pad, whatever way the taxi
// flew in; a pad past the main street's end flies a rider back from the harbour.
TEST(AirTaxis, TheRiderStepsOffBesideTheCabinOntoThePad) {
    struct Row {
        const char* label;
        Point taxi;  // where it stands at boarding, the rider beside it
        const char* board;
        Point pad;
    } rows[] = {
        {"east to the harbour", {-4.0f, 0.0f, -3.0f}, "board 3500000 1", {220.0f, 0.0f, -120.0f}},
        {"north-west to the old town",
         {-4.0f, 0.0f, -3.0f},
         "board 3500000 2",
         {-160.0f, 0.0f, 120.0f}},
        {"back to the main street",
         {220.0f, 0.0f, -120.0f},
         "board 3500000 5",
         {0.0f, 0.0f, 60.0f}},
    };
    for (const Row& row : rows) {
        devserver::StreetSetup setup = devserver::StreetSetup::demo();
        setup.taxis.front().at = row.taxi;
        Street street(kAir, {row.taxi.x + 2.0f, 0.8f, row.taxi.z}, setup);
        ASSERT_NE(street.air(row.board), "AIR_NO_PAD") << row.label;
        fly(street, no_ride);
        ASSERT_TRUE(no_ride(street)) << row.label;
        const Point at = *street.world.position(kPlayer);
        EXPECT_FALSE(street.world.holds(kPlayer)) << row.label;
        EXPECT_EQ(at.y, row.pad.y + 0.8f) << row.label << ": standing on the pad";
        EXPECT_LT(devserver::ground_distance(at, row.pad), 3.0f) << row.label;
        // In the landed taxi's frame: beside its cabin (1.2 m its half width), not ahead of it.
        const float heading = std::atan2(row.pad.x - row.taxi.x, row.pad.z - row.taxi.z);
        const float along =
            (at.x - row.pad.x) * std::sin(heading) + (at.z - row.pad.z) * std::cos(heading);
        const float side =
            (at.x - row.pad.x) * std::cos(heading) - (at.z - row.pad.z) * std::sin(heading);
        EXPECT_LT(std::abs(along), 0.5f) << row.label;
        EXPECT_GT(std::abs(side), 1.7f) << row.label;
    }
}

TEST(AirTaxis, TheLongestDemoRideLastsUnderAMinute) {
    // From the Skyline Tower pad to the Airfield, the two pads furthest apart.
    devserver::StreetSetup setup = devserver::StreetSetup::demo();
    setup.taxis.front().at = {90.0f, 0.0f, 1250.0f};
    Street street(kAir, {90.0f, 0.8f, 1252.0f}, setup);
    street.balance = 0;  // the Airfield's one credit cannot be paid
    EXPECT_EQ(street.air("board 3500000 4"), "AIR_NO_FUNDS");
    street.balance = 1;
    EXPECT_EQ(street.air("board 3500000 4"), "");
    const std::uint32_t promised = street.mission.air->eta_s;
    float seconds = 0.0f;
    fly(street, [&](const Street& s) {
        seconds += street_test::kTick;
        return no_ride(s);
    });
    EXPECT_LT(seconds, 60.0f);
    EXPECT_NEAR(static_cast<float>(promised), seconds, 3.0f) << "the first eta holds";
    EXPECT_EQ(street.balance, 0);
}

TEST(AirTaxis, TheFirstRideToAPadThatOffersItIsFreeOnce) {
    Street street(kAir);
    EXPECT_EQ(street.air("board 3500000 1"), "AIR_FIRST_FREE");
    fly(street, no_ride);
    EXPECT_TRUE(street.charges.empty());
    // Back by the spawn the same taxi stands at the harbour: a call brings it.
    street.teleport({0.0f, 0.8f, 0.0f});
    EXPECT_EQ(street.air("call"), "AIR_CALLED");
    fly(street, [](const Street& s) { return s.mission.air && s.mission.air->phase == "waiting"; });
    EXPECT_EQ(street.air("board 3500000 1"), "");
    EXPECT_EQ(street.charges, (std::vector<std::int64_t>{-25}));
}

TEST(AirTaxis, SkipLandsAtOnceOnlyWhileCruising) {
    Street street(kAir);
    EXPECT_EQ(street.air("skip"), "AIR_NO_ROUTE") << "no ride";
    street.air("board 3500000 3");
    EXPECT_EQ(street.air("skip"), "AIR_NO_ROUTE") << "doors still closing";
    fly(street, [](const Street& s) { return s.mission.air && s.mission.air->phase == "flying"; });
    EXPECT_EQ(street.air("skip"), "");
    street.tick();
    EXPECT_TRUE(no_ride(street));
    EXPECT_LT(devserver::ground_distance(*street.world.position(kPlayer), {90.0f, 0.0f, 1250.0f}),
              5.0f);
}

// A run that has seen the ride cruise ends its time: the next step lands it at its pad, as a
// skip does; before the cruise it flies on.
TEST(AirTaxis, AnEndedFlightLandsAtItsPadAtTheNextStep) {
    Street street(kAir);
    street.world.end_clocks();
    street.tick();
    EXPECT_TRUE(no_ride(street)) << "no ride, nothing lands";
    street.air("board 3500000 3");
    street.world.end_clocks();
    street.tick();
    ASSERT_TRUE(street.mission.air);
    EXPECT_NE(street.mission.air->phase, "landing") << "doors still closing";
    fly(street, [](const Street& s) { return s.mission.air && s.mission.air->phase == "flying"; });
    ASSERT_TRUE(street.mission.air);
    street.world.end_clocks();
    street.tick();
    EXPECT_TRUE(no_ride(street));
    EXPECT_LT(devserver::ground_distance(*street.world.position(kPlayer), {90.0f, 0.0f, 1250.0f}),
              5.0f);
}

TEST(AirTaxis, RequestsThatMakeNoSenseAreRefused) {
    struct Row {
        const char* request;
        Point player;
        const char* code;
    } rows[] = {{"board 3500000 99", {0, 0.8f, 0}, "AIR_NO_PAD"},
                {"board 3500000", {0, 0.8f, 0}, "AIR_NO_PAD"},
                {"board 42 1", {0, 0.8f, 0}, "AIR_NO_TAXI"},
                {"board x 1", {0, 0.8f, 0}, "AIR_NO_TAXI"},
                {"board -1 1", {0, 0.8f, 0}, "AIR_NO_TAXI"},
                {"board 3500000 2 extra", {0, 0.8f, 0}, "AIR_NO_PAD"},
                {"board 3500000 2", {20.0f, 0.8f, 0}, "AIR_FAR"},
                {"fly me to the moon", {0, 0.8f, 0}, "AIR_NO_ROUTE"},
                {"", {0, 0.8f, 0}, "AIR_NO_ROUTE"}};
    for (const Row& row : rows) {
        Street street(kAir, row.player);
        EXPECT_EQ(street.air(row.request), row.code) << row.request;
        EXPECT_TRUE(street.charges.empty()) << row.request;
        EXPECT_FALSE(street.world.holds(kPlayer)) << row.request;
    }
    devserver::StreetSetup setup = devserver::StreetSetup::demo();
    setup.taxis.front().at = {220.0f, 0.0f, -90.0f};  // 30 m from the harbour pad
    Street there(kAir, {220.0f, 0.8f, -92.0f}, setup);
    EXPECT_EQ(there.air("board 3500000 1"), "AIR_ALREADY_THERE");
    devserver::StreetSetup none = devserver::StreetSetup::demo();
    none.taxis.clear();
    Street empty(kAir, {0, 0.8f, 0}, none);
    EXPECT_EQ(empty.air("call"), "AIR_NONE");
}

TEST(AirTaxis, ATaxiCalledByOnePlayerIsNotBoardedByAnother) {
    Street street(kAir, {30.0f, 0.8f, 0.0f});
    street.world.join(5, {-4.0f, 0.8f, -1.0f});
    protocol::ClientCommand call;
    call.type = protocol::client_command::CommandType::Air;
    call.payload = "call";
    street.world.command(kPlayer, call, street.wallet());
    street.tick();
    EXPECT_EQ(taxi(street).player, kPlayer);
    protocol::ClientCommand board = call;
    board.payload = "board 3500000 2";
    street.world.command(5, board, street.wallet());
    street.tick();
    EXPECT_EQ(taxi(street).player, kPlayer);
    EXPECT_FALSE(taxi(street).aboard);
}

}  // namespace
