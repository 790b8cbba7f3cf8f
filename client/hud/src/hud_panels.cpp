/*
 * Keeps at most one of the map, games, homes and radio panels open, and decides which HUD parts
 * are visible. exclusive_panels() picks a winner among the open panels, closes the rest, reports
 * the outcome to KeyboardOwner and stores it in PanelFocus for the next run.
 * game_hud::visibility() reads panel, mission, arcade and vehicle state and applies it to the part
 * entities. Values are compared before they are written, so a steady state causes no writes.
 */
#include "kovali/hud/hud_panels.hpp"

#include <array>

#include "kovali/gameplay/kind.hpp"
#include "kovali/hud/panel_clearance.hpp"

namespace kovali {

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::input::KeyCode;

template <class T>
bool is_open(const std::optional<ecs::ResMut<T>>& panel) {
    return panel && panel->read().open;
}

template <class T>
bool is_open(const std::optional<ecs::Res<T>>& panel) {
    return panel && (*panel)->open;
}

template <class R>
void set_open(std::optional<R>& panel, bool open) {
    if (panel && (*panel).read().open != open)
        (*panel)->open = open;
}

// False unless the player has joined and the round's game_id maps to a known kind, so an unknown
// id is not a show.
bool in_show_game(const ArcadeState& arcade) {
    if (!arcade.joined)
        return false;
    const auto kind = kovali_gameplay::Kind::from_id(arcade.round.game_id);
    return kind && kind->is_show();
}

void show(ecs::Mut<ui::UiVisibility>& visibility, bool shown) {
    const ui::Visibility value = shown ? ui::Visibility::visible : ui::Visibility::hidden;
    if (visibility.read().value != value)
        visibility->value = value;
}

}  // namespace

void exclusive_panels(ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
                      ecs::ResMut<PanelFocus> focus, std::optional<ecs::ResMut<Navigation>> map,
                      std::optional<ecs::ResMut<GamesUi>> games,
                      std::optional<ecs::ResMut<HomesUi>> homes,
                      std::optional<ecs::ResMut<RadioUiState>> radio,
                      std::optional<ecs::ResMut<KeyboardOwner>> owner) {
    // Index 0 is the map, 1 games, 2 homes and 3 radio in open, was, own_keys and the wins() calls
    // below, so a reordering has to touch them all.
    const std::array<bool, 4> open{is_open(map), is_open(games), is_open(homes), is_open(radio)};
    const PanelFocus& previous = focus.read();
    const std::array<bool, 4> was{previous.map, previous.games, previous.homes, previous.radio};
    constexpr std::array<KeyCode, 4> own_keys{KeyCode::Tab, KeyCode::KeyP, KeyCode::F10,
                                              KeyCode::F6};

    std::optional<std::size_t> winner;
    // First choice is an open panel whose own key was just pressed. With the map already open and
    // KeyP opening the games panel, games (index 1) wins here and the map gets closed.
    for (std::size_t i = 0; i < 4 && !winner; ++i)
        if (open[i] && keyboard->just_pressed(own_keys[i]))
            winner = i;
    // Next comes an open panel that was not the last run's winner, which covers one opened by
    // other means than its key.
    for (std::size_t i = 0; i < 4 && !winner; ++i)
        if (open[i] && !was[i])
            winner = i;
    // With neither sign, the first open panel in index order stays, so two left open together
    // still end as one.
    for (std::size_t i = 0; i < 4 && !winner; ++i)
        if (open[i])
            winner = i;

    // An empty winner equals no index, so with nothing open the calls below leave everything
    // closed. A winner is picked from the open panels, so set_open() never opens a closed one.
    const auto wins = [&winner](std::size_t i) { return winner == i; };
    set_open(map, wins(0));
    set_open(games, wins(1));
    set_open(homes, wins(2));
    set_open(radio, wins(3));
    // Asked again after set_open(), so the keyboard owner hears which panel survived rather than
    // which ones were open on entry.
    keyboard::tell(owner, &KeyboardOwner::map, is_open(map));
    keyboard::tell(owner, &KeyboardOwner::games, is_open(games));
    keyboard::tell(owner, &KeyboardOwner::homes, is_open(homes));
    keyboard::tell(owner, &KeyboardOwner::radio, is_open(radio));
    const PanelFocus next{wins(0), wins(1), wins(2), wins(3)};
    if (previous != next)
        *focus = next;
}

