/*
 * Pins how far the displayed player runs ahead of the interpolated server pose. The predictor
 * takes a base pose from its samples, adds up the recorded intents since that pose's server time,
 * scales the sum by the blend and shortens it for walls and blocks. The lead tests look at one
 * such computation, while the shown tests run frames in sequence, since each frame updates the
 * blend, pull-back, facing and correction that the next one starts from. Ray queries are passed in
 * as functions, so geometry is faked by small lambdas, and the tests set the predictor's fields
 * directly to reach a given state.
 */
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "client_core/prediction.hpp"

namespace {

using prediction::Lead;
using prediction::MotionParams;
using prediction::Predictor;
using prediction::RayQuery;
using prediction::Sample;
using prediction::Shown;
using prediction::Step;

constexpr float pi = std::numbers::pi_v<float>;
const glm::vec3 up(0.0f, 1.0f, 0.0f);

// Never reports a hit, so the lead is limited by nothing but intent, blend and block.
const RayQuery open_space = [](glm::vec3, glm::vec3, float) -> std::optional<float> {
    return std::nullopt;
};

// A wall across +x at the given x, as high as anything.
RayQuery wall_at(float wall_x) {
    // The wall position is captured by value, because the returned query outlives this function's
    // parameter.
    return [wall_x](glm::vec3 origin, glm::vec3 dir, float max) -> std::optional<float> {
        // A ray parallel to the wall or pointing away from it cannot meet it. Leaving here also
        // keeps the division below from dividing by zero.
        if (dir.x <= 0.0f) {
            return std::nullopt;
        }
        const float distance = (wall_x - origin.x) / dir.x;
        // A negative distance means the origin is already past the wall. A hit at exactly max
        // still counts.
        if (distance < 0.0f || distance > max) {
            return std::nullopt;
        }
        return distance;
    };
}

// The identity rotation gives a base yaw of 0. The two times are separate clocks: at is compared
// with the display time, server_time is where the intents start to count.
Sample sample_at(double at, double server_time, glm::vec3 position = glm::vec3(0.0f)) {
    return Sample{.rotation = glm::quat(1, 0, 0, 0),
                  .at = at,
                  .server_time = server_time,
                  .position = position};
}

// --- turn, yaw_of ------------------------------------------------------------------------------

struct TurnRow {
    const char* name;
    float from;
    float to;
    float t;
    // Not wrapped into one turn: from 3 to -3 the short way is 2π - 6 = 0.2832 forward, so the
    // result is 3.2832. The end is still reduced by whole turns, so 4π + 0.25 seen from 0 gives
    // 0.25.
    float expected;
};

void PrintTo(const TurnRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictionTurn : public testing::TestWithParam<TurnRow> {};

TEST_P(PredictionTurn, TakesTheShorterWay) {
    const TurnRow& row = GetParam();
    // The factor is clamped to 0..1, so 2 lands on the target and -1 stays at the start.
    EXPECT_NEAR(prediction::turn(row.from, row.to, row.t), row.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rows, PredictionTurn,
                         testing::Values(TurnRow{"across_pi", 3.0f, -3.0f, 1.0f, 3.2832f},
                                         TurnRow{"halfway", 0.0f, 1.0f, 0.5f, 0.5f},
                                         TurnRow{"t_above_one", 0.0f, 1.0f, 2.0f, 1.0f},
                                         TurnRow{"t_below_zero", 0.0f, 1.0f, -1.0f, 0.0f},
                                         TurnRow{"not_wrapped", 10.0f, 10.5f, 1.0f, 10.5f},
                                         TurnRow{"whole_turns_away", 0.0f, 4.0f * pi + 0.25f, 1.0f,
                                                 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PredictionYawOf, IsTheAngleAboutUp) {
    EXPECT_FLOAT_EQ(prediction::yaw_of(glm::quat(1, 0, 0, 0)), 0.0f);
    EXPECT_NEAR(prediction::yaw_of(glm::angleAxis(pi / 2.0f, up)), pi / 2.0f, 1e-6f);
    EXPECT_NEAR(prediction::yaw_of(glm::angleAxis(-2.0f, up)), -2.0f, 1e-6f);
}

// --- lead --------------------------------------------------------------------------------------

// One sample at server time 9.4 with the clock offset 0, so at real time 10 the look-back takes
// the last 0.6 s of intents: 0.3 s at 6 m/s then 0.3 s at 4 m/s along +x, 3 m in all.
class PredictedPose : public testing::Test {
  protected:
    PredictedPose() {
        predictor.motion = MotionParams{.walk_speed = 4.0f, .run_speed = 6.0f, .free = true};
        predictor.input_offset = 0.0;
        predictor.blend = 1.0f;
        predictor.steps = {Step{.at = 9.4, .velocity = {6.0f, 0.0f}},
                           Step{.at = 9.7, .velocity = {4.0f, 0.0f}}};
        predictor.moving = true;
        // observe replaces the motion rules with its last argument, so the rules set above are
        // handed back in. The empty second argument leaves the clock offset at 0.
        predictor.observe(sample_at(0.0, 9.4), std::nullopt, predictor.motion);
    }
    Predictor predictor;
};

TEST_F(PredictedPose, LeadIsZeroWithoutBlendOrClockOffset) {
    // With one sample the base is that sample at every time, so the argument 0.0 has no influence.
    const Sample base = *predictor.base(0.0);
    predictor.blend = 0.0f;
    EXPECT_EQ(predictor.lead(base, 10.0, open_space).raw, glm::vec2(0.0f));
    predictor.blend = 1.0f;
    // Without the offset a server time cannot be placed on the real clock, so there is no telling
    // which intents are still pending.
    predictor.input_offset.reset();
    EXPECT_EQ(predictor.lead(base, 10.0, open_space).raw, glm::vec2(0.0f));
}

TEST_F(PredictedPose, LeadInTheOpenIsTheBlendedIntent) {
    predictor.blend = 0.5f;
    const Lead lead = predictor.lead(*predictor.base(0.0), 10.0, open_space);
    // Half of the 3 m of intent. Raw is the lead before obstacles, applied is what remains after
    // them; in the open they agree.
    EXPECT_NEAR(lead.raw.x, 1.5f, 1e-5f);
    EXPECT_NEAR(lead.applied.x, 1.5f, 1e-5f);
}

TEST_F(PredictedPose, LooksBackAtMostSixTenthsOfASecond) {
    predictor.samples.clear();
    predictor.observe(sample_at(0.0, 5.0), std::nullopt, predictor.motion);
    const Lead lead = predictor.lead(*predictor.base(0.0), 10.0, open_space);
    EXPECT_NEAR(lead.raw.x, 3.0f, 1e-5f);
}

TEST_F(PredictedPose, WallOneMetreAheadKeepsTheClearance) {
    const Lead lead = predictor.lead(*predictor.base(0.0), 10.0, wall_at(1.0f));
    // The lead stops 0.45 m short of the wall: 1 - 0.45 = 0.55. Raw keeps the full 3 m, so a
    // caller can see how much was held back.
    EXPECT_NEAR(lead.applied.x, 0.55f, 1e-5f);
    EXPECT_EQ(lead.applied.y, 0.0f);
    EXPECT_NEAR(lead.raw.x, 3.0f, 1e-5f);
}

TEST_F(PredictedPose, BothRayHeightsCount) {
    // An obstacle that only the knee-high ray meets.
    const RayQuery kerb = [](glm::vec3 origin, glm::vec3 dir, float max) -> std::optional<float> {
        // Dividing without a check on dir.x relies on the fixture's intents pointing along +x.
        const float distance = (1.0f - origin.x) / dir.x;
        // Only a ray starting at or below height 0 hits. If the higher ray alone decided, the lead
        // would stay at 3 m.
        if (origin.y > 0.0f || distance > max) {
            return std::nullopt;
        }
        return distance;
    };
    EXPECT_NEAR(predictor.lead(*predictor.base(0.0), 10.0, kerb).applied.x, 0.55f, 1e-5f);
}

TEST_F(PredictedPose, BlockAlongTheMotionRemovesIt) {
    predictor.block_dir = {1.0f, 0.0f};
    // lead reads the displayed block strength. At 1 it takes away the whole part of the motion
    // that points along block_dir, but raw is left as it was.
    predictor.block_shown = 1.0f;
    predictor.blend = 0.5f;
    const Lead lead = predictor.lead(*predictor.base(0.0), 10.0, open_space);
    EXPECT_EQ(lead.applied, glm::vec2(0.0f));
    EXPECT_NEAR(lead.raw.x, 1.5f, 1e-5f);
    predictor.block_dir = {-1.0f, 0.0f};  // a block behind the motion leaves it alone
    EXPECT_NEAR(predictor.lead(*predictor.base(0.0), 10.0, open_space).applied.x, 1.5f, 1e-5f);
}

// --- shown -------------------------------------------------------------------------------------

TEST(PredictedPoseShown, NoneBeforeTheFirstSample) {
    // With no sample there is no base pose, and shown must return before it changes any state: the
    // blend does not fade and no display time is recorded.
    Predictor predictor;
    predictor.blend = 0.5f;
    EXPECT_FALSE(predictor.shown(1.0, 1.0, 0.016f, open_space));
    EXPECT_EQ(predictor.blend, 0.5f);
    EXPECT_FALSE(predictor.last_shown);
}

TEST_F(PredictedPose, NewWallPullsTheShownLeadBackAtTheCap) {
    // Newest step 4 m/s: the pull-back speed is max(4, 6) × 1.25 = 7.5 m/s.
    const float h = 1.0f / 60.0f;
    float previous = 3.0f;
    for (int frame = 1; frame <= 40; ++frame) {
        // The display time advances but the real time stays at 10, so the raw lead is 3 m in each
        // frame and any change comes from the pull-back.
        const std::optional<Shown> shown = predictor.shown(0.1 + frame * h, 10.0, h, wall_at(1.0f));
        ASSERT_TRUE(shown);
        const float lead = shown->lead.x;
        // Each frame takes off 7.5 / 60 = 0.125 m. The 2.45 m down to the clearance need 19.6
        // frames, so from frame 20 on the lead rests at 0.55.
        EXPECT_NEAR(lead, std::max(3.0f - 7.5f * h * frame, 0.55f), 1e-4f) << frame;
        EXPECT_LE(lead, previous);
        EXPECT_NEAR(shown->position.x, lead, 1e-5f);  // the base pose holds still
        previous = lead;
    }
    EXPECT_NEAR(previous, 0.55f, 1e-5f);
}

TEST_F(PredictedPose, ShrinkingHoldBackIsFollowedAtOnce) {
    const float h = 1.0f / 60.0f;
    for (int frame = 1; frame <= 40; ++frame) {
        (void)predictor.shown(0.1 + frame * h, 10.0, h, wall_at(1.0f));
    }
    // By now 2.45 m are held back. Only growth of the hold-back is rate limited; once the wall is
    // gone it drops to 0 within one frame.
    const std::optional<Shown> open = predictor.shown(0.1 + 41 * h, 10.0, h, open_space);
    ASSERT_TRUE(open);
    EXPECT_NEAR(open->lead.x, 3.0f, 1e-5f);
    EXPECT_EQ(predictor.pullback, 0.0f);
}

TEST_F(PredictedPose, WithoutBlendShowsTheBaseAndItsFacing) {
    predictor.blend = 0.0f;
    // While not free the blend cannot rise, so it stays at 0 through the call to shown.
    predictor.motion.free = false;
    predictor.samples.clear();
    Sample turned = sample_at(0.0, 9.4, {1, 2, 3});
    turned.rotation = glm::angleAxis(0.7f, up);
    predictor.observe(turned, std::nullopt, predictor.motion);
    const std::optional<Shown> shown = predictor.shown(1.0, 10.0, 0.016f, wall_at(1.0f));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->lead, glm::vec2(0.0f));
    EXPECT_EQ(shown->position, glm::vec3(1, 2, 3));
    EXPECT_EQ(shown->rotation, turned.rotation);
    // The facing state is cleared, not just ignored.
    EXPECT_FALSE(predictor.yaw);
}

TEST_F(PredictedPose, BlendAtExactlyTheFacingThresholdKeepsTheBaseFacing) {
    // The blend must exceed 0.05 before the motion steers the facing. The frame time of 0 below
    // keeps the blend at precisely this value.
    predictor.blend = 0.05f;
    predictor.yaw = 1.0f;
    const std::optional<Shown> shown = predictor.shown(1.0, 10.0, 0.0f, open_space);
    ASSERT_TRUE(shown);
    EXPECT_EQ(predictor.blend, 0.05f);
    EXPECT_FALSE(predictor.yaw);
    EXPECT_EQ(shown->rotation, glm::quat(1, 0, 0, 0));
}

TEST_F(PredictedPose, FacingTurnsTowardTheMotion) {
    predictor.blend = 1.0f;
    (void)predictor.shown(1.0, 10.0, 1.0f / 60.0f, open_space);
    ASSERT_TRUE(predictor.yaw);
    // Velocity along +x is yaw π/2; one tick keeps 80 % of the remaining turn.
    EXPECT_NEAR(*predictor.yaw, 0.2f * pi / 2.0f, 1e-4f);
}

TEST_F(PredictedPose, BlendFadesInAndOut) {
    predictor.blend = 0.0f;
    (void)predictor.shown(1.0, 10.0, 0.05f, open_space);
    // Fading in runs at 10 per second: 0.05 s gives 0.5. Fading out is faster, at 15 per second:
    // 0.02 s takes off 0.3 and leaves 0.2.
    EXPECT_FLOAT_EQ(predictor.blend, 0.5f);
    predictor.motion.free = false;
    (void)predictor.shown(1.05, 10.0, 0.02f, open_space);
    EXPECT_FLOAT_EQ(predictor.blend, 0.2f);
}

TEST_F(PredictedPose, LongFrameCountsAsATenthOfASecond) {
    // A copy starts from the same state, so a 0.25 s frame and a 0.1 s frame can be compared field
    // by field.
    Predictor other = predictor;
    predictor.blend = other.blend = 0.0f;
    const std::optional<Shown> a = predictor.shown(1.0, 10.0, 0.25f, wall_at(1.0f));
    const std::optional<Shown> b = other.shown(1.0, 10.0, 0.1f, wall_at(1.0f));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(predictor.blend, 1.0f);
    EXPECT_EQ(predictor.pullback, other.pullback);
    EXPECT_EQ(predictor.yaw, other.yaw);
    EXPECT_EQ(a->position, b->position);
    EXPECT_EQ(a->rotation, b->rotation);
}

struct JumpRow {
    const char* name;
    float jump;
    float shown_x;  // one frame after the base pose jumped
};

void PrintTo(const JumpRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictedPoseJump : public testing::TestWithParam<JumpRow> {};

TEST_P(PredictedPoseJump, SmallJumpsAreAbsorbedLargeOnesShown) {
    const float h = 1.0f / 60.0f;
    Predictor predictor;
    const MotionParams motion{.free = true};
    predictor.input_offset = 0.0;
    predictor.blend = 1.0f;
    // No steps are recorded here, so the lead is zero and the shown position is the base plus the
    // correction alone.
    predictor.observe(sample_at(0.9, 1.0), std::nullopt, motion);
    (void)predictor.shown(1.0, 10.0, h, open_space);
    // Both jumps are below the 8 m that would start the samples afresh, so the earlier display
    // state survives and can absorb the change.
    predictor.observe(sample_at(0.95, 1.05, {GetParam().jump, 0.0f, 0.0f}), std::nullopt, motion);

    const std::optional<Shown> shown = predictor.shown(1.1, 10.0, h, open_space);
    ASSERT_TRUE(shown);
    // For the 0.5 m jump the correction starts at -0.5 and has faded for one frame: 0.5 - 0.5 ×
    // exp(-1/4.8) is about 0.094 m. The 2.5 m jump leaves no correction.
    EXPECT_NEAR(shown->position.x, GetParam().shown_x, 1e-5f);
    // The absorbed part fades with a time constant of 0.08 s while the base pose stands still.
    const float before = predictor.correction.x;
    (void)predictor.shown(1.1 + h, 10.0, h, open_space);
    EXPECT_NEAR(predictor.correction.x, before * std::exp(-h / 0.08f), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rows, PredictedPoseJump,
                         testing::Values(JumpRow{"half_a_metre_absorbed", 0.5f,
                                                 0.5f - 0.5f * std::exp(-1.0f / 4.8f)},
                                         JumpRow{"two_and_a_half_metres_shown", 2.5f, 2.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
