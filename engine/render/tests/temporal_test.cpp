// Temporal anti-aliasing's jitter sequence and when its history is used.
#include <gtest/gtest.h>

#include <engine/render/temporal.hpp>

namespace engine::render {
namespace {

// Frame n takes element n + 1 of the Halton sequence, base 2 for x and base 3 for y, less a half
// to centre it on the pixel. Frame 4 uses element 5: 5/8 - 1/2 = 0.125 and 7/9 - 1/2 = 5/18.
TEST(TaaJitter, FollowsTheHaltonSequenceAndRepeats) {
    const glm::vec2 expected[] = {
        {0.0F, -1.0F / 6.0F},     {-0.25F, 1.0F / 6.0F},    {0.25F, -7.0F / 18.0F},
        {-0.375F, -1.0F / 18.0F}, {0.125F, 5.0F / 18.0F},   {-0.125F, -5.0F / 18.0F},
        {0.375F, 1.0F / 18.0F},   {-0.4375F, 7.0F / 18.0F},
    };
    // The table holds eight entries and is indexed by the frame, so a longer period needs more
    // rows.
    for (std::uint64_t frame = 0; frame < taa_jitter_period; ++frame) {
        const glm::vec2 j = taa_jitter(frame);
        EXPECT_NEAR(j.x, expected[frame].x, 1e-6) << frame;
        EXPECT_NEAR(j.y, expected[frame].y, 1e-6) << frame;
        EXPECT_EQ(taa_jitter(frame + taa_jitter_period), j);
        EXPECT_LT(std::abs(j.x), 0.5F);
        EXPECT_LT(std::abs(j.y), 0.5F);
    }
}

TEST(TaaJitter, MovesTheProjectedPointByThePixels) {
    const glm::mat4 projection(1.0F);
    // Clip space is two units wide, so half a pixel of 100 is 2 * 0.5 / 100 = 0.01. The shift sits
    // in the z column, and the depth of -1 turns its sign.
    const glm::mat4 moved = jittered_projection(projection, {0.5F, -0.25F}, {100, 50});
    // A point at depth -1 (w = 1 for this projection after the jitter column acts on z).
    const glm::vec4 p = moved * glm::vec4(0.0F, 0.0F, -1.0F, 1.0F);
    EXPECT_NEAR(p.x, -2.0F * 0.5F / 100.0F, 1e-6);
    EXPECT_NEAR(p.y, 2.0F * 0.25F / 50.0F, 1e-6);
}

// The history was written in frame 9, so only frame 10 may use it. Each failing case departs from
// the first in one respect.
TEST(TaaHistory, IsUsedOnlyForTheNextFrameOfTheSameSizeWithoutReset) {
    TaaHistory history;
    history.valid = true;
    history.size = {64, 32};
    history.frame = 9;
    struct Case {
        const char* name;
        bool valid;
        glm::uvec2 size;
        bool reset;
        std::uint64_t frame;
        bool usable;
    };
    const Case cases[] = {
        {"next frame", true, {64, 32}, false, 10, true},
        {"reset", true, {64, 32}, true, 10, false},
        {"resized", true, {64, 48}, false, 10, false},
        {"skipped a frame", true, {64, 32}, false, 11, false},
        {"never drawn", false, {64, 32}, false, 10, false},
    };
    for (const Case& c : cases) {
        TaaHistory h = history;
        h.valid = c.valid;
        EXPECT_EQ(taa_history_usable(h, c.size, c.reset, c.frame), c.usable) << c.name;
    }
}

}  // namespace
}  // namespace engine::render
