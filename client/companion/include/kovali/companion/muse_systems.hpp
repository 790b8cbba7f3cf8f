#pragma once
// The companion's per-frame systems: `receive` applies its profile documents, status texts and
// the loss of the connection; `controls` asks for the profile, opens, closes and hides the
// widget from keys, the HUD and its buttons, sends the buttons' setting changes, makes the
// diagnostic greeting and tells the server about regions the player walks into.

#include <optional>

#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/window/window.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc_plugin.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world.hpp"

namespace kovali::muse {

// The talk panel's status while the companion chat waits for the player's first line.
inline constexpr std::string_view kOpenedStatus =
    "Type a message, or /remember something about yourself";
// Observe requests come no closer than this, in seconds of real time.
inline constexpr double kObserveSpacing = 90.0;

using Buttons = engine::ecs::Query<const engine::ui::Interaction&, const Control&,
                                   engine::ecs::Changed<engine::ui::Interaction>>;
using PlayerPlaces = engine::ecs::Query<const Player&, const engine::transform::Transform&>;

void receive(engine::ecs::MessageReader<NpcEvent> events, engine::ecs::ResMut<Muse> muse,
             engine::ecs::ResMut<NpcUi> ui, engine::ecs::Res<WorldState> world,
             std::optional<engine::ecs::ResMut<KeyboardOwner>> owner);

void controls(std::optional<engine::ecs::Res<npc::Keyboard>> keys,
              engine::ecs::Query<const engine::window::Window&> windows,
              engine::ecs::Res<WorldState> world,
              std::optional<engine::ecs::Res<network::Bridge>> bridge,
              engine::ecs::Res<engine::time::RealTime> clock,
              std::optional<engine::ecs::Res<Settings>> settings,
              std::optional<engine::ecs::Res<::city_stream::CityStream>> city,
              engine::ecs::ResMut<Muse> muse, engine::ecs::ResMut<NpcUi> ui, Buttons buttons,
              PlayerPlaces players, std::optional<engine::ecs::ResMut<KeyboardOwner>> owner);

}  // namespace kovali::muse
