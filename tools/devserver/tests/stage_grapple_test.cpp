// The grapple line on a mission stage: where a throw hooks, and where the pull leaves the body.

#include "stage_grapple.hpp"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace devserver {
namespace {

kovali_gameplay::Prop box(Vec3 center, Vec3 half) {
    kovali_gameplay::Prop p;
    p.center = center;
    p.half = half;
    p.to = center;
    p.solid = true;
    return p;
}

// A floor, a ledge 10 m up and 10 m ahead, and a tall wall off to the right (+x).
const std::vector<kovali_gameplay::Prop> kStage{
    box({0.0f, -0.3f, 0.0f}, {30.0f, 0.3f, 30.0f}), box({0.0f, 9.6f, 10.0f}, {2.0f, 0.4f, 2.0f}),
    box({12.0f, 10.0f, 0.0f}, {0.5f, 10.0f, 4.0f}),
    box({0.0f, 1.0f, -2.5f}, {1.0f, 1.0f, 0.5f}),  // a crate just behind
};
constexpr Vec3 kEye{0.0f, kGrappleEye, 0.0f};

struct Throw {
    const char* label;
    Vec3 toward;  // the direction is from the eye to here
    float reach;
    std::optional<Vec3> hooks;
    bool climbs;
};

TEST(StageGrapple, ThrowsHookTheNearestBoxWithinReach) {
    const Throw rows[] = {
        {"the ledge's top, hooked from below",
         {0.0f, 10.0f, 10.0f},
         kGrappleReach,
         Vec3{0.0f, 9.2f, 9.09f},
         true},
        {"the ledge out of a short reach", {0.0f, 10.0f, 10.0f}, 10.0f, std::nullopt, false},
        {"the wall straight ahead",
         {12.0f, kGrappleEye, 0.0f},
         kGrappleReach,
         Vec3{11.5f, kGrappleEye, 0.0f},
         false},
        {"the crate nearer than a grapple spot",
         {0.0f, 1.0f, -2.5f},
         kGrappleReach,
         std::nullopt,
         false},
        {"open air", {0.0f, 10.0f, -10.0f}, kGrappleReach, std::nullopt, false},
        {"no direction at all", kEye, kGrappleReach, std::nullopt, false},
    };
    for (const Throw& row : rows) {
        const auto spot = grapple_spot(kStage, kEye, row.toward - kEye, row.reach);
        ASSERT_EQ(spot.has_value(), row.hooks.has_value()) << row.label;
        if (!spot)
            continue;
        EXPECT_NEAR(spot->at.x, row.hooks->x, 0.02f) << row.label;
        EXPECT_NEAR(spot->at.y, row.hooks->y, 0.02f) << row.label;
        EXPECT_NEAR(spot->at.z, row.hooks->z, 0.02f) << row.label;

        // The pull: onto a ledge within reach of the arms, else hanging at the spot to fall.
        kovali_gameplay::show::sim::Body body;
        body.grounded = true;
        GrapplePull pull{*spot};
        int steps = 0;
        while (pull_body(body, pull, 50) && steps < 100)
            ++steps;
        EXPECT_LT(steps, 20) << row.label << ": at 25 m/s the spot is soon reached";
        EXPECT_EQ(body.grounded, row.climbs) << row.label;
        if (row.climbs) {
            EXPECT_NEAR(body.pos.y, spot->ledge, 1e-4f) << row.label << ": standing on the top";
            EXPECT_LE(std::abs(body.pos.z - 10.0f), 1.5f) << row.label << ": inside its edge";
        } else {
            EXPECT_NEAR(body.pos.y + kGrappleEye, spot->at.y, 1e-4f) << row.label;
        }
    }
}

TEST(StageGrapple, APullLetsGoWhenItTakesTooLong) {
    // A spot far beyond what the line pulls in its time.
    const auto spot = grapple_spot({box({0.0f, 0.0f, 200.0f}, {5.0f, 5.0f, 1.0f})}, kEye,
                                   {0.0f, 0.0f, 1.0f}, 400.0f);
    ASSERT_TRUE(spot);
    kovali_gameplay::show::sim::Body body;
    GrapplePull pull{*spot};
    std::uint64_t ms = 0;
    while (pull_body(body, pull, 50))
        ms += 50;
    EXPECT_EQ(ms + 50, kGrappleMs);
    EXPECT_NEAR(body.pos.z, 59 * 1.25f, 0.01f) << "pulled 1.25 m a step until the last";
    EXPECT_FALSE(body.grounded);
}

}  // namespace
}  // namespace devserver
