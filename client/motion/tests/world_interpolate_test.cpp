// Player placement: remote players 100 ms behind their snapshots, the local player at the
// predictor's pose, and the walking animation the prediction shows.

#include <gtest/gtest.h>

#include "kovali/world/show_stage.hpp"
#include "support/mirror_app.hpp"

namespace {

using namespace mirror_test;
using engine::transform::Transform;

// The player must already have an entity, so a snapshot with this id has to come first.
glm::vec3 placed(MirrorApp& app, std::uint32_t id) {
    return app.get<Transform>(app.entity(id))->translation;
}

// Snapshots 0.1 s apart moving the player 1 m along x each time; one frame per snapshot.
void walk(MirrorApp& app, std::uint32_t id, int snapshots) {
    // Snapshots are numbered from 1 while x starts at 0, so three of them end at x 2.
    for (int i = 0; i < snapshots; ++i)
        app.frame({snapshot({player(id, static_cast<float>(i), 0)}, i + 1)}, 0.1);
}

TEST(WorldInterpolate, RemotePlayersAreDrawnATenthBehind) {
    MirrorApp app({.interpolate = true});
    app.frame({ack(1)});
    walk(app, 2, 3);  // poses at x 0, 1, 2, received 0.1 s apart; frame clock at the last one
    EXPECT_NEAR(placed(app, 2).x, 1.0F, 1e-4F) << "the pose received 0.1 s ago";
    // The sampled time is now 0.05 s before the newest snapshot, midway between x 1 and x 2.
    app.frame({}, 0.05);
    EXPECT_NEAR(placed(app, 2).x, 1.5F, 1e-4F) << "halfway to the newest";
    // In total 0.25 s after the newest snapshot, so the sampled time lies 0.15 s beyond it and the
    // last pose holds.
    app.frame({}, 0.2);
    EXPECT_NEAR(placed(app, 2).x, 2.0F, 1e-4F) << "no extrapolation past the newest";
}

TEST(WorldInterpolate, AnEmptyBufferLeavesTheTransform) {
    MirrorApp app({.interpolate = true});
    app.frame({snapshot({player(2, 5, 5)})});
    const ecs::Entity e = app.entity(2);
    app.world().get_mut<kovali::Player>(e)->buffer.clear();
    // A position that no snapshot carried, so any write by the interpolation would show.
    app.world().get_mut<Transform>(e)->translation = glm::vec3(9, 9, 9);
    app.frame();
    EXPECT_EQ(placed(app, 2), glm::vec3(9, 9, 9));
}

TEST(WorldInterpolate, WithPredictionOffTheLocalPlayerIsPlacedLikeARemoteOne) {
    MirrorApp app({.interpolate = true});
    // The ack below still names player 1 as the local one; this flag alone keeps it off the
    // predictor.
    app.world().resource_mut<prediction::LocalPrediction>().enabled = false;
    app.frame({ack(1)});
    for (int i = 0; i < 3; ++i)
        app.frame(
            {snapshot({player(1, static_cast<float>(i), 0), player(2, static_cast<float>(i), 0)},
                      i + 1)},
            0.1);
    // Sampling 0.1 s behind lands 0.06 s before the newest snapshot: 2 - 0.6 = 1.4. Both players
    // take the same path through the code, so their positions are compared exactly.
    app.frame({}, 0.04);
    EXPECT_EQ(placed(app, 1), placed(app, 2));
    EXPECT_NEAR(placed(app, 1).x, 1.4F, 1e-4F);
}

TEST(WorldInterpolate, WithoutAnAckThereIsNoLocalPlayerToPredict) {
    MirrorApp app({.interpolate = true});
    // Prediction is not switched off here; the missing local player id is what sends player 1 to
    // the delayed buffer.
    walk(app, 1, 3);
    EXPECT_NEAR(placed(app, 1).x, 1.0F, 1e-4F);
}

TEST(WorldInterpolate, TheLocalPlayerStandsAtThePredictorsPose) {
    MirrorApp app({.interpolate = true});
    app.frame({ack(1)});
    walk(app, 1, 3);
    const auto& predictor = app.world().resource<prediction::LocalPrediction>().predictor;
    // The delayed buffer pose would be 1.0 too, so the position alone cannot tell whether the
    // predictor was fed; its samples show that it was.
    ASSERT_FALSE(predictor.samples.empty());
    // With no clock offset the blend stays 0: the shown pose is the delayed server pose.
    EXPECT_NEAR(placed(app, 1).x, 1.0F, 1e-4F);
}

// The predictor moving the local player: its walk replaces the server's idle, an action
// animation stays, and a lead worth showing is reported at most once a second.
TEST(WorldInterpolate, TheLocalPlayerWalksAheadWithThePrediction) {
    // Idle is a walking state that the prediction may replace, Jump an action that it must leave
    // alone.
    for (const char* server : {"Idle", "Jump"}) {
        MirrorApp app({.interpolate = true});
        app.frame({ack(1)});
        for (int i = 0; i < 3; ++i) {
            auto state = player(1);
            state.animation_state = server;
            app.frame({snapshot({state}, i + 1)}, 0.1);
        }
        auto& predictor = app.world().resource_mut<prediction::LocalPrediction>().predictor;
        // Set by hand so that the prediction takes full effect: a blend of 1 is above the 0.5 from
        // which the animation is replaced.
        predictor.input_offset = 0.0;
        predictor.motion.free = true;
        predictor.motion.walk_speed = 4.0F;
        predictor.motion.run_speed = 8.0F;
        predictor.blend = 1.0F;
        // Capturing starts after the set-up frames, so only lines from the loop below are counted.
        Printed out;
        for (int i = 0; i < 90; ++i) {
            // Read before the frame from the real clock, the clock that the interpolation also
            // hands to the predictor.
            const double now = app.world().resource<engine::time::RealTime>().elapsed_secs_f64();
            predictor.intend(now, 1.0F, 0.0F, true, false);
            app.frame();
        }
        const std::string printed = out.take();
        const auto* shown = app.get<kovali::Player>(app.entity(1));
        EXPECT_EQ(shown->animation, std::string(server) == "Idle" ? "Run" : "Jump") << server;
        EXPECT_GT(placed(app, 1).x, 0.5F) << "ahead of the server pose";
        // rfind from position 0 checks that the output begins with the text; the search from
        // position 1 below would find a second line.
        EXPECT_EQ(printed.rfind("PREDICT lead_m=", 0), 0u) << printed;
        EXPECT_NE(printed.find(" covers_ms="), std::string::npos) << printed;
        EXPECT_EQ(printed.find("PREDICT", 1), std::string::npos) << "one line in 1.5 s";
    }
}

struct AnimationCase {
    const char* server;
    bool moving, running;
    // Empty means that the server's animation stays.
    std::optional<std::string_view> shown;
};

TEST(WorldInterpolate, PredictedWalkingAnimation) {
    // Running without moving gives Idle, running makes no difference in water, and lower-case
    // "idle" is not recognised.
    const AnimationCase cases[] = {
        {"Idle", true, true, "Run"},         {"Idle", true, false, "Walk"},
        {"Run", false, false, "Idle"},       {"Walk", false, true, "Idle"},
        {"Swim", false, false, "Tread"},     {"Tread", true, true, "Swim"},
        {"Jump", true, true, std::nullopt},  {"idle", true, false, std::nullopt},
        {"Hit", false, false, std::nullopt},
    };
    for (const AnimationCase& c : cases) {
        EXPECT_EQ(kovali::world::predicted_animation(c.server, c.moving, c.running), c.shown)
            << c.server << " moving=" << c.moving << " running=" << c.running;
    }
}

TEST(WorldInterpolate, CollisionRayTakesTheNearerSource) {
    city_stream::CityStream city;  // nothing installed: never hit
    kovali::ShowStage stage;
    // The box is centred at x 5 and reaches 1 m to each side, so a ray going east from the origin
    // meets it at 4.
    stage.solids.push_back({glm::vec3(5, 0, 0), glm::vec3(1)});
    const glm::vec3 origin(0, 0, 0);
    const glm::vec3 east(1, 0, 0);
    EXPECT_FALSE(kovali::world::collision_ray(nullptr, nullptr)(origin, east, 10));
    // An empty city gives no hit, so the distance found below can only come from the stage.
    EXPECT_FALSE(kovali::world::collision_ray(&city, nullptr)(origin, east, 10));
    const auto hit = kovali::world::collision_ray(&city, &stage)(origin, east, 10);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(*hit, 4.0F);
    // The ray ends at 3.5, short of the face at 4.
    EXPECT_FALSE(kovali::world::collision_ray(&city, &stage)(origin, east, 3.5F));
}

}  // namespace
