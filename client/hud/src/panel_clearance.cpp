/*
 * Keeps HUD panels from overlapping by moving their edges. Boxes from the computed layout become
 * obstacles with a column range and a reach from the window's top or bottom. offset() takes the
 * largest reach among those that share the panel's columns, and past() steps over blocks that
 * float away from the edge. standings(), invitation(), companion() and bottom_left() gather the
 * obstacles and write the resulting positions, working from boxes that were already laid out.
 */
#include "kovali/hud/panel_clearance.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace kovali::panel_clearance {

namespace {

namespace ui = engine::ui;

constexpr float standings_top = 150.0F;
constexpr float invitation_bottom = 96.0F;
constexpr float bottom_row = 52.0F;
constexpr float widget_own_bottom = 18.0F;
// The show overlay's padding and the bottom margins of its join card and hint box.
constexpr float show_padding = 18.0F;
constexpr float join_margin = 96.0F;
constexpr float hint_margin = 64.0F;

// A hidden or zero-sized node takes no room, so it must not push anything.
bool shown(const ui::ComputedNode& node) {
    return node.visible && node.size.x > 0.0F && node.size.y > 0.0F;
}

Span columns(const Box& b) {
    return {b.left, b.right};
}

// An obstacle to a panel anchored at the window's top: it reaches down to its bottom edge.
Obstacle below_top(const Box& b) {
    return {columns(b), b.bottom};
}

// An obstacle to a panel anchored at the window's bottom: it reaches up to its top edge.
Obstacle above_bottom(const Box& b, float window_height) {
    // y grows downward, so the reach is the window height minus the top edge: in a 720 high window
    // a top at 600 reaches 120 up.
    return {columns(b), window_height - b.top};
}

std::optional<float> window_height(const Windows& windows) {
    for (const engine::window::Window& w : windows)
        return w.resolution.height();
    return std::nullopt;
}

void set(ui::Val& edge, float px) {
    const ui::Val value = ui::Val::Px(px);
    if (edge != value)
        edge = value;
}

}  // namespace

// Divides out the node's scale, so boxes can be compared with the pixel offsets used here. A scale
// of 0 or less is read as 1. Position 300 and size 100 at scale 2 give 150 to 200.
Box box_of(const ui::ComputedNode& node) {
    const float s = node.scale > 0.0F ? node.scale : 1.0F;
    return {node.position.x / s, node.position.y / s, (node.position.x + node.size.x) / s,
            (node.position.y + node.size.y) / s};
}

// The comparisons are strict: boxes that merely share an edge do not overlap.
bool yields(const Box& row, const Box& card) {
    return row.left < card.right && card.left < row.right && row.top < card.bottom &&
           card.top < row.bottom;
}

float widget_bottom(float height, Span across, const std::optional<Box>& card) {
    if (!card)
        return widget_own_bottom;
    const Obstacle below = above_bottom(*card, height);
    return offset(widget_own_bottom, across, std::span(&below, 1));
}

// own is a minimum, and obstacles outside the panel's columns are ignored. With own 52 and a reach
// of 120 in shared columns the result is 120 + gap; with a reach of 20 it is the larger of 52 and
// 20 + gap.
float offset(float own, Span across, std::span<const Obstacle> obstacles) {
    float result = own;
    for (const Obstacle& o : obstacles) {
        const bool shares = o.across.from < across.to && across.from < o.across.to;
        if (shares)
            result = std::max(result, o.reach + gap);
    }
    return result;
}

// Unlike offset(), this leaves a panel that fits beneath a high block where it is. From 52 with
// depth 40, a block at 80 to 110 moves it to 110 + gap, while one at 100 to 130 does not meet 52
// to 92. Blocks are walked once against the moved position, so they need to be listed outward from
// the edge.
float past(float from, float depth, Span across, std::span<const Block> blocks) {
    float result = from;
    for (const Block& b : blocks) {
        const bool shares = b.across.from < across.to && across.from < b.across.to;
        const bool meets = b.from_edge.from < result + depth && result < b.from_edge.to;
        if (shares && meets)
            result = b.from_edge.to + gap;
    }
    return result;
}

void standings(
    Computed parts,
    engine::ecs::Query<ui::Node&, const ui::ComputedNode&, const show_hud::Slot&> slots) {
    std::array<Obstacle, 2> cards{};
    std::size_t count = 0;
    for (auto [computed, part] : parts) {
        if ((part == game_hud::Part::Minimap || part == game_hud::Part::PlaceCard) &&
            shown(computed) && count < cards.size())
            cards[count++] = below_top(box_of(computed));
    }
    for (auto [node, computed, slot] : slots) {
        if (slot != show_hud::Slot::Standings)
            continue;
        const float top = offset(standings_top, columns(box_of(computed)),
                                 std::span<const Obstacle>(cards.data(), count));
        // Compared through read() first, so the node is opened for writing just when the edge
        // really moves.
        if (node.read().top != ui::Val::Px(top))
            set(node->top, top);
    }
}

