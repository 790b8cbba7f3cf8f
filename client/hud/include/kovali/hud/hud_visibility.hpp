#pragma once
// The player's choice to show or hide the whole HUD (KeyH or the phone's HIDE HUD tile), saved
// in "hud-preferences.json" beside the radio's preference file so that it survives a restart.

#include <filesystem>
#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/ui/node.hpp>
#include <engine/window/window.hpp>

#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/preference_file.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/screen_texts.hpp"
#include "kovali/radio/radio.hpp"

namespace kovali::hud_visibility {

// Resource.
struct Preference {
    std::optional<std::filesystem::path> path;  // none: held in memory only
    bool shown = true;

    // Flips `shown` and saves it; a failed save is logged and the new value kept.
    void toggle();
};

// Start-up system: the path beside the radio's preference file, then the saved choice.
void setup(std::optional<engine::ecs::Res<RadioConnection>> radio,
           engine::ecs::ResMut<Preference> preference);

// Per-frame system: KeyH toggles, unless no window has focus, a conversation or the chat line
// has the keyboard, or the city map is open; the developer status text shows while its line
// is switched on, the HUD is shown and the text is not empty.
void controls(
    engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
    engine::ecs::Query<const engine::window::Window&> windows,
    std::optional<engine::ecs::Res<KeyboardOwner>> owner,
    std::optional<engine::ecs::Res<Navigation>> map, std::optional<engine::ecs::Res<HudState>> hud,
    engine::ecs::ResMut<Preference> preference,
    engine::ecs::Query<engine::ui::UiVisibility&, engine::ecs::Maybe<const engine::ui::Text&>,
                       engine::ecs::With<Hud>>
        status_text);

// The systems HudVisibilityPlugin adds, in every schedule it adds to; the app orders the set.
struct HudVisibilitySet {};

// Inserts Preference unless present; adds `setup` to Startup and `controls` to Update.
class HudVisibilityPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::hud_visibility
