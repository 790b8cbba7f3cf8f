// The air taxi's pad choices and texts: the 60 m rule and its order, distance, clock and price
// texts, and every status row.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/air_taxi/air_model.hpp"

namespace {

using namespace kovali::air_model;

// The fixed height of 30 differs from the ground-level points the tests measure from, so a
// distance that took height in would miss the expected numbers. A pad 60 m away on the ground
// would come out at about 67 m.
protocol::AirPad pad(std::uint32_t id, std::string name, float x, float z, std::uint32_t fare = 0,
                     bool first = false) {
    protocol::AirPad p;
    p.id = id;
    p.name = std::move(name);
    p.x = x;
    p.y = 30.0F;  // heights never count
    p.z = z;
    p.fare = fare;
    p.first_ride = first;
    return p;
}

// Reduces the choices to their ids in the order offered, so one comparison checks both which pads
// are kept and how they are sorted.
std::vector<std::uint32_t> ids(const std::vector<Choice>& choices) {
    std::vector<std::uint32_t> out;
    for (const Choice& c : choices)
        out.push_back(c.id);
    return out;
}

TEST(AirModelChoices, OnlyPadsFromSixtyMetresAreOfferedNearestFirst) {
    // Standing at x = 10 keeps a pad's coordinate apart from its distance: Far is 200 m away, Edge
    // 60 m, Close 59.9 m and Middle 100 m.
    const glm::vec3 at{10.0F, 0.0F, 0.0F};
    const std::vector<protocol::AirPad> pads{
        pad(1, "Far", 210.0F, 0.0F), pad(2, "Edge", 70.0F, 0.0F), pad(3, "Close", 69.9F, 0.0F),
        pad(4, "Lost", std::numeric_limits<float>::infinity(), 0.0F),
        pad(5, "Middle", 10.0F, -100.0F)};
    const std::vector<Choice> offered = choices(pads, at);
    // The limit is inclusive, so Edge stays at exactly 60 m while Close drops out. The infinite
    // distance of Lost passes a plain minimum check and has to be refused separately.
    EXPECT_EQ(ids(offered), (std::vector<std::uint32_t>{2, 5, 1}));
    EXPECT_FLOAT_EQ(offered[0].distance, 60.0F);
    EXPECT_EQ(offered[0].name, "Edge");
}

// All three pads are 80 m away. The ids 7, 3, 9 are sorted neither by number nor by name, so a
// sort that reorders equal distances fails here.
TEST(AirModelChoices, EqualDistancesKeepTheServersOrder) {
    const std::vector<protocol::AirPad> pads{
        pad(7, "North", 0.0F, -80.0F), pad(3, "East", 80.0F, 0.0F), pad(9, "South", 0.0F, 80.0F)};
    EXPECT_EQ(ids(choices(pads, glm::vec3(0.0F))), (std::vector<std::uint32_t>{7, 3, 9}));
}

// Every ordered comparison with NaN is false, so a test of the form "nearer than 60, skip it"
// would let this pad through, and a NaN would also break the ordering that sorting relies on.
TEST(AirModelChoices, NaNDistanceIsNeverOffered) {
    const std::vector<protocol::AirPad> pads{
        pad(1, "Nowhere", std::numeric_limits<float>::quiet_NaN(), 0.0F)};
    EXPECT_TRUE(choices(pads, glm::vec3(0.0F)).empty());
}

TEST(AirModelTexts, DistanceClockAndOffer) {
    struct Case {
        float metres;
        const char* text;
    };
    // Metres are rounded to tens, with halves going up: 4 gives 0 and 5 gives 10. The change to
    // kilometres follows the rounded value, so 994.9 still reads 990 m, while 995 would round to
    // 1000 and reads 1.0 km.
    for (const Case c : {Case{994.9F, "990 m"}, Case{995.0F, "1.0 km"}, Case{0.0F, "0 m"},
                         Case{5.0F, "10 m"}, Case{4.0F, "0 m"}, Case{12'345.0F, "12.3 km"}}) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(distance(c.metres), c.text);
    }
    EXPECT_EQ(clock(125), "2:05");
    // Minutes are not carried into hours, and only the seconds are padded to two digits.
    EXPECT_EQ(clock(3600), "60:00");
    EXPECT_EQ(clock(0), "0:00");
    // The fare of 40 is set on purpose: a first ride hides the price even when the pad has one.
    const Choice free{.name = "A", .id = 1, .distance = 1200.0F, .fare = 40, .first_ride = true};
    EXPECT_EQ(offer(free), "1.2 km   first ride free");
    // A zero fare without a first ride leaves out the price and the gap before it.
    EXPECT_EQ(offer({.name = "B", .id = 2, .distance = 300.0F, .fare = 0, .first_ride = false}),
              "300 m");
    EXPECT_EQ(offer({.name = "C", .id = 3, .distance = 300.0F, .fare = 1, .first_ride = false}),
              "300 m   1 credit");
    EXPECT_EQ(offer({.name = "D", .id = 4, .distance = 300.0F, .fare = 25, .first_ride = false}),
              "300 m   25 credits");
}

// The numbers show up rounded in the status rows: 1520 m as "1.5 km" and 75 s as "1:15".
protocol::AirRide ride(std::string phase, bool aboard = false) {
    protocol::AirRide r;
    r.taxi = 5;
    r.phase = std::move(phase);
    r.destination = "Straße 9 harbour";
    r.remaining_m = 1520.0F;
    r.eta_s = 75;
    r.aboard = aboard;
    return r;
}

TEST(AirModelStatus, EveryPhaseRow) {
    struct Case {
        protocol::AirRide ride;
        // Metres from the player to the taxi, or nothing when that is not known.
        std::optional<float> player;
        const char* headline;
        const char* detail;
    };
    protocol::AirRide soon = ride("coming");
    // An arrival time of zero still reads as 1 s in the expected row.
    soon.eta_s = 0;
    protocol::AirRide skippable = ride("flying", true);
    skippable.can_skip = true;
    // The upper-case form turns "ß" into "SS". The rows keep raw pointers into this string, so it
    // has to outlive them.
    const std::string to = "TO STRASSE 9 HARBOUR";
    // The waiting row at 3 m expects "10 m away", although the plain distance text would round 3
    // to 0. Waiting while aboard, a phase in the wrong case and an unknown phase each give two
    // empty texts.
    const std::vector<Case> cases{
        {ride("coming"), 4.0F, "AIR TAXI ON ITS WAY", "Landing beside you in 75 s"},
        {soon, std::nullopt, "AIR TAXI ON ITS WAY", "Landing beside you in 1 s"},
        {ride("waiting"), 3.0F, "AIR TAXI WAITING", "10 m away: walk up to it and press V"},
        {ride("waiting"), 240.0F, "AIR TAXI WAITING", "240 m away: walk up to it and press V"},
        {ride("waiting"), std::nullopt, "AIR TAXI WAITING", "Walk up to it and press V"},
        {ride("waiting", true), 3.0F, "", ""},
        {ride("doors", true), std::nullopt, to.c_str(), "Door closing"},
        {ride("climbing", true), std::nullopt, to.c_str(), "Climbing   1.5 km   1:15"},
        {ride("flying", true), std::nullopt, to.c_str(), "1.5 km   1:15"},
        {skippable, std::nullopt, to.c_str(), "1.5 km   1:15   V skips to the landing"},
        {ride("landing", true), std::nullopt, to.c_str(), "Landing   1:15"},
        {ride("Flying", true), std::nullopt, "", ""},
        {ride("hovering", true), std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        // The phase alone does not identify a row, since "waiting" occurs both aboard and not.
        SCOPED_TRACE(c.ride.phase + (c.ride.aboard ? " aboard" : ""));
        const auto [headline, detail] = status(c.ride, c.player);
        EXPECT_EQ(headline, c.headline);
        EXPECT_EQ(detail, c.detail);
    }
}

}  // namespace
