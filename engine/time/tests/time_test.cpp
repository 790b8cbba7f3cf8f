/*
 * Drives the clocks through whole app frames with a manual source, and checks the steady source on
 * its own. A system in Update records both clocks each frame, after the First schedule has
 * advanced them. The clocks count whole nanoseconds, so the doubles can be compared exactly.
 */
#include <engine/time/time_plugin.hpp>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace std::chrono_literals;

struct Samples {
    std::vector<double> game_delta;
    std::vector<double> real_elapsed;
};

void use_manual_time(app::App& app, time::Duration step) {
    // Inserted before the plugin, which keeps it.
    app.insert_resource(time::TimeSource::manual(step));
    app.add_plugins(time::TimePlugin{});
    app.init_resource<Samples>();
    app.add_systems(app::Update, [](ecs::Res<time::Time> game, ecs::Res<time::RealTime> real,
                                    ecs::ResMut<Samples> samples) {
        samples->game_delta.push_back(game->delta_secs_f64());
        samples->real_elapsed.push_back(real->elapsed_secs_f64());
    });
}

TEST(Time, ManualSourceDrivesBothClocks) {
    app::App app;
    use_manual_time(app, 16ms);
    ASSERT_TRUE(app.update());
    app.world().resource_mut<time::TimeSource>().advance(4ms);
    ASSERT_TRUE(app.update());
    const auto& s = app.world().resource<Samples>();
    // The first frame takes the 16 ms step alone; the second adds the queued 4 ms, giving 20 ms
    // and 36 ms elapsed.
    EXPECT_EQ(s.game_delta, (std::vector<double>{0.016, 0.020}));
    EXPECT_EQ(s.real_elapsed, (std::vector<double>{0.016, 0.036}));
    EXPECT_EQ(app.world().resource<time::Time>().frame(), 2u);
}

TEST(Time, GameClockClampsLongFramesPausesAndScales) {
    app::App app;
    // With a zero step, each frame's delta is exactly what advance() queued before it.
    use_manual_time(app, 0ms);
    app.world().resource_mut<time::TimeSource>().advance(2s);
    ASSERT_TRUE(app.update());  // clamped to 250 ms
    app.world().resource_mut<time::Time>().pause();
    app.world().resource_mut<time::TimeSource>().advance(100ms);
    ASSERT_TRUE(app.update());  // paused
    app.world().resource_mut<time::Time>().unpause();
    app.world().resource_mut<time::Time>().set_relative_speed(0.5);
    app.world().resource_mut<time::TimeSource>().advance(100ms);
    ASSERT_TRUE(app.update());
    const auto& s = app.world().resource<Samples>();
    // In the third frame 100 ms at half speed gives 50 ms; the time that passed during the pause
    // is not made up.
    EXPECT_EQ(s.game_delta, (std::vector<double>{0.25, 0.0, 0.05}));
    // Real time ignores clamp, pause and speed: 2 s, then 100 ms twice.
    EXPECT_EQ(s.real_elapsed, (std::vector<double>{2.0, 2.1, 2.2}));
}

TEST(Time, SteadySourceStartsWithZeroDelta) {
    time::TimeSource source = time::TimeSource::steady();
    EXPECT_EQ(source.next_delta(), time::Duration::zero());
    EXPECT_GE(source.next_delta(), time::Duration::zero());
}

}  // namespace
