/*
 * Builds arena rounds as plain values and runs them through the arena plugin in a headless app.
 * The free functions make objects, agents and a view, and `arena_round` stores these in the arcade
 * mirror. `ArenaApp` holds the app: a test sets a round, calls `frame` so that the plugin reacts
 * to it, then looks up the course and badge entities. Setting a round alone spawns nothing; the
 * entities can change when a frame runs.
 */
#pragma once
// Arena rounds for the tests: course objects and agents as the rules library builds them, put in
// the world mirror as the round's game view, and a headless app with the arena plugin stepped
// frame by frame.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/shows/arena_visuals.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace arena_test {

using kovali_gameplay::ArenaAgent;
using kovali_gameplay::ArenaObject;
using kovali_gameplay::ArenaView;
using kovali_gameplay::Vec3;

// An object as the layouts build it: label from the role, yaw 0, active, emissive by solidity.
inline ArenaObject object(std::string id, std::string shape, Vec3 center, Vec3 half,
                          std::uint32_t color = 0x26ACFF, bool solid = false,
                          std::string role = "") {
    ArenaObject o;
    o.id = std::move(id);
    o.shape = std::move(shape);
    o.center = center;
    o.half = half;
    o.color = color;
    o.solid = solid;
    // Solid objects glow faintly at 0.15, the others at full strength, so a `block` gets 0.15 and
    // a default `object` gets 1.
    o.emissive = solid ? 0.15F : 1.0F;
    o.active = true;
    // Copied before `role` is moved from below. The underscores are then replaced in the copy
    // alone: a role of "moving_platform" keeps its spelling and gets the label "moving platform".
    o.label = role;
    for (char& c : o.label) {
        if (c == '_')
            c = ' ';
    }
    o.role = std::move(role);
    return o;
}

inline ArenaObject block(std::string id, Vec3 center, Vec3 half, std::uint32_t color = 0x26ACFF) {
    return object(std::move(id), "box", center, half, color, true, "platform");
}

inline ArenaAgent agent(std::uint32_t id, std::string role = "runner", bool carrying = false,
                        std::optional<Vec3> goal = std::nullopt) {
    ArenaAgent a;
    a.player_id = id;
    a.role = std::move(role);
    a.carrying = carrying;
    a.goal = goal;
    return a;
}

inline ArenaView arena(std::vector<ArenaObject> objects, std::vector<ArenaAgent> agents = {},
                       std::string banner = {}) {
    ArenaView view;
    view.objects = std::move(objects);
    view.agents = std::move(agents);
    view.banner = std::move(banner);
    return view;
}

// The round `round_id` of `game_id` in `phase`, with the arena view.
inline void arena_round(kovali::ArcadeState& arcade, ArenaView arena,
                        std::string game_id = "lantern_hunt", std::string round_id = "round-1",
                        std::int32_t phase = 4) {
    kovali_gameplay::GameView game;
    game.game_id = std::move(game_id);
    game.arena = std::move(arena);
    arcade.view = std::move(game);
    arcade.round.round_id = std::move(round_id);
    // Read back from the stored view because the `game_id` parameter has already been moved from.
    // This also keeps the round and its view on the same game.
    arcade.round.game_id = arcade.view->game_id;
    arcade.round.phase = phase;
}

inline support::MirroredWorld ready_world(std::uint32_t local = 1) {
    support::MirroredWorld world;
    world.world_ready = true;
    world.local_player = local;
    // The arcade mirror keeps its own copy of the local player's id, so both must be set to the
    // same number.
    world.arcade.local_player = local;
    return world;
}

// A headless app with the arena plugin, the engine's asset stores, a city stream and a ready
// world.
class ArenaApp {
  public:
    ArenaApp() {
        app_.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                         engine::mesh::MeshPlugin{});
        support::insert_mirrored(app_, ready_world());
        app_.insert_resource(city_stream::CityStream{});
        app_.add_plugins(kovali::ArenaVisualsPlugin{});
    }

    // The assertion returns from this function alone, so a test goes on after a failed frame
    // unless it checks for that itself.
    void frame() { ASSERT_TRUE(app_.update()); }

    engine::ecs::World& world() { return app_.world(); }
    engine::app::App& app() { return app_; }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    const kovali::arena_visuals::ArenaAssets& assets() {
        return world().resource<kovali::arena_visuals::ArenaAssets>();
    }
    // Replaces the view and the round fields together. Calling it again with the same `round_id`
    // changes the course within one round, while a new id makes it a different round.
    void round(ArenaView arena, std::string game_id = "lantern_hunt",
               std::string round_id = "round-1", std::int32_t phase = 4) {
        arena_round(arcade(), std::move(arena), std::move(game_id), std::move(round_id), phase);
    }
    // Spawns the entity with its name and place, so id 7 is named "P7". It adds no entry to the
    // world state's own records.
    void player(std::uint32_t id, glm::vec3 at) {
        kovali::Player p;
        p.id = id;
        p.name = "P" + std::to_string(id);
        world().spawn(std::move(p), engine::transform::Transform::from_translation(at));
    }

    // Course entities by object id (the last one when an id shows twice).
    std::map<std::string, engine::ecs::Entity> course() {
        std::map<std::string, engine::ecs::Entity> out;
        for (auto [entity, visual] :
             engine::ecs::Query<engine::ecs::Entity, const kovali::arena_visuals::ArenaVisual&>(
                 world()))
            out[visual.id] = entity;
        return out;
    }
    // Counts entities rather than ids, so it exceeds `course().size()` when an id shows twice: two
    // visuals with one id give 2 here and 1 there.
    std::size_t course_count() {
        return engine::ecs::Query<const kovali::arena_visuals::ArenaVisual&>(world()).count();
    }
    std::map<std::string, engine::ecs::Entity> badges() {
        std::map<std::string, engine::ecs::Entity> out;
        for (auto [entity, badge] :
             engine::ecs::Query<engine::ecs::Entity, const kovali::arena_visuals::ArenaBadge&>(
                 world()))
            out[badge.key] = entity;
        return out;
    }
    std::vector<engine::ecs::Entity> children(engine::ecs::Entity e) {
        const engine::ecs::Children* c = world().get<engine::ecs::Children>(e);
        // An entity without the `Children` component gives an empty list, the same as one with no
        // children left.
        if (c == nullptr)
            return {};
        return {c->begin(), c->end()};
    }

  private:
    engine::app::App app_;
};

}  // namespace arena_test
