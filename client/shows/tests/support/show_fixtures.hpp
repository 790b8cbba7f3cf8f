#pragma once
// Show stages for the tests: views of the probe game as a running show writes them, placed in
// the world mirror as the round's game view or as a mission's view, and a headless app with the
// stage plugin stepped frame by frame.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/gameplay/show/live.hpp"
#include "kovali/shows/show_visuals.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/probe_game.hpp"

namespace show_test {

using kovali_gameplay::Kind;
using kovali_gameplay::ShowView;

// The probe game sits in the first show row.
inline constexpr Kind probe_kind = Kind::MeteorStorm;
inline const std::string probe_id{Kind(probe_kind).spec().id};
inline constexpr const char* probe_mission = "signal_theft";

inline kovali::StageRules probe_rules() {
    kovali::StageRules rules;
    rules.games = kovali_gameplay::testing::probe_registry();
    rules.missions = kovali_gameplay::mission::registry().with(
        probe_mission, kovali_gameplay::show::games::entry<kovali_gameplay::testing::Probe>());
    return rules;
}

// A running probe show with two players, ticked to `t` ms.
inline kovali_gameplay::show::Live probe_live(std::uint64_t t, std::uint64_t seed = 3) {
    auto live = *kovali_gameplay::show::Live::create(probe_kind, seed,
                                                     kovali_gameplay::testing::probe_registry());
    live.enrol(1);
    live.enrol(2);
    const std::pair<std::uint32_t, kovali_gameplay::Vec3> at[] = {{1, {0, 0.1F, 0}},
                                                                  {2, {3, 0.1F, 0}}};
    for (std::uint64_t now = 0; now <= t; now += 100)
        live.tick(now, 100, seed, 60000, at);
    return live;
}

// The view at `t` as the server writes it and the client reads it back.
inline ShowView probe_view(std::uint64_t t, bool live = true,
                           kovali_gameplay::Vec3 origin = {0, 0, 0}) {
    const ShowView written = probe_live(t).view(t, live, origin);
    auto json = kovali_gameplay::write_show_view(written);
    EXPECT_TRUE(json.has_value());
    auto read = kovali_gameplay::read_show_view(json->dump());
    EXPECT_TRUE(read.has_value());
    return read ? *read : written;
}

inline void show_round(kovali::ArcadeState& arcade, ShowView view, std::int32_t phase,
                       std::string round_id = "round-1", std::string game_id = probe_id) {
    kovali_gameplay::GameView game;
    game.game_id = std::move(game_id);
    game.show = std::move(view);
    arcade.view = std::move(game);
    arcade.round.round_id = std::move(round_id);
    arcade.round.phase = phase;
}

inline void mission_run(kovali::MissionState& missions, ShowView view,
                        std::string id = probe_mission) {
    kovali_gameplay::MissionView mission;
    mission.id = std::move(id);
    mission.title = "Probe";
    mission.show = std::move(view);
    if (!missions.view)
        ++missions.view_serial;
    missions.view = std::move(mission);
}

inline support::MirroredWorld ready_world() {
    support::MirroredWorld world;
    world.world_ready = true;
    world.local_player = 1;
    return world;
}

// A headless app with the stage plugin, the engine's asset stores and a ready world.
class ShowApp {
  public:
    // With `audio`, the audio clip store exists (no output: playbacks stay as entities).
    explicit ShowApp(kovali::StageRules rules = probe_rules(), bool audio = false) {
        app_.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                         engine::mesh::MeshPlugin{});
        if (audio)
            engine::asset::init_asset<engine::audio::AudioClip>(app_);
        app_.insert_resource(engine::time::Time{});
        support::insert_mirrored(app_, ready_world());
        app_.insert_resource(std::move(rules));
        app_.add_plugins(kovali::ShowVisualsPlugin{});
    }

    void frame(double seconds = 0.0) {
        const auto step = std::chrono::duration_cast<engine::time::Duration>(
            std::chrono::duration<double>(seconds));
        world().resource_mut<engine::time::Time>().advance_by(step);
        ASSERT_TRUE(app_.update());
    }

    engine::ecs::World& world() { return app_.world(); }
    engine::app::App& app() { return app_; }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    kovali::ShowStage& stage() { return world().resource_mut<kovali::ShowStage>(); }
    kovali::show_visuals::ShowAssets& assets() {
        return world().resource_mut<kovali::show_visuals::ShowAssets>();
    }
    std::size_t materials() {
        return world().resource<kovali::show_visuals::MaterialStore>().size();
    }
    std::vector<engine::ecs::Entity> parts() {
        std::vector<engine::ecs::Entity> out;
        for (auto [entity, part] :
             engine::ecs::Query<engine::ecs::Entity, const kovali::show_visuals::ShowPart&>(
                 world()))
            out.push_back(entity);
        return out;
    }

  private:
    engine::app::App app_;
};

}  // namespace show_test
