/*
 * Tests the buffer that plays received poses back slightly behind the sender's clock. observe()
 * takes a pose stamped in sender time together with its local arrival time, and stores it, ignores
 * it or restarts the playback. sample() moves playback_time on by the local time passed and
 * returns the pose for it. Late arrivals raise the jitter, which lengthens the delay, and the
 * tests read the public fields to see which path was taken.
 */
#include "client_core/transform_playback.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

namespace {

using interpolation::Pose;
using transform_playback::TransformPlayback;

Pose pose_at(double at, float x = 0.0f) {
    return Pose{.rotation = glm::quat(1, 0, 0, 0), .at = at, .position = {x, 0, 0}};
}

TEST(TransformPlayback, FirstPoseStartsBehindAndFirstSampleHolds) {
    TransformPlayback playback;
    EXPECT_FALSE(playback.sample(5.0));
    playback.observe(pose_at(10.0, 3.0f), 5.0);
    ASSERT_TRUE(playback.playback_time);
    // 10.0 less the smallest delay of 0.15. Playback therefore starts before the one stored pose,
    // and the sample below holds that pose, at 10.0, instead of extrapolating backwards. With no
    // earlier sample to measure from, the first one leaves the time at 9.85.
    EXPECT_DOUBLE_EQ(*playback.playback_time, 9.85);
    const std::optional<Pose> s = playback.sample(5.0);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->at, 10.0);
    EXPECT_EQ(s->position.x, 3.0f);
    EXPECT_DOUBLE_EQ(*playback.playback_time, 9.85);
}

struct InvalidRow {
    const char* name;
    Pose pose;
    double now;
};

// gtest finds this overload by argument-dependent lookup and prints the row's name in failures
// instead of its bytes.
void PrintTo(const InvalidRow& row, std::ostream* os) {
    *os << row.name;
}

class TransformPlaybackInvalid : public testing::TestWithParam<InvalidRow> {};

