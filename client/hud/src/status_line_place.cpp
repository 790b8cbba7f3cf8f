#include "kovali/hud/status_line_place.hpp"

#include <algorithm>

namespace kovali::game_hud {

namespace {

constexpr float usual_top = 292.0F;
// Between the card's bottom edge and the status line.
constexpr float gap = 6.0F;

}  // namespace

float status_line_top(std::optional<float> card_bottom) {
    return card_bottom ? std::max(usual_top, *card_bottom + gap) : usual_top;
}

void place_status_line(
    engine::ecs::Query<const engine::ui::ComputedNode&, const Part&> parts,
    engine::ecs::Query<const engine::ui::ComputedNode&, const show_hud::Slot&> show_slots,
    engine::ecs::Query<engine::ui::Node&, engine::ecs::With<Hud>> status) {
    // The lowest of the cards in the status line's column: the place card and, during a show,
    // the standings below it.
    std::optional<float> card_bottom;
    const auto lowest = [&](const engine::ui::ComputedNode& computed) {
        if (!computed.visible || computed.size.y <= 0.0F)
            return;
        const float bottom = (computed.position.y + computed.size.y) / computed.scale;
        card_bottom = std::max(card_bottom.value_or(bottom), bottom);
    };
    for (auto [computed, part] : parts) {
        if (part == Part::PlaceCard)
            lowest(computed);
    }
    for (auto [computed, slot] : show_slots) {
        if (slot == show_hud::Slot::Standings)
            lowest(computed);
    }
    const engine::ui::Val top = engine::ui::Val::Px(status_line_top(card_bottom));
    for (auto node : status) {
        if (node.read().top != top)
            node->top = top;
    }
}

}  // namespace kovali::game_hud
