/*
 * Holds the player's choice to show or hide the HUD, saves it to a small file and applies it to
 * the status line. setup() finds the file and loads the saved value; controls() flips it with the
 * H key through Preference::toggle() and sets the visibility of the Hud entities. With no path,
 * the choice lives in memory alone.
 */
#include "kovali/hud/hud_visibility.hpp"

#include <algorithm>
#include <span>

#include <engine/ecs/schedule.hpp>
#include <engine/log/log.hpp>

#include "kovali/kernel/prefs.hpp"

namespace kovali::hud_visibility {

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;

constexpr const char* file_name = "hud-preferences.json";

}  // namespace

void Preference::toggle() {
    shown = !shown;
    // The flip has already happened, so a missing path or a failed write costs persistence but not
    // the toggle itself.
    if (!path)
        return;
    const std::string text = file_text(shown);
    const auto bytes = std::as_bytes(std::span(text));
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
    if (!prefs::write_small(*path, raw))
        engine::log::warn("hud_visibility", "HUD preference could not be saved");
}

void setup(std::optional<ecs::Res<RadioConnection>> radio, ecs::ResMut<Preference> preference) {
    if (!radio || (*radio)->preference_path.empty()) {
        preference->path.reset();
        return;
    }
    // The file lives beside the radio's preference file: /data/radio.json gives
    // /data/hud-preferences.json. Content that cannot be read or parsed leaves shown as it was.
    preference->path = (*radio)->preference_path.parent_path() / file_name;
    if (auto text = prefs::read_small(*preference->path, file_limit))
        if (auto shown = parse_shown(*text))
            preference->shown = *shown;
}

void controls(
    ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
    ecs::Query<const engine::window::Window&> windows, std::optional<ecs::Res<KeyboardOwner>> owner,
    std::optional<ecs::Res<Navigation>> map, std::optional<ecs::Res<HudState>> hud,
    ecs::ResMut<Preference> preference,
    ecs::Query<ui::UiVisibility&, ecs::Maybe<const ui::Text&>, ecs::With<Hud>> status_text) {
    const bool focused = std::ranges::any_of(
        windows, [](const engine::window::Window& window) { return window.focused; });
    const bool keyboard_free = !keyboard::holds_feature_keys(keyboard::of(owner));
    const bool map_closed = !map || !(*map)->open;
    // The key counts when a window is focused, no feature holds the keyboard and the map is
    // closed, so an H meant for another feature does not hide the HUD.
    if (focused && keyboard_free && map_closed &&
        keyboard->just_pressed(engine::input::KeyCode::KeyH))
        preference->toggle();

    // Read after the toggle, so a key press takes effect in the same run. A missing HudState
    // counts as wanting the line.
    const bool line = !hud || (*hud)->status_line;
    const bool on = line && preference.read().shown;
    for (auto [visibility, text] : status_text) {
        // An empty status text (a panel open, a show round) is no dark box of its own.
        const bool empty = text && std::ranges::all_of(text->spans, [](const ui::TextSpan& span) {
                               return span.text.empty();
                           });
        // all_of is true for zero spans, so a text with none is hidden too. An entity without a
        // Text component is not treated as empty.
        const ui::Visibility value =
            on && !empty ? ui::Visibility::visible : ui::Visibility::hidden;
        if (visibility.read().value != value)
            visibility->value = value;
    }
}

void HudVisibilityPlugin::build(engine::app::App& app) {
    app.init_resource<Preference>();
    app.add_systems(engine::app::Startup, ecs::system<&setup>().in_set<HudVisibilitySet>());
    app.add_systems(engine::app::Update, ecs::system<&controls>().in_set<HudVisibilitySet>());
}

}  // namespace kovali::hud_visibility
