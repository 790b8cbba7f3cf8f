#pragma once
// Shaders readied while the game loads. Until the local player's avatar first shows, the frames
// are shown behind the connecting card or in front of a view with nobody to walk yet, so the
// renderer's shader warm-up may take the time it needs in them: every draw state of what is
// loaded by then (the city's materials, in the view's lights, passes and targets) is compiled
// before the first walk instead of stalling its frames. The frame in which the player first
// shows still loads; the ones after it keep to the warm-up's budget. While loading, a line
// reports the draw states the warm-up readied and the lit programs made each time either
// count grows, and one more line when it ends. After it, a "walk" line tells each frame that
// readied states or made programs while the view shows: the compiles the first walk still
// meets (content that arrives late, or what the view turns to).

#include <cstdint>
#include <optional>

#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/render_plugin.hpp>

#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/world/avatar.hpp"
#include "kovali/world/world_state.hpp"

namespace kovali {

// What the loading warm-up told so far.
struct LoadingWarmup {
    bool player_shown = false;
    bool ended = false;
    std::uint32_t reported_states = 0;
    std::uint32_t reported_programs = 0;
};

// Update system, after the avatars are posed.
void pace_shader_warmup(
    engine::ecs::Res<WorldState> world,
    engine::ecs::Query<const engine::ecs::Parent&, engine::ecs::With<avatar::Avatar>,
                       engine::ecs::With<avatar::Rig>>
        avatars,
    std::optional<engine::ecs::ResMut<engine::render::ShaderWarmupPace>> pace,
    std::optional<engine::ecs::Res<engine::render::RenderStats>> stats,
    engine::ecs::Local<LoadingWarmup> state);

}  // namespace kovali
