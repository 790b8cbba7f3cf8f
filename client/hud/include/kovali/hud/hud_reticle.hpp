#pragma once
// The aim reticle, shown while the player can aim on foot and cyan while the aim marks a grapple
// spot, and the slow pulse of the glow of every node that breathes.

#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/controls/controls.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;

inline constexpr engine::ui::Color reticle_marked =
    engine::ui::Color::srgb(0.24F, 0.94F, 1.0F, 1.0F);
inline constexpr engine::ui::Color reticle_fill =
    engine::ui::Color::srgb(0.36F, 0.92F, 1.0F, 0.25F);
inline constexpr engine::ui::Color reticle_idle =
    engine::ui::Color::srgb(0.85F, 0.9F, 0.96F, 0.42F);

// The glow opacity at real time `t`: 0.22 to 0.55 and back in about 2.86 s.
float glow_opacity(double t);

// Per-frame system of the HUD chain, before the prompts: the reticle's look and
// `HudState::grapple_ready`.
void reticle(ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
             std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<Aim>> aim,
             std::optional<ecs::Res<KeyboardOwner>> owner,
             std::optional<ecs::Res<hud_visibility::Preference>> preference,
             std::optional<ecs::Res<Navigation>> map, std::optional<ecs::Res<GamesUi>> games,
             std::optional<ecs::Res<HomesUi>> homes, std::optional<ecs::Res<RadioUiState>> radio,
             ecs::ResMut<HudState> hud,
             ecs::Query<const Part&, engine::ui::UiVisibility&, engine::ui::BorderColor&,
                        engine::ui::BackgroundColor&>
                 parts);

// Per-frame system beside the HUD chain.
void breathe(std::optional<ecs::Res<engine::time::RealTime>> clock,
             ecs::Query<const Breathes&, engine::ui::BoxShadow&> glows);

}  // namespace kovali::game_hud
