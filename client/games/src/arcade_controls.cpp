/*
 * Turns a frame's clicks and keys into changes of the games' UI state and requests to the server.
 * `controls` first brings the mirror and the UI state up to date, then collects `Control` values,
 * checks each with `enabled` and hands it to `carry_out`, which reaches the server through `send`.
 * `arcade.pending` holds the request under way and keeps join, leave, refresh and code entry back
 * until it is gone. The wallet reload and the automatic join come after the player's own acts, so
 * they wait whenever one of those has just sent something.
 */
#include "kovali/games/arcade_controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "kovali/gameplay/kind.hpp"

namespace kovali::arcade {

namespace {

namespace ui = engine::ui;
using engine::input::KeyCode;
using protocol::RoundPhase;

// Writes `*transform` only when it returns a player, so callers must check the result before they
// read it. Null means no local id yet, or no entity that carries it.
const Player* local_player(const WorldState& world, const Players& players,
                           const engine::transform::Transform** transform) {
    if (!world.local_player)
        return nullptr;
    for (auto [player, placed] : players) {
        if (player.id == *world.local_player) {
            *transform = &placed;
            return &player;
        }
    }
    return nullptr;
}

bool is_show(const ArcadeState& arcade) {
    // A game id that `Kind` does not know counts as no show, so joining it still needs the venue.
    const auto kind = kovali_gameplay::Kind::from_id(arcade.round.game_id);
    return kind && kind->is_show();
}

// The guidance's join: the pop-up gone, guidance on, the join marked as sent.
void join_now(const WorldState& world, ArcadeState& arcade, GamesUi& games,
              const network::Bridge* bridge, double now) {
    Invitation& invitation = games.invitation;
    invitation.visible = false;
    invitation.tracking = true;
    invitation.offered = true;
    // Keeps the automatic join at the end of `controls` from sending again every frame; J and the
    // join button do not look at it.
    invitation.join_sent = true;
    if (bridge)
        send(world, arcade, games, *bridge, action::join, {}, now);
}

// Expects an act that `enabled` has already passed. Without a bridge the requests are skipped,
// while the changes to the panel and the invitation still happen.
void carry_out(Control act, const WorldState& world, ArcadeState& arcade, GamesUi& games,
               const network::Bridge* bridge, double now) {
    const auto request = [&](std::uint32_t kind, std::vector<std::uint32_t> input = {}) {
        if (bridge)
            send(world, arcade, games, *bridge, kind, std::move(input), now);
    };
    Invitation& invitation = games.invitation;
    switch (act.kind) {
        case control::accept:
        case control::guide:
            // A show has no place to walk to, so accepting joins at once. For other games this
            // only turns the guidance on; `controls` sends the join when the player arrives on
            // foot.
            if (is_show(arcade)) {
                join_now(world, arcade, games, bridge, now);
            } else {
                invitation.visible = false;
                invitation.tracking = true;
                invitation.offered = true;
            }
            break;
        case control::decline:
            invitation.visible = false;
            // Ends the guidance and with it the automatic join, which runs only while tracking.
            invitation.tracking = false;
            invitation.offered = true;
            break;
        case control::toggle:
            games.open = !games.open;
            break;
        case control::close:
            games.open = false;
            break;
        case control::join:
            join_now(world, arcade, games, bridge, now);
            break;
        case control::leave:
            request(action::leave);
            break;
        case control::refresh:
            request(action::status);
            break;
        case control::digit:
            // An engaged result is the input to send as a play; an empty one means this press
            // sends nothing.
            if (auto input = games.puzzle.digit(arcade.input_mode(), act.value))
                request(action::play, std::move(*input));
            break;
        case control::submit: {
            const InputMode mode = arcade.input_mode();
            // Only a complete code goes out: with a length of 4, three digits do nothing and stay,
            // while four are sent and the exchange leaves the list empty for the next try.
            if (mode.type == InputMode::Type::code && mode.length >= 1 && mode.length <= 5 &&
                games.puzzle.digits.size() == mode.length)
                request(action::play, std::exchange(games.puzzle.digits, {}));
            break;
        }
        case control::erase:
            // `pop_back` on an empty vector is undefined, so erasing with nothing typed must stop
            // here.
            if (!games.puzzle.digits.empty())
                games.puzzle.digits.pop_back();
            break;
        case control::clear:
            games.puzzle.digits.clear();
            break;
        default:
            break;
    }
}

// Which clicked kinds count while the panel, the pop-up and the guidance are as they are.
bool clickable(std::uint32_t kind, const GamesUi& games) {
    // With the panel shut, accept and decline need the pop-up or the guidance, and join needs the
    // guidance. Keys do not pass through here, so J can join with everything closed.
    const Invitation& invitation = games.invitation;
    switch (kind) {
        case control::toggle:
            return true;
        case control::accept:
        case control::decline:
            return games.open || invitation.visible || invitation.tracking;
        case control::join:
            return games.open || invitation.tracking;
        default:
            return games.open;
    }
}

// The digit a code key types, 1 to 4 on the digit row or the keypad.
std::optional<std::uint32_t> code_digit(KeyCode key) {
    constexpr std::array<std::pair<KeyCode, std::uint32_t>, 8> digit_keys{{{KeyCode::Digit1, 1},
                                                                           {KeyCode::Digit2, 2},
                                                                           {KeyCode::Digit3, 3},
                                                                           {KeyCode::Digit4, 4},
                                                                           {KeyCode::Numpad1, 1},
                                                                           {KeyCode::Numpad2, 2},
                                                                           {KeyCode::Numpad3, 3},
                                                                           {KeyCode::Numpad4, 4}}};
    for (const auto& [code, digit] : digit_keys)
        if (code == key)
            return digit;
    // Keys without a digit fall through to the Enter and Backspace tests in `controls`.
    return std::nullopt;
}

}  // namespace

ButtonBundle button(std::uint32_t kind, std::uint32_t value, std::string name) {
    ui::Node node;
    node.padding = ui::UiRect::px(12.0F, 12.0F, 9.0F, 9.0F);
    return {node,
            ui::Button{},
            ui::BorderRadius::px(7.0F),
            ui::BackgroundColor{ui::Color::srgb(0.08F, 0.18F, 0.27F, 1.0F)},
            Control{kind, value},
            ecs::Name(std::move(name))};
}

void send(const WorldState& world, ArcadeState& arcade, GamesUi& games,
          const network::Bridge& bridge, std::uint32_t kind, std::vector<std::uint32_t> input,
          double now) {
    // Counted up before the id is built, so two requests within one millisecond still differ.
    // Player 7 at 12.5 s with the counter at 2 sends "games-7-12500-3"; an unknown player is
    // written as 0.
    ++games.request_counter;
    std::string id = fmt::format("games-{}-{}-{}", world.local_player.value_or(0), whole_ms(now),
                                 games.request_counter);
    protocol::ArcadeAction request = arcade.begin(kind, std::move(id), now);
    request.input = std::move(input);
    // `begin` has already marked the request as pending. If the queue refuses it no reply can
    // come, and a mark left standing would hold back the next join, leave or digit.
    if (!bridge.send(network::Command{network::Command::Arcade{std::move(request)}})) {
        arcade.pending.reset();
        arcade.status = busy;
    }
}

std::optional<glm::vec3> local_position(const WorldState& world, const Players& players) {
    const engine::transform::Transform* placed = nullptr;
    const Player* player = local_player(world, players, &placed);
    if (!player)
        return std::nullopt;
    if (!player->buffer.empty())
        return player->buffer.newest().position;
    return placed->translation;
}

bool on_foot(const WorldState& world, const Players& players) {
    const engine::transform::Transform* placed = nullptr;
    const Player* player = local_player(world, players, &placed);
    if (!player)
        return false;
    constexpr std::array<std::string_view, 4> riding{"Flying", "Driving", "EnterCar", "ExitCar"};
    if (std::ranges::find(riding, player->animation) != riding.end())
        return false;
    // The animation is not the only sign: a vehicle that names the player as its driver rules out
    // walking too. A driver id of 0 is an empty seat and must not match.
    return std::ranges::none_of(world.vehicles, [&](const protocol::EntityState& entity) {
        return entity.vehicle && entity.vehicle->driver_id != 0 &&
               entity.vehicle->driver_id == player->id;
    });
}

bool at_venue(const ArcadeState& arcade, std::optional<glm::vec3> position) {
    const std::optional<protocol::ArcadeVenue>& venue = arcade.venue;
    if (!venue || !venue->enabled || !venue->start || !position)
        return false;
    const protocol::RoundZone& start = *venue->start;
    // A box test, not a distance: with a centre x of 10 and a half width of 3, x counts from 5 to
    // 15, both ends included. The height limit is strict, so exactly 6 m off fails.
    return std::fabs(position->x - start.center_x) <= start.half_x + 2.0F &&
           std::fabs(position->z - start.center_z) <= start.half_z + 2.0F &&
           std::fabs(position->y - start.center_y) < 6.0F;
}

bool remote_join(const ArcadeState& arcade) {
    return is_show(arcade);
}

bool enabled(std::uint32_t kind, std::uint32_t value, const WorldState& world,
             const ArcadeState& arcade, std::optional<glm::vec3> position, bool walking,
             double now) {
    // These change only local state, so they work before the world is ready and while a request is
    // pending.
    if (kind == control::decline || kind == control::toggle || kind == control::close)
        return true;
    if (!world.world_ready)
        return false;
    const bool free = !arcade.pending;
    const InputMode mode = arcade.input_mode();
    switch (kind) {
        case control::accept:
        case control::guide:
            // Not tied to `free`, so guidance can be switched on while another request is under
            // way.
            return game_invitation::available(arcade, true, now);
        case control::join:
            // `carry_out` joins without checking the place again, so this is where a join by
            // button or key is held to the venue.
            return free && game_invitation::available(arcade, true, now) &&
                   (remote_join(arcade) || (walking && at_venue(arcade, position)));
        case control::leave:
            return free && arcade.joined;
        case control::refresh:
            return free;
        case control::digit:
            if (!free || mode.type == InputMode::Type::none)
                return false;
            // In press mode 1 is the only digit that counts; the other input modes take every
            // value here.
            return mode.type != InputMode::Type::press || value == 1;
        case control::submit:
        case control::erase:
        case control::clear:
            return free && mode.type == InputMode::Type::code;
        default:
            return false;
    }
}

void controls(
    ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
    ecs::MessageReader<engine::input::KeyboardInput> typed,
    ecs::Query<const engine::window::Window&> windows,
    ecs::Query<const ui::Interaction&, const Control&, ecs::Changed<ui::Interaction>> buttons,
    std::optional<ecs::Res<network::Bridge>> bridge, ecs::Res<engine::time::RealTime> clock,
    Players players, ecs::Res<city_stream::CityStream> city,
    std::optional<ecs::ResMut<KeyboardOwner>> owner, ecs::Res<WorldState> world_res,
    ecs::ResMut<ArcadeState> arcade_res, ecs::ResMut<GamesUi> games_res) {
    const double now = clock->elapsed_secs_f64();
    const WorldState& world = *world_res;
    GamesUi& games = *games_res;
    ArcadeState& arcade = *arcade_res;
    const network::Bridge* net = bridge ? &**bridge : nullptr;

    // Runs first so that the checks below see the clocks and the pending request as of this frame.
    arcade.tick(now);
    const std::uint64_t generation = city->generation;
    // On the first frame no generation is stored yet, so the first install seen is not a change.
    const bool city_changed = games.city_generation && *games.city_generation != generation;
    if (city_changed) {
        // A reload still waiting for the player carries over a second install.
        if (arcade.local_player) {
            games.reload_wallet = true;
            games.wallet_asks = 0;
        }
        // Must come after the check above, because this reset wipes the player it looks at.
        arcade.disconnect();
        games.open = false;
        games.invitation.reset();
    }
    // Typed digits belong to one round, so they are dropped with a new round id, a new city or a
    // world that is not ready.
    if (city_changed || games.round_id != arcade.round.round_id || !world.world_ready) {
        games.puzzle.digits.clear();
        if (!world.world_ready)
            games.open = false;
        games.round_id = arcade.round.round_id;
    }
    games.city_generation = generation;
    // Acts only on the frame the join shows up, so the player can open the panel again while in
    // the round.
    if (!games.was_joined && arcade.joined) {
        games.open = false;
        games.puzzle.digits.clear();
    }
    games.was_joined = arcade.joined;

    const bool focused = std::ranges::any_of(
        windows, [](const engine::window::Window& window) { return window.focused; });
    // The companion's chat and the other large panels claim the keyboard too.
    const KeyboardOwner* keys = keyboard::of(owner);
    const bool talking = keyboard::holds_feature_keys(keys);
    const bool claimed =
        keys != nullptr && (keys->companion_open || keys->map || keys->radio || keys->homes);
    const bool live = focused && !talking && !claimed;
    if (live && keyboard->just_pressed(KeyCode::KeyP))
        games.open = !games.open;
    // Not tied to `live`: Escape closes the panel even while another one has claimed the keyboard.
    if (keyboard->just_pressed(KeyCode::Escape))
        games.open = false;
    games.blocked = !live;

    games.invitation.observe(arcade, world.world_ready, now);
    const std::optional<glm::vec3> position = local_position(world, players);
    const bool walking = on_foot(world, players);

    std::vector<Control> acts;
    if (live) {
        // The query yields only interactions that changed, so holding a button down gives one act.
        for (auto [interaction, pressed] : buttons)
            if (interaction == ui::Interaction::pressed && clickable(pressed.kind, games))
                acts.push_back(pressed);
    }
    if (!games.blocked && keyboard->just_pressed(KeyCode::KeyJ))
        acts.push_back({control::join, 0});
    if (live && arcade.joined && arcade.round.phase == RoundPhase::Active) {
        // A code cannot be typed blind: with the panel shut its digits are ignored. In the other
        // input modes the digit keys work without the panel.
        const bool typing_hidden = !games.open && arcade.input_mode().type == InputMode::Type::code;
        for (const engine::input::KeyboardInput& key : typed.read()) {
            // Releases and auto-repeat are skipped, so holding 2 types a single 2.
            if (key.state != engine::input::ButtonState::Pressed || key.repeat)
                continue;
            if (const auto digit = code_digit(key.key_code)) {
                if (!typing_hidden)
                    acts.push_back({control::digit, *digit});
            } else if (games.open && key.key_code == KeyCode::Enter) {
                acts.push_back({control::submit, 0});
            } else if (games.open && key.key_code == KeyCode::Backspace) {
                acts.push_back({control::erase, 0});
            }
        }
    }
    // Also drops what was typed on frames that skipped the loop; otherwise digits from a chat line
    // could reach the code on a later frame.
    typed.clear();
    // `enabled` is asked again for each act because the one before may have changed the state. If
    // a refresh click and J fall in one frame, the refresh goes out and the join is refused, as a
    // request is now pending.
    for (const Control act : acts)
        if (enabled(act.kind, act.value, world, arcade, position, walking, now))
            carry_out(act, world, arcade, games, net, now);

    // Once the mirror knows its player again, so that the answer is taken; asked again when
    // the last request was given up with the wallet still unknown.
    if (games.reload_wallet && world.world_ready && arcade.local_player && !arcade.pending && net) {
        // With a limit of 3, requests go out at counts 0, 1 and 2, each once the last is no longer
        // pending. At 3, or as soon as a wallet is there, the reload ends.
        if (arcade.wallet || games.wallet_asks >= wallet_reload_asks) {
            games.reload_wallet = false;
        } else {
            ++games.wallet_asks;
            send(world, arcade, games, *net, action::status, {}, now);
        }
    }

    const Invitation& invitation = games.invitation;
    // The guided join: it fires on the first frame on which the player stands at the venue on
    // foot, or at once for a show. A status request sent just above makes it wait for a later
    // frame.
    if (!games.blocked && invitation.tracking && !invitation.join_sent && world.world_ready &&
        !arcade.pending && game_invitation::available(arcade, true, now) &&
        (remote_join(arcade) || (walking && at_venue(arcade, position))))
        join_now(world, arcade, games, net, now);
    // Told last, so that the other panels learn the state after all of this frame's keys, clicks
    // and resets.
    keyboard::tell(owner, &KeyboardOwner::games, games.open);
}

}  // namespace kovali::arcade
