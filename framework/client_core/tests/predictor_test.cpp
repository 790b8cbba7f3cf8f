/*
 * Covers the predictor's bookkeeping underneath the displayed pose. Input becomes timed velocity
 * steps through intend, and server snapshots become samples through observe, which also maintains
 * the clock offset and a block estimate that compares intended with actual movement. The queries
 * base, pending and stretches then read those two histories. Sequence matters within a test,
 * because intend and observe measure against the previous entry: too early a time or too long a
 * jump makes observe drop what it had.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "client_core/prediction.hpp"

namespace {

using prediction::MotionParams;
using prediction::Predictor;
using prediction::Sample;
using prediction::Step;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Sample sample_at(double at, double server_time, glm::vec3 position = glm::vec3(0.0f)) {
    return Sample{.rotation = glm::quat(1, 0, 0, 0),
                  .at = at,
                  .server_time = server_time,
                  .position = position};
}

// --- stamp -------------------------------------------------------------------------------------

struct StampRow {
    const char* name;
    double seconds;
    // Milliseconds cut down to a whole number, modulo 2^32, with 0 replaced by 1. So 0.5 ms gives
    // 1, and so does exactly 2^32 ms, which wraps to 0. Infinity and huge values take the largest
    // stamp instead of wrapping.
    std::uint32_t stamp;
};

void PrintTo(const StampRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictionStamp : public testing::TestWithParam<StampRow> {};

TEST_P(PredictionStamp, IsWrappingMillisecondsNeverZero) {
    EXPECT_EQ(prediction::stamp(GetParam().seconds), GetParam().stamp);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PredictionStamp,
    testing::Values(StampRow{"zero", 0.0, 1}, StampRow{"half_a_millisecond", 0.0005, 1},
                    StampRow{"negative", -3.0, 1}, StampRow{"two_milliseconds", 0.002, 2},
                    StampRow{"two_and_a_half_seconds", 2.5, 2500},
                    StampRow{"at_2_pow_32_ms_wraps_to_zero", 4294967.296, 1},
                    StampRow{"just_before_the_wrap", 4294967.295, 4294967295u},
                    StampRow{"nan", nan, 1}, StampRow{"infinity_saturates", inf, 0xFFFFFFFFu},
                    StampRow{"beyond_2_pow_64_ms_saturates", 1e300, 0xFFFFFFFFu}),
    [](const auto& info) { return std::string(info.param.name); });

// --- acked_at ----------------------------------------------------------------------------------

struct AckRow {
    const char* name;
    double now;
    std::uint32_t ack_ms;
    // Ticks of 1/60 s added to the stamp's time, counted up to 60, so they move the result by one
    // second at most.
    std::uint32_t ack_ticks;
    std::optional<double> expected;
};

void PrintTo(const AckRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictorAckedAt : public testing::TestWithParam<AckRow> {};

TEST_P(PredictorAckedAt, MapsTheAcknowledgedStampOntoTheRealClock) {
    const AckRow& row = GetParam();
    // The age is the stamp of now minus ack_ms in unsigned 32-bit arithmetic, and it must be below
    // 5000 ms. Across the wrap, 1000 - (2^32 - 1000) becomes 2000 ms, so now = 1 gives -1. A stamp
    // 1 ms ahead becomes an age of 2^32 - 1 ms and is rejected.
    const std::optional<double> got = Predictor::acked_at(row.now, row.ack_ms, row.ack_ticks);
    // Presence is asserted first, so that expected can be dereferenced whenever got holds a value.
    ASSERT_EQ(got.has_value(), row.expected.has_value());
    if (got) {
        EXPECT_NEAR(*got, *row.expected, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PredictorAckedAt,
    testing::Values(AckRow{"nothing_acknowledged", 10.0, 0, 0, std::nullopt},
                    AckRow{"age_5000_ms_is_too_old", 10.0, 5000, 0, std::nullopt},
                    AckRow{"age_4999_ms", 10.0, 5001, 0, 10.0 - 4.999},
                    AckRow{"age_4999_ms_with_30_ticks", 10.0, 5001, 30, 10.0 - 4.999 + 0.5},
                    AckRow{"ticks_beyond_60_count_as_60", 10.0, 5001, 200, 10.0 - 4.999 + 1.0},
                    AckRow{"fresh", 10.0, 10000, 6, 10.1},
                    AckRow{"stamp_from_the_future_is_ancient", 10.0, 10001, 0, std::nullopt},
                    AckRow{"across_the_wrap", 1.0, 0xFFFFFFFFu - 999u, 0, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- intend ------------------------------------------------------------------------------------

class PredictorIntend : public testing::Test {
  protected:
    PredictorIntend() {
        predictor.motion = MotionParams{
            .walk_speed = 4.0f, .run_speed = 6.0f, .accel = 20.0f, .traction = 30.0f, .free = true};
    }
    Predictor predictor;
};

TEST_F(PredictorIntend, FirstIntentHasNoTimeToAccelerate) {
    predictor.intend(1.0, 1.0f, 0.0f, false, false);
    ASSERT_EQ(predictor.steps.size(), 1u);
    // The change in velocity is rate × time since the previous step. There is no previous step, so
    // the velocity stays 0, while moving already reports the input.
    EXPECT_EQ(predictor.steps.back().velocity, glm::vec2(0.0f));
    EXPECT_TRUE(predictor.moving);
}

TEST_F(PredictorIntend, AcceleratesByAccelTimesDtUpToTheSpeed) {
    predictor.intend(0.0, 1.0f, 0.0f, false, false);
    for (int i = 1; i <= 11; ++i) {
        predictor.intend(i / 60.0, 1.0f, 0.0f, false, false);
        // Each tick adds 20 / 60 = 1/3 m/s. After 11 ticks that is 3.667, the 12th reaches the
        // walking speed of 4, and the 13th must not pass it.
        EXPECT_NEAR(predictor.steps.back().velocity.x, i / 3.0f, 1e-4f);
    }
    predictor.intend(12 / 60.0, 1.0f, 0.0f, false, false);
    EXPECT_FLOAT_EQ(predictor.steps.back().velocity.x, 4.0f);
    predictor.intend(13 / 60.0, 1.0f, 0.0f, false, false);
    EXPECT_FLOAT_EQ(predictor.steps.back().velocity.x, 4.0f);
    EXPECT_EQ(predictor.steps.back().velocity.y, 0.0f);
}

TEST_F(PredictorIntend, LongFrameCountsAsATenthOfASecond) {
    predictor.intend(0.0, 0.0f, 1.0f, true, false);
    predictor.intend(0.5, 0.0f, 1.0f, true, false);
    // The gap of 0.5 s counts as 0.1 s: 20 × 0.1 = 2 m/s. Uncapped, the same gap would reach the
    // full running speed of 6.
    EXPECT_FLOAT_EQ(predictor.steps.back().velocity.y, 2.0f);
    EXPECT_TRUE(predictor.running);
}

TEST_F(PredictorIntend, OnlyTheDirectionOfTheStickCounts) {
    // Rates at zero take the target at once.
    predictor.motion.accel = 0.0f;
    predictor.motion.traction = 0.0f;
    // The stick vector has length 0.5 and is normalized to (0.6, 0.8), so a half-pushed stick
    // still asks for the full 4 m/s.
    predictor.intend(0.0, 0.3f, 0.4f, false, false);
    EXPECT_NEAR(predictor.steps.back().velocity.x, 4.0f * 0.6f, 1e-5f);
    EXPECT_NEAR(predictor.steps.back().velocity.y, 4.0f * 0.8f, 1e-5f);
    // The length is about 0.028. Such input counts as a released stick, even with the run flag
    // set.
    predictor.intend(0.1, 0.02f, 0.02f, true, false);  // below the dead zone
    EXPECT_EQ(predictor.steps.back().velocity, glm::vec2(0.0f));
    EXPECT_FALSE(predictor.moving);
}

struct NoInputRow {
    const char* name;
    float move_x;
    bool blocked;
    // Input is ignored until this time; the test intends at 1.05, so 1.5 holds it and 0 does not.
    double hold_until;
};

void PrintTo(const NoInputRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictorNoInput : public testing::TestWithParam<NoInputRow> {};

TEST_P(PredictorNoInput, BrakesAtTractionAndIsNotMoving) {
    const NoInputRow& row = GetParam();
    Predictor predictor;
    predictor.motion = MotionParams{.walk_speed = 4.0f, .accel = 20.0f, .traction = 30.0f};
    // The step is placed directly, which gives a known speed and a known 0.05 s to brake in.
    predictor.steps.push_back(Step{.at = 1.0, .velocity = {4.0f, -4.0f}});
    predictor.hold_until = row.hold_until;
    predictor.intend(1.05, row.move_x, 0.0f, false, row.blocked);
    // Traction takes 30 × 0.05 = 1.5 m/s off each axis separately, so 4 becomes 2.5 and -4 becomes
    // -2.5. Braking along the velocity vector would leave about 2.94 on each.
    EXPECT_FLOAT_EQ(predictor.steps.back().velocity.x, 2.5f);
    EXPECT_FLOAT_EQ(predictor.steps.back().velocity.y, -2.5f);
    EXPECT_FALSE(predictor.moving);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PredictorNoInput,
    testing::Values(NoInputRow{"blocked", 1.0f, true, 0.0}, NoInputRow{"held", 1.0f, false, 1.5},
                    NoInputRow{"not_finite", std::numeric_limits<float>::quiet_NaN(), false, 0.0},
                    NoInputRow{"released", 0.0f, false, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PredictorIntend, KeepsTheStepInEffectTwoSecondsAgo) {
    for (int i = 0; i <= 300; ++i) {
        predictor.intend(i / 60.0, 1.0f, 0.0f, false, false);
    }
    const double now = 5.0;
    // One step at or before the two-second mark has to survive trimming, since its velocity is
    // still in effect there. Without it, pending would start counting too late.
    EXPECT_LE(predictor.steps.front().at, now - 2.0);
    EXPECT_GE(predictor.steps[1].at, now - 2.0);
    // Steps 180 to 300 cover the last two seconds, which makes 121, plus at most one older step.
    EXPECT_LE(predictor.steps.size(), 122u);
}

// --- observe -----------------------------------------------------------------------------------

TEST(PredictorObserve, DropsNonFiniteSamples) {
    Predictor predictor;
    // A bad sample must leave no trace: neither its clock time nor its motion rules are taken
    // over. The three calls spoil the receipt time, the server time and the position in turn.
    predictor.observe(sample_at(nan, 1.0), 1.0, MotionParams{.walk_speed = 1.0f});
    predictor.observe(sample_at(1.0, inf), 1.0, {});
    predictor.observe(sample_at(1.0, 1.0, {0.0f, std::nanf(""), 0.0f}), 1.0, {});
    EXPECT_TRUE(predictor.samples.empty());
    EXPECT_FALSE(predictor.input_offset);
    EXPECT_EQ(predictor.motion.walk_speed, 0.0f);
}

struct DiscontinuityRow {
    const char* name;
    double at;
    double server_time;
    float x;
    // 1 after a fresh start, which keeps just the new sample, and 3 when it joins the two before
    // it. Server time must strictly increase, but receipt time may repeat, as when two snapshots
    // arrive together.
    std::size_t size;
};

void PrintTo(const DiscontinuityRow& row, std::ostream* os) {
    *os << row.name;
}

class PredictorDiscontinuity : public testing::TestWithParam<DiscontinuityRow> {};

TEST_P(PredictorDiscontinuity, StartsAfreshOnlyOnDisorderOrJumps) {
    const DiscontinuityRow& row = GetParam();
    Predictor predictor;
    predictor.observe(sample_at(1.0, 1.0), std::nullopt, {});
    predictor.observe(sample_at(1.1, 1.1), std::nullopt, {});
    // Every field that a fresh start may clear gets a value other than its default, so that
    // clearing and keeping can be told apart.
    predictor.block = 0.5f;
    predictor.pullback = 0.3f;
    predictor.correction = {0.1f, 0.2f};
    predictor.last_shown = 1.1;
    predictor.blend = 0.7f;
    predictor.input_offset = 3.0;
    predictor.steps.push_back(Step{.at = 1.0, .velocity = {1.0f, 0.0f}});

    predictor.observe(sample_at(row.at, row.server_time, {row.x, 0.0f, 0.0f}), std::nullopt, {});
    ASSERT_EQ(predictor.samples.size(), row.size);
    EXPECT_EQ(predictor.samples.back().position.x, row.x);
    // Derived from the expected size, so a row need not state it again.
    const bool fresh = row.size == 1;
    EXPECT_EQ(predictor.pullback, fresh ? 0.0f : 0.3f);
    EXPECT_EQ(predictor.correction, fresh ? glm::vec2(0.0f) : glm::vec2(0.1f, 0.2f));
    EXPECT_EQ(predictor.last_shown.has_value(), !fresh);
    EXPECT_EQ(predictor.block, fresh ? 0.0f : 0.45f);  // no offset: decays by 0.9
    // What a fresh start keeps.
    EXPECT_EQ(predictor.blend, 0.7f);
    EXPECT_EQ(predictor.input_offset, 3.0);
    EXPECT_EQ(predictor.steps.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PredictorDiscontinuity,
                         testing::Values(DiscontinuityRow{"follows", 1.2, 1.2, 1.0f, 3},
                                         DiscontinuityRow{"jump_8_5_m", 1.2, 1.2, 8.5f, 1},
                                         DiscontinuityRow{"jump_8_m", 1.2, 1.2, 8.0f, 3},
                                         DiscontinuityRow{"equal_server_time_keeps_the_second", 1.2,
                                                          1.1, 1.0f, 1},
                                         DiscontinuityRow{"earlier_receipt", 1.05, 1.2, 1.0f, 1},
                                         DiscontinuityRow{"equal_receipt", 1.1, 1.2, 1.0f, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PredictorObserve, KeepsTheNewest24Samples) {
    Predictor predictor;
    for (int i = 0; i < 25; ++i) {
        // Both clocks have to advance here; a repeated server time would start the samples over
        // and the limit would not be reached.
        predictor.observe(sample_at(i * 0.05, i * 0.05), std::nullopt, {});
    }
    EXPECT_EQ(predictor.samples.size(), 24u);
    EXPECT_DOUBLE_EQ(predictor.samples.front().at, 0.05);
}

TEST(PredictorObserve, ClockOffsetSmoothsSmallChangesAndJumpsLargeOnes) {
    Predictor predictor;
    const MotionParams motion{.walk_speed = 2.0f};
    predictor.observe(sample_at(1.0, 1.0), 11.0, motion);
    // The offset is the real time at which input was applied minus the sample's server time: 11 -
    // 1 = 10. The first value is taken as it is.
    EXPECT_NEAR(*predictor.input_offset, 10.0, 1e-12);
    predictor.observe(sample_at(1.1, 1.1), 11.3, motion);
    // The new measurement is 11.3 - 1.1 = 10.2. A difference of 0.2 is smoothed by a tenth, giving
    // 10.02.
    EXPECT_NEAR(*predictor.input_offset, 10.02, 1e-12);
    predictor.observe(sample_at(1.2, 1.2), 11.5, motion);
    // Now 11.5 - 1.2 = 10.3 differs by 0.28, which is large enough to be adopted at once.
    EXPECT_NEAR(*predictor.input_offset, 10.30, 1e-12);
    predictor.observe(sample_at(1.3, 1.3), nan, motion);
    predictor.observe(sample_at(1.4, 1.4), std::nullopt, {});
    // Neither a NaN time nor a missing one touches the offset.
    EXPECT_NEAR(*predictor.input_offset, 10.30, 1e-12);
    EXPECT_EQ(predictor.motion.walk_speed, 0.0f);  // a snapshot without a record zeroes the rules
}

// Intents at 10 m/s along +x; the server applies them (offset 0) but never moves the player.
class PredictorBlock : public testing::Test {
  protected:
    PredictorBlock() { predictor.steps.push_back(Step{.at = 0.0, .velocity = {10.0f, 0.0f}}); }
    void observe(int i, glm::vec3 position = glm::vec3(0.0f), bool free = true) {
        const MotionParams motion{.walk_speed = 10.0f, .run_speed = 12.0f, .free = free};
        // All three times are equal, which gives the clock offset 0 and lets intents and samples
        // be compared over the same interval.
        predictor.observe(sample_at(i / 15.0, i / 15.0, position), i / 15.0, motion);
    }
    Predictor predictor;
};

TEST_F(PredictorBlock, ClimbsTowardOneWhenTheServerStopsTheMotion) {
    for (int i = 0; i < 3; ++i) {
        // Fewer than four samples give no estimate, so the block stays at 0 here although the
        // player is already standing still.
        observe(i);
        EXPECT_EQ(predictor.block, 0.0f);
    }
    observe(3);  // the four newest samples span 0.2 s: 2 m predicted, 0 moved
    // The estimate moves 60 % of the way to the blocked share of the motion. That share is 1 here,
    // so 0 becomes 0.6, and the next sample adds 0.6 × 0.4 to reach 0.84.
    EXPECT_FLOAT_EQ(predictor.block, 0.6f);
    EXPECT_EQ(predictor.block_dir, glm::vec2(1.0f, 0.0f));
    observe(4);
    EXPECT_FLOAT_EQ(predictor.block, 0.84f);
}

TEST_F(PredictorBlock, DecaysWhenTheServerMovesAsPredicted) {
    for (int i = 0; i < 4; ++i) {
        observe(i);
    }
    ASSERT_FLOAT_EQ(predictor.block, 0.6f);
    // The samples in view are now 1 to 4, from x = 0 to x = 2. Nothing is blocked, so the estimate
    // moves toward 0 and 0.6 × 0.4 = 0.24 remains.
    observe(4, {2.0f, 0.0f, 0.0f});  // 2 m over the last 0.2 s
    EXPECT_FLOAT_EQ(predictor.block, 0.24f);
    observe(5, {2.5f, 0.0f, 0.0f}, false);  // not free
    // Without free motion no comparison is made and the old estimate decays by a factor of 0.9.
    EXPECT_FLOAT_EQ(predictor.block, 0.216f);
}

TEST_F(PredictorBlock, NeedsFourSamplesWithinHalfASecond) {
    for (int i = 0; i < 4; ++i) {
        const MotionParams motion{.walk_speed = 10.0f, .free = true};
        // The receipt times span 0.6 s, while the server times span just 0.2 s. The half-second
        // limit therefore applies to receipt time, and these samples are too spread out to judge.
        predictor.observe(sample_at(i * 0.2, i / 15.0), i / 15.0, motion);
    }
    EXPECT_EQ(predictor.block, 0.0f);
}

// --- base, pending, stretches -----------------------------------------------------------------

TEST(PredictorBase, OneSampleAnswersEveryTime) {
    Predictor predictor;
    EXPECT_FALSE(predictor.base(1.0));
    predictor.observe(sample_at(1.0, 2.0, {1, 2, 3}), std::nullopt, {});
    for (const double t : {0.0, 1.0, 5.0}) {
        const std::optional<Sample> b = predictor.base(t);
        ASSERT_TRUE(b);
        // The held sample keeps its own time and is not restamped with the requested one.
        EXPECT_EQ(b->at, 1.0);
        EXPECT_EQ(b->position, glm::vec3(1, 2, 3));
    }
}

TEST(PredictorBase, InterpolatesPositionAndServerTime) {
    Predictor predictor;
    predictor.observe(sample_at(1.0, 20.0, {0, 0, 0}), std::nullopt, {});
    predictor.observe(sample_at(1.1, 20.05, {1, 0, 2}), std::nullopt, {});
    const std::optional<Sample> b = predictor.base(1.05);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->at, 1.05);
    // The server time is blended by the same fraction as the position. Halfway between 20 and
    // 20.05 is 20.025, although the receipt times lie 0.1 s apart.
    EXPECT_NEAR(b->server_time, 20.025, 1e-9);
    EXPECT_NEAR(b->position.x, 0.5f, 1e-5f);
    EXPECT_NEAR(b->position.z, 1.0f, 1e-5f);
}

class PredictorSteps : public testing::Test {
  protected:
    PredictorSteps() {
        // Each step holds until the next one begins. The first two share a velocity on purpose, so
        // that merging can be seen.
        predictor.steps = {Step{.at = 1.0, .velocity = {1.0f, 0.0f}},
                           Step{.at = 2.0, .velocity = {1.0f, 0.0f}},
                           Step{.at = 3.0, .velocity = {0.0f, 1.0f}}};
    }
    Predictor predictor;
};

TEST_F(PredictorSteps, PendingCountsFromTheOldestStep) {
    // Nothing is known before the first step at 1.0, so only 1.0 to 1.5 counts, which is 0.5 s at
    // 1 m/s.
    EXPECT_EQ(predictor.pending(0.0, 1.5), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(predictor.pending(0.0, 1.0), glm::vec2(0.0f));
    EXPECT_EQ(predictor.pending(0.0, 0.5), glm::vec2(0.0f));
    // From 2.5 to 3 the second step adds 0.5 along the first axis, and from 3 to 4 the last step
    // adds 1 along the second.
    EXPECT_EQ(predictor.pending(2.5, 4.0), glm::vec2(0.5f, 1.0f));  // the newest holds on
    EXPECT_EQ(Predictor{}.pending(0.0, 10.0), glm::vec2(0.0f));
}

TEST_F(PredictorSteps, StretchesMergeRunsOfEqualVelocity) {
    const std::vector<glm::vec2> parts = predictor.stretches(1.5, 3.5);
    ASSERT_EQ(parts.size(), 2u);
    // The parts are displacements, not velocities. The pieces 1.5 to 2 and 2 to 3 have the same
    // velocity and become one stretch of 1.5 m; the change at 3 starts another.
    EXPECT_EQ(parts[0], glm::vec2(1.5f, 0.0f));
    EXPECT_EQ(parts[1], glm::vec2(0.0f, 0.5f));
    // The interval ends where the first step begins, so it gives no parts at all rather than one
    // of zero length.
    EXPECT_TRUE(predictor.stretches(0.0, 1.0).empty());
}

TEST(PredictorReset, ReturnsEveryFieldToItsDefault) {
    Predictor predictor;
    predictor.observe(sample_at(1.0, 1.0), 5.0, MotionParams{.walk_speed = 3.0f, .free = true});
    predictor.intend(1.0, 1.0f, 0.0f, true, false);
    // Set after intend, because an intent at 1.0 with a hold until 9 would count as no input.
    predictor.hold_until = 9.0;
    predictor.blend = 1.0f;
    predictor.yaw = 1.0f;
    predictor.reset();
    EXPECT_TRUE(predictor.samples.empty());
    EXPECT_TRUE(predictor.steps.empty());
    EXPECT_FALSE(predictor.input_offset);
    EXPECT_EQ(predictor.motion.walk_speed, 0.0f);
    EXPECT_EQ(predictor.hold_until, 0.0);
    EXPECT_FALSE(predictor.running);
    EXPECT_EQ(predictor.blend, 0.0f);
    EXPECT_FALSE(predictor.yaw);
}

}  // namespace
