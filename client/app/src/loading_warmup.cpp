/*
 * Keeps the renderer's shader warm-up in loading mode until the local player's avatar has
 * appeared, then switches that mode off once. pace_shader_warmup runs in each Update and remembers
 * its stage and the highest counts in a Local: loading, then player shown, then ended. It prints a
 * line when the counts grow and one when loading ends.
 */
#include "kovali/app/loading_warmup.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace kovali {

namespace {

// Being in the table of players is not enough: an entity with both an Avatar and a Rig must hang
// from the player's entity. No local player yet gives false.
bool local_player_shown(
    const WorldState& world,
    const engine::ecs::Query<const engine::ecs::Parent&, engine::ecs::With<avatar::Avatar>,
                             engine::ecs::With<avatar::Rig>>& avatars) {
    if (!world.local_player)
        return false;
    const auto player = world.players.find(*world.local_player);
    if (player == world.players.end())
        return false;
    for (const engine::ecs::Parent& parent : avatars) {
        if (parent.get() == player->second)
            return true;
    }
    return false;
}

}  // namespace

void pace_shader_warmup(
    engine::ecs::Res<WorldState> world,
    engine::ecs::Query<const engine::ecs::Parent&, engine::ecs::With<avatar::Avatar>,
                       engine::ecs::With<avatar::Rig>>
        avatars,
    std::optional<engine::ecs::ResMut<engine::render::ShaderWarmupPace>> pace,
    std::optional<engine::ecs::Res<engine::render::RenderStats>> stats,
    engine::ecs::Local<LoadingWarmup> state) {
    if (!pace)
        return;
    // The frames drawn so far: the states readied and the programs they took.
    const std::uint32_t readied = stats ? (*stats)->warmed_states : 0;
    const std::uint32_t programs = stats ? (*stats)->lit_programs : 0;
    // Compared with the highest counts so far, before these are raised below. Counts of 10, 4 and
    // 10 again are reported once.
    const bool grown = readied > state->reported_states || programs > state->reported_programs;
    state->reported_states = std::max(readied, state->reported_states);
    state->reported_programs = std::max(programs, state->reported_programs);
    if (state->ended) {
        // Compiles in frames the player sees.
        if (grown) {
            fmt::print("SHADER_WARMUP walk states={} lit_programs={}\n", readied, programs);
            std::fflush(stdout);
        }
        return;
    }
    if (state->player_shown) {
        (*pace)->loading = false;
        // Nothing clears this again, so an avatar that later disappears does not bring loading
        // mode back.
        state->ended = true;
        fmt::print("SHADER_WARMUP done states={} lit_programs={}\n", readied, programs);
        std::fflush(stdout);
        return;
    }
    if (!(*pace)->loading)
        (*pace)->loading = true;
    if (grown) {
        fmt::print("SHADER_WARMUP loading states={} lit_programs={}\n", readied, programs);
        std::fflush(stdout);
    }
    // This frame is the player's first: it still loads, the next one keeps to the budget.
    state->player_shown = local_player_shown(*world, avatars);
}

}  // namespace kovali
