/*
 * Turns keys and button clicks into panel changes and home requests, once a frame. controls first
 * settles the homes mirror (timeout, new city or player, world not ready), then reads the keys,
 * gathers the clicks and passes each action through enabled to Frame::carry_out. A new request
 * goes through send, which builds its id, to dispatch, which registers it with HomesState before
 * handing it to the bridge; Retry calls dispatch directly and so keeps the old id. A pending
 * request makes enabled refuse further ones.
 */
#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "kovali/homes/homes_panel.hpp"

namespace kovali::homes {

namespace {

namespace ui = engine::ui;
using engine::input::KeyCode;

// Fallback for the wall clock. The value goes into request ids, where it keeps them apart when a
// fresh HomesUi counts from 0 again.
std::uint64_t system_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;  // before the epoch reads 0
}

// With four rows a page, row 2 of page 1 is index 6. The pointer aims into homes.view, so it must
// be used before the view changes.
const HomeProperty* owned_entry(const HomesState& homes, const HomesUi& ui, std::uint8_t row) {
    const auto& view = homes.view;
    const std::size_t index = ui.deed_page * kRowsPerPage + row;
    return view && index < view->owned.size() ? &view->owned[index] : nullptr;
}

std::optional<std::string> parcel_of(const HomeProperty* p) {
    return p ? std::optional(p->parcel_id) : std::nullopt;
}

// The last page that holds an entry of a list of `size`, or 0.
std::size_t last_page(std::size_t size) {
    // size is unsigned, so an empty list needs its own answer before the subtraction. With four
    // rows a page, 4 entries end on page 0 and 5 on page 1.
    return size == 0 ? 0 : (size - 1) / kRowsPerPage;
}

// What one call of controls hands to its actions. bridge is null when the app has no Bridge
// resource; requests are then dropped without using up a sequence number.
struct Frame {
    const WorldState& world;
    HomesState& homes;
    HomesUi& ui;
    const network::Bridge* bridge;
    double now;
    std::uint64_t wall_ms;

    void request(HomeActionKind kind, std::optional<std::string> parcel = std::nullopt) {
        if (bridge)
            send(world, homes, ui, *bridge, kind, std::move(parcel), now, wall_ms);
    }

    void carry_out(Control act) {
        switch (act.kind) {
            case Control::Toggle:
                ui.open = !ui.open;
                break;
            case Control::Close:
                ui.open = false;
                break;
            case Control::Refresh:
                request(HomeActionKind::list);
                break;
            case Control::Retry:
                // Resends the stored action with its id and wallet revision unchanged. The copy
                // keeps it independent of homes, which dispatch changes.
                if (bridge && homes.last_request)
                    dispatch(homes, *bridge, HomeAction(*homes.last_request), now);
                break;
            case Control::Review: {
                const auto& view = homes.view;
                const std::size_t index = ui.available_page * kRowsPerPage + act.row;
                if (view && index < view->available.size())
                    ui.selection = view->available[index].parcel_id;
                else
                    ui.selection.reset();
                break;
            }
            case Control::ConfirmPurchase:
                request(HomeActionKind::buy, parcel_of(selected(homes, ui)));
                break;
            case Control::MakePrimary:
                request(HomeActionKind::set_primary, parcel_of(owned_entry(homes, ui, act.row)));
                break;
            case Control::ReturnHome:
                request(HomeActionKind::return_home, parcel_of(owned_entry(homes, ui, act.row)));
                break;
            case Control::ReturnToPrimary:
                // Goes out with a null parcel id, unlike ReturnHome, which names the deed of its
                // row.
                request(HomeActionKind::return_home);
                break;
            case Control::AvailablePrevious:
                ui.available_page = ui.available_page > 0 ? ui.available_page - 1 : 0;
                // A selection does not outlive the page it was made on, so a purchase is not
                // confirmed for a home that has left the list on screen.
                ui.selection.reset();
                break;
            case Control::AvailableNext:
                // No upper bound here: enabled refuses the step on the last page, and controls
                // clamps the page after the actions.
                ++ui.available_page;
                ui.selection.reset();
                break;
            case Control::DeedsPrevious:
                ui.deed_page = ui.deed_page > 0 ? ui.deed_page - 1 : 0;
                break;
            case Control::DeedsNext:
                ++ui.deed_page;
                break;
        }
    }
};

}  // namespace

void dispatch(HomesState& homes, const network::Bridge& bridge, const HomeAction& action,
              double now) {
    if (!homes.begin(action, now))
        return;
    network::Command::Home command{action.request_id, kovali_gameplay::homes::write_action(action)};
    if (!bridge.send(network::Command{std::move(command)})) {
        // No reply will come for a refused send, so the pending mark goes at once. last_request
        // stays, which is what Retry needs.
        homes.pending.reset();
        homes.failed = true;
        homes.status = kBusy;
    }
}

