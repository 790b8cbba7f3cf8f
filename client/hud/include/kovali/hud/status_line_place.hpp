#pragma once
// Where the developer status line sits: 292 px from the top of the window, or lower while the
// place card or, during a show, the standings below it reach further down, so that they never
// cover each other.

#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ui/node.hpp>

#include "kovali/hud/hud_markers.hpp"
#include "kovali/kernel/screen_texts.hpp"
#include "kovali/shows/shows.hpp"

namespace kovali::game_hud {

// The status line's top edge in logical pixels below a place card whose bottom edge lies at
// `card_bottom` (none while the card is not drawn).
float status_line_top(std::optional<float> card_bottom);

// Per-frame system: moves the node marked `Hud` to `status_line_top` of the lowest bottom edge
// of the place card and the show's standings in their last layout.
void place_status_line(
    engine::ecs::Query<const engine::ui::ComputedNode&, const Part&> parts,
    engine::ecs::Query<const engine::ui::ComputedNode&, const show_hud::Slot&> show_slots,
    engine::ecs::Query<engine::ui::Node&, engine::ecs::With<Hud>> status);

}  // namespace kovali::game_hud
