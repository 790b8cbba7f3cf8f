/*
 * Turns one frame of keyboard, mouse and wheel state into the input record for the server, a new
 * camera orbit, an updated movement prediction, queued commands and text for the log, chat and
 * pause hint. The rules sit in decide, which works on the values handed to it; controls gathers
 * those from the engine's resources, calls decide once and writes the results back. One pause
 * reason gates nearly all of it: while there is one, the input carries only the weapon. Memory
 * holds what must survive between frames, namely the last reason logged and whether the current
 * left press may attack.
 */
#include "kovali/controls/controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "client_core/camera_rig.hpp"
#include "client_core/movement.hpp"
#include "kovali/gameplay/arsenal.hpp"

namespace kovali::controls_model {

namespace {

using engine::input::KeyCode;
using engine::input::MouseButton;

// Factors from mouse motion to radians. A motion of 100 on x with the right button held changes
// the yaw by -0.4.
constexpr float drag_yaw = -0.004F;
constexpr float drag_pitch = 0.003F;
constexpr float look_pitch = 0.002F;
constexpr float min_pitch = -0.95F;
constexpr float max_pitch = 1.25F;
// A wheel step of +1 brings the camera closer, for instance from 7.0 to 6.5, until min_distance
// stops it.
constexpr float zoom_per_line = -0.5F;
constexpr float min_distance = 2.0F;
constexpr float max_distance = 16.0F;
// Seconds added to frame.now to get the end of a prediction hold.
constexpr double block_hold = 0.15;
constexpr double grapple_hold = 0.35;
constexpr double slide_hold = 0.75;
constexpr double vehicle_hold = 0.3;
constexpr std::uint8_t combo_step = 1;

// The later of the two; a candidate that is not a number keeps the old time.
double later(double hold, double candidate) {
    return std::isnan(candidate) ? hold : std::max(hold, candidate);
}

// The order decides which text wins when several are open: dialogue hides an open map. The wheel
// zoom calls this directly, because it ignores the connection and focus checks of block_reason.
std::optional<std::string_view> panel_reason(const Flags& flags) {
    if (flags.dialogue)
        return "Close dialogue to move again";
    if (flags.map)
        return "Map open — Tab to return to the city";
    if (flags.radio)
        return "Radio open — F6 to return to the city";
    if (flags.games)
        return "Games panel open — P / Esc to return to the city";
    if (flags.homes)
        return "Homes open — F10 to return to the city";
    return std::nullopt;
}

}  // namespace

// An empty result means the controls are live. Connection comes first, then focus, then panels, so
// a disconnected player is told about F5 even with the map open.
std::optional<std::string_view> block_reason(const Flags& flags) {
    if (!flags.ready)
        return "Disconnected — F5 to reconnect";
    if (!flags.focused)
        return "Click the game window to restore focus";
    return panel_reason(flags);
}

// Fills a temporary owner with just these three facts, so that the rule itself stays in
// KeyboardOwner and is not repeated here.
bool dialogue_owns_keyboard(std::optional<std::uint32_t> conversation, bool companion_open,
                            bool typing) {
    KeyboardOwner owner;
    owner.conversation = conversation;
    owner.companion_open = companion_open;
    owner.chat_typing = typing;
    return owner.dialogue_owns_keyboard();
}

// Changes orbit, look and memory in place and returns the rest. The key and button pointers in
// frame must be set, as they are dereferenced unchecked. look.engaged is still the value from the
// previous frame's pointer step, which runs after this.
Decision decide(const Frame& frame, const Flags& flags, Orbit& orbit, const Aim& aim,
                MouseLook& look, Memory& memory, std::optional<Prediction> prediction) {
    const auto& keys = *frame.keys;
    const auto& buttons = *frame.buttons;
    const auto held = [&keys](KeyCode key) { return keys.pressed(key); };
    const auto pressed = [&keys](KeyCode key) { return keys.just_pressed(key); };

    Decision out;
    const std::optional<std::string_view> reason = block_reason(flags);
    const bool free = !reason;
    // Logs only when the reason changes, so a pause of many frames gives one line and its end
    // gives another. The reason is stored as an owned string because memory outlives the call.
    if (memory.last_reason.value_or("") != reason.value_or("") ||
        memory.last_reason.has_value() != reason.has_value()) {
        out.lines.push_back(fmt::format("INPUT_STATE reason={} server_tick={} game_phase={}",
                                        reason.value_or("city controls ready"), flags.server_tick,
                                        flags.game_phase));
        memory.last_reason = reason ? std::optional<std::string>(*reason) : std::nullopt;
    }
    out.hint = reason ? fmt::format("CITY CONTROLS PAUSED  |  {}", *reason) : std::string();
    // Read later in the same frame by the pointer step, which lets go of mouse look when this is
    // false.
    look.controls_live = free;

    // The orbit turn, and the heading the keys walk by.
    const float dx = frame.motion.x;
    const float dy = frame.motion.y;
    const bool right_held = buttons.pressed(MouseButton::Right);
    // A plain right-button drag leaves this at the yaw from before the drag, so the new yaw steers
    // the walk from the next frame on.
    float heading = orbit.yaw;
    // Any state without engaged mouse look drops a running recentre, so it can't resume later from
    // an old angle.
    if (!free) {
        look.recentre.active = false;
    } else if (look.engaged) {
        // Yields two angles, the camera's yaw and the heading to walk by, so the view can turn
        // away from the walking direction.
        const auto [yaw, walk] =
            camera_rig::look(look.recentre, orbit.yaw, dx, right_held, frame.dt);
        orbit.yaw = yaw;
        heading = walk;
        orbit.pitch = std::clamp(orbit.pitch + look_pitch * dy, min_pitch, max_pitch);
    } else {
        look.recentre.active = false;
        if (right_held) {
            orbit.yaw += drag_yaw * dx;
            orbit.pitch = std::clamp(orbit.pitch + drag_pitch * dy, min_pitch, max_pitch);
        }
    }

    // The wheel zooms whenever no panel or dialogue has the player, focused or not.
    if (!panel_reason(flags))
        orbit.distance =
            std::clamp(orbit.distance + zoom_per_line * frame.wheel, min_distance, max_distance);

    // Opposite keys cancel: D and A together give 0.
    const float right =
        free ? static_cast<float>(held(KeyCode::KeyD)) - static_cast<float>(held(KeyCode::KeyA))
             : 0.0F;
    const float forward =
        free ? static_cast<float>(held(KeyCode::KeyW)) - static_cast<float>(held(KeyCode::KeyS))
             : 0.0F;
    // The same vector feeds the prediction's intent and the input sent to the server, which keeps
    // the two in step.
    const glm::vec3 move = client_core::movement(heading, right, forward, free);

    // A press made while mouse look was engaged attacks for as long as it is held.
    if (buttons.just_pressed(MouseButton::Left))
        memory.look_drag = memory.look_was_engaged;
    if (!buttons.pressed(MouseButton::Left))
        memory.look_drag = false;
    // Stored after the press test above, so that test sees the state of the frame before. A click
    // that takes the pointer back therefore doesn't also punch, however long it is held.
    memory.look_was_engaged = look.engaged;
    const bool punch = free && (held(KeyCode::KeyQ) || (look.engaged && memory.look_drag));
    const bool run = free && (held(KeyCode::ShiftLeft) || held(KeyCode::ShiftRight));
    const bool control = held(KeyCode::ControlLeft) || held(KeyCode::ControlRight);

    if (prediction) {
        Prediction p = *prediction;
        if (free && pressed(KeyCode::F12)) {
            p.enabled = !p.enabled;
            out.lines.push_back(fmt::format("PREDICT {}", p.enabled ? "on" : "off"));
            out.notices.emplace_back(
                p.enabled ? "Movement prediction on: your character moves with the keys (F12)"
                          : "Movement prediction off: your character follows the server (F12)");
        }
        // At most one attack counts per frame: R before punch before E. The keys are read as held,
        // so the hold moves along with them: a move of 0.6 s gives 10.6 at time 10.0 and 10.7 at
        // 10.1. Without a matching move the hold stays as it is.
        if (free && p.grounded) {
            std::optional<std::uint8_t> kind;
            if (held(KeyCode::KeyR))
                kind = 3;
            else if (punch)
                kind = 1;
            else if (held(KeyCode::KeyE))
                kind = 2;
            if (kind)
                if (auto move = kovali_gameplay::arsenal::attack(flags.weapon, *kind, combo_step))
                    p.hold_until = later(p.hold_until, frame.now + move->duration);
            // Renewed on each frame with Control down, so it runs out 0.15 s after the last such
            // frame.
            if (control)
                p.hold_until = later(p.hold_until, frame.now + block_hold);
        }
        // These start on the press alone and do not need the ground. Holding the key does not
        // extend them.
        if (free) {
            if (pressed(KeyCode::KeyZ))
                p.hold_until = later(p.hold_until, frame.now + slide_hold);
            if (pressed(KeyCode::KeyG) && aim.grapple_ready)
                p.hold_until = later(p.hold_until, frame.now + grapple_hold);
            if (pressed(KeyCode::KeyV))
                p.hold_until = later(p.hold_until, frame.now + vehicle_hold);
        }
        out.prediction = p;
        // An intent is made even while paused, with the frozen flag set, so the predictor hears
        // about the pause.
        out.intent = Intent{frame.now, move.x, move.z, run, !free || flags.in_vehicle};
    }

    protocol::ClientInput& input = out.input;
    // Set outside the test for free controls; the other fields keep their defaults during a pause.
    input.weapon = flags.weapon;
    if (free) {
        const bool w = held(KeyCode::KeyW);
        const bool s = held(KeyCode::KeyS);
        const bool space = held(KeyCode::Space);
        input.move_x = move.x;
        input.move_z = move.z;
        input.jump = space;
        input.run = run;
        input.punch = punch;
        input.kick = held(KeyCode::KeyE);
        input.cast_lightning = held(KeyCode::KeyR);
        input.flip = held(KeyCode::KeyF);
        input.fly = false;
        // A tap that went down and up within one slow frame is a press all the same.
        input.vehicle_interact =
            (held(KeyCode::KeyV) || pressed(KeyCode::KeyV)) && !flags.taxi_uses_v;
        input.vehicle_throttle = static_cast<float>(w) - static_cast<float>(s);
        input.vehicle_steering =
            static_cast<float>(held(KeyCode::KeyD)) - static_cast<float>(held(KeyCode::KeyA));
        input.vehicle_brake = space;
        // W and S together give throttle 0 but no coasting, since coasting needs W, S and Space
        // all up.
        input.vehicle_coast = !w && !s && !space;
        input.grapple = held(KeyCode::KeyG);
        input.slide = held(KeyCode::KeyZ);
        input.aim_yaw = aim.yaw;
        input.aim_pitch = aim.pitch;
        input.hack = held(KeyCode::KeyX);
        // Taken from the same clock reading as the intent, so input and prediction share one time.
        input.client_time_ms = prediction::stamp(frame.now);
        input.block = control;
    }

    // Not gated by free: a lost connection is itself a pause reason, and F5 has to work then.
    if (pressed(KeyCode::F5))
        out.commands.emplace_back(network::Command::Reconnect{});
    if (free && pressed(KeyCode::KeyU))
        out.commands.emplace_back(network::Command::Unstuck{});
    return out;
}

}  // namespace kovali::controls_model

