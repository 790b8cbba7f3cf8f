#pragma once
// Panels of different features that share a corner of the screen, kept from covering each
// other's text as the status line keeps below the place card: each panel keeps its anchored edge
// and its size, and only its offset from that edge grows past a panel that already holds the band
// it would reach into. The show's standings stand below the minimap and the place card, the city
// game invitation above the companion widget, and from the bottom edge up the companion's talk
// panel, the announcer bar, the show's join card and the chat. Where the join card, centred at
// the foot of a narrow window, shares columns with the companion widget, the widget stands above
// it; the prompt row, which the card would cover, yields to it (see `yields`).

#include <optional>
#include <span>

#include <engine/ecs/query.hpp>
#include <engine/ui/node.hpp>
#include <engine/window/window.hpp>

#include "kovali/chat/chat.hpp"
#include "kovali/companion/companion.hpp"
#include "kovali/games/games.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/shows/shows.hpp"

namespace kovali::panel_clearance {

// A range of logical pixels along one axis of the window.
struct Span {
    float from = 0.0F;
    float to = 0.0F;
};

// A panel in the way: its span across the moving panel's axis, and how far it reaches from the
// moving panel's anchored edge.
struct Obstacle {
    Span across;
    float reach = 0.0F;
};

// Between a moved panel and the one it clears.
inline constexpr float gap = 8.0F;

// A panel in the way measured from the moving panel's anchored edge: its span across that
// edge, and the span of distances from the edge that it covers.
struct Block {
    Span across;
    Span from_edge;
};

// A panel's box in logical pixels.
struct Box {
    float left = 0.0F;
    float top = 0.0F;
    float right = 0.0F;
    float bottom = 0.0F;
};

// The box of a laid-out node, in logical pixels.
[[nodiscard]] Box box_of(const engine::ui::ComputedNode& node);

// Whether the prompt row, laid out as `row`, yields to the show's join card laid out as `card`:
// where the two boxes cover some of the same pixels (touching edges do not). The card names
// its own key and stands for a moment only, so it is the row that hides, keeping its place.
[[nodiscard]] bool yields(const Box& row, const Box& card);

// The companion widget's offset from the bottom edge of a window `height` px tall, its box
// spanning the columns `across`: its own 18 px, or past the top of the show's join card laid out
// as `card`, by `gap`, where the two share columns.
[[nodiscard]] float widget_bottom(float height, Span across, const std::optional<Box>& card);

// The offset from the anchored edge of a panel spanning `across` whose own offset is `own`: past
// the reach of every obstacle that shares some of that span, by `gap`, and never below `own`.
[[nodiscard]] float offset(float own, Span across, std::span<const Obstacle> obstacles);

// The offset of a panel `depth` deep (along its anchored axis) spanning `across` that starts at
// `from`: moved past each block in turn, by `gap`, that it would overlap there. Blocks it does
// not reach are left beside it, so a panel moves past one only where both meet.
[[nodiscard]] float past(float from, float depth, Span across, std::span<const Block> blocks);

using Computed = engine::ecs::Query<const engine::ui::ComputedNode&, const game_hud::Part&>;
using Windows = engine::ecs::Query<const engine::window::Window&,
                                   engine::ecs::With<engine::window::PrimaryWindow>>;

// The show's standings (150 px from the top) below the minimap and the place card.
void standings(
    Computed parts,
    engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&, const show_hud::Slot&>
        slots);

// The city game invitation (96 px above the bottom) above the companion widget.
void invitation(
    Windows windows,
    engine::ecs::Query<const engine::ui::ComputedNode&, engine::ecs::With<muse::Shell>> widget,
    engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&,
                       engine::ecs::With<arcade::InvitationPopup>>
        popup);

// The companion widget (18 px above the bottom) above the show's join card where they share
// columns, in a window too narrow for the card to pass beside it.
void companion(Windows windows,
               engine::ecs::Query<const engine::ui::ComputedNode&, const show_hud::Slot&> cards,
               engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&,
                                  engine::ecs::With<muse::Shell>>
                   widget);

// Up from the bottom edge, each clearing the ones before it: the companion's open talk panel
// (in place), the announcer bar (52 px above the bottom; above the games strip where the strip
// reaches down into it), the show's join card and hint box (96 and 64 px above the show
// overlay's bottom padding) and the chat (52 px above the bottom).
void bottom_left(
    Windows windows,
    engine::ecs::Query<const engine::ui::ComputedNode&, engine::ecs::With<npc::Panel>> talk,
    engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&,
                       engine::ecs::With<game_narration::Panel>,
                       engine::ecs::Without<chat::ChatPanel>, engine::ecs::Without<show_hud::Slot>>
        narration,
    engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&, const show_hud::Slot&,
                       engine::ecs::Without<game_narration::Panel>,
                       engine::ecs::Without<chat::ChatPanel>>
        show_cards,
    engine::ecs::Query<
        engine::ui::Node&, const engine::ui::ComputedNode&, engine::ecs::With<chat::ChatPanel>,
        engine::ecs::Without<game_narration::Panel>, engine::ecs::Without<show_hud::Slot>>
        chat,
    engine::ecs::Query<const engine::ui::ComputedNode&, engine::ecs::With<arcade::GamesHud>> strip);

}  // namespace kovali::panel_clearance
