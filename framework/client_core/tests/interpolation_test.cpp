/*
 * Checks a buffer of timed poses: sampling blends between neighbouring poses and holds the end
 * pose outside their range, while pushing either appends or starts the buffer over. Each test
 * fills a buffer of its own, so no state passes between tests. The time and jump limits are
 * covered by two row tables, whose rows become separately named test cases.
 */
#include "client_core/interpolation.hpp"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

namespace {

using interpolation::Buffer;
using interpolation::Pose;

const glm::vec3 up(0.0f, 1.0f, 0.0f);

Pose pose_at(double at, glm::vec3 position, float yaw = 0.0f) {
    return Pose{.rotation = glm::angleAxis(yaw, up), .at = at, .position = position};
}

TEST(PoseBuffer, EmptyHasNoSample) {
    EXPECT_FALSE(Buffer{}.sample(1.0));
}

TEST(PoseBuffer, OnePoseAnswersEveryTime) {
    Buffer buffer;
    buffer.push(pose_at(1.0, {1, 2, 3}));
    // With a single pose there is nothing to blend, so the result carries the pose's own time 1.0
    // and not the requested one.
    for (const double t : {-10.0, 1.0, 1e9}) {
        const std::optional<Pose> s = buffer.sample(t);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->at, 1.0);
        EXPECT_EQ(s->position, glm::vec3(1, 2, 3));
    }
}

struct SampleRow {
    const char* name;
    double t;
    // Time the result must carry: the requested time between the poses, the end pose's own time
    // outside them.
    double at;
    float x;
    float yaw;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the row type's
// namespace. Failures then print the row's name instead of its raw bytes.
void PrintTo(const SampleRow& row, std::ostream* os) {
    *os << row.name;
}

class PoseBufferSample : public testing::TestWithParam<SampleRow> {};

TEST_P(PoseBufferSample, InterpolatesOnlyBetweenPoses) {
    Buffer buffer;
    buffer.push(pose_at(1.0, {0, 0, 0}, 0.0f));
    // The poses lie 0.1 s, 2 m and 1 rad apart, so t = 1.05 is halfway and must give x = 1 and a
    // yaw of 0.5.
    buffer.push(pose_at(1.1, {2, 0, 0}, 1.0f));
    const SampleRow& row = GetParam();
    const std::optional<Pose> s = buffer.sample(row.t);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->at, row.at);
    EXPECT_NEAR(s->position.x, row.x, 1e-5f);
    EXPECT_NEAR(glm::angle(s->rotation), row.yaw, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rows, PoseBufferSample,
                         testing::Values(SampleRow{"midpoint", 1.05, 1.05, 1.0f, 0.5f},
                                         SampleRow{"before_oldest", 0.5, 1.0, 0.0f, 0.0f},
                                         SampleRow{"after_newest", 2.0, 1.1, 2.0f, 1.0f},
                                         SampleRow{"on_newest", 1.1, 1.1, 2.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PushRow {
    const char* name;
    double second_at;
    float second_x;
    // 1 if the second push discarded the first pose, 2 if it was appended.
    std::size_t size;
};

void PrintTo(const PushRow& row, std::ostream* os) {
    *os << row.name;
}

class PoseBufferPush : public testing::TestWithParam<PushRow> {};

TEST_P(PoseBufferPush, JumpsAndEarlierTimesRestart) {
    Buffer buffer;
    buffer.push(pose_at(1.0, {0, 0, 0}));
    const PushRow& row = GetParam();
    // The first pose is at x = 0, so second_x is the jump itself. Both limits are exclusive: 8 m
    // and an equal time still append.
    buffer.push(pose_at(row.second_at, {row.second_x, 0, 0}));
    EXPECT_EQ(buffer.size(), row.size);
    EXPECT_EQ(buffer.newest().position.x, row.second_x);
}

INSTANTIATE_TEST_SUITE_P(Rows, PoseBufferPush,
                         testing::Values(PushRow{"jump_8_01_m_restarts", 1.1, 8.01f, 1},
                                         PushRow{"jump_8_5_m_restarts", 1.1, 8.5f, 1},
                                         PushRow{"exactly_8_m_appends", 1.1, 8.0f, 2},
                                         PushRow{"earlier_at_restarts", 0.9, 1.0f, 1},
                                         PushRow{"equal_at_appends", 1.0, 1.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PoseBuffer, KeepsTheNewest24) {
    Buffer buffer;
    // The times run from 0.0 to 2.4, and the 25th push drops just the pose at 0.0. Steps of 0.1 m
    // stay far below the jump limit, which would otherwise empty the buffer.
    for (int i = 0; i < 25; ++i) {
        buffer.push(pose_at(i * 0.1, {i * 0.1f, 0, 0}));
    }
    EXPECT_EQ(buffer.size(), 24u);
    EXPECT_DOUBLE_EQ(buffer.oldest().at, 0.1);
    EXPECT_DOUBLE_EQ(buffer.newest().at, 2.4);
}

TEST(PoseBuffer, EqualTimesDoNotDivideByZero) {
    Buffer buffer;
    buffer.push(pose_at(1.0, {0, 0, 0}));
    buffer.push(pose_at(1.0, {1, 0, 0}));
    const std::optional<Pose> s = buffer.sample(1.0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->position.x, 0.0f);  // the oldest pose is already at t
    // This time lies just past two poses whose time difference is zero; a blend fraction divided
    // by that difference would not be finite.
    const std::optional<Pose> later = buffer.sample(1.0 + 1e-12);
    ASSERT_TRUE(later);
    EXPECT_TRUE(std::isfinite(later->position.x));
}

}  // namespace
