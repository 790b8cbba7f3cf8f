// The environment update over the real `receive`: what the server's day and weather become
// in `EnvironmentState` frame by frame.

#include <gtest/gtest.h>

#include "kovali/environment/world_environment.hpp"
#include "support/mirror_app.hpp"

namespace {

using namespace mirror_test;
using kovali::EnvironmentModelState;
using kovali::EnvironmentState;

// A server update carrying all three environment parts: an 18:00 clock, rain at 80% and the
// shelter policy. Callers that send several give each a higher tick.
Event rainy_evening(std::vector<protocol::EntityState> entities, std::uint64_t tick,
                    std::vector<protocol::WeatherShelterZone> shelters = {}) {
    protocol::WorldUpdate update;
    update.entities = std::move(entities);
    update.server_tick = tick;
    protocol::EnvironmentPresentationState presentation;
    presentation.schema_version = 1;
    presentation.day_night_enabled = true;
    presentation.weather_enabled = true;
    presentation.time_of_day_hours = 18.0F;
    // 1440 clock minutes in 1800 seconds, so each real second moves the clock by 0.8 minutes.
    presentation.day_length_seconds = 1800.0F;
    update.environment_presentation = presentation;
    protocol::WeatherState weather;
    weather.schema_version = 1;
    weather.world_id = "city";
    weather.profile_id = "RAIN";
    // 8000 basis points are 80%, in step with the precipitation of 0.8 on the next line.
    weather.intensity_basis_points = 8000;
    weather.precipitation = 0.8F;
    weather.visibility_multiplier = 1.0F;
    update.weather_state = weather;
    protocol::WeatherPolicyState policy;
    policy.schema_version = 1;
    policy.shelter_zones = std::move(shelters);
    update.weather_policy = policy;
    return Event(Event::Server{protocol::ServerMessage{std::move(update)}});
}

// A box reaching 2 units each way from its centre, so one at (0, 0) covers x and z from -2 to 2.
// Its 2000 basis points are the 0.2 of exposure left underneath.
protocol::WeatherShelterZone awning(float x, float z) {
    protocol::WeatherShelterZone zone;
    zone.center_x = x;
    zone.center_z = z;
    zone.half_x = zone.half_y = zone.half_z = 2.0F;
    zone.attenuation_basis_points = 2000;
    return zone;
}

TEST(WorldEnvironment, RainyEveningReachesTheStateOverSomeFrames) {
    MirrorApp app({.environment = true});
    app.frame();
    EXPECT_EQ(app.world().resource<EnvironmentState>(), EnvironmentState{}) << "noon, no weather";

    app.frame({ack(7), rainy_evening({player(7)}, 1)});
    // A copy, not a reference: later frames change the resource.
    const EnvironmentState first = app.world().resource<EnvironmentState>();
    EXPECT_NEAR(first.hour, 18.0F, 0.01F);
    EXPECT_TRUE(first.weather);
    EXPECT_TRUE(first.day_night);
    // The snapshot already says 0.8, but the shown rain approaches it over the following frames
    // instead of jumping.
    EXPECT_LT(first.rain, 0.1F) << "the rain eases in";

    for (int i = 0; i < 1200; ++i)
        app.frame();  // twenty seconds
    const EnvironmentState later = app.world().resource<EnvironmentState>();
    EXPECT_GT(later.rain, 0.75F);
    EXPECT_GT(later.cloud, 0.7F);
    EXPECT_GT(later.wetness, 0.5F);
    // Twenty seconds of a 30-minute day are 16 minutes of the clock.
    EXPECT_EQ(later.label(), "18:16 | Rain 80%");
}

TEST(WorldEnvironment, StartOversAndSnapshotsReachTheModelInTheOrderTheyArrived) {
    MirrorApp app({.environment = true});
    // Both events arrive in one frame, so handling them by kind instead of by arrival could let
    // the snapshot outlive the disconnect.
    app.frame({rainy_evening({}, 1, {awning(0, 0)}), Event(Event::Disconnected{})});
    EXPECT_EQ(app.world().resource<EnvironmentState>(), EnvironmentState{})
        << "the disconnect after the snapshot starts the environment over in the same frame";
    // Checked apart from the published state, since a shelter left in the model would go on
    // affecting exposure.
    EXPECT_TRUE(app.world().resource<EnvironmentModelState>().model.shelters().empty());

    // An acknowledgement starts over too; the snapshot behind it in the same drain is kept.
    MirrorApp again({.environment = true});
    // The first snapshot has no shelter and the last has one, so a count of one and an hour of 18
    // can only come from the snapshot after the acknowledgement.
    again.frame({rainy_evening({}, 1), ack(7), rainy_evening({}, 2, {awning(0, 0)})});
    const EnvironmentState seen = again.world().resource<EnvironmentState>();
    EXPECT_NEAR(seen.hour, 18.0F, 0.01F);
    EXPECT_TRUE(seen.day_night);
    EXPECT_EQ(again.world().resource<EnvironmentModelState>().model.shelters().size(), 1u);
}

TEST(WorldEnvironment, ExposureAtTheLocalPlayer) {
    MirrorApp app({.environment = true});
    // Player 8 is in the update, but no acknowledgement has named a local player, so exposure
    // stays at its open-air value of 1 despite the awning.
    app.frame({rainy_evening({player(8)}, 1, {awning(0, 0)})});
    EXPECT_EQ(app.world().resource<EnvironmentModelState>().exposure, 1.0F)
        << "no local player yet";

    app.frame({ack(7), rainy_evening({player(7, 0.5F, 0.5F)}, 2, {awning(0, 0)})});
    // The player at 0.5, 0.5 is inside the awning's reach of 2, so 2000 basis points come through
    // as 0.2.
    EXPECT_FLOAT_EQ(app.world().resource<EnvironmentModelState>().exposure, 0.2F);

    // The local player is placed by the movement predictor; here the test moves it.
    app.world().get_mut<engine::transform::Transform>(app.entity(7))->translation = {10, 0, 0};
    // No new snapshot is sent: exposure has to follow the transform, and x = 10 is well outside
    // the awning.
    app.frame();
    EXPECT_FLOAT_EQ(app.world().resource<EnvironmentModelState>().exposure, 1.0F)
        << "out in the rain";
}

// Calls the publishing step directly, without an app, so the times and the debug hour are plain
// arguments.
TEST(WorldEnvironment, DebugHourReplacesOnlyTheShownHour) {
    EnvironmentModelState model;
    EnvironmentState state;
    protocol::EnvironmentPresentationState presentation;
    presentation.schema_version = 1;
    presentation.time_of_day_hours = 18.0F;
    // The two null pointers mean that this observation brings no weather and no policy.
    model.model.observe(&presentation, nullptr, nullptr, 0.0);

    kovali::world::publish_environment(1.0, 6.5F, model, state, std::nullopt);
    EXPECT_EQ(state.hour, 6.5F);
    EXPECT_FLOAT_EQ(model.model.current().hour, 18.0F) << "the model keeps the server's hour";

    // With no debug hour the state is filled from the model again, so the 6.5 must not have been
    // written back into it.
    kovali::world::publish_environment(2.0, std::nullopt, model, state, std::nullopt);
    EXPECT_FLOAT_EQ(state.hour, 18.0F) << "back to the server's hour without the file";
}

}  // namespace
