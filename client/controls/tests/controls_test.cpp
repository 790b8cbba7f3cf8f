/*
 * Steps the controls' decision by hand, without an app or a window. Each test fills an Inputs with
 * keys and buttons, sets Flags for what is open or focused, and reads the returned Decision: the
 * input sample, the pause hint, lines, notices, commands and the predictor's state. The orbit, the
 * mouse look state and the memory are passed in along with them and live as long as the test, so
 * the order of decide calls within a test is part of what it checks. A blocked frame and a live
 * one often differ by a single flag, with the same keys down.
 */
#include "kovali/controls/controls.hpp"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <variant>

#include <gtest/gtest.h>

#include "kovali/gameplay/arsenal.hpp"

namespace {

using engine::input::ButtonInput;
using engine::input::KeyCode;
using engine::input::MouseButton;
namespace model = kovali::controls_model;

// The state in which nothing blocks the controls. Tests start here and set the one flag they are
// about, since default flags are neither ready nor focused.
model::Flags live() {
    model::Flags flags;
    flags.ready = true;
    flags.focused = true;
    return flags;
}

// One frame of input: keys held since earlier, keys pressed this frame, mouse the same.
struct Inputs {
    ButtonInput<KeyCode> keys;
    ButtonInput<MouseButton> buttons;

    // Presses the keys and then clears the fresh marks, leaving them held only. The clear covers
    // every key in this object, so hold() has to come before press() in a chain or the new presses
    // would be lost.
    Inputs& hold(std::initializer_list<KeyCode> held) {
        for (KeyCode key : held)
            keys.press(key);
        keys.clear();
        return *this;
    }
    Inputs& press(std::initializer_list<KeyCode> pressed) {
        for (KeyCode key : pressed)
            keys.press(key);
        return *this;
    }
    // The frame points into this object, so the Inputs must outlive it. The default time of 10 s
    // is where client_time_ms 10000 and the hold times just above 10 in the tests come from.
    model::Frame frame(glm::vec2 motion = {}, float wheel = 0.0F, double now = 10.0) const {
        return model::Frame{&keys, &buttons, motion, wheel, now, 0.016F};
    }
};

struct ControlsTest : ::testing::Test {
    kovali::Orbit orbit;
    // The angles differ from zero so that a live sample can be told from a blocked one, and the
    // grapple starts out not ready.
    kovali::Aim aim{0.4F, -0.1F, false};
    kovali::MouseLook look;
    model::Memory memory;

