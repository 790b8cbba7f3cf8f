// The city games screens each frame: which trees show, the arrow, the texts, the buttons, and
// the credits toast.
#include <cmath>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/games/arcade_screens.hpp"
#include "kovali/games/arena_guidance.hpp"
#include "kovali/games/games_texts.hpp"

namespace kovali::arcade {

namespace {

namespace ui = engine::ui;
using protocol::RoundPhase;

// Both ends count. The callers name a first and a last phase, so this relies on the phase numbers
// rising in the order of the round.
bool in_phases(std::int32_t phase, std::int32_t first, std::int32_t last) {
    return phase >= first && phase <= last;
}

ui::Visibility shown_if(bool shown) {
    return shown ? ui::Visibility::inherited : ui::Visibility::hidden;
}

template <class V>
void set_visibility(ecs::Mut<V>& visibility, ui::Visibility value) {
    if (visibility.read().value != value)
        visibility->value = value;
}

// Replaces the node's text, and its colour when given, only where they differ.
void write_text(ecs::Mut<ui::Text>& text, const std::string& wanted,
                std::optional<ui::Color> colour = std::nullopt) {
    const ui::Text& current = text.read();
    // A match takes exactly one span: with two spans the text is rewritten even if the first one
    // already reads as wanted.
    const bool same_text = current.spans.size() == 1 && current.spans[0].text == wanted;
    const bool same_colour =
        !colour || (!current.spans.empty() && current.spans[0].color == *colour);
    if (same_text && same_colour)
        return;
    ui::Text& next = *text;
    if (next.spans.empty())
        next.spans.emplace_back();
    // Extra spans are dropped and the first is kept, so the type size it got at layout survives;
    // just its words and, if given, its colour change.
    next.spans.resize(1);
    next.spans[0].text = wanted;
    if (colour)
        next.spans[0].color = *colour;
}

// Which kinds of button show now.
bool button_shown(const Control& control, const GamesUi& games, const ArcadeState& arcade) {
    const InputMode mode = arcade.input_mode();
    switch (control.kind) {
        case control::accept:
            return games.invitation.visible;
        case control::guide:
            return !arcade.joined;
        case control::join:
            return !arcade.joined &&
                   in_phases(arcade.round.phase, RoundPhase::Announced, RoundPhase::Enrollment);
        case control::digit:
            if (mode.type == InputMode::Type::none)
                return false;
            // Press mode leaves just the 1 on the pad; in the modes other than press and none, 1
            // to 4 show.
            return mode.type != InputMode::Type::press || control.value == 1;
        case control::submit:
        case control::erase:
        case control::clear:
            return mode.type == InputMode::Type::code;
        // Close, decline, leave and refresh have no rule of their own here; hiding their root is
        // what takes them off the screen.
        default:
            return true;
    }
}

ui::Color button_colour(bool enabled, const ui::Interaction* interaction) {
    // Tested first, so a disabled button keeps its dark colour under the pointer. For an enabled
    // one, a null interaction reads as none.
    if (!enabled)
        return ui::Color::srgb(0.035F, 0.065F, 0.095F);
    switch (interaction ? *interaction : ui::Interaction::none) {
        case ui::Interaction::pressed:
            return ui::Color::srgb(0.1F, 0.48F, 0.57F);
        case ui::Interaction::hovered:
            return ui::Color::srgb(0.08F, 0.3F, 0.4F);
        case ui::Interaction::none:
            break;
    }
    return ui::Color::srgb(0.065F, 0.15F, 0.23F);
}

}  // namespace

// Works out the shared facts once, then passes over roots, arrow, texts and buttons. The arrow
// pass must come before the texts, as the waypoint it computes goes into compose. Nodes are
// compared before they are written, so a frame without change leaves them alone.
void update_ui(ecs::Res<WorldState> world_res, ecs::Res<ArcadeState> arcade_res,
               ecs::Res<MissionState> missions, ecs::Res<GamesUi> games_res,
               ecs::Res<engine::time::RealTime> clock, Players players, Roots roots,
               MainCameras cameras, Arrows arrows, SlotTexts slots, Buttons buttons) {
    const WorldState& world = *world_res;
    const GamesUi& games = *games_res;
    const ArcadeState& arcade = *arcade_res;
    const double now = clock->elapsed_secs_f64();

    const std::optional<glm::vec3> position = local_position(world, players);
    const bool walking = on_foot(world, players);
    bool flying = false;
    std::vector<games_texts::PlayerName> names;
    for (auto [player, placed] : players) {
        names.push_back({player.id, player.name});
        if (world.local_player && player.id == *world.local_player)
            flying = player.animation == "Flying";
    }
    const auto kind = kovali_gameplay::Kind::from_id(arcade.round.game_id);
    const std::int32_t phase = arcade.round.phase;
    // A show from Announced to Reset, or a mission view, holds back the guidance, strip and
    // invitation. The panel and the texts don't look at this flag.
    const bool suppressed =
        kind && kind->is_show() && in_phases(phase, RoundPhase::Announced, RoundPhase::Reset)
            ? true
            : missions->view.has_value();
    const Invitation& invitation = games.invitation;

    // Roots.
    const bool guidance_shown = [&] {
        if (suppressed || !invitation.tracking || !world.world_ready || games.blocked)
            return false;
        // Once the player has joined an arena or show, the card makes way from Active to Results;
        // for other kinds, or an unknown game id, it stays.
        const bool stage_game = kind && (kind->is_arena() || kind->is_show());
        return !(arcade.joined && stage_game &&
                 in_phases(phase, RoundPhase::Active, RoundPhase::Results));
    }();
    const bool strip_shown = [&] {
        if (suppressed || games.open || !world.world_ready)
            return false;
        if (arcade.joined)
            return true;
        // Without having joined, the strip needs a venue that is enabled or scheduled, plus a
        // phase from Announced to Cancelled; a joined player sees it in any phase.
        return arcade.venue && (arcade.venue->enabled || arcade.venue->scheduled) &&
               in_phases(phase, RoundPhase::Announced, RoundPhase::Cancelled);
    }();
    for (auto [visibility, panel, strip, popup, guidance] : roots) {
        bool shown = false;
        // The first marker present decides, and a root with none of the four is hidden.
        if (panel)
            shown = games.open;
        else if (popup)
            shown = !suppressed && invitation.visible && !games.open && !games.blocked;
        else if (guidance)
            shown = guidance_shown;
        else if (strip)
            shown = strip_shown;
        set_visibility(visibility, shown_if(shown));
    }

    // The arrow.
    glm::vec3 forward{0.0F, 0.0F, -1.0F};
    for (const engine::transform::GlobalTransform& camera : cameras) {
        // Column 2 of the camera matrix is its +Z axis, which points backwards, hence the minus. A
        // zero column can't be normalized, so the -Z default stands in. The first camera decides.
        const glm::vec3 back{camera.matrix()[2]};
        if (glm::length(back) > 0.0F)
            forward = -glm::normalize(back);
        break;
    }
    std::optional<game_invitation::Waypoint> waypoint;
    const std::optional<protocol::ArcadeVenue>& venue = arcade.venue;
    if (venue && venue->enabled && venue->start && position) {
        const protocol::RoundZone& start = *venue->start;
        waypoint = game_invitation::waypoint(
            *position, {start.center_x, start.center_y, start.center_z}, forward);
    }
    // Three things hide the arrow though a waypoint exists: having joined, standing in the start
    // box, or arcade data older than the limit. The bearing is still written, so the arrow is
    // already right when it reappears.
    const bool arrow_hidden = arcade.joined || games_texts::in_start_box(arcade, position) ||
                              arcade.age(now) > game_invitation::stale_after_s;
    for (auto [rotation, visibility] : arrows) {
        if (!waypoint) {
            set_visibility(visibility, ui::Visibility::hidden);
            continue;
        }
        if (rotation.read().radians != waypoint->bearing)
            rotation->radians = waypoint->bearing;
        set_visibility(visibility, shown_if(!arrow_hidden));
    }

    // Texts.
    const games_texts::Texts texts = games_texts::compose(
        {arcade, invitation, games.puzzle, world.world_ready, now, position, walking, flying,
         waypoint, names, arena_visuals::objective_guidance(world, arcade, position)});
    const std::array<std::string, games_texts::slot_count> lines = games_texts::slots(texts);
    const games_texts::Colour head = texts.headline_colour;
    for (auto [slot, text] : slots) {
        if (slot.index >= lines.size())
            continue;
        std::optional<ui::Color> colour;
        // Slot 8, the strip's headline, is the one slot recoloured; the others pass no colour and
        // keep the one from layout.
        if (slot.index == 8)
            colour = ui::Color::srgb(head.r, head.g, head.b, head.a);
        write_text(text, lines[slot.index], colour);
    }

    // Buttons.
    for (auto [control, interaction, node, background] : buttons) {
        // Display none takes the button out of the row, so its neighbours close up. A button that
        // is shown but not enabled keeps its place and goes dark.
        const ui::Display display =
            button_shown(control, games, arcade) ? ui::Display::flex : ui::Display::none;
        if (node.read().display != display)
            node->display = display;
        const ui::Color colour = button_colour(
            enabled(control.kind, control.value, world, arcade, position, walking, now),
            interaction);
        if (background.read().color != colour)
            background->color = colour;
    }
}

void update_reward_toast(ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade_res,
                         ecs::Res<engine::time::RealTime> clock,
                         ecs::Query<ui::UiVisibility&, ecs::With<RewardToast>> toasts,
                         ecs::Query<const RewardSlot&, ui::Text&> texts) {
    const ArcadeState& arcade = *arcade_res;
    const bool present = arcade.reward.has_value() && world->world_ready;
    for (ecs::Mut<ui::UiVisibility> visibility : toasts)
        set_visibility(visibility, shown_if(present));
    // A hidden toast keeps its last texts; they are brought up to date in the same call that shows
    // it again.
    if (!present)
        return;
    const RewardNotification& notice = *arcade.reward;
    const std::optional<std::int64_t> balance =
        notice.balance_at(clock->elapsed_secs_f64(), arcade.wallet, arcade.wallet_revision);
    // A wallet revision past the notice's means the wallet has changed since: notice 7 and wallet
    // 9 read CURRENT BALANCE, 7 and 7 read BALANCE.
    const std::string_view label =
        arcade.wallet_revision > notice.wallet_revision ? "CURRENT BALANCE" : "BALANCE";
    const std::array<std::string, 5> lines{
        notice.won ? "Congratulations! You won!" : "Nicely played!",
        notice.title,
        fmt::format("+{} credits", notice.amount),
        balance ? fmt::format("{}  {} credits", label, *balance)
                : std::string("Wallet temporarily unavailable"),
        fmt::format("Balance after reward: {} credits", notice.balance),
    };
    for (auto [slot, text] : texts)
        if (slot.index < lines.size())
            write_text(text, lines[slot.index]);
}

}  // namespace kovali::arcade
