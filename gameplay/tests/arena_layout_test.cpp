/*
 * Checks the list of objects that arena::layout builds for a session against expected ids, places,
 * sizes, roles, colours and timings. Sessions are made directly at a chosen elapsed time, and
 * small setup functions write arena state by hand, so no test plays a game forward. A table of
 * Expect rows drives one parameterised test that looks at a single object per row, while the later
 * tests sweep whole layouts for general rules. Seeded places are recomputed here with
 * reference_mix, which is why that function is first tied to a known output. Expected positions
 * are written as offsets and pass through world(), which leaves out the origin's height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

// The origin's height must never reach a course object.
constexpr Vec3 kOrigin{10.0f, 5.0f, -20.0f};

// The SplitMix64 finaliser, written out again so that the course's seeded picks are checked
// against a second implementation.
std::uint64_t reference_mix(std::uint64_t x) {
    // Shifting right by a nonzero amount and XORing can be undone, and so can multiplying by an
    // odd constant modulo 2^64. The whole chain therefore maps different inputs to different
    // outputs, and 0 maps to 0. The shifts, constants and their order must all stay as they are,
    // since any change alters the picks expected further down.
    x ^= x >> 30;
    // The product is meant to wrap. Unsigned 64-bit arithmetic drops the high bits in a defined
    // way, so the parameter must stay unsigned.
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    // The last shift folds the high bits into the low ones. That matters to the tests below, which
    // take sides and places from the low bits with masks and remainders.
    return x ^ (x >> 31);
}

// Pins reference_mix to a published value first and then compares mix with it. Without the first
// check, two implementations sharing one mistake would still agree.
TEST(ArenaMix, IsTheFullFinaliser) {
    // The first output of the SplitMix64 generator seeded with 0.
    EXPECT_EQ(reference_mix(0x9e3779b97f4a7c15ull), 0xe220a8397b1dcdafull);
    // The inputs cover the fixed point 0, a single low bit, a small value, all bits set, where
    // both multiplications overflow, and a pattern spread over the whole word. The input is
    // streamed so that a failure shows which one differed.
    for (std::uint64_t x : {0ull, 1ull, 0xbacaull, ~0ull, 0x0123456789abcdefull})
        EXPECT_EQ(mix(x), reference_mix(x)) << x;
}

// Builds a session frozen at one moment. The default seed of 7 is also one of the two seeds used
// by the seeded tests, and the table cases run with it.
Session at(Kind kind, std::uint64_t now, std::uint64_t seed = 7) {
    Session s(kind, "g", kOrigin, seed);
    // Elapsed time is written directly instead of being reached by updates. A session at 89999 ms
    // therefore carries no touches, drops or breaks from earlier moments, and a case that needs
    // such state has to write it in its setup.
    s.elapsed = now;
    return s;
}

// Returns a copy, not a pointer into the list, because the table test passes the temporary that
// layout returns and that vector is gone once the statement ends. If an id occurred twice the
// first match would win; repeats are caught by the well-formedness test instead.
std::optional<ArenaObject> object(const std::vector<ArenaObject>& list, std::string_view id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const ArenaObject& o) { return o.id == id; });
    // A missing id is an ordinary answer here, since some cases expect the object to be absent.
    if (it == list.end())
        return std::nullopt;
    return *it;
}

// Turns a course offset into a world position by shifting x and z only. With the origin at (10, 5,
// -20), the offset (2, 0.85, -30) becomes (12, 0.85, -50). The y of 5 is left out on purpose: a
// course that added it would put the same object at 5.85 and fail.
Vec3 world(Vec3 offset) {
    return {kOrigin.x + offset.x, offset.y, kOrigin.z + offset.z};
}

// One row of the table: a session to build, an object id to look up and the properties to compare.
// Optional fields left null or empty are not compared, so a row states just what it is about. Rows
// use designated initialisers, which C++ requires in declaration order, so moving a field here
// means reordering it in each row that sets it.
struct Expect {
    const char* what;
    Kind kind;
    // Milliseconds since the start. Many rows come in pairs on both sides of an edge, such as the
    // signal at 10499, still green, and 10500, already red. Both values are needed to fix whether
    // the edge itself belongs to the earlier or the later state.
    std::uint64_t now;
    // A plain function pointer, so a setup cannot capture anything and has to carry its own
    // numbers. Null means the session is used just as at() made it.
    void (*setup)(Session&) = nullptr;
    const char* id;
    // When false, the row passes if the id is missing from the layout, and the fields after it are
    // never looked at.
    bool present = true;
    const char* role = nullptr;
    // Three states are needed: empty skips the check, while false is a real expectation that the
    // object is not solid. A plain bool could not tell those two apart.
    std::optional<bool> solid = std::nullopt;
    std::optional<bool> active = std::nullopt;
    // The step rows fit one pattern: step n lies at z = -3 - 3.2n, with x at -1.2 for even n and
    // 1.2 for odd n. For n = 4 that gives -15.8, and for n = 9 it gives -31.8.
    std::optional<Vec3> center = std::nullopt;  // offset from the origin's ground point
    // Half sizes, so the full height is twice y. An object standing on the ground has center y
    // equal to half y: the summit step has 5.5 for both and spans 0 to 11 m. Sizes are compared as
    // they are, without going through world().
    std::optional<Vec3> half = std::nullopt;
    std::optional<std::uint32_t> color = std::nullopt;
    // Impact labels count from 1 while waves count from 0. At 8000 ms the wave is 8000 / 4000 = 2,
    // so the text says "Impact 3".
    const char* label = nullptr;
};

// The key is the step number and the value is the time of the touch. The rows using this expect
// the step to go 900 ms later, at 1900, and to return 5000 ms after the touch, at 6000, with 1899
// and 5999 as the last moments of each earlier state.
void touch_step_1_at_1000(Session& s) {
    s.arena.touched[1] = 1000;
}
// The stored position is in world space, so the offset goes through world() first. No holder is
// set, which leaves the dropped place as the one to use instead of the default at (0, 0.85, -16).
void drop_crown(Session& s) {
    s.arena.dropped = world({2, 0.85f, -30});
}
// Sets both a holder with a known position and an older dropped place. The row expects (-1, 2,
// -5), which proves that the holder's position wins over the dropped one, height included.
void crown_held_by_3(Session& s) {
    s.enrol(3);
    s.positions[3] = world({-1, 2, -5});
    s.arena.holder = 3;
    s.arena.dropped = world({2, 0.85f, -30});
}
// The same as the held crown but with no position written for player 3. The layout then has to
// fall back to the dropped place and must not use a default position for the holder.
void crown_holder_unseen(Session& s) {
    s.enrol(3);
    s.arena.holder = 3;
    s.arena.dropped = world({2, 0.85f, -30});
}
// The holder is the second player, and the two players stand on different steps, so a layout that
// simply took the first contestant would be working from step 2 instead of 4. The rows expect the
// disposal at (-4, 0.85, -20) and the charge at player 5's own position.
void potato_holder_on_step_4(Session& s) {
    s.enrol(1);
    s.enrol(5);
    // at() throws for an unknown player, so enrol has to come first.
    s.contestants.at(1).progress.step = 2;
    s.contestants.at(5).progress.step = 4;
    s.positions[5] = world({3, 0.85f, -2});
    s.arena.holder = 5;
}
// Nobody holds the charge here, so the disposal goes by the first contestant still in play. Player
// 1 is done and must be passed over; player 5, on step 1, gives the expected (4, 0.85, -20).
void potato_first_done(Session& s) {
    s.enrol(1);
    s.enrol(5);
    s.contestants.at(1).done = true;
    s.contestants.at(1).progress.step = 2;
    s.contestants.at(5).progress.step = 1;
}
// Broken tiles are recorded by their full object id, with the row first and then the side. The
// string must match the id in the layout exactly: here row 2, side 1, while "glass-2-0" has to
// stay solid.
void break_glass_2_1(Session& s) {
    s.arena.broken.insert("glass-2-1");
}
// Without this setup lane 0 is the safe one. Moving the safe lane to 2 makes lane 0 an ordinary
// lane, so the rows can watch it go from warning at 4999 to hazard at 5000, the end time itself
// already counting as after the warning.
void warn_until_5000(Session& s) {
    s.arena.warning_ends = 5000;
    s.arena.safe_lane = 2;
}
// The aim is stored at height 0.05, yet the row expects 0.06, so the layout takes x and z from the
// aim and keeps the height of its own marker.
void aim_wave_2(Session& s) {
    s.arena.meteor_aim = world({1.5f, 0.05f, -7.5f});
    // The aim belongs to a single wave. The row runs at 8000 ms, which is wave 8000 / 4000 = 2, so
    // the numbers match and the aim replaces the seeded place.
    s.arena.aim_wave = 2;
}

// Carries no state of its own; it only ties the parameter type to the suite name used by TEST_P
// and the instantiation.
class ArenaLayoutCases : public ::testing::TestWithParam<Expect> {};

// Runs once per table row: build the session, apply the setup, lay the course out, pick one object
// and compare the fields that the row filled in. The checks use EXPECT so that one run reports
// every wrong field of an object.
TEST_P(ArenaLayoutCases, Object) {
    const Expect& e = GetParam();
    Session s = at(e.kind, e.now);
    // The setup has to run before layout is called, as the layout is computed from the state at
    // that moment.
    if (e.setup)
        e.setup(s);
    const auto o = object(arena::layout(s, s.arena), e.id);
    // ASSERT leaves the test on a mismatch, so an object that is unexpectedly missing is never
    // dereferenced below.
    ASSERT_EQ(o.has_value(), e.present) << e.what;
    // Reached with an empty result only when the row expected the object to be absent, and then
    // nothing is left to compare.
    if (!o)
        return;
    if (e.role) {
        EXPECT_EQ(o->role, e.role) << e.what;
    }
    // This asks whether an expectation was given, not whether it is true. A row with solid = false
    // still enters and compares against false.
    if (e.solid) {
        EXPECT_EQ(o->solid, *e.solid) << e.what;
    }
    if (e.active) {
        EXPECT_EQ(o->active, *e.active) << e.what;
    }
    // Expected offsets are moved to world space here, so a layout that forgot the origin fails in
    // x or z and one that added its height fails in y. The comparison allows a few units in the
    // last place, because sums such as -20 + -31.8 may round differently when they are computed in
    // another order.
    if (e.center) {
        const Vec3 c = world(*e.center);
        EXPECT_FLOAT_EQ(o->center.x, c.x) << e.what;
        EXPECT_FLOAT_EQ(o->center.y, c.y) << e.what;
        EXPECT_FLOAT_EQ(o->center.z, c.z) << e.what;
    }
    if (e.half) {
        EXPECT_FLOAT_EQ(o->half.x, e.half->x) << e.what;
        EXPECT_FLOAT_EQ(o->half.y, e.half->y) << e.what;
        EXPECT_FLOAT_EQ(o->half.z, e.half->z) << e.what;
    }
    if (e.color) {
        EXPECT_EQ(o->color, *e.color) << e.what;
    }
    if (e.label) {
        EXPECT_EQ(o->label, e.label) << e.what;
    }
}

constexpr std::uint32_t kGold = 0xffcc44;
constexpr std::uint32_t kCyan = 0x00e5ff;
constexpr std::uint32_t kRed = 0xff4266;
// Not a sure sign of a warning: the rows expect a lane to stay orange after its role has become
// hazard, whereas lasers, meteors and sweepers turn red.
constexpr std::uint32_t kOrange = 0xffaa44;

// Values here are written out by hand instead of being computed from shared constants, so a change
// to a course has to be made here as well. Some rows only fit together: the water's surface is
// twice its half height, 1.1 m at 8 s, which matches a rise of 0.22 m per second from 3 s on. At
// that rate it reaches 13 m at 3 + 59.091 = 62.091 s, the time used for the row where it stops.
// The bonus orb at 12.55 hangs 1.55 m above the 11 m top of step 9.
const Expect kCourseCases[] = {Expect{.what = "summit step is 11 m tall",
                                      .kind = Kind::SkylineObby,
                                      .now = 0,
                                      .id = "step-9",
                                      .role = "checkpoint",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{1.2f, 5.5f, -31.8f},
                                      .half = Vec3{1.35f, 5.5f, 1.35f},
                                      .color = kGold},
                               Expect{.what = "a plain step",
                                      .kind = Kind::RisingTide,
                                      .now = 0,
                                      .id = "step-4",
                                      .role = "platform",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{-1.2f, 2.75f, -15.8f},
                                      .half = Vec3{1.35f, 2.75f, 1.35f},
                                      .color = kCyan},
                               Expect{.what = "vanishing steps: even low",
                                      .kind = Kind::VanishingSteps,
                                      .now = 0,
                                      .id = "step-2",
                                      .role = "platform",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{-1.2f, 0.4f, -9.4f},
                                      .half = Vec3{1.35f, 0.4f, 1.35f}},
                               Expect{.what = "vanishing steps: odd high",
                                      .kind = Kind::VanishingSteps,
                                      .now = 0,
                                      .id = "step-3",
                                      .role = "checkpoint",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{1.2f, 0.7f, -12.6f},
                                      .half = Vec3{1.35f, 0.7f, 1.35f}},
                               Expect{.what = "touched step before 900 ms",
                                      .kind = Kind::VanishingSteps,
                                      .now = 1899,
                                      .setup = touch_step_1_at_1000,
                                      .id = "step-1",
                                      .solid = true,
                                      .active = true},
                               Expect{.what = "touched step gone at 900 ms",
                                      .kind = Kind::VanishingSteps,
                                      .now = 1900,
                                      .setup = touch_step_1_at_1000,
                                      .id = "step-1",
                                      .solid = false,
                                      .active = false},
                               Expect{.what = "touched step still gone",
                                      .kind = Kind::VanishingSteps,
                                      .now = 5999,
                                      .setup = touch_step_1_at_1000,
                                      .id = "step-1",
                                      .solid = false,
                                      .active = false},
                               Expect{.what = "touched step back at 5000 ms",
                                      .kind = Kind::VanishingSteps,
                                      .now = 6000,
                                      .setup = touch_step_1_at_1000,
                                      .id = "step-1",
                                      .solid = true,
                                      .active = true},
                               Expect{.what = "no water in the obby",
                                      .kind = Kind::SkylineObby,
                                      .now = 9000,
                                      .id = "water",
                                      .present = false},
                               Expect{.what = "water not yet rising",
                                      .kind = Kind::RisingTide,
                                      .now = 3000,
                                      .id = "water",
                                      .role = "water",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0, -18},
                                      .half = Vec3{6, 0.02f, 22},
                                      .color = 0x2277dd},
                               Expect{.what = "water at 8 s",
                                      .kind = Kind::RisingTide,
                                      .now = 8000,
                                      .id = "water",
                                      .center = Vec3{0, 0.55f, -18},
                                      .half = Vec3{6, 0.55f, 22}},
                               Expect{.what = "water reaches 13 m",
                                      .kind = Kind::RisingTide,
                                      .now = 62091,
                                      .id = "water",
                                      .center = Vec3{0, 6.5f, -18},
                                      .half = Vec3{6, 6.5f, 22}},
                               Expect{.what = "water stays at 13 m",
                                      .kind = Kind::RisingTide,
                                      .now = 89999,
                                      .id = "water",
                                      .center = Vec3{0, 6.5f, -18}},
                               Expect{.what = "odd roof",
                                      .kind = Kind::RooftopRush,
                                      .now = 0,
                                      .id = "roof-1",
                                      .role = "roof",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{0, 0.9f, -8.3f},
                                      .half = Vec3{2, 0.9f, 2}},
                               Expect{.what = "hiding wall",
                                      .kind = Kind::LanternHunt,
                                      .now = 0,
                                      .id = "hiding-wall-3",
                                      .role = "wall",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{1.8f, 1.5f, -31},
                                      .half = Vec3{3.1f, 1.5f, 0.4f},
                                      .color = 0x455483},
                               Expect{.what = "lantern",
                                      .kind = Kind::LanternHunt,
                                      .now = 0,
                                      .id = "lantern-5",
                                      .role = "lantern",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{4.5f, 1.1f, -34}},
                               Expect{.what = "no relic among lanterns",
                                      .kind = Kind::LanternHunt,
                                      .now = 0,
                                      .id = "relic",
                                      .present = false},
                               Expect{.what = "training target",
                                      .kind = Kind::NeonTag,
                                      .now = 0,
                                      .id = "training-1",
                                      .role = "training",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{4, 0.85f, -18}},
                               Expect{.what = "crown when nothing is known",
                                      .kind = Kind::CrownChase,
                                      .now = 0,
                                      .id = "crown",
                                      .role = "crown",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.85f, -16},
                                      .half = Vec3{0.55f, 0.55f, 0.55f},
                                      .color = kGold},
                               Expect{.what = "crown where it was dropped",
                                      .kind = Kind::CrownChase,
                                      .now = 0,
                                      .setup = drop_crown,
                                      .id = "crown",
                                      .center = Vec3{2, 0.85f, -30}},
                               Expect{.what = "crown with its holder",
                                      .kind = Kind::CrownChase,
                                      .now = 0,
                                      .setup = crown_held_by_3,
                                      .id = "crown",
                                      .center = Vec3{-1, 2, -5}},
                               Expect{.what = "crown of an unseen holder",
                                      .kind = Kind::CrownChase,
                                      .now = 0,
                                      .setup = crown_holder_unseen,
                                      .id = "crown",
                                      .center = Vec3{2, 0.85f, -30}},
                               Expect{.what = "disposal with no contestants",
                                      .kind = Kind::HotPotato,
                                      .now = 0,
                                      .id = "disposal",
                                      .role = "disposal",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{-4, 0.85f, -12}},
                               Expect{.what = "disposal follows the carrier",
                                      .kind = Kind::HotPotato,
                                      .now = 0,
                                      .setup = potato_holder_on_step_4,
                                      .id = "disposal",
                                      .center = Vec3{-4, 0.85f, -20}},
                               Expect{.what = "charge with its carrier",
                                      .kind = Kind::HotPotato,
                                      .now = 0,
                                      .setup = potato_holder_on_step_4,
                                      .id = "charge",
                                      .role = "charge",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{3, 0.85f, -2},
                                      .color = kRed},
                               Expect{.what = "disposal of the first player in play",
                                      .kind = Kind::HotPotato,
                                      .now = 0,
                                      .setup = potato_first_done,
                                      .id = "disposal",
                                      .center = Vec3{4, 0.85f, -20}},
                               Expect{.what = "button",
                                      .kind = Kind::ButtonMayhem,
                                      .now = 0,
                                      .id = "button",
                                      .role = "button",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.15f, -3},
                                      .half = Vec3{1.5f, 0.15f, 1.5f},
                                      .color = kGold},
                               Expect{.what = "lanes rest without a warning",
                                      .kind = Kind::ButtonMayhem,
                                      .now = 0,
                                      .id = "lane-1",
                                      .role = "warning",
                                      .solid = false,
                                      .active = false,
                                      .center = Vec3{0, 0.04f, -19},
                                      .half = Vec3{1.8f, 0.04f, 14},
                                      .color = kOrange},
                               Expect{.what = "the safe lane without a warning",
                                      .kind = Kind::ButtonMayhem,
                                      .now = 0,
                                      .id = "lane-0",
                                      .role = "safe_pad",
                                      .solid = false,
                                      .active = false,
                                      .color = 0x48ee99,
                                      .label = "safe pad"},
                               Expect{.what = "lane during the warning",
                                      .kind = Kind::ButtonMayhem,
                                      .now = 4999,
                                      .setup = warn_until_5000,
                                      .id = "lane-0",
                                      .role = "warning",
                                      .solid = false,
                                      .active = true},
                               Expect{.what = "lane once the warning ends",
                                      .kind = Kind::ButtonMayhem,
                                      .now = 5000,
                                      .setup = warn_until_5000,
                                      .id = "lane-0",
                                      .role = "hazard",
                                      .solid = false,
                                      .active = true,
                                      .color = kOrange},
                               Expect{.what = "safe lane once the warning ends",
                                      .kind = Kind::ButtonMayhem,
                                      .now = 5000,
                                      .setup = warn_until_5000,
                                      .id = "lane-2",
                                      .role = "safe_pad",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{4, 0.04f, -19}},
                               Expect{.what = "laser 1 at 150 ms",
                                      .kind = Kind::LaserAlley,
                                      .now = 150,
                                      .id = "laser-1",
                                      .role = "hazard",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.65f, -16},
                                      .half = Vec3{6, 0.12f, 0.18f},
                                      .color = kRed},
                               Expect{.what = "laser 0 at 150 ms",
                                      .kind = Kind::LaserAlley,
                                      .now = 150,
                                      .id = "laser-0",
                                      .role = "warning",
                                      .color = kOrange},
                               Expect{.what = "laser 3 in its live window",
                                      .kind = Kind::LaserAlley,
                                      .now = 149,
                                      .id = "laser-3",
                                      .role = "hazard"},
                               Expect{.what = "laser 3 ends its live window",
                                      .kind = Kind::LaserAlley,
                                      .now = 150,
                                      .id = "laser-3",
                                      .role = "warning"},
                               Expect{.what = "gate after a laser",
                                      .kind = Kind::LaserAlley,
                                      .now = 0,
                                      .id = "gate-2",
                                      .role = "checkpoint",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.85f, -25}},
                               Expect{.what = "final gate",
                                      .kind = Kind::LaserAlley,
                                      .now = 0,
                                      .id = "gate-4",
                                      .role = "finish",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.85f, -40}},
                               Expect{.what = "one meteor before 8 s",
                                      .kind = Kind::MeteorShower,
                                      .now = 7999,
                                      .id = "meteor-2",
                                      .present = false},
                               Expect{.what = "two meteors from 8 s",
                                      .kind = Kind::MeteorShower,
                                      .now = 8000,
                                      .id = "meteor-2",
                                      .role = "warning",
                                      .solid = false,
                                      .active = true,
                                      .half = Vec3{2.4f, 0.06f, 2.4f},
                                      .color = kOrange,
                                      .label = "Impact 3 (second)"},
                               Expect{.what = "meteor impact window",
                                      .kind = Kind::MeteorShower,
                                      .now = 11399,
                                      .id = "meteor",
                                      .role = "hazard",
                                      .color = kRed,
                                      .label = "Impact 3"},
                               Expect{.what = "meteor warning again",
                                      .kind = Kind::MeteorShower,
                                      .now = 11400,
                                      .id = "meteor-2",
                                      .role = "warning"},
                               Expect{.what = "impact window opens",
                                      .kind = Kind::MeteorShower,
                                      .now = 3000,
                                      .id = "meteor",
                                      .role = "hazard",
                                      .label = "Impact 1"},
                               Expect{.what = "aimed meteor of its wave",
                                      .kind = Kind::MeteorShower,
                                      .now = 8000,
                                      .setup = aim_wave_2,
                                      .id = "meteor",
                                      .center = Vec3{1.5f, 0.06f, -7.5f}},
                               Expect{.what = "glass tile",
                                      .kind = Kind::GlassCrossing,
                                      .now = 0,
                                      .id = "glass-7-0",
                                      .role = "glass",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{-1.6f, 0.55f, -35.5f},
                                      .half = Vec3{1.3f, 0.55f, 1.5f},
                                      .color = 0x87cfff},
                               Expect{.what = "a broken tile is kept",
                                      .kind = Kind::GlassCrossing,
                                      .now = 0,
                                      .setup = break_glass_2_1,
                                      .id = "glass-2-1",
                                      .role = "glass",
                                      .solid = false,
                                      .active = false},
                               Expect{.what = "its pair stays whole",
                                      .kind = Kind::GlassCrossing,
                                      .now = 0,
                                      .setup = break_glass_2_1,
                                      .id = "glass-2-0",
                                      .role = "glass",
                                      .solid = true,
                                      .active = true},
                               Expect{.what = "green light",
                                      .kind = Kind::RedLightRun,
                                      .now = 6500 + 3999,
                                      .id = "signal",
                                      .role = "green_light",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 3, -40},
                                      .half = Vec3{0.6f, 0.6f, 0.6f},
                                      .color = 0x48ee99,
                                      .label = "green light"},
                               Expect{.what = "red light",
                                      .kind = Kind::RedLightRun,
                                      .now = 6500 + 4000,
                                      .id = "signal",
                                      .role = "red_light",
                                      .color = kRed},
                               Expect{.what = "red light run finish gate",
                                      .kind = Kind::RedLightRun,
                                      .now = 0,
                                      .id = "gate-3",
                                      .role = "finish",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.85f, -40}},
                               Expect{.what = "one sweeper at first",
                                      .kind = Kind::NeonSweeper,
                                      .now = 8999,
                                      .id = "sweeper-2",
                                      .present = false},
                               Expect{.what = "second sweeper warns",
                                      .kind = Kind::NeonSweeper,
                                      .now = 9000,
                                      .id = "sweeper-2",
                                      .role = "warning",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.65f, -18},
                                      .half = Vec3{5.3f, 0.12f, 0.12f},
                                      .color = kOrange},
                               Expect{.what = "second sweeper live",
                                      .kind = Kind::NeonSweeper,
                                      .now = 10000,
                                      .id = "sweeper-2",
                                      .role = "hazard",
                                      .color = kRed},
                               Expect{.what = "survival ring",
                                      .kind = Kind::NeonSweeper,
                                      .now = 0,
                                      .id = "survival-ring",
                                      .role = "safe_pad",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.025f, -18},
                                      .half = Vec3{5.4f, 0.025f, 5.4f}},
                               Expect{.what = "courier wall",
                                      .kind = Kind::CrystalCourier,
                                      .now = 0,
                                      .id = "courier-wall-1",
                                      .role = "wall",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{1, 1.5f, -25},
                                      .half = Vec3{4, 1.5f, 0.45f},
                                      .color = 0x455483},
                               Expect{.what = "deposit",
                                      .kind = Kind::CrystalCourier,
                                      .now = 0,
                                      .id = "deposit",
                                      .role = "deposit",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{4, 0.85f, -37}},
                               Expect{.what = "ring",
                                      .kind = Kind::SkyRings,
                                      .now = 0,
                                      .id = "ring-5",
                                      .role = "ring",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{2, 3.2f, -36},
                                      .half = Vec3{1.25f, 1.25f, 0.12f}},
                               Expect{.what = "king's roof",
                                      .kind = Kind::KingOfRoof,
                                      .now = 0,
                                      .id = "king-roof",
                                      .role = "roof",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{0, 1.65f, -20},
                                      .half = Vec3{3, 1.65f, 3},
                                      .color = kGold},
                               Expect{.what = "upper stair",
                                      .kind = Kind::KingOfRoof,
                                      .now = 0,
                                      .id = "roof-stair-1",
                                      .role = "platform",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{-4.5f, 1.1f, -18.5f},
                                      .half = Vec3{1.3f, 1.1f, 1.3f}},
                               Expect{.what = "maze wall",
                                      .kind = Kind::NeonMaze,
                                      .now = 0,
                                      .id = "maze-wall-4",
                                      .role = "wall",
                                      .solid = true,
                                      .active = true,
                                      .center = Vec3{-1.2f, 1.8f, -34},
                                      .half = Vec3{4.2f, 1.8f, 0.45f}},
                               Expect{.what = "maze exit",
                                      .kind = Kind::NeonMaze,
                                      .now = 0,
                                      .id = "maze-exit",
                                      .role = "finish",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{0, 0.85f, -40}},
                               Expect{.what = "bonus orb",
                                      .kind = Kind::SkylineObby,
                                      .now = 0,
                                      .id = "lantern-s9",
                                      .role = "lantern",
                                      .solid = false,
                                      .active = true,
                                      .center = Vec3{1.2f, 12.55f, -31.8f},
                                      .half = Vec3{0.42f, 0.42f, 0.42f},
                                      .color = kGold}};

// Makes one test for each element of the table, so a new row is picked up without any further
// registration.
INSTANTIATE_TEST_SUITE_P(Courses, ArenaLayoutCases, ::testing::ValuesIn(kCourseCases),
                         [](const ::testing::TestParamInfo<Expect>& info) {
                             // The row's index serves as the test name, because names must be
                             // unique and may not hold the spaces and punctuation found in the
                             // descriptions; those appear in the failure messages instead.
                             // Counting starts at 0, so the summit step is case 0. Inserting a row
                             // in the middle renumbers all the later ones, which matters to anyone
                             // who filters by name.
                             return std::to_string(info.index);
                         });

// Kinds without an arena course must yield an empty list, not some default course.
TEST(ArenaLayout, NothingOutsideTheArenaKinds) {
    for (Kind kind : {Kind(Kind::NeonSignal), Kind(Kind::TeamRelay), Kind(Kind::MeteorStorm),
                      Kind(Kind::Rally)}) {
        const Session s = at(kind, 1000);
        // The kind is cast to int so that the message shows a number even if the underlying type
        // is a character-sized integer.
        EXPECT_TRUE(arena::layout(s, s.arena).empty()) << int(kind.value());
    }
}

// Sweeps a range of kinds at several times and checks rules that hold for each object, whatever
// the course. It complements the table, which looks at one object at a time and would not notice a
// duplicate id or a stray extra object.
TEST(ArenaLayout, EveryCourseIsWellFormedAndEndsWithItsOrbs) {
    // The accepted shape names. A course that introduces a new shape has to add it here, or each
    // object using it fails.
    static constexpr std::string_view kShapes[] = {"box", "sphere", "cylinder", "beam", "ring"};
    // Walks the kinds by their numeric value, so it relies on the arena kinds being consecutive
    // from SkylineObby to NeonMaze. A kind placed after NeonMaze would not be visited until this
    // bound moves.
    for (std::uint8_t k = Kind::SkylineObby; k <= Kind::NeonMaze; ++k) {
        // The times hit different phases: the start, the moment a meteor's impact window has just
        // closed (3400), the second sweeper while it still warns (9500), a middle point, and a
        // late one when the water has long been at its full height.
        for (std::uint64_t now : {0ull, 3400ull, 9500ull, 45000ull, 89999ull}) {
            // The result is dereferenced without a check, so each number in the range must name a
            // kind.
            const Session s = at(*Kind::from_value(k), now);
            const auto list = arena::layout(s, s.arena);
            // Fetched separately from the layout, for two uses: to know which ids should glow, and
            // to compare with the tail of the list.
            const auto spots = arena::orb_spots(s);
            // An empty list would pass the loop below without checking anything. ASSERT also ends
            // the whole sweep, so the kinds after a failing one are not reported.
            ASSERT_FALSE(list.empty()) << int(k);
            // Made anew for each layout, since the same ids rightly come back at the next time and
            // in other courses.
            std::set<std::string> ids;
            for (const ArenaObject& o : list) {
                // insert reports false in its second member when the id is already there, which is
                // how a repeat shows up.
                EXPECT_TRUE(ids.insert(o.id).second) << int(k) << " repeats " << o.id;
                EXPECT_NE(std::find(std::begin(kShapes), std::end(kShapes), o.shape),
                          std::end(kShapes))
                    << o.id;
                // Colours are 24-bit values with nothing in the top byte, so 0xffffff is the
                // largest one allowed.
                EXPECT_LT(o.color, 1u << 24) << o.id;
                // Tested apart from the height check below because an infinite center height would
                // pass that one, and because it does not look at x or z.
                EXPECT_TRUE(o.center.finite() && o.half.finite()) << o.id;
                // Nothing sinks below the street but the water's 2 cm skin before it rises.
                EXPECT_GE(o.center.y - o.half.y, o.id == "water" ? -0.02f : 0.0f) << o.id;
                // Orbs are recognised by their exact id from the spots and not by prefix, since a
                // bonus orb such as "lantern-s9" and a course lantern such as "lantern-5" start
                // alike.
                const bool glows = o.id.starts_with("laser-") ||
                                   std::any_of(spots.begin(), spots.end(),
                                               [&](const auto& spot) { return spot.id == o.id; });
                // The order of the conditions matters: solidity is decided first, so a solid
                // object is expected at 0.15 whatever its id. A step gives 0.15, a laser 2 and the
                // crown 1. Exact comparison works because these are plain constants, not computed
                // values.
                EXPECT_EQ(o.emissive, o.solid ? 0.15f : glows ? 2.0f : 1.0f) << o.id;
            }
            // Guards the subtraction below. Sizes are unsigned, so with more spots than objects
            // the difference would wrap to a huge index instead of going negative.
            ASSERT_LE(spots.size(), list.size());
            for (std::size_t i = 0; i < spots.size(); ++i) {
                // The orbs must be the last entries, in the order orb_spots gives them. With 12
                // objects and 3 spots, the indices are 9, 10 and 11.
                const ArenaObject& orb = list[list.size() - spots.size() + i];
                EXPECT_EQ(orb.id, spots[i].id);
                EXPECT_EQ(orb.center, spots[i].pos) << "spots are world positions as they are";
                // Together with the emissive rule above, which wants 0.15 for anything solid, this
                // also means that an orb cannot be solid.
                EXPECT_EQ(orb.emissive, 2.0f);
            }
        }
    }
}

// The seeded picks for two seeds, worked out from the second mix implementation.
TEST(ArenaLayout, SeededPicksFollowTheSeed) {
    // One small seed and one with bits set across the whole word. A pick that ignored the seed, or
    // used only part of it, would have to match both by chance.
    for (std::uint64_t seed : {7ull, 0xdeadbeefcafef00dull}) {
        {
            // Each block builds its own session, as the kind and the time differ between the
            // picks.
            const Session s = at(Kind::HiddenRelic, 0, seed);
            const std::uint64_t h = reference_mix(seed);
            // The center is copied out because the layout is a temporary that ends with this
            // statement.
            const Vec3 relic = arena::find(arena::layout(s, s.arena), "relic").center;
            // Side and depth share the lowest bit, so only four places are possible. With h & 3
            // equal to 0 or 2 the relic is on the left at z -9 or -25, and with 1 or 3 on the
            // right at -17 or -33. Changing either mask changes which pairs can occur.
            EXPECT_EQ(relic, world({(h & 1) == 0 ? -3.8f : 3.8f, 1.1f,
                                    -9.0f - 8.0f * static_cast<float>(h & 3)}))
                << seed;
        }
        // These fall in waves 0, 2 and 6, since 27000 / 4000 rounds down to 6. The middle one is
        // also the first moment with a second meteor.
        for (std::uint64_t now : {0ull, 8000ull, 27000ull}) {
            const Session s = at(Kind::MeteorShower, now, seed);
            const auto list = arena::layout(s, s.arena);
            // Integer division numbers the 4-second waves, so the place stays put during a wave
            // and changes at the next. The table rows put the impact window at 3000 to 3399 ms
            // within a wave: 11399 is 8000 + 3399 and still live, 11400 is not.
            const std::uint64_t w = now / 4000;
            // The salt is what separates the two meteors of one wave; without it both would land
            // on the same spot. No aim is set in these sessions, so the seeded place is the one
            // that shows.
            const auto impact = [&](std::uint64_t salt) {
                const std::uint64_t h = reference_mix(seed ^ w ^ salt);
                // x runs from -4.0 to 4.0 in steps of 0.1 and z from -5.0 down to -32.9. For h =
                // 0x1234, which is 4660, 4660 % 81 = 43 gives x = 0.3, and 4660 >> 8 = 18 gives z
                // = -6.8. Taking z from higher bits keeps it from simply following x. The
                // positions are compared with ==, without the rounding slack of the table test, so
                // reordering the arithmetic here may cause a mismatch.
                return world({static_cast<float>(h % 81) / 10.0f - 4.0f, 0.06f,
                              -5.0f - static_cast<float>((h >> 8) % 280) / 10.0f});
            };
            EXPECT_EQ(arena::find(list, "meteor").center, impact(0xbaca)) << seed << " " << now;
            // Before 8000 ms the course has one meteor, as the table row at 7999 states, so there
            // is no second one to look up.
            if (now >= 8000) {
                EXPECT_EQ(arena::find(list, "meteor-2").center, impact(0xbabd)) << seed;
            }
        }
        // 0 and 5999 belong to the same 6-second slot and must give the same place, 6000 opens
        // slot 1, and 60000 is slot 10.
        for (std::uint64_t now : {0ull, 5999ull, 6000ull, 60000ull}) {
            const Session s = at(Kind::BeaconChase, now, seed);
            // The slot number is mixed in together with the seed and a salt of its own, so the
            // beacon's sequence is not the same as that of the meteors.
            const std::uint64_t h = reference_mix(seed ^ (now / 6000) ^ 0xbee);
            // The lowest bit picks the side, and the bits from 8 up pick one of 28 whole-metre
            // depths from -6 to -33. For h = 0x1234 the side is -4 and the depth is -6 - 18 = -24,
            // which is -44 in world space.
            EXPECT_EQ(arena::find(arena::layout(s, s.arena), "beacon").center,
                      world({(h & 1) == 0 ? -4.0f : 4.0f, 0.85f,
                             -6.0f - static_cast<float>((h >> 8) % 28)}))
                << seed << " " << now;
        }
    }
}

// Checks two things that belong together: which side of a row is the safe one by the seed, and
// that the layout gives no hint of it.
TEST(ArenaLayout, TheSafeGlassSideIsSeededPerRow) {
    // The course shows no side: both tiles of a row stand until one is broken.
    for (std::uint64_t seed : {7ull, 0xdeadbeefcafef00dull}) {
        const Session s = at(Kind::GlassCrossing, 0, seed);
        const auto list = arena::layout(s, s.arena);
        // Covers rows 0 to 7. XORing the row into the seed gives each row a different input to the
        // mix, so sides vary from row to row instead of repeating one choice.
        for (std::uint64_t row = 0; row < 8; ++row) {
            const std::uint64_t safe = reference_mix(seed ^ row) & 1;
            // Compares the library's mix64 with the local implementation on the one bit that
            // decides the side. The layout takes no part in this line.
            EXPECT_EQ(mix64(seed ^ row) & 1, safe);
            // Ids are built as row, then side, the same form as the entries in the set of broken
            // tiles.
            EXPECT_TRUE(arena::find(list, fmt::format("glass-{}-{}", row, safe)).solid);
            // safe is 0 or 1, so 1 - safe is the other side and the unsigned subtraction cannot
            // wrap. Between them the two lines check both tiles of the row, and if a layout marked
            // either side as not solid from the start, one of them would fail.
            EXPECT_TRUE(arena::find(list, fmt::format("glass-{}-{}", row, 1 - safe)).solid);
        }
    }
}

}  // namespace
}  // namespace kovali_gameplay