    model::Decision decide(const Inputs& in, const model::Flags& flags,
                           std::optional<model::Prediction> prediction = std::nullopt,
                           glm::vec2 motion = {}, float wheel = 0.0F) {
        // Called again with the same Inputs, this sees the same fresh presses again, because
        // nothing here clears them.
        return model::decide(in.frame(motion, wheel), flags, orbit, aim, look, memory, prediction);
    }
};

TEST(ControlsReason, FirstRowThatAppliesWins) {
    struct Case {
        model::Flags flags;
        std::optional<std::string_view> reason;
    };
    auto with = [](auto change) {
        model::Flags f = live();
        change(f);
        return f;
    };
    // Most rows set two neighbouring reasons at once and expect the earlier one, which ties the
    // order together link by link: connection, focus, dialogue, map, radio, games, homes.
    const Case cases[] = {
        {with([](model::Flags& f) { f.ready = false, f.focused = false; }),
         "Disconnected — F5 to reconnect"},
        {with([](model::Flags& f) { f.focused = false, f.map = true; }),
         "Click the game window to restore focus"},
        {with([](model::Flags& f) { f.dialogue = true, f.map = true; }),
         "Close dialogue to move again"},
        {with([](model::Flags& f) { f.map = true, f.radio = true; }),
         "Map open — Tab to return to the city"},
        {with([](model::Flags& f) { f.radio = true, f.games = true; }),
         "Radio open — F6 to return to the city"},
        {with([](model::Flags& f) { f.games = true, f.homes = true; }),
         "Games panel open — P / Esc to return to the city"},
        {with([](model::Flags& f) { f.homes = true; }), "Homes open — F10 to return to the city"},
        {live(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model::block_reason(c.flags), c.reason) << c.reason.value_or("none");
}

TEST(ControlsReason, OnlyResidentsOrAnOpenCompanionPanelOwnTheKeyboard) {
    // The companion as a target leaves the keyboard to the city until its panel is open, while
    // another target such as 7 takes it either way. An open panel without a target takes nothing,
    // and the third argument is enough by itself.
    const std::uint32_t companion = kovali::companion_target;
    EXPECT_FALSE(model::dialogue_owns_keyboard(companion, false, false));
    EXPECT_TRUE(model::dialogue_owns_keyboard(companion, true, false));
    EXPECT_TRUE(model::dialogue_owns_keyboard(7U, false, false));
    EXPECT_TRUE(model::dialogue_owns_keyboard(7U, true, false));
    EXPECT_FALSE(model::dialogue_owns_keyboard(std::nullopt, true, false));
    EXPECT_TRUE(model::dialogue_owns_keyboard(std::nullopt, false, true));
}

TEST_F(ControlsTest, ABlockedFrameSendsNothingButTheWeaponAndSaysWhyOnce) {
    Inputs in;
    // Keys that would move, jump and punch in a live frame, so an input with nothing but the
    // weapon shows that they were ignored.
    in.hold({KeyCode::KeyW, KeyCode::Space, KeyCode::KeyQ});
    model::Flags flags = live();
    flags.focused = false;
    flags.weapon = 2;
    flags.server_tick = 77;
    model::Decision d = decide(in, flags);
    EXPECT_EQ(d.input, (protocol::ClientInput{.weapon = 2}));
    EXPECT_EQ(d.hint, "CITY CONTROLS PAUSED  |  Click the game window to restore focus");
    ASSERT_EQ(d.lines.size(), 1U);
    EXPECT_EQ(d.lines[0],
              "INPUT_STATE reason=Click the game window to restore focus server_tick=77 "
              "game_phase=0");
    EXPECT_FALSE(look.controls_live);
    // The reason has not changed, so no second line. Becoming free again below is a change too and
    // gets its own line, with the new game phase.
    d = decide(in, flags);
    EXPECT_TRUE(d.lines.empty());
    flags.focused = true;
    flags.game_phase = 4;
    d = decide(in, flags);
    ASSERT_EQ(d.lines.size(), 1U);
    EXPECT_EQ(d.lines[0], "INPUT_STATE reason=city controls ready server_tick=77 game_phase=4");
    EXPECT_EQ(d.hint, "");
    EXPECT_TRUE(look.controls_live);
    EXPECT_FLOAT_EQ(d.input.move_z, -1.0F);
}

TEST_F(ControlsTest, KeysBecomeTheInputSample) {
    struct Case {
        std::initializer_list<KeyCode> held;
        float yaw;
        protocol::ClientInput want;
    };
    const float pi = std::numbers::pi_v<float>;
    // One over the square root of two: W and D together give (1, -1), which is scaled back to
    // length 1 so that walking diagonally is no faster.
    const float h = 0.70710677F;
    // What each live sample carries whatever the keys are: the fixture's aim, and 10 s as 10000
    // ms.
    const auto base = [](protocol::ClientInput i) {
        i.aim_yaw = 0.4F;
        i.aim_pitch = -0.1F;
        i.client_time_ms = 10000;
        return i;
    };
    // W turned by a yaw of pi / 2 points along negative x instead of negative z. W with S cancels
    // out but does not coast; coasting needs W, S and Space all up, as in the empty row and the
    // last one. The last row also shows that the grapple key is sent although the aim is not ready
    // for it.
    const Case cases[] = {
        {{KeyCode::KeyW, KeyCode::KeyD},
         0.0F,
         base({.move_x = h, .move_z = -h, .vehicle_throttle = 1, .vehicle_steering = 1})},
        {{KeyCode::KeyW}, pi / 2, base({.move_x = -1, .vehicle_throttle = 1})},
        {{KeyCode::KeyW, KeyCode::KeyS}, 0.0F, base({})},
        {{KeyCode::Space}, 0.0F, base({.jump = true, .vehicle_brake = true})},
        {{}, 0.0F, base({.vehicle_coast = true})},
        {{KeyCode::ShiftRight, KeyCode::KeyE, KeyCode::KeyR, KeyCode::KeyF, KeyCode::KeyG,
          KeyCode::KeyZ, KeyCode::KeyX, KeyCode::KeyV, KeyCode::ControlLeft},
         0.0F,
         base({.run = true,
               .kick = true,
               .cast_lightning = true,
               .flip = true,
               .vehicle_interact = true,
               .vehicle_coast = true,
               .grapple = true,
               .slide = true,
               .hack = true,
               .block = true})},
    };
    for (const Case& c : cases) {
        Inputs in;
        in.hold(c.held);
        orbit.yaw = c.yaw;
        const model::Decision d = decide(in, live());
        // The turn goes through sine and cosine, so the movement is compared with a tolerance. The
        // wanted values are then copied over it, which lets one exact comparison cover all the
        // other fields.
        EXPECT_NEAR(d.input.move_x, c.want.move_x, 1e-6F);
        EXPECT_NEAR(d.input.move_z, c.want.move_z, 1e-6F);
        protocol::ClientInput got = d.input;
        got.move_x = c.want.move_x;
        got.move_z = c.want.move_z;
        EXPECT_EQ(got, c.want) << c.held.size() << " keys";
        EXPECT_FALSE(d.input.fly);
    }
}

TEST_F(ControlsTest, ATapOfVWithinOneSlowFrameStillGetsIn) {
    Inputs in;
    in.press({KeyCode::KeyV});
    // The key is no longer held but its press mark is still set, so the input has to look at fresh
    // presses as well as held keys.
    in.keys.release(KeyCode::KeyV);  // up again before the frame reads the keys
    EXPECT_TRUE(decide(in, live()).input.vehicle_interact);
}

TEST_F(ControlsTest, TheAirTaxiTakesV) {
    Inputs in;
    in.hold({KeyCode::KeyV});
    model::Flags flags = live();
    flags.taxi_uses_v = true;
    EXPECT_FALSE(decide(in, flags).input.vehicle_interact);
}

TEST_F(ControlsTest, MeleeKindsHoldThePredictor) {
    struct Case {
        std::initializer_list<KeyCode> held;
        std::uint8_t kind;
    };
    // Each row but the last holds two attacks at once: R wins over Q, and Q over E. The kinds are
    // the numbers the arsenal uses to look up the move.
    const Case cases[] = {{{KeyCode::KeyR, KeyCode::KeyQ}, 3},
                          {{KeyCode::KeyQ, KeyCode::KeyE}, 1},
                          {{KeyCode::KeyE}, 2}};
    for (const Case& c : cases) {
        Inputs in;
        in.hold(c.held);
        // The prediction's fields are whether it is enabled, the time it holds until, and whether
        // the character is on the ground.
        const model::Decision d = decide(in, live(), model::Prediction{true, 0.0, true});
        const auto move = kovali_gameplay::arsenal::attack(0, c.kind, 1);
        ASSERT_TRUE(move);
        ASSERT_TRUE(d.prediction);
        // The hold lasts for the chosen move's own duration, counted from the frame's time of 10
        // s.
        EXPECT_DOUBLE_EQ(d.prediction->hold_until, 10.0 + move->duration) << int(c.kind);
    }
    // In the air there is no melee hold; a pressed slide still holds.
    Inputs in;
    in.hold({KeyCode::KeyQ}).press({KeyCode::KeyZ});
    const model::Decision d = decide(in, live(), model::Prediction{true, 0.0, false});
    // The slide alone gives 10 + 0.75. Q is held as well but adds nothing off the ground.
    EXPECT_DOUBLE_EQ(d.prediction->hold_until, 10.75);
}

TEST_F(ControlsTest, HoldsTakeTheLaterTime) {
    Inputs in;
    in.hold({KeyCode::ControlRight}).press({KeyCode::KeyV, KeyCode::KeyG});
    model::Decision d = decide(in, live(), model::Prediction{true, 0.0, true});
    EXPECT_DOUBLE_EQ(d.prediction->hold_until, 10.3);  // G counts only with the grapple ready
    // With the same keys, the ready grapple now lengthens the hold from 0.3 s to 0.35 s; the
    // longest one counts and they are not added up.
    aim.grapple_ready = true;
    d = decide(in, live(), model::Prediction{true, 0.0, true});
    EXPECT_DOUBLE_EQ(d.prediction->hold_until, 10.35);
    // A hold that already runs until 12.0 is not cut short by a new one ending at 10.35.
    d = decide(in, live(), model::Prediction{true, 12.0, true});
    EXPECT_DOUBLE_EQ(d.prediction->hold_until, 12.0);
}

TEST_F(ControlsTest, TheIntentIsRecordedEveryFrameAndFrozenWhenBlockedOrInAVehicle) {
    Inputs in;
    in.hold({KeyCode::KeyW, KeyCode::ShiftLeft});
    // An intent is made only when a prediction is passed in; the last check of this test leaves it
    // out and gets none.
    model::Decision d = decide(in, live(), model::Prediction{});
    ASSERT_TRUE(d.intent);
    EXPECT_FALSE(d.intent->frozen);
    EXPECT_TRUE(d.intent->run);
    EXPECT_FLOAT_EQ(d.intent->move_z, -1.0F);
    model::Flags flags = live();
    flags.in_vehicle = true;
    EXPECT_TRUE(decide(in, flags, model::Prediction{}).intent->frozen);
    flags = live();
    flags.map = true;
    d = decide(in, flags, model::Prediction{});
    EXPECT_TRUE(d.intent->frozen);
    // Shift is still held, but a blocked frame ignores the keys, so the intent is recorded as
    // standing still and not running.
    EXPECT_FALSE(d.intent->run);
    EXPECT_FALSE(decide(in, live()).intent);
}

TEST_F(ControlsTest, F12SwitchesPredictionOnlyWhileNothingBlocks) {
    Inputs in;
    in.press({KeyCode::F12});
    model::Decision d = decide(in, live(), model::Prediction{true, 0.0, true});
    EXPECT_FALSE(d.prediction->enabled);
    EXPECT_EQ(d.lines.back(), "PREDICT off");
    ASSERT_EQ(d.notices.size(), 1U);
    EXPECT_EQ(d.notices[0], "Movement prediction off: your character follows the server (F12)");
    model::Flags blocked = live();
    blocked.games = true;
    // F12 still counts as newly pressed here, so it is the open games panel alone that keeps the
    // prediction on.
    d = decide(in, blocked, model::Prediction{true, 0.0, true});
    EXPECT_TRUE(d.prediction->enabled);
    EXPECT_TRUE(d.notices.empty());
}

TEST_F(ControlsTest, TheWheelZoomsUnlessAPanelOrDialogueIsOpen) {
    Inputs in;
    model::Flags games = live();
    games.games = true;
    // The orbit carries over from call to call, so each expected distance builds on the one
    // before. Here the panel keeps it at its starting 7.
    decide(in, games, std::nullopt, {}, 2.0F);
    EXPECT_FLOAT_EQ(orbit.distance, 7.0F);
    model::Flags unfocused = live();
    unfocused.focused = false;
    // Losing the focus blocks the keys but not the zoom: a wheel step of 2 brings the camera from
    // 7 to 6. The steps of 40 that follow run into the limits, 16 far and 2 near.
    decide(in, unfocused, std::nullopt, {}, 2.0F);
    EXPECT_FLOAT_EQ(orbit.distance, 6.0F);
    decide(in, live(), std::nullopt, {}, -40.0F);
    EXPECT_FLOAT_EQ(orbit.distance, 16.0F);
    decide(in, live(), std::nullopt, {}, 40.0F);
    EXPECT_FLOAT_EQ(orbit.distance, 2.0F);
}

TEST_F(ControlsTest, TheMouseTurnsTheOrbitByMouseLookOrByDragging) {
    Inputs in;
    // Without mouse look only a right-button drag turns.
    decide(in, live(), std::nullopt, {100, 50});
    EXPECT_FLOAT_EQ(orbit.yaw, 0.0F);
    in.buttons.press(MouseButton::Right);
    decide(in, live(), std::nullopt, {100, 50});
    // Dragging turns 0.004 per unit sideways, so 100 gives -0.4, and 0.003 up and down, so 50 adds
    // 0.15 to the starting pitch of 0.1.
    EXPECT_FLOAT_EQ(orbit.yaw, -0.4F);
    EXPECT_FLOAT_EQ(orbit.pitch, 0.1F + 0.15F);
    // With mouse look the motion turns at its own rates, and the walk follows the camera.
    Inputs look_in;
    look_in.hold({KeyCode::KeyW});
    look.engaged = true;
    orbit = kovali::Orbit{};
    model::Decision d = decide(look_in, live(), std::nullopt, {100, 1000});
    // Mouse look turns 0.0025 per unit, so 100 gives -0.25. The 1000 units of vertical motion end
    // at the pitch limit of 1.25.
    EXPECT_FLOAT_EQ(orbit.yaw, -0.25F);
    EXPECT_FLOAT_EQ(orbit.pitch, 1.25F);
    // The walk uses the yaw as already turned in this same frame; with the yaw from before the
    // motion, move_x would be 0.
    EXPECT_NEAR(d.input.move_x, std::sin(-0.25F) * -1.0F, 1e-6F);
    // Blocked: no turn and the re-centring stops.
    look.recentre.active = true;
    model::Flags blocked = live();
    blocked.dialogue = true;
    decide(look_in, blocked, std::nullopt, {100, 0});
    EXPECT_FLOAT_EQ(orbit.yaw, -0.25F);
    EXPECT_FALSE(look.recentre.active);
}

TEST_F(ControlsTest, OnlyAPressMadeWhileMouseLookWasEngagedAttacks) {
    model::Flags flags = live();
    Inputs in;
    // The click that takes the pointer back: mouse look engages the frame after.
    in.buttons.press(MouseButton::Left);
    EXPECT_FALSE(decide(in, flags).input.punch);
    look.engaged = true;
    // Removes the fresh mark and leaves the button held, as in the frame after a click.
    in.buttons.clear();
    EXPECT_FALSE(decide(in, flags).input.punch);  // still held from that click
    in.buttons.release(MouseButton::Left);
    // The release has to be seen by a decide call of its own, so that the next press counts as a
    // new one made under mouse look.
    EXPECT_FALSE(decide(in, flags).input.punch);
    in.buttons.clear();
    in.buttons.press(MouseButton::Left);
    EXPECT_TRUE(decide(in, flags).input.punch);
    in.buttons.clear();
    EXPECT_TRUE(decide(in, flags).input.punch);  // held: every frame
    // Losing mouse look ends the attack at once, even with the button still down.
    look.engaged = false;
    EXPECT_FALSE(decide(in, flags).input.punch);
}

TEST_F(ControlsTest, ReconnectAlwaysAndUnstuckOnlyWhenFree) {
    Inputs in;
    in.press({KeyCode::F5, KeyCode::KeyU});
    model::Flags flags = live();
    // Not being ready blocks the controls, so U is dropped, while F5 still works: it is the key
    // the disconnected hint tells the player to press.
    flags.ready = false;
    model::Decision d = decide(in, flags);
    ASSERT_EQ(d.commands.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<kovali::network::Command::Reconnect>(d.commands[0].kind));
    // The same presses in a live frame give both commands, with the reconnect still first.
    d = decide(in, live());
    ASSERT_EQ(d.commands.size(), 2U);
    EXPECT_TRUE(std::holds_alternative<kovali::network::Command::Unstuck>(d.commands[1].kind));
}

}  // namespace