void send(const WorldState& world, HomesState& homes, HomesUi& ui, const network::Bridge& bridge,
          HomeActionKind kind, std::optional<std::string> parcel, double now,
          std::uint64_t wall_ms) {
    // Counted before the id is built, so the first id ends in 1. A missing player reads 0 in the
    // id, and a missing view gives an expected wallet revision of 0.
    ++ui.request_seq;
    HomeAction action{
        fmt::format("home-{}-{}-{}", world.local_player.value_or(0), wall_ms, ui.request_seq), kind,
        std::move(parcel), homes.view ? homes.view->wallet_revision : 0};
    dispatch(homes, bridge, action, now);
}

void controls(ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
              ecs::Query<const engine::window::Window&> windows, Clicks clicks,
              std::optional<ecs::Res<network::Bridge>> bridge,
              ecs::Res<engine::time::RealTime> clock, std::optional<ecs::Res<HomesWallClock>> wall,
              ecs::Res<city_stream::CityStream> city,
              std::optional<ecs::ResMut<KeyboardOwner>> owner,
              std::optional<ecs::ResMut<GamesUi>> games, ecs::Res<WorldState> world_res,
              ecs::ResMut<HomesState> homes_res, ecs::ResMut<HomesUi> ui_res) {
    const WorldState& world = *world_res;
    HomesUi& ui = *ui_res;
    HomesState& homes = *homes_res;
    const double now = clock->elapsed_secs_f64();

    // Runs before anything asks for pending, so a request given up now already frees the buttons
    // in this frame.
    homes.tick(now);
    const std::uint64_t generation = city->generation;
    // In the first frame seen_generation is empty, which does not count as a new city.
    if ((ui.seen_generation && *ui.seen_generation != generation) ||
        homes.player_id != world.local_player) {
        homes.disconnect();
        homes.player_id = world.local_player;
        ui.open = false;
        ui.selection.reset();
        ui.available_page = 0;
        ui.deed_page = 0;
    }
    ui.seen_generation = generation;
    // Returns before keys and clicks are read, yet still reports the panel closed to the keyboard
    // owner. Selection and pages stay as they are.
    if (!world.world_ready) {
        homes.disconnect();
        ui.open = false;
        keyboard::tell(owner, &KeyboardOwner::homes, false);
        return;
    }

    const bool focused = std::ranges::any_of(
        windows, [](const engine::window::Window& window) { return window.focused; });
    const bool keys = focused && !keyboard::holds_feature_keys(keyboard::of(owner));
    // Taken after the resets and before the keys, so the opening step below catches F10 and the
    // launcher alike.
    const bool was_open = ui.open;
    if (keys && keyboard->just_pressed(KeyCode::F10))
        ui.open = !ui.open;
    // Read after F10, so both keys in one frame leave the panel closed.
    if (ui.open && keyboard->just_pressed(KeyCode::Escape))
        ui.open = false;

    std::vector<Control> acts;
    for (auto [interaction, control] : clicks) {
        if (interaction == ui::Interaction::pressed && (ui.open || control.kind == Control::Toggle))
            acts.push_back(control);
    }
    if (keys && ui.open && keyboard->just_pressed(KeyCode::KeyR))
        acts.push_back({Control::Refresh, 0});

    const std::uint64_t wall_ms = wall && (*wall)->now_ms ? (*wall)->now_ms() : system_ms();
    Frame frame{world, homes, ui, bridge ? &**bridge : nullptr, now, wall_ms};
    for (const Control act : acts) {
        // Asked anew for each action, because the one before may have changed the state: after a
        // Refresh was sent, a MakePrimary of the same frame is skipped.
        if (enabled(act.kind, act.row, world, homes, ui))
            frame.carry_out(act);
    }

    if (!was_open && ui.open) {
        if (games)
            (*games)->open = false;
        // R pressed in the opening frame may already have sent the list request.
        if (!homes.pending)
            frame.request(HomeActionKind::list);
    }
    // The view may have shrunk since the page was chosen: with 5 entries left, page 2 falls back
    // to page 1.
    if (const auto& view = homes.view) {
        ui.available_page = std::min(ui.available_page, last_page(view->available.size()));
        ui.deed_page = std::min(ui.deed_page, last_page(view->owned.size()));
    }
    keyboard::tell(owner, &KeyboardOwner::homes, ui.open);
    if (games)
        keyboard::tell(owner, &KeyboardOwner::games, games->read().open);
}

}  // namespace kovali::homes
