/*
 * Feeds mission updates to a fresh MissionState through observe() and checks what it keeps: the
 * bounded grapple range, the run counter and the parsed view. The updates come from one helper,
 * and the second argument of observe() rises from call to call within a test. The stage test
 * writes its document with the gameplay library's own writer, so writer and reader have to agree.
 */
#include "kovali/client/mission_state.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "kovali/gameplay/mission/view.hpp"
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
    // Finite values are held within 0 to 120, but infinity gives 0 and not 120, so a plain clamp
    // would not pass.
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
    // A repeated phase or a change to "complete" belongs to the same run. The empty phase below
    // clears the view, and the next "active" update then counts as run 2.
    mission.observe(update("complete"), 3.0);
    EXPECT_EQ(mission.run, 1U);
    mission.observe(update(""), 4.0);
    EXPECT_FALSE(mission.view);
    mission.observe(update("active"), 5.0);
    EXPECT_EQ(mission.run, 2U);
}

TEST(MissionState, TheStageComesFromTheMissionViewDocument) {
    kovali_gameplay::MissionView written;
    written.id = "m1";
    written.title = "Heist";
    written.city = false;
    written.show.origin = {100.0F, 0.0F, 10.0F};
    kovali_gameplay::Pawn pawn;
    pawn.id = 7;
    pawn.goal = kovali_gameplay::Vec3{-20.0F, 0.0F, -10.0F};
    written.show.pawns.push_back(pawn);
    const auto json = kovali_gameplay::write_mission_view(written);
    ASSERT_TRUE(json) << json.error();

    kovali::MissionState mission;
    protocol::MissionUpdate u = update("active", 50.0F);
    u.view_json = json->dump();
    mission.observe(u, 1.0);
    ASSERT_TRUE(mission.view);
    EXPECT_FALSE(mission.view->city);
    EXPECT_FLOAT_EQ(mission.view->show.origin.x, 100.0F);
    ASSERT_EQ(mission.view->show.pawns.size(), 1U);
    ASSERT_TRUE(mission.view->show.pawns[0].goal);
    EXPECT_FLOAT_EQ(mission.view->show.pawns[0].goal->x, -20.0F);

    u.view_json = "{\"id\": \"m1\"}";  // no stage: it does not read
    mission.observe(u, 2.0);
    // The view itself is still there, but the pawn from the earlier document must not linger.
    EXPECT_TRUE(mission.view->show.pawns.empty());
}

}  // namespace
