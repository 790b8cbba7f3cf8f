// The diagnostic panel option opens the games panel once the world is there, one time only.
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>

#include "kovali/app/smoke_system.hpp"

namespace {

TEST(SmokePanels, TheGamesPanelOpensOnceTheWorldIsReady) {
    engine::app::App app;
    kovali::Config config;
    config.smoke_panel = kovali::SmokePanel::games;
    app.insert_resource(kovali::Settings(std::move(config)));
    app.insert_resource(engine::time::RealTime{});
    app.insert_resource(kovali::Smoke{});
    app.insert_resource(kovali::WorldState{});
    app.insert_resource(city_stream::CityStream{});
    app.insert_resource(kovali::GamesUi{});
    app.add_message<engine::app::AppExit>();
    app.add_systems(engine::app::Update, engine::ecs::system<&kovali::smoke::smoke>());

    ASSERT_TRUE(app.update());
    EXPECT_FALSE(app.world().resource<kovali::GamesUi>().open) << "before the world";
    app.world().resource_mut<kovali::WorldState>().world_ready = true;
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(app.world().resource<kovali::GamesUi>().open);

    // Closed by the player, it stays closed.
    app.world().resource_mut<kovali::GamesUi>().open = false;
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(app.world().resource<kovali::GamesUi>().open);
}

}  // namespace
