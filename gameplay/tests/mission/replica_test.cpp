// Every mission, run seeded on the harness and saved at several moments: the client's replica of
// the mission view draws prop for prop what the live run draws, and a restored state saves to the
// same text.
#include <gtest/gtest.h>

#include <cmath>

#include "kovali/gameplay/mission/sim.hpp"
#include "kovali/gameplay/mission/view.hpp"

namespace kovali_gameplay::mission {
namespace {

using show::sim::Steer;

struct Course {
    std::string_view id;
    std::vector<Vec3> route;
    bool riders;
};

const std::vector<Course> kCourses{
    {"rooftop_run",
     {{12.0f, 0.0f, 4.0f}, {25.0f, 0.0f, -6.0f}, {40.0f, 0.0f, 10.0f}, {55.0f, 0.0f, 0.0f}},
     false},
    {"street_race",
     {{0.0f, 0.0f, 40.0f}, {80.0f, 0.0f, 40.0f}, {80.0f, 0.0f, 140.0f}, {-20.0f, 0.0f, 120.0f}},
     true},
    {"hot_delivery", {{-35.0f, 0.0f, 20.0f}}, false},
    {"skyline_courier", {}, false},
    {"blackout_run", {}, false},
    {"signal_theft", {}, false},
    {"ghost_grid", {}, false},
    {"drone_nest", {}, false},
    {"road_swarm", {}, true},
};

// Returns void, which gtest's ASSERT macros need. A difference in prop count leaves just this
// helper, before the loop could index past the shorter list, and the caller goes on to its next
// comparison.
void expect_same_scene(const Scene& a, const Scene& b, std::string_view what) {
    ASSERT_EQ(a.props.size(), b.props.size()) << what;
    for (std::size_t i = 0; i < a.props.size(); ++i)
        EXPECT_EQ(a.props[i], b.props[i]) << what << " prop " << i;
}

TEST(MissionReplica, DrawsWhatTheRunDrawsAndSavesTheSame) {
    for (const Course& setup : kCourses) {
        for (std::uint64_t seed : {1u, 77u}) {
            Sim sim(setup.id, seed, 3);
            sim.set_route(setup.route);
            if (setup.riders)
                sim.set_riders(std::vector<std::uint32_t>{1, 2, 3});
            // Players 1 and 2 follow what the mission shows them; player 3 wanders.
            const Sim::Policy policy = [&sim](std::uint32_t id) {
                if (id == 3)
                    return Steer::Move(0.3f, -0.2f);
                const Pawn p = sim.pawn(id);
                if (!p.goal)
                    return Steer::Hold();
                // Distance is measured flat, in x and z, so a goal straight overhead counts as
                // reached. Within 0.3 m the player holds, which also keeps the divisions by len
                // away from zero.
                const Vec3 d = *p.goal - sim.body(id).pos;
                const float len = std::sqrt(d.x * d.x + d.z * d.z);
                return len > 0.3f ? Steer::Move(d.x / len, d.z / len) : Steer::Hold();
            };
            std::size_t checked = 0;
            for (int step = 0; step < 400 && sim.mission.active(); ++step) {
                sim.step(policy);
                // Samples steps 0, 37, 74 and so on up to 370, so one run gives at most 11 checks.
                if (step % 37 != 0)
                    continue;
                ++checked;
                const std::string what =
                    fmt::format("{} seed {} at {}", setup.id, seed, sim.mission.elapsed);
                // The view goes through its text form and back before the replica is built, so a
                // field lost in writing or reading shows up as a different scene.
                const std::string text = write_mission_view(sim.mission.view()).value().dump();
                const auto view = read_mission_view(text);
                ASSERT_TRUE(view) << view.error().text();
                const auto replica = view->replica();
                ASSERT_TRUE(replica) << what;
                // Height of the harness origin above the run's ground. compose gets it as an
                // argument, while the replica has to find it in the view.
                const float h = sim.origin.y - sim.mission.live.ground;
                // No tick runs between these draws: both sides work out the scene 0, 120 and 899
                // ms past the saved moment from the same state, for no viewer and for player 2.
                for (std::uint64_t dt : {0u, 120u, 899u}) {
                    const std::uint64_t t = sim.mission.elapsed + dt;
                    for (const auto viewer : {std::optional<std::uint32_t>{}, std::optional(2u)}) {
                        expect_same_scene(
                            replica->scene(t, viewer),
                            compose(sim.mission.live.mode(), t, viewer, sim.mission.live.fx, h),
                            what);
                    }
                }
                EXPECT_EQ(replica->mode().save().dump(), view->show.state.text) << what;
                EXPECT_EQ(replica->mode().d_banner(view->show.t), view->show.banner) << what;
            }
            // Two checks mean the mission was still active when step 37 began, so the comparison
            // covers more than the opening tick.
            EXPECT_GE(checked, 2u) << setup.id;
        }
    }
}

}  // namespace
}  // namespace kovali_gameplay::mission
