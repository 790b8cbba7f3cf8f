#include "kovali/gameplay/show/drones.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kovali_gameplay::show {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct AgeCase {
    std::uint64_t now, since, cap, expected;
};

TEST(DroneAge, StaysWithinZeroAndTheCap) {
    const AgeCase cases[] = {
        {1000, 1000, 400, 0},   {1000, 2000, 400, 0},  // before the update: not behind it
        {1300, 1000, 400, 300}, {1400, 1000, 400, 400}, {9000, 1000, 400, 400},
        {kMax, 0, 250, 250},    {0, kMax, 250, 0},
    };
    for (const AgeCase& c : cases)
        EXPECT_EQ(kit::drone_age(c.now, c.since, c.cap), c.expected) << c.now << " " << c.since;
}

struct AheadCase {
    std::uint64_t now;
    Vec3 expected;
};

TEST(DroneAhead, MovesAlongTheVelocityForTheClampedAge) {
    const Vec3 at{2.0f, 5.0f, -4.0f};
    const Vec3 vel{10.0f, 99.0f, -5.0f};  // vertical speed is ignored
    const AheadCase cases[] = {
        {500, {2.0f, 5.0f, -4.0f}},    // earlier than the update
        {1000, {2.0f, 5.0f, -4.0f}},   // at the update
        {1200, {4.0f, 5.0f, -5.0f}},   // 200 ms ahead
        {1400, {6.0f, 5.0f, -6.0f}},   // the cap
        {90000, {6.0f, 5.0f, -6.0f}},  // long stale: still the cap
    };
    for (const AheadCase& c : cases)
        EXPECT_EQ(kit::drone_ahead(at, vel, 1000, c.now, 400), c.expected) << c.now;
}

struct StepCase {
    Vec3 from, to;
    float most;
    Vec3 expected;
};

TEST(StepToward, MovesAtMostTheStepAndLandsOnANearTarget) {
    const StepCase cases[] = {
        {{0, 1, 0}, {10, 7, 0}, 4.0f, {4, 1, 0}},  // y stays that of the mover
        {{0, 0, 0}, {6, 0, 8}, 5.0f, {3, 0, 4}},   // along the diagonal
        {{0, 0, 0}, {3, 0, 4}, 5.0f, {3, 0, 4}},   // exactly one step away: lands
        {{0, 0, 0}, {3, 0, 4}, 9.0f, {3, 0, 4}},   // nearer than the step: lands, no overshoot
        {{1, 2, 1}, {1, 9, 1}, 0.0f, {1, 2, 1}},   // on the target already
        {{0, 0, 0}, {10, 0, 0}, 0.0f, {0, 0, 0}},  // a zero step stays put
    };
    for (const StepCase& c : cases) {
        const Vec3 got = kit::step_toward(c.from, c.to, c.most);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
        EXPECT_FLOAT_EQ(got.z, c.expected.z);
    }
}

TEST(StepToward, NeverLeavesTheFinitePlaneOnABadStep) {
    const Vec3 got =
        kit::step_toward({0, 0, 0}, {3, 0, 4}, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(got.finite());
}

}  // namespace
}  // namespace kovali_gameplay::show
