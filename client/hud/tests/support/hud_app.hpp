#pragma once
// A headless application with the HUD, its show/hide choice and the panel rule, stepped frame
// by frame: the test presses keys, clicks HUD buttons and sets the services before each frame.

#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/window/window.hpp>

#include "kovali/hud/game_hud.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/panel_input.hpp"

namespace hud_test {

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::input::KeyCode;
using kovali::game_hud::Action;
using kovali::game_hud::Part;

class HudApp {
  public:
    // What the engine's UI, input and window plugins would provide, without a window.
    HudApp() {
        app_.insert_resource(ui::Fonts{});
        app_.insert_resource(ui::UiImages{});
        app_.insert_resource(engine::input::ButtonInput<KeyCode>{});
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(kovali::WorldState{});
        support::insert_feature_mirrors(app_);
        app_.init_resource<kovali::PanelFocus>();
        app_.init_resource<kovali::KeyboardOwner>();
        window_ = app_.world().spawn(engine::window::Window{});
        set_focused(true);
        app_.add_plugins(kovali::hud_visibility::HudVisibilityPlugin{},
                         kovali::game_hud::GameHudPlugin{});
        app_.add_systems(app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
    }

    // Runs the start-up frame; buttons get the interaction state the UI plugin would give.
    void start() {
        ASSERT_TRUE(app_.update());
        for (ecs::Entity button : ecs::Query<ecs::Entity, ecs::With<ui::Button>>(world()))
            world().insert(button, ui::Interaction::none);
    }

    // One frame with these keys just pressed and these buttons pressed by the pointer.
    void frame(const std::vector<KeyCode>& keys = {}, const std::vector<Action>& clicks = {}) {
        panel_input::press_keys(world(), keys);
        // A click presses the first button that carries the action.
        std::vector<Action> pending = clicks;
        for (auto [interaction, action] : ecs::Query<ui::Interaction&, const Action&>(world())) {
            const auto clicked = std::ranges::find(pending, action);
            ui::Interaction next = ui::Interaction::none;
            if (clicked != pending.end()) {
                next = ui::Interaction::pressed;
                pending.erase(clicked);
            }
            if (interaction.read() != next)
                *interaction = next;
        }
        ASSERT_TRUE(app_.update());
    }

    void set_focused(bool focused) {
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }
    void set_ready(bool ready) { world().resource_mut<kovali::WorldState>().world_ready = ready; }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::HomesState& homes() { return world().resource_mut<kovali::HomesState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }

    kovali::HudState& hud() { return world().resource_mut<kovali::HudState>(); }
    kovali::hud_visibility::Preference& preference() {
        return world().resource_mut<kovali::hud_visibility::Preference>();
    }
    template <class T>
    bool open() {
        const T* panel = world().get_resource<T>();
        return panel != nullptr && panel->open;
    }

    // The visibility of the first root of the part, as the visibility system left it.
    ui::Visibility visibility(Part part) {
        for (auto [tag, visible] : ecs::Query<const Part&, const ui::UiVisibility&>(world()))
            if (tag == part)
                return visible.value;
        ADD_FAILURE() << "no root for part " << static_cast<int>(part);
        return ui::Visibility::inherited;
    }
    bool shown(Part part) { return visibility(part) == ui::Visibility::visible; }

    ecs::World& world() { return app_.world(); }
    app::App& application() { return app_; }

  private:
    app::App app_;
    ecs::Entity window_;
};

}  // namespace hud_test
