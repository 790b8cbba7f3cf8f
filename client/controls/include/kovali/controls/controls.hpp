#pragma once
// The player controls: `controls` turns keys and mouse into the frame's `ClientInput` for the
// network thread, turns and zooms the camera orbit, decides whether anything pauses movement
// (and shows why), feeds the local movement predictor and sends reconnect and unstuck. The
// decision is one plain function of what the frame holds; the system gathers and applies it.
// Other features read the controls through this header alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/input/mouse.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/text.hpp>
#include <engine/window/window.hpp>

#include "client_core/prediction.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/controls/armed.hpp"
#include "kovali/controls/camera.hpp"
#include "kovali/controls/controls_plugin.hpp"
#include "kovali/controls/mouse_look.hpp"
#include "kovali/games/games.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/screen_texts.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/command.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::controls_model {

// What may pause movement, and what else the decision needs to know of the world.
struct Flags {
    bool ready = false;     // the world is ready
    bool focused = false;   // a window has keyboard focus
    bool dialogue = false;  // a conversation or a text line owns the keyboard
    bool map = false;
    bool radio = false;
    bool games = false;
    bool homes = false;
    bool in_vehicle = false;   // driving a car or aboard an air taxi
    bool taxi_uses_v = false;  // a ride, an air pad or the pad picker takes V
    std::uint8_t weapon = 0;
    std::uint64_t server_tick = 0;
    std::int32_t game_phase = 0;  // of the city game round, 0 without one
};

// The predictor's switch and hold as the decision finds them; none without prediction.
struct Prediction {
    bool enabled = true;
    double hold_until = 0.0;
    bool grounded = false;
};

// The locals kept between runs.
struct Memory {
    std::optional<std::string> last_reason{};
    bool look_was_engaged = false;
    bool look_drag = false;
};

// One frame's inputs.
struct Frame {
    const engine::input::ButtonInput<engine::input::KeyCode>* keys = nullptr;
    const engine::input::ButtonInput<engine::input::MouseButton>* buttons = nullptr;
    glm::vec2 motion{0.0F};
    float wheel = 0.0F;  // lines of the vertical wheel
    double now = 0.0;    // real seconds since start-up
    float dt = 0.0F;     // real seconds of the frame
};

// The predictor's call of the frame.
struct Intent {
    double now = 0.0;
    float move_x = 0.0F;
    float move_z = 0.0F;
    bool run = false;
    bool frozen = false;
};

struct Decision {
    protocol::ClientInput input{};
    std::vector<network::Command> commands;  // reconnect, unstuck
    std::string hint;                        // of the movement-pause text
    std::vector<std::string> lines;          // for standard output
    std::vector<std::string> notices;        // for the chat log
    std::optional<Prediction> prediction{};  // the new switch and hold
    std::optional<Intent> intent{};
};

// The pause reason, first that applies; none while the player may move.
[[nodiscard]] std::optional<std::string_view> block_reason(const Flags& flags);

// A dialogue owns the keyboard: a resident conversation, the companion's with its panel open,
// or a text line.
[[nodiscard]] bool dialogue_owns_keyboard(std::optional<std::uint32_t> conversation,
                                          bool companion_open, bool typing);

// The frame's decision. Writes the orbit, the mouse-look record and the locals.
[[nodiscard]] Decision decide(const Frame& frame, const Flags& flags, Orbit& orbit, const Aim& aim,
                              MouseLook& look, Memory& memory,
                              std::optional<Prediction> prediction);

}  // namespace kovali::controls_model

namespace kovali {

// Per-frame system of the main chain, before `camera`.
void controls(engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
              engine::ecs::Res<engine::input::ButtonInput<engine::input::MouseButton>> mouse,
              engine::ecs::Res<engine::input::AccumulatedMouseMotion> motion,
              engine::ecs::Res<engine::input::AccumulatedMouseScroll> scroll,
              engine::ecs::Query<const engine::window::Window&> windows,
              engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<WorldState> world,
              engine::ecs::Res<ArcadeState> arcade, engine::ecs::ResMut<Orbit> orbit,
              engine::ecs::Res<Aim> aim, engine::ecs::ResMut<MouseLook> look,
              std::optional<engine::ecs::Res<network::Bridge>> bridge,
              std::optional<engine::ecs::Res<AirView>> air,
              std::optional<engine::ecs::Res<Vehicles>> vehicles,
              std::optional<engine::ecs::ResMut<prediction::LocalPrediction>> prediction,
              std::optional<engine::ecs::Res<weapons::Armed>> armed,
              std::optional<engine::ecs::Res<KeyboardOwner>> owner,
              std::optional<engine::ecs::ResMut<Chat>> chat,
              engine::ecs::Query<engine::ui::Text&, engine::ecs::With<MovementPauseHint>> hints,
              engine::ecs::Local<controls_model::Memory> memory);

}  // namespace kovali