namespace game_hud {

void visibility(ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
                ecs::Res<ArcadeState> arcade, ecs::Res<HudState> hud,
                std::optional<ecs::Res<hud_visibility::Preference>> preference,
                std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<Navigation>> map,
                std::optional<ecs::Res<GamesUi>> games, std::optional<ecs::Res<HomesUi>> homes,
                std::optional<ecs::Res<engine::time::RealTime>> clock,
                ecs::Query<const Part&, ecs::Maybe<ui::UiVisibility&>, ecs::Maybe<ui::Node&>,
                           ecs::Maybe<ui::BackgroundColor&>, ecs::Maybe<const ui::ComputedNode&>>
                    parts,
                ecs::Query<const ui::ComputedNode&, const show_hud::Slot&> show_cards) {
    const bool ready = world->world_ready;
    const bool shown = !preference || (*preference)->shown;
    // The radio panel is not counted, so an open radio does not hide any of the parts.
    const bool panel = is_open(map) || is_open(games) || is_open(homes);
    const bool phone = hud->phone_open;
    const bool show_game = in_show_game(*arcade);
    const MissionState& mission = *missions;
    const bool ended = mission.ended();
    const bool has_view = mission.view.has_value();
    const std::int32_t round_phase = arcade->round.phase;
    const bool driving = vehicles && (*vehicles)->driving.has_value();
    const float fade = mission.fade(clock ? (*clock)->elapsed_secs_f64() : 0.0);
    std::optional<panel_clearance::Box> join_card;
    for (auto [computed, slot] : show_cards)
        if (slot == show_hud::Slot::JoinCard && computed.visible)
            join_card = panel_clearance::box_of(computed);
    // Where it stands over the prompt row, the join card keeps the row's place: the row hides
    // but keeps its layout, so its box stays where the card met it.
    const auto covered = [&join_card](const ui::ComputedNode* row) {
        // A row without a computed box counts as uncovered. A row spanning 400 to 800 across and
        // 600 to 640 down is covered by a card at 700 to 900 across and 500 to 620 down.
        return join_card && row != nullptr &&
               panel_clearance::yields(panel_clearance::box_of(*row), *join_card);
    };

    const auto rule = [&](Part part, const ui::ComputedNode* computed) {
        switch (part) {
            case Part::Minimap:
            case Part::PlaceCard:
                return !panel;
            case Part::ObjectiveTracker:
                // Phases 1 to 8 hide the tracker unless a mission view exists: phase 3 without a
                // view hides it, while phase 0 or 9 does not.
                return !panel && !phone && !ended && !show_game &&
                       (round_phase < 1 || round_phase > 8 || has_view);
            case Part::PromptRow:
                return !show_game && !covered(computed);
            case Part::Speedometer:
                return !panel && driving && !phone;
            case Part::CornerButton:
                return !panel && !show_game;
            case Part::Phone:
                return phone;
            case Part::MissionResult:
                return ended && !panel && !phone;
            case Part::Connecting:
            case Part::Reticle:
            case Part::LeaveMission:
            case Part::Fade:
                break;
        }
        return false;
    };

    for (auto [part, visible, node, background, computed] : parts) {
        switch (part) {
            // reticle() sets this part's visibility, so writing it here as well would let the two
            // systems overrule each other.
            case Part::Reticle:
                continue;
            // Handled ahead of the ready and preference checks, so the screen still fades with the
            // HUD switched off.
            case Part::Fade:
                if (background) {
                    const ui::Color black = ui::Color::srgb(0.0F, 0.0F, 0.0F, fade);
                    if (background.read().color != black)
                        background->color = black;
                }
                if (visible)
                    show(visible, fade > 0.0F);
                continue;
            case Part::LeaveMission:
                if (node) {
                    const ui::Display display =
                        ended || !has_view ? ui::Display::none : ui::Display::flex;
                    if (node.read().display != display)
                        node->display = display;
                }
                continue;
            default:
                break;
        }
        if (!visible)
            continue;
        // Until the world is ready just Connecting shows; afterwards rule() returns false for it.
        if (!ready)
            show(visible, part == Part::Connecting);
        else
            show(visible, shown && rule(part, computed));
    }
}

}  // namespace game_hud

}  // namespace kovali
