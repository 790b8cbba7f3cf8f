#pragma once
// The city games' input side: the clickable buttons, the keys, and the requests they send to
// the server, one at a time, each only when the round mirror says it makes sense now.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/ecs/message.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world.hpp"

namespace kovali::arcade {

namespace ecs = engine::ecs;

// What a city games button does; the keys produce the same pairs.
struct Control {
    std::uint32_t kind = 0;
    std::uint32_t value = 0;  // the digit of a digit button
    friend bool operator==(const Control&, const Control&) = default;
};

// The kinds of `Control`.
namespace control {
inline constexpr std::uint32_t accept = 0;   // "JOIN NOW" of the invitation
inline constexpr std::uint32_t decline = 1;  // "LATER", "STOP JOIN GUIDE"
inline constexpr std::uint32_t toggle = 2;   // key P
inline constexpr std::uint32_t close = 3;    // the panel's close button
inline constexpr std::uint32_t guide = 4;    // "GUIDE & JOIN ON ARRIVAL"
inline constexpr std::uint32_t join = 5;     // "JOIN / RETRY", key J
inline constexpr std::uint32_t leave = 6;
inline constexpr std::uint32_t refresh = 7;
inline constexpr std::uint32_t digit = 8;  // value 1 to 4
inline constexpr std::uint32_t submit = 9;
inline constexpr std::uint32_t erase = 10;  // the last digit
inline constexpr std::uint32_t clear = 11;  // every digit
}  // namespace control

// The `ArcadeAction` actions sent.
namespace action {
inline constexpr std::uint32_t join = 1;
inline constexpr std::uint32_t leave = 2;
inline constexpr std::uint32_t status = 3;
inline constexpr std::uint32_t play = 4;
}  // namespace action

inline constexpr std::string_view busy = "Connection is busy. Try again shortly.";

// The components of one button; the caller adds its text as a child.
using ButtonBundle = std::tuple<engine::ui::Node, engine::ui::Button, engine::ui::BorderRadius,
                                engine::ui::BackgroundColor, Control, ecs::Name>;
ButtonBundle button(std::uint32_t kind, std::uint32_t value, std::string name);

// The players with their transforms; the local one has `WorldState`'s local player id.
using Players = ecs::Query<const Player&, const engine::transform::Transform&>;

// Sends one request with a fresh id ("games-{player}-{ms}-{counter}"); a refused queue drops
// the pending request and says so in the status line.
void send(const WorldState& world, ArcadeState& arcade, GamesUi& games,
          const network::Bridge& bridge, std::uint32_t kind, std::vector<std::uint32_t> input,
          double now);

// The local player's newest pose, or its transform while it has none.
std::optional<glm::vec3> local_position(const WorldState& world, const Players& players);
// The local player walks: it exists, neither flies nor drives nor gets in or out of a car.
bool on_foot(const WorldState& world, const Players& players);
// The position lies in the venue's start zone widened by 2 m, within 6 m of its height.
bool at_venue(const ArcadeState& arcade, std::optional<glm::vec3> position);
// The round's game is a show, which is joined from anywhere.
bool remote_join(const ArcadeState& arcade);
// Whether the action of a button or key may be taken now.
bool enabled(std::uint32_t kind, std::uint32_t value, const WorldState& world,
             const ArcadeState& arcade, std::optional<glm::vec3> position, bool walking,
             double now);

// Per-frame system, first of the city games chain: the mirror's clocks, the resets on a city or
// round change, keys and buttons, and the requests they make. The code's keys count in the order
// they were pressed, each press once, however many a frame holds.
void controls(ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
              ecs::MessageReader<engine::input::KeyboardInput> typed,
              ecs::Query<const engine::window::Window&> windows,
              ecs::Query<const engine::ui::Interaction&, const Control&,
                         ecs::Changed<engine::ui::Interaction>>
                  buttons,
              std::optional<ecs::Res<network::Bridge>> bridge,
              ecs::Res<engine::time::RealTime> clock, Players players,
              ecs::Res<city_stream::CityStream> city,
              std::optional<ecs::ResMut<KeyboardOwner>> owner, ecs::Res<WorldState> world,
              ecs::ResMut<ArcadeState> arcade, ecs::ResMut<GamesUi> games);

}  // namespace kovali::arcade
