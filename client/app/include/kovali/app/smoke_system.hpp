#pragma once
// The smoke mode's per-frame system: screenshot step, end decision, summary lines and the
// application's exit.

#include <engine/app/app_exit.hpp>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <engine/ecs/ecs.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time.hpp>

#include <engine/transform/transform.hpp>

#include "kovali/app/smoke.hpp"
#include "kovali/avatars/avatars.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/city/city.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/companion/companion.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/world/world.hpp"

namespace kovali::smoke {

// Opens the panel of the panel option once, in the first frame in the world; the player and
// the one-panel rule may close it again.
void smoke_panels(engine::ecs::Res<Settings> settings, engine::ecs::Res<WorldState> world,
                  engine::ecs::Local<bool> opened,
                  std::optional<engine::ecs::ResMut<GamesUi>> games,
                  std::optional<engine::ecs::ResMut<HomesUi>> homes,
                  std::optional<engine::ecs::ResMut<RadioUiState>> radio,
                  std::optional<engine::ecs::ResMut<KeyboardOwner>> owner);

// The screenshot observer: writes the captured window image to `path`, records the outcome and
// logs it (a failure at error level).
void save_capture(const std::filesystem::path& path,
                  const std::expected<engine::render::Image, std::string>& captured, Smoke& state);

// The rigs the summary counts: every prepared avatar but the companion's portrait.
using PlayerRigs = engine::ecs::Query<const avatar::Rig&, engine::ecs::Without<Face>>;

void smoke(engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::RealTime> clock,
           engine::ecs::ResMut<Smoke> state, engine::ecs::Res<WorldState> world,
           engine::ecs::Res<city_stream::CityStream> city,
           std::optional<engine::ecs::Res<EnvironmentState>> environment,
           std::optional<engine::ecs::ResMut<engine::render::Screenshots>> screenshots,
           engine::ecs::MessageWriter<engine::app::AppExit> exit,
           std::optional<engine::ecs::Res<Chat>> chat, PlayerRigs rigs,
           std::optional<engine::ecs::Res<NpcUi>> npc, std::optional<engine::ecs::Res<Muse>> muse,
           std::optional<engine::ecs::Res<city_navigation::CityTour>> tour,
           std::optional<engine::ecs::Res<world_chunks::WorldChunks>> chunks,
           std::optional<engine::ecs::Res<city_visuals::CityVisualsStats>> visuals,
           engine::ecs::Query<const Player&, const engine::transform::Transform&> players);

// The rig counts of the summary: prepared avatars, their bones, chains, joints and counters.
void add_rigs(Summary& summary, const PlayerRigs& rigs);
// The talk panel's reply and speech counts and the companion's text replies and portrait.
void add_conversation(Summary& summary, const NpcUi* npc, const Muse* muse);
// The chunk line and its check, only with a regional atlas: the keeper's counters and whether
// the chunks around the local player's position (none: its entity does not exist) are resident.
void add_chunks(Summary& summary, const world_chunks::WorldChunks& chunks,
                const city_stream::CityStream& city, std::optional<glm::vec3> local_position);

}  // namespace kovali::smoke
