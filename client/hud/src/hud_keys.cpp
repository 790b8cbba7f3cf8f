/*
 * Turns key presses and button clicks into changes of the HUD's state, then shows that state on
 * screen. `keys` gathers most input as a list of actions, applies them to `HudState` and the panel
 * resources, and finally reports to `KeyboardOwner` which panels are open. `phone` reads the
 * result to show the pages and tint the buttons. The plugin chains `keys` before `phone`, so a
 * press takes effect on screen within the same update.
 */
#include "kovali/hud/hud_keys.hpp"

#include <ranges>
#include <vector>

namespace kovali::game_hud {

namespace {

namespace ui = engine::ui;
using engine::input::KeyCode;

// Does nothing when the panel's resource is absent. The flag is written only when it differs, so a
// panel already in the wanted state is left untouched.
template <class R>
void set_open(std::optional<R>& panel, bool open) {
    if (panel && (*panel).read().open != open)
        (*panel)->open = open;
}

// An absent panel counts as closed.
template <class R>
bool is_open(const std::optional<R>& panel) {
    return panel && (*panel).read().open;
}

}  // namespace

void keys(ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
          ecs::Query<const engine::window::Window&> windows,
          std::optional<ecs::ResMut<KeyboardOwner>> owner, ecs::Res<WorldState> world,
          ecs::Query<const ui::Interaction&, const Action&, ecs::Changed<ui::Interaction>> buttons,
          ecs::ResMut<HudState> hud, std::optional<ecs::ResMut<Muse>> muse,
          std::optional<ecs::ResMut<hud_visibility::Preference>> preference,
          std::optional<ecs::ResMut<Navigation>> map, std::optional<ecs::ResMut<GamesUi>> games,
          std::optional<ecs::ResMut<HomesUi>> homes, std::optional<ecs::ResMut<RadioUiState>> radio,
          std::optional<ecs::Res<network::Bridge>> bridge,
          std::optional<ecs::ResMut<JobsUi>> jobs) {
    // One focused window is enough; with none focused, the gated keys below are ignored.
    const bool focused = std::ranges::any_of(
        windows, [](const engine::window::Window& window) { return window.focused; });
    // Reads the owner before this call reports to it at the end, so the gate reflects what was
    // known before this frame's input.
    const bool keyboard_free = !keyboard::holds_feature_keys(keyboard::of(owner));
    const bool gate = focused && keyboard_free;
    const bool ready = world->world_ready;

    // The query yields only buttons whose interaction has changed, so holding a button down adds
    // its action once and not on every frame.
    std::vector<Action> actions;
    for (auto [interaction, action] : buttons)
        if (interaction == ui::Interaction::pressed)
            actions.push_back(action);
    // Takes the same route as a button with this action, so the key and the button cannot behave
    // differently.
    if (gate && keyboard->just_pressed(KeyCode::KeyI))
        actions.push_back(Action::TogglePhone);
    if (gate && keyboard->just_pressed(KeyCode::F7))
        actions.push_back(Action::ToggleStatusLine);

    HudState& state = *hud;

    // Help can be closed at any time but opens only once the world is ready. Opening it closes the
    // phone, so the two do not overlap.
    if (gate && keyboard->just_pressed(KeyCode::Slash)) {
        if (state.help_open) {
            state.help_open = false;
        } else {
            state.help_open = ready;
            if (state.help_open)
                state.phone_open = false;
        }
    }
    // Not gated: Escape must still close these pages while one of them holds the keyboard.
    if (keyboard->just_pressed(KeyCode::Escape)) {
        state.help_open = false;
        state.phone_open = false;
    }

    const auto send = [&bridge](network::Command command) {
        // A full queue drops the request: the phone offers no busy notice for these two.
        if (bridge)
            (void)(*bridge)->send(std::move(command));
    };
    for (Action action : actions) {
        // Closing the phone is the default for an action. A case that should leave it as it is has
        // to clear this flag, and a new action closes the phone unless it does so.
        bool closes_phone = true;
        switch (action) {
            case Action::TogglePhone:
                closes_phone = false;
                state.phone_open = !state.phone_open && ready;
                state.help_open = false;
                // These four must be shut here, or the check after the loop would find one open
                // and close the phone again in the same frame.
                if (state.phone_open) {
                    set_open(map, false);
                    set_open(games, false);
                    set_open(homes, false);
                    set_open(radio, false);
                }
                break;
            case Action::OpenMap:
                set_open(map, true);
                break;
            case Action::OpenGames:
                set_open(games, true);
                break;
            case Action::OpenHomes:
                set_open(homes, true);
                break;
            case Action::OpenRadio:
                set_open(radio, true);
                break;
            case Action::OpenCompanion:
                // Only leaves a request in the resource; the companion panel is not opened here.
                if (muse)
                    (*muse)->open_request = true;
                break;
            case Action::ToggleHelp:
                state.help_open = !state.help_open;
                break;
            case Action::CloseHelp:
                closes_phone = false;
                state.help_open = false;
                break;
            case Action::ToggleHud:
                if (preference)
                    (*preference)->toggle();
                break;
            case Action::ToggleStatusLine:
                closes_phone = false;
                state.status_line = !state.status_line;
                break;
            case Action::QuitMission:
                send(network::Command::Mission{"leave"});
                break;
            case Action::CallAirTaxi:
                send(network::Command::Air{"call"});
                break;
            case Action::OpenJobs:
                set_open(jobs, true);
                break;
        }
        if (closes_phone)
            state.phone_open = false;
    }

    // An open panel wins over the phone, whether it was opened by an action above or elsewhere.
    if (is_open(map) || is_open(games) || is_open(homes) || is_open(radio))
        state.phone_open = false;

    // Reported last, once the flags are final, and on each run, so that closing a page is passed
    // on as well as opening it.
    keyboard::tell(owner, &KeyboardOwner::phone, state.phone_open);
    keyboard::tell(owner, &KeyboardOwner::help, state.help_open);
    keyboard::tell(owner, &KeyboardOwner::map, is_open(map));
    keyboard::tell(owner, &KeyboardOwner::games, is_open(games));
    keyboard::tell(owner, &KeyboardOwner::homes, is_open(homes));
    keyboard::tell(owner, &KeyboardOwner::radio, is_open(radio));
}

void phone(ecs::Res<HudState> hud, ecs::Query<ui::Node&, ecs::With<TilePage>> tile_pages,
           ecs::Query<ui::Node&, ecs::With<ControlsPage>> help_pages,
           ecs::Query<const ui::Interaction&, const Action&, ui::BackgroundColor&> buttons) {
    // Writes the display value only when it changes, so an unchanged page's node is not modified
    // every frame.
    const auto show = [](ecs::Mut<ui::Node>& node, bool shown) {
        const ui::Display display = shown ? ui::Display::flex : ui::Display::none;
        if (node.read().display != display)
            node->display = display;
    };
    for (ecs::Mut<ui::Node> node : tile_pages)
        show(node, true);
    for (ecs::Mut<ui::Node> node : help_pages)
        show(node, hud->help_open);
    // Unlike the query in `keys`, this one has no change filter, so a button gets its idle colour
    // back once the pointer has left.
    for (auto [interaction, action, background] : buttons) {
        // The phone's own toggle is skipped and keeps the background it was given.
        if (action == Action::TogglePhone)
            continue;
        const bool lit =
            interaction == ui::Interaction::hovered || interaction == ui::Interaction::pressed;
        const ui::Color colour = lit ? button_highlight : button_idle;
        if (background.read().color != colour)
            background->color = colour;
    }
}

}  // namespace kovali::game_hud
