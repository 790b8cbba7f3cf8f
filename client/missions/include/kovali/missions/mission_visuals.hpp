#pragma once
// The mission, shop and crew keys: V starts the mission at a ready terminal or buys the shop
// offer in reach, Y asks the nearest other player to go around together or parts from them.
// Also the unattended diagnostic start of a mission and the clearing of the mission mirror
// while the world is not ready.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <engine/app/app.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/window/window.hpp>

#include "kovali/games/games.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// The systems MissionVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct MissionVisualsSet {};

// Inserts `Markers` and `MissionState` unless present, feeds the `MissionState` in PreUpdate
// after `WorldReceiveSet`, adds the markers' setup to Startup and to Update the chain of the
// mirror's clearing, the site markers, their spin and the keys.
class MissionVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace mission_visuals {

namespace ecs = engine::ecs;

using Keyboard = engine::input::ButtonInput<engine::input::KeyCode>;
using Players = ecs::Query<const Player&, const engine::transform::Transform&>;

// The system clock's Unix time in whole milliseconds for request ids; 0 before 1970.
std::uint64_t system_unix_millis();

// The nearest other player less than 5 m away in 3D, the earlier on a tie: (id, name).
std::optional<std::pair<std::uint32_t, std::string>> nearest_other(const WorldState& world,
                                                                   Players& players);

// Applies the world's mission updates of this frame to the mission mirror, in order.
void intake(ecs::MessageReader<world::MirrorEvent> events, ecs::ResMut<MissionState> mission,
            ecs::Res<engine::time::RealTime> real);

void forget_when_disconnected(ecs::Res<WorldState> world, ecs::ResMut<MissionState> mission);

void start_key(ecs::Res<Keyboard> keyboard, ecs::Query<const engine::window::Window&> windows,
               ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
               std::optional<ecs::Res<KeyboardOwner>> owner,
               std::optional<ecs::Res<network::Bridge>> bridge,
               std::optional<ecs::Res<Vehicles>> vehicles, Players players);

void crew_key(ecs::Res<Keyboard> keyboard, ecs::Query<const engine::window::Window&> windows,
              ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
              ecs::Res<ArcadeState> arcade, std::optional<ecs::Res<KeyboardOwner>> owner,
              std::optional<ecs::Res<network::Bridge>> bridge,
              std::optional<ecs::Res<Vehicles>> vehicles, Players players);

struct SmokeStart {
    std::optional<double> start{};
    bool done = false;
};

void smoke_start(ecs::Res<engine::time::RealTime> clock, std::optional<ecs::Res<Settings>> settings,
                 ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
                 std::optional<ecs::Res<network::Bridge>> bridge,

                 ecs::Local<SmokeStart> local);

}  // namespace mission_visuals

}  // namespace kovali
