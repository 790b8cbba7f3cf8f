/*
 * Shows the aiming reticle and animates glowing shadows. reticle() works out whether the reticle
 * is allowed, stores the grapple result in HudState::grapple_ready for the prompt row, and then
 * updates colours and visibility. breathe() drives the first shadow of entities with Breathes from
 * glow_opacity().
 */
#include "kovali/hud/hud_reticle.hpp"

#include <cmath>

namespace kovali::game_hud {

namespace ui = engine::ui;

namespace {

template <class T>
bool is_open(const std::optional<ecs::Res<T>>& panel) {
    return panel && (*panel)->open;
}

}  // namespace

// The sine is mapped to 0..1 and then to 0.22..0.55, so the glow never goes out. At t = 0 it is
// 0.385, and one cycle takes about 2.86 seconds.
float glow_opacity(double t) {
    return static_cast<float>((std::sin(2.2 * t) * 0.5 + 0.5) * 0.33 + 0.22);
}

void reticle(
    ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
    std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<Aim>> aim,
    std::optional<ecs::Res<KeyboardOwner>> owner,
    std::optional<ecs::Res<hud_visibility::Preference>> preference,
    std::optional<ecs::Res<Navigation>> map, std::optional<ecs::Res<GamesUi>> games,
    std::optional<ecs::Res<HomesUi>> homes, std::optional<ecs::Res<RadioUiState>> radio,
    ecs::ResMut<HudState> hud,
    ecs::Query<const Part&, ui::UiVisibility&, ui::BorderColor&, ui::BackgroundColor&> parts) {
    const bool allowed = world->world_ready && (!preference || (*preference)->shown) &&
                         world->local_player.has_value() && !(vehicles && (*vehicles)->driving) &&
                         !arcade->joined && !hud.read().phone_open && !is_open(map) &&
                         !is_open(games) && !is_open(homes) && !is_open(radio) &&
                         !keyboard::holds_feature_keys(keyboard::of(owner));
    // Depends on allowed, so opening a panel or driving a car also withdraws the flag the prompt
    // row reads, not just the reticle.
    const bool ready = allowed && aim && (*aim)->grapple_ready;
    if (hud.read().grapple_ready != ready)
        hud->grapple_ready = ready;

    const ui::Color edge = ready ? reticle_marked : reticle_idle;
    const ui::Color fill = ready ? reticle_fill : ui::transparent;
    const ui::Visibility shown = allowed ? ui::Visibility::visible : ui::Visibility::hidden;
    for (auto [part, visibility, border, background] : parts) {
        if (part != Part::Reticle)
            continue;
        if (visibility.read().value != shown)
            visibility->value = shown;
        if (border.read().color != edge)
            border->color = edge;
        if (background.read().color != fill)
            background->color = fill;
    }
}

void breathe(std::optional<ecs::Res<engine::time::RealTime>> clock,
             ecs::Query<const Breathes&, ui::BoxShadow&> glows) {
    // Without a clock the time is 0 and the glow rests at 0.385.
    const float glow = glow_opacity(clock ? (*clock)->elapsed_secs_f64() : 0.0);
    for (auto [breathes, shadow] : glows) {
        // front() on an empty list is undefined, so entities without a shadow are passed over.
        if (shadow.read().shadows.empty())
            continue;
        const ui::Color colour = breathes.color.with_alpha(glow);
        if (shadow.read().shadows.front().color != colour)
            shadow->shadows.front().color = colour;
    }
}

}  // namespace kovali::game_hud
