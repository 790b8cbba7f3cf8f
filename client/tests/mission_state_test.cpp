#include "kovali/client/mission_state.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "kovali/protocol/velthorium.hpp"

namespace {

protocol::MissionUpdate update(std::string phase, float grapple = 0.0F) {
    protocol::MissionUpdate u;
    u.phase = std::move(phase);
    u.grapple_range = grapple;
    return u;
}

TEST(MissionState, TheGrappleRangeIsHeldWithinItsBounds) {
    struct Case {
        float given, held;
    };
    const Case cases[] = {{60.0F, 60.0F},
                          {-5.0F, 0.0F},
                          {200.0F, 120.0F},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0F},
                          {std::numeric_limits<float>::infinity(), 0.0F}};
    for (const Case& c : cases) {
        kovali::MissionState mission;
        mission.observe(update("active", c.given), 1.0);
        EXPECT_FLOAT_EQ(mission.grapple_range, c.held) << c.given;
    }
}

TEST(MissionState, EachNewMissionViewCountsARun) {
    kovali::MissionState mission;
    mission.observe(update("active"), 1.0);
    EXPECT_EQ(mission.run, 1U);
    mission.observe(update("active"), 2.0);
    mission.observe(update("complete"), 3.0);
    EXPECT_EQ(mission.run, 1U);
    mission.observe(update(""), 4.0);
    EXPECT_FALSE(mission.view);
    mission.observe(update("active"), 5.0);
    EXPECT_EQ(mission.run, 2U);
}

}  // namespace