TEST_P(TransformPlaybackInvalid, IsIgnored) {
    TransformPlayback playback;
    // A valid pose goes in first, so an ignored one shows as a count still at 1 and an arrival
    // time still at 1.0.
    playback.observe(pose_at(1.0), 1.0);
    playback.observe(GetParam().pose, GetParam().now);
    EXPECT_EQ(playback.poses.size(), 1u);
    EXPECT_EQ(playback.last_observed_at, 1.0);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

// The short rotation is finite but has a squared length of 0.05. The repeated pose is 5e-7 s newer
// than the stored one and differs in x, yet it counts as a repeat: it is neither added nor a
// reason to restart.
INSTANTIATE_TEST_SUITE_P(
    Rows, TransformPlaybackInvalid,
    testing::Values(
        InvalidRow{"nan_at", pose_at(nan), 1.1}, InvalidRow{"nan_now", pose_at(1.1), nan},
        InvalidRow{"nan_position", pose_at(1.1, nanf), 1.1},
        InvalidRow{"nan_rotation", Pose{.rotation = glm::quat(nanf, 0, 0, 0), .at = 1.1}, 1.1},
        InvalidRow{"short_rotation",
                   Pose{.rotation = glm::quat(std::sqrt(0.05f), 0, 0, 0), .at = 1.1}, 1.1},
        InvalidRow{"repeated_pose", pose_at(1.0 + 5e-7, 1.0f), 1.2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransformPlayback, JitterFollowsLatenessAndDecays) {
    TransformPlayback playback;
    playback.observe(pose_at(0.0), 100.0);
    playback.observe(pose_at(0.05), 100.05);
    EXPECT_EQ(playback.jitter, 0.0);
    EXPECT_DOUBLE_EQ(playback.delay(), 0.15);
    playback.observe(pose_at(0.10), 100.40);  // 0.3 s late
    // The pose is 0.05 s newer but came 0.35 s later. Its 0.3 s of lateness is capped at 0.2, and
    // the delay becomes 0.15 + 0.2.
    EXPECT_DOUBLE_EQ(playback.jitter, 0.2);
    EXPECT_DOUBLE_EQ(playback.delay(), 0.35);
    playback.observe(pose_at(0.15), 100.45);
    // A punctual pose lowers the jitter by 0.5 %, to 0.199, so the delay shrinks gradually.
    EXPECT_DOUBLE_EQ(playback.jitter, 0.2 * 0.995);
    // Set by hand past its usual cap to show that delay() has a limit of its own: 0.15 + 0.3 would
    // be 0.45.
    playback.jitter = 0.3;
    EXPECT_DOUBLE_EQ(playback.delay(), 0.35);
}

struct RestartRow {
    const char* name;
    double at;
    float x;
    double now;
    bool restarts;
};

void PrintTo(const RestartRow& row, std::ostream* os) {
    *os << row.name;
}

class TransformPlaybackRestart : public testing::TestWithParam<RestartRow> {};

TEST_P(TransformPlaybackRestart, RestartsOnDisorderGapsAndJumps) {
    TransformPlayback playback;
    // These times are exact binary fractions, so the row with a gap of exactly 1 s is not upset by
    // rounding.
    playback.observe(pose_at(1.0), 10.0);
    playback.observe(pose_at(1.125), 10.125);
    (void)playback.sample(10.125);
    const RestartRow& row = GetParam();
    playback.observe(pose_at(row.at, row.x), row.now);
    EXPECT_EQ(playback.poses.size(), row.restarts ? 1u : 3u);
    // The sample taken above set this field. A restart clears it, so the next sample holds like a
    // first one.
    EXPECT_EQ(playback.last_sample_at.has_value(), !row.restarts);
    EXPECT_EQ(playback.last_observed_at, row.now);
    if (row.restarts) {
        EXPECT_DOUBLE_EQ(*playback.playback_time, row.at - 0.15);
        EXPECT_EQ(playback.jitter, 0.0);
    }
}

// The pose before each row is 1.125, received at 10.125. An arrival at 11.1875 is 1.0625 s later
// and restarts, while 11.125 is exactly 1 s later and does not. The 10 m jumps show that distance
// alone does not decide: over 10 ms it is 1000 m/s and restarts, over 50 ms it is 200 m/s and
// passes.
INSTANTIATE_TEST_SUITE_P(
    Rows, TransformPlaybackRestart,
    testing::Values(RestartRow{"in_order", 1.25, 0.0f, 10.25, false},
                    RestartRow{"out_of_order", 1.0625, 0.0f, 10.25, true},
                    RestartRow{"local_clock_back", 1.25, 0.0f, 10.0625, true},
                    RestartRow{"gap_over_1_s", 1.25, 0.0f, 11.1875, true},
                    RestartRow{"gap_of_1_s", 1.25, 0.0f, 11.125, false},
                    RestartRow{"jump_10_m_in_10_ms", 1.135, 10.0f, 10.135, true},
                    RestartRow{"jump_10_m_in_50_ms", 1.175, 10.0f, 10.175, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransformPlayback, KeepsTheNewest32) {
    TransformPlayback playback;
    for (int i = 0; i < 33; ++i) {
        playback.observe(pose_at(i * 0.05), 1.0 + i * 0.05);
    }
    EXPECT_EQ(playback.poses.size(), 32u);
    // The poses run from 0.0 to 1.6, so the one dropped is 0.0.
    EXPECT_DOUBLE_EQ(playback.poses.oldest().at, 0.05);
}

TEST(TransformPlayback, StallJumpsForwardNeverBack) {
    TransformPlayback playback;
    playback.observe(pose_at(10.0), 0.0);
    playback.observe(pose_at(10.5), 0.5);
    (void)playback.sample(0.5);  // holds at 9.85
    (void)playback.sample(1.1);  // 0.6 s later: a stall
    // The stall goes straight to the newest pose less the delay, 10.35. Adding the 0.6 s to 9.85
    // would have given 10.45.
    EXPECT_DOUBLE_EQ(*playback.playback_time, 10.5 - 0.15);

    // Already closer to the newest than the delay: a stall leaves it where it is.
    playback.playback_time = 10.45;
    (void)playback.sample(1.8);
    EXPECT_DOUBLE_EQ(*playback.playback_time, 10.45);
}

TEST(TransformPlayback, NeverPassesTheNewestPose) {
    TransformPlayback playback;
    playback.observe(pose_at(10.0), 0.0);
    (void)playback.sample(0.0);
    // Steps of 20 ms are too short to count as a stall. They add up to 0.8 s, far more than the
    // 0.15 s left before the newest pose, so the time has to stop there.
    for (int i = 1; i <= 40; ++i) {
        (void)playback.sample(i * 0.02);
    }
    EXPECT_DOUBLE_EQ(*playback.playback_time, 10.0);
}

// Poses sent every 50 ms arrive 40 ms late plus up to 100 ms of random extra lateness, and are
// sampled at 60 frames per second.
TEST(TransformPlayback, JitteredArrivalsKeepDelayAndRateInBand) {
    TransformPlayback playback;
    // A fixed seed makes the run repeatable with a given standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> extra(0.0, 0.1);
    double next_send = 100.0;
    double arrival = 0.04 + extra(random);
    double previous_time = 0.0;
    std::optional<double> previous_now;
    double lag_sum = 0.0;
    int lag_count = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const double now = frame / 60.0;
        // Arrivals keep their order: a late pose holds back the ones after it.
        while (arrival <= now) {
            playback.observe(pose_at(next_send, static_cast<float>(next_send)), now);
            next_send += 0.05;
            // If one pose arrives at 0.14 and the next, sent at 0.05, would arrive at 0.09, the
            // maximum moves the second to 0.14 as well.
            arrival = std::max(arrival, (next_send - 100.0) + 0.04 + extra(random));
        }
        if (!playback.sample(now)) {
            continue;
        }
        const double time = *playback.playback_time;
        const double newest = playback.poses.newest().at;
        EXPECT_LE(time, newest);
        EXPECT_GE(playback.delay(), 0.15);
        EXPECT_LE(playback.delay(), 0.35);
        EXPECT_LE(playback.jitter, 0.2);
        // Time stops at the newest pose, where the rate may fall below the band, so such frames
        // are left out.
        if (previous_now && time < newest) {
            const double rate = (time - previous_time) / (now - *previous_now);
            // Playback may run up to 8 % slow or fast to correct its lag; the 1e-9 allows for
            // rounding.
            EXPECT_GE(rate, 0.92 - 1e-9);
            EXPECT_LE(rate, 1.08 + 1e-9);
        }
        // The first 300 frames, 5 s, are left for the playback to settle.
        if (frame >= 300) {
            lag_sum += newest - time;
            ++lag_count;
        }
        previous_time = time;
        previous_now = now;
    }
    // Settled: on average the playback runs the aimed delay behind, give or take one send period.
    ASSERT_GT(lag_count, 0);
    const double mean_lag = lag_sum / lag_count;
    EXPECT_GT(mean_lag, playback.delay() - 0.05);
    EXPECT_LT(mean_lag, playback.delay() + 0.05);
}

}  // namespace
