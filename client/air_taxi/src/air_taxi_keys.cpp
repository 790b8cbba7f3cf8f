// The player's control of the air taxi: K calls one, V beside a parked taxi opens the landing
// pad picker (worked with the arrows, digits, Enter, Escape and the mouse), choosing a pad
// boards it, and V during a flight asks to skip; and the unattended --smoke-air run.
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "kovali/air_taxi/air_model.hpp"
#include "kovali/air_taxi/air_taxi.hpp"

namespace kovali::air_taxi {

namespace ecs = engine::ecs;
using engine::input::KeyCode;

namespace {

constexpr double board_retry = 4.0;

// Hands an air request to the session's queue; a full queue drops it.
bool send(const network::Bridge& bridge, std::string text) {
    return bridge.send(network::Command{network::Command::Air{std::move(text)}});
}

}  // namespace

void board(const network::Bridge& bridge, std::uint32_t taxi, std::uint32_t pad) {
    if (!send(bridge, fmt::format("board {} {}", taxi, pad)))
        return;
    std::printf("AIR_BOARD_REQUEST taxi=%u pad=%u\n", taxi, pad);
    std::fflush(stdout);
}

void keys(ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
          ecs::Query<const engine::window::Window&> windows,
          std::optional<ecs::Res<KeyboardOwner>> owner, ecs::Res<WorldState> world,
          ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
          std::optional<ecs::Res<Vehicles>> vehicles,
          std::optional<ecs::Res<network::Bridge>> bridge_res, ecs::ResMut<AirView> air_res,
          RowButtons rows) {
    if (!bridge_res)
        return;
    const network::Bridge& bridge = **bridge_res;
    const auto pressed = [&](KeyCode key) { return keyboard->just_pressed(key); };
    const bool focused = std::ranges::any_of(
        windows, [](const engine::window::Window& window) { return window.focused; });
    const bool conversation = keyboard::holds_feature_keys(keyboard::of(owner));
    // A ready world, a focused window and no conversation are needed before letter and digit keys
    // count.
    const bool keyboard_free = world->world_ready && focused && !conversation;
    const MissionState& mission = *missions;
    const bool driving = vehicles && (*vehicles)->driving.has_value();
    const bool round = !arcade->round.round_id.empty();
    const bool mission_held = mission.view.has_value() && !mission.view->city;
    // Calling a taxi and opening the picker need more than a free keyboard: no driving, no arcade
    // round and no mission view whose city flag is off. Skipping a flight needs none of these
    // three.
    const bool may_call = keyboard_free && !driving && !round && !mission_held;

    // Aboard, V can only ask to skip; the return keeps K and the picker out of reach.
    if (air_res.read().ride) {
        if (keyboard_free && pressed(KeyCode::KeyV) && mission.air && mission.air->can_skip)
            (void)send(bridge, "skip");
        return;
    }
    if (may_call && pressed(KeyCode::KeyK) && send(bridge, "call")) {
        std::printf("AIR_CALL_REQUEST\n");
        std::fflush(stdout);
    }
    if (!air_res.read().ready)
        return;
    AirView& air = *air_res;
    // The return stops the press that toggles the picker from acting further, and each opening
    // starts at row 0, the nearest pad.
    if (may_call && pressed(KeyCode::KeyV)) {
        air.picker = !air.picker;
        air.selected = 0;
        return;
    }
    if (!air.picker)
        return;
    // Worked out from the same pads and position as in panel, so an index here names the row on
    // screen.
    const std::vector<air_model::Choice> offered =
        air_model::choices(mission.air_pads, air.ready->position);
    // Leaving on an empty list keeps count at 1 or more, which count - 1 and the remainders below
    // rely on.
    if (offered.empty() || pressed(KeyCode::Escape)) {
        air.picker = false;
        return;
    }
    const std::size_t count = std::min(offered.size(), picker_rows);
    // The list may have shrunk since the last frame: selected 5 with 3 pads left becomes 2.
    air.selected = std::min(air.selected, count - 1);
    if (pressed(KeyCode::ArrowDown))
        air.selected = (air.selected + 1) % count;
    // count is added first because the index is unsigned: with 4 rows, 0 goes to (0 + 4 - 1) % 4 =
    // 3.
    if (pressed(KeyCode::ArrowUp))
        air.selected = (air.selected + count - 1) % count;

    // Later inputs override earlier ones: Enter beats a digit, and a clicked row beats both.
    std::optional<std::size_t> chosen;
    if (keyboard_free) {
        constexpr std::array<KeyCode, 9> digits{KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3,
                                                KeyCode::Digit4, KeyCode::Digit5, KeyCode::Digit6,
                                                KeyCode::Digit7, KeyCode::Digit8, KeyCode::Digit9};
        for (std::size_t k = 0; k < digits.size(); ++k)
            if (pressed(digits[k])) {
                if (k < count)
                    chosen = k;
                break;
            }
        if (pressed(KeyCode::Enter) || pressed(KeyCode::NumpadEnter))
            chosen = air.selected;
    }
    // Only buttons whose interaction changed are visited, so a pointer resting on a row does not
    // undo the arrow keys.
    for (auto [row, interaction] : rows) {
        // Keeps offered[*chosen] within bounds for rows past the list.
        if (row.index >= count)
            continue;
        if (interaction == engine::ui::Interaction::hovered)
            air.selected = row.index;
        else if (interaction == engine::ui::Interaction::pressed)
            chosen = row.index;
    }
    if (!chosen)
        return;
    board(bridge, air.ready->taxi, offered[*chosen].id);
    air.picker = false;
}

void smoke(ecs::Local<SmokeStage> local, ecs::Res<Settings> settings,
           ecs::Res<engine::time::Time> clock, ecs::Res<WorldState> world,
           ecs::Res<MissionState> missions, std::optional<ecs::Res<network::Bridge>> bridge,
           ecs::Res<AirView> air) {
    const std::optional<std::uint32_t> pad = settings->config.smoke_air;
    if (!pad || !bridge)
        return;
    const double now = clock->elapsed_secs_f64();
    // next_attempt starts at 0, so the first call goes out as soon as the world and its pads are
    // there.
    if (!world->world_ready || missions->air_pads.empty() || now < local->next_attempt)
        return;
    SmokeStage& run = *local;
    if (run.stage == 0) {
        (void)send(**bridge, "call");
        std::printf("AIR_SMOKE called\n");
        std::fflush(stdout);
        run.stage = 1;
    } else if (run.stage == 1 && *pad != 0) {
        // Boarding is repeated every 4 s while a taxi is within reach: a request at 10 s allows
        // the next at 14 s, and the ride is not looked at before then either. Pad 0 does not enter
        // this stage, so such a run ends with the call.
        if (air->ready) {
            board(**bridge, air->ready->taxi, *pad);
            run.next_attempt = now + board_retry;
        }
        if (air->ride) {
            std::printf("AIR_SMOKE aboard\n");
            std::fflush(stdout);
            run.stage = 2;
        }
    }
}

}  // namespace kovali::air_taxi