void invitation(Windows windows,
                engine::ecs::Query<const ui::ComputedNode&, engine::ecs::With<muse::Shell>> widget,
                engine::ecs::Query<ui::Node&, const ui::ComputedNode&,
                                   engine::ecs::With<arcade::InvitationPopup>>
                    popup) {
    const std::optional<float> height = window_height(windows);
    if (!height)
        return;
    std::optional<Obstacle> shell;
    for (const ui::ComputedNode& computed : widget)
        if (shown(computed))
            shell = above_bottom(box_of(computed), *height);
    for (auto [node, computed] : popup) {
        const float bottom =
            shell ? offset(invitation_bottom, columns(box_of(computed)), std::span(&*shell, 1))
                  : invitation_bottom;
        if (node.read().bottom != ui::Val::Px(bottom))
            set(node->bottom, bottom);
    }
}

// Lifts the widget above the join card. Once the card is hidden widget_bottom() returns 18 again,
// so the widget settles back down.
void companion(
    Windows windows, engine::ecs::Query<const ui::ComputedNode&, const show_hud::Slot&> cards,
    engine::ecs::Query<ui::Node&, const ui::ComputedNode&, engine::ecs::With<muse::Shell>> widget) {
    const std::optional<float> height = window_height(windows);
    if (!height)
        return;
    std::optional<Box> card;
    for (auto [computed, slot] : cards)
        if (slot == show_hud::Slot::JoinCard && shown(computed))
            card = box_of(computed);
    for (auto [node, computed] : widget) {
        const float bottom = widget_bottom(*height, columns(box_of(computed)), card);
        if (node.read().bottom != ui::Val::Px(bottom))
            set(node->bottom, bottom);
    }
}

// Order matters: a panel avoids those added to below before it, so talk comes first, then
// narration, then the show cards, and chat last. The Without filters keep the three queries that
// write Node on separate entities, so no node is reachable as mutable through two of them.
void bottom_left(
    Windows windows,
    engine::ecs::Query<const ui::ComputedNode&, engine::ecs::With<npc::Panel>> talk,
    engine::ecs::Query<ui::Node&, const ui::ComputedNode&, engine::ecs::With<game_narration::Panel>,
                       engine::ecs::Without<chat::ChatPanel>, engine::ecs::Without<show_hud::Slot>>
        narration,
    engine::ecs::Query<ui::Node&, const ui::ComputedNode&, const show_hud::Slot&,
                       engine::ecs::Without<game_narration::Panel>,
                       engine::ecs::Without<chat::ChatPanel>>
        show_cards,
    engine::ecs::Query<ui::Node&, const ui::ComputedNode&, engine::ecs::With<chat::ChatPanel>,
                       engine::ecs::Without<game_narration::Panel>,
                       engine::ecs::Without<show_hud::Slot>>
        chat,
    engine::ecs::Query<const ui::ComputedNode&, engine::ecs::With<arcade::GamesHud>> strip) {
    const std::optional<float> height = window_height(windows);
    if (!height)
        return;
    // The talk panel, the announcer bar, the join card and the hint box, as each is placed.
    std::array<Obstacle, 4> below{};
    std::size_t count = 0;
    const auto add = [&](const ui::ComputedNode& computed) {
        if (shown(computed) && count < below.size())
            below[count++] = above_bottom(box_of(computed), *height);
    };
    const auto clear = [&](const ui::ComputedNode& computed, float own) {
        return offset(own, columns(box_of(computed)),
                      std::span<const Obstacle>(below.data(), count));
    };
    for (const ui::ComputedNode& computed : talk)
        add(computed);
    // The games strip, pushed down from the top past the invitation in a small window, may reach
    // into the announcer bar's rows: the bar then stands above it.
    std::optional<Block> strip_block;
    for (const ui::ComputedNode& computed : strip)
        if (shown(computed)) {
            const Box b = box_of(computed);
            // Measured up from the bottom edge, so the smaller number comes from b.bottom: in a
            // 720 high window a strip from 560 to 620 becomes 100 to 160.
            strip_block = Block{columns(b), {*height - b.bottom, *height - b.top}};
        }
    for (auto [node, computed] : narration) {
        const Box own = box_of(computed);
        float bottom = clear(computed, bottom_row);
        // Runs after clear(), so the strip is tested against the already lifted position. The
        // strip is not part of below, so the show cards and chat ignore it.
        if (strip_block)
            bottom = past(bottom, own.bottom - own.top, columns(own), std::span(&*strip_block, 1));
        if (node.read().bottom != ui::Val::Px(bottom))
            set(node->bottom, bottom);
        add(computed);
    }
    for (auto [node, computed, slot] : show_cards) {
        // Slots other than these two are skipped. With nothing in the way a join card gets 96 + 18
        // - 18 = 96; an obstacle reaching 120 gives 102 + gap.
        const auto own = slot == show_hud::Slot::JoinCard  ? std::optional(join_margin)
                         : slot == show_hud::Slot::HintBox ? std::optional(hint_margin)
                                                           : std::nullopt;
        if (!own)
            continue;
        // Its bottom edge stands the overlay's padding below its margin.
        const float margin = clear(computed, *own + show_padding) - show_padding;
        if (node.read().margin.bottom != ui::Val::Px(margin))
            set(node->margin.bottom, margin);
    }
    // Added in a second pass, so the join card and hint box are placed without pushing each other,
    // yet chat avoids both.
    for (auto [node, computed, slot] : show_cards)
        if (slot == show_hud::Slot::JoinCard || slot == show_hud::Slot::HintBox)
            add(computed);
    for (auto [node, computed] : chat) {
        const float bottom = clear(computed, bottom_row);
        if (node.read().bottom != ui::Val::Px(bottom))
            set(node->bottom, bottom);
    }
}

}  // namespace kovali::panel_clearance
