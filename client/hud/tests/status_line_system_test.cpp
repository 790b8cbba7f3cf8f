// The status line as a system: what it counts and where it finds the local player.
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/text.hpp>

#include "kovali/hud/status_line.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace ecs = engine::ecs;

// Runs the status line system alone in an application. No HudState is inserted at first, and the
// clock is never advanced, so each frame has zero length and the line reads 1000 FPS.
struct StatusLineApp : ::testing::Test {
    engine::app::App app;
    ecs::Entity text;

    void SetUp() override {
        app.insert_resource(engine::time::RealTime{});
        support::MirroredWorld world;
        // Tests that need the local player spawn one with this id; it is not entered in the
        // mirror's player table.
        world.local_player = 7;
        world.status = "Connected";
        support::insert_mirrored(app, std::move(world));
        text = app.world().spawn(engine::ui::Text::of("Connecting..."), kovali::Hud{});
        app.add_systems(engine::app::Update, ecs::system<&kovali::hud>());
    }
    kovali::Player player(std::uint32_t id) {
        kovali::Player p;
        p.id = id;
        return p;
    }
    // The system's output is read from the first text span; at() throws if the text has none.
    std::string shown() { return app.world().get<engine::ui::Text>(text)->spans.at(0).text; }
};

TEST_F(StatusLineApp, TheLocalPlayerThePlayersAndTheAvatarsWithoutTheCompanion) {
    // Spawned first and far away, so taking the first player found instead of the one with the
    // local id would show x 50. The coordinates are rounded to the nearest metre: -30.6 becomes
    // -31.
    app.world().spawn(player(3), engine::transform::Transform::from_xyz(50, 0, 50));
    app.world().spawn(player(7), engine::transform::Transform::from_xyz(12.4F, 1, -30.6F));
    app.world().spawn(kovali::avatar::Rig{});
    app.world().spawn(kovali::avatar::Rig{});
    // The rig with a Face is left out of the count, so three rigs give 2 avatars.
    app.world().spawn(kovali::avatar::Rig{}, kovali::Face{});
    app.update();
    const std::string line = shown();
    EXPECT_TRUE(
        line.starts_with("Kovali city | Connected\n"
                         "City | x 12 m / z -31 m | Players 2 | Avatars 2 | 1000 FPS\n"))
        << line;
}

TEST_F(StatusLineApp, WrittenEveryFrameWithoutTheHudStateAndKeptWhileTheFlagIsOff) {
    app.update();
    EXPECT_TRUE(shown().starts_with("Kovali city | Connected\nCity | x 0 m / z 0 m | Players 0"));
    app.insert_resource(kovali::HudState{});
    app.world().resource_mut<kovali::WorldState>().status = "Disconnected";
    app.update();
    // The status has already changed, so the old word proves that the text was left alone while
    // the flag is off, neither rewritten nor cleared.
    EXPECT_TRUE(shown().starts_with("Kovali city | Connected\n"));
    app.world().resource_mut<kovali::HudState>().status_line = true;
    app.update();
    EXPECT_TRUE(shown().starts_with("Kovali city | Disconnected\n"));
    app.insert_resource(kovali::GamesUi{true});
    app.update();
    EXPECT_EQ(shown(), "");
}

TEST_F(StatusLineApp, ARunningRoundShortensTheLineAndAShowRoundHidesIt) {
    // The reference is used across several frames, which relies on nothing replacing the
    // ArcadeState resource in between.
    auto& round = app.world().resource_mut<kovali::ArcadeState>().round;
    round.game_id = "neon_signal";
    app.update();
    EXPECT_FALSE(shown().starts_with("Kovali city | Connected | "));  // no round id: none runs
    round.round_id = "r1";
    app.update();
    EXPECT_TRUE(shown().starts_with("Kovali city | Connected | 1000 FPS\n")) << shown();
    round.game_id = "meteor_storm";
    app.update();
    EXPECT_EQ(shown(), "");
}

}  // namespace
