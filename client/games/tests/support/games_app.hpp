/*
 * Builds an application around the games plug-in and lets a test drive it one frame at a time,
 * without a real server or window system. A test sets the mirrored state through round(), joined()
 * and move_player(), runs frame() with a time and input, then reads the effect from the resources
 * or from sent(). The clock resource is shared by all of this: frame() moves it, and round() and
 * move_player() stamp their data with its current value. State meant for a given moment is
 * therefore set after the frame that brings the clock there.
 */
#pragma once
// A headless application with the city games plug-in, a focused window, a ready world with the
// local player 42 standing at the origin, a recording network side and a clock the test moves.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

#include "kovali/games/arcade_controls.hpp"
#include "kovali/games/city_games.hpp"
#include "kovali/network/bridge_double.hpp"
#include "support/feature_mirrors.hpp"
#include "support/panel_input.hpp"

namespace games_test {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace arcade = kovali::arcade;
using engine::input::KeyCode;
using kovali::GamesUi;
using kovali::WorldState;
using kovali::network::BridgeDouble;
using kovali::network::Command;

// The world state, the player entity and the observed round all use this id, and they must agree
// for the player to count as the local one.
inline constexpr std::uint32_t local_id = 42;

// The centre and half sizes give x from 7 to 13 and z from 16 to 24, so a player at the origin
// starts outside the zone.
inline protocol::RoundZone start_zone() {
    protocol::RoundZone zone;
    zone.center_x = 10.0F;
    zone.center_z = 20.0F;
    zone.half_x = 3.0F;
    zone.half_y = 2.0F;
    zone.half_z = 4.0F;
    return zone;
}

class GamesApp {
  public:
    // The resources, the window and the player are in place before the plug-in is added at the
    // end.
    GamesApp() {
        // One half of the pair goes into the application as its bridge; the other stays with the
        // test to read what was sent.
        auto [bridge, net] = BridgeDouble::make();
        net_.emplace(net);
        app_.insert_resource(std::move(bridge));
        app_.insert_resource(engine::input::ButtonInput<KeyCode>{});
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(city_stream::CityStream{});
        // The screens' start-up makes the marker mesh and materials.
        const auto core = std::make_shared<engine::asset::detail::HandleCore>();
        app_.insert_resource(engine::asset::Assets<engine::mesh::Mesh>(core));
        app_.insert_resource(engine::asset::Assets<engine::mesh::StandardMaterial>(core));
        WorldState state;
        state.local_player = local_id;
        state.world_ready = true;
        app_.insert_resource(std::move(state));
        support::insert_feature_mirrors(app_);
        window_ = world().spawn(engine::window::Window{});
        // Needs the window entity spawned just above, since it writes to that entity's component.
        set_focused(true);
        player_ = world().spawn(kovali::Player{"Ana", {}, "Idle", local_id},
                                engine::transform::Transform::from_xyz(0.0F, 0.0F, 0.0F));
        app_.add_plugins(kovali::CityGamesPlugin{});
    }

    // The mirror shows round r1 of `game` in `phase`, observed at the current time, with a
    // venue for the same game.
    void round(const std::string& game, std::int32_t phase) {
        protocol::RoundState round;
        round.round_id = "r1";
        round.game_id = game;
        round.phase = phase;
        // The round id stays r1, so the growing revision marks each call as newer: the first gives
        // 1, the next 2.
        round.revision = ++revision_;
        round.phase_remaining_ms = 30000;
        protocol::ArcadeVenue venue;
        venue.enabled = true;
        venue.game_id = game;
        venue.start = start_zone();
        venue.finish = start_zone();
        // Moves the finish to z 56 to 64, clear of the start zone, which ends at 24.
        venue.finish->center_z = 60.0F;
        venue.capacity = 8;
        arcade().observe(&round, &venue, local_id, now());
    }
    // The server accepted the local player into r1 (the panel's own close already seen).
    void joined() {
        // Writes the outcome straight into the mirror, with no join request. The round id must
        // match the one round() uses.
        arcade().joined = true;
        arcade().joined_round = "r1";
        games().was_joined = true;
    }

    // The returned entity is meant for the pressed or hovered list of frame().
    ecs::Entity button(std::uint32_t kind, std::uint32_t value = 0) {
        return panel_input::spawn_button(world(), arcade::button(kind, value, "test button"));
    }

    // One frame at `at` seconds with these keys just pressed, these buttons pressed and these
    // hovered.
    void frame(double at, const std::vector<KeyCode>& keys = {},
               const std::vector<ecs::Entity>& pressed = {},
               const std::vector<ecs::Entity>& hovered = {}) {
        // Time and input are set before the update so that its systems see them in the same frame.
        // The time is absolute: frame(1.0) followed by frame(1.5) advances half a second.
        panel_input::clock_to(world(), at);
        panel_input::press_keys(world(), keys);
        panel_input::point_at(world(), pressed, hovered);
        // A fatal assertion needs a function returning void, and it leaves only frame(), not the
        // calling test.
        ASSERT_TRUE(app_.update());
    }

    // Returns only arcade commands, in the order the double hands them over.
    std::vector<protocol::ArcadeAction> sent() {
        std::vector<protocol::ArcadeAction> out;
        for (Command::Arcade& command : net_->take_sent<Command::Arcade>())
            out.push_back(std::move(command.action));
        return out;
    }

    void set_focused(bool focused) {
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }
    void move_player(glm::vec3 to, std::string animation = "Idle") {
        // Leaves a single position sample, so no older one remains to blend with. The entity's
        // Transform is not touched here, and omitting the animation sets it back to Idle.
        auto player = world().get_mut<kovali::Player>(player_);
        player->animation = std::move(animation);
        player->buffer.clear();
        player->buffer.push({{1.0F, 0.0F, 0.0F, 0.0F}, now(), to});
    }

    double now() { return world().resource<engine::time::RealTime>().elapsed_secs_f64(); }
    WorldState& state() { return world().resource_mut<WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    GamesUi& games() { return world().resource_mut<GamesUi>(); }
    ecs::World& world() { return app_.world(); }
    engine::app::App& app() { return app_; }
    ecs::Entity player() const { return player_; }
    BridgeDouble& net() { return *net_; }

  private:
    engine::app::App app_;
    // Optional because the double comes from make() in the constructor body, after the members are
    // initialised.
    std::optional<BridgeDouble> net_;
    ecs::Entity window_;
    ecs::Entity player_;
    std::uint64_t revision_ = 0;
};

}  // namespace games_test