namespace kovali {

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
              engine::ecs::Local<controls_model::Memory> memory) {
    controls_model::Flags flags;
    flags.ready = world->world_ready;
    // With no window at all this is false, which pauses the controls.
    flags.focused = std::ranges::any_of(
        windows, [](const engine::window::Window& window) { return window.focused; });
    const KeyboardOwner* keys = keyboard::of(owner);
    flags.dialogue = keyboard::dialogue_owns_keyboard(keys);
    flags.map = keys != nullptr && keys->map;
    flags.radio = keys != nullptr && keys->radio;
    flags.games = keys != nullptr && keys->games;
    flags.homes = keys != nullptr && keys->homes;
    // A taxi ride counts as being in a vehicle and so freezes the predicted walk.
    const bool riding = air && (*air)->ride.has_value();
    flags.in_vehicle = (vehicles && (*vehicles)->driving.has_value()) || riding;
    flags.taxi_uses_v = air && ((*air)->ride || (*air)->ready || (*air)->picker);
    flags.weapon = armed ? (*armed)->weapon : 0;
    flags.server_tick = world->last_server_tick;
    // The empty round record, when the server sends none, has phase 0.
    flags.game_phase = arcade->round.phase;

    controls_model::Frame frame;
    // Borrowed from the resources, so frame must not outlive this call.
    frame.keys = &*keyboard;
    frame.buttons = &*mouse;
    frame.motion = motion->delta;
    frame.wheel = scroll->delta.y;
    frame.now = clock->elapsed_secs_f64();
    frame.dt = clock->delta_secs();

    std::optional<controls_model::Prediction> predicted;
    if (prediction) {
        const prediction::LocalPrediction& local = (*prediction).read();
        predicted = controls_model::Prediction{local.enabled, local.predictor.hold_until,
                                               local.predictor.motion.grounded};
    }

    // decide works on copies. The orbit is written back only if a value differs, so an idle frame
    // does not mark it changed.
    Orbit next_orbit = orbit.read();
    MouseLook next_look = look.read();
    controls_model::Decision decision =
        controls_model::decide(frame, flags, next_orbit, *aim, next_look, *memory, predicted);
    if (next_orbit.yaw != orbit.read().yaw || next_orbit.pitch != orbit.read().pitch ||
        next_orbit.distance != orbit.read().distance)
        *orbit = next_orbit;
    *look = next_look;

    for (const std::string& line : decision.lines)
        std::printf("%s\n", line.c_str());
    if (!decision.lines.empty())
        std::fflush(stdout);
    if (chat)
        for (const std::string& notice : decision.notices)
            (*chat)->log.system(notice, frame.now);

    // Runs on every frame, as an empty hint is what clears the text after a pause.
    for (auto text : hints)
        rewrite_text(text, decision.hint);

    // The hold is stored before intend is called, so the predictor works with this frame's value.
    if (prediction && decision.prediction && decision.intent) {
        prediction::LocalPrediction& local = **prediction;
        local.enabled = decision.prediction->enabled;
        local.predictor.hold_until = decision.prediction->hold_until;
        const controls_model::Intent& intent = *decision.intent;
        local.predictor.intend(intent.now, intent.move_x, intent.move_z, intent.run, intent.frozen);
    }

    // The input is published during a pause too, then with neutral fields.
    if (bridge) {
        (*bridge)->publish(decision.input);
        // A full or closed queue drops the command; the player presses again.
        for (network::Command& command : decision.commands)
            (void)(*bridge)->send(std::move(command));
    }
}

}  // namespace kovali
