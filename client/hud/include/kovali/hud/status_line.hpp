#pragma once
// The developer status line: where the player is, the connection and world state, the frame
// rate, the weather, the streaming counters, the basic keys and the status texts of several
// features. `hud` rewrites the text marked `Hud` every frame it is shown; whether the node is
// visible is the HUD visibility rules' business.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/text.hpp>

#include "kovali/avatars/avatars.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/kernel/screen_texts.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::status_line {

// Everything the status line shows, gathered by `hud`.
struct Facts {
    bool panel_open = false;                     // map, games, homes or radio
    std::optional<std::string> round_game_id{};  // of the running city game round
    std::string city;                            // "Kovali city" before one is installed
    std::string status;
    std::string area;
    float x = 0.0F;
    float z = 0.0F;
    std::uint64_t players = 0;
    std::uint64_t avatars = 0;
    float frame_seconds = 0.0F;
    city_stream::CityStreamStats counters{};
    std::string weather;
    std::string asset_error;
    std::string detail_error;
    std::string chat_hint;
    std::string travel;
    std::string chunks;
    std::string driving;
    // The costliest passes of a recent frame on the GPU (see `gpu_line`).
    std::string gpu;
};

// "GPU: opaque 41 ms | sky 7 ms | bloom 3 ms": the three costliest passes, costliest first;
// empty before any frame was timed.
[[nodiscard]] std::string gpu_line(const std::vector<engine::render::PassTime>& times);

// The whole text: empty while a panel is open or a show round runs, the short form during
// another city game round, else the full form.
[[nodiscard]] std::string text(const Facts& facts);

}  // namespace kovali::status_line

namespace kovali {

// Per-frame system of the main chain, after `controls` and `camera`.
void hud(engine::ecs::Res<WorldState> world, engine::ecs::Res<ArcadeState> arcade,
         engine::ecs::Res<engine::time::RealTime> clock,
         std::optional<engine::ecs::Res<HudState>> hud_state,
         std::optional<engine::ecs::Res<city_stream::CityStream>> city,
         std::optional<engine::ecs::Res<Navigation>> map,
         std::optional<engine::ecs::Res<EnvironmentState>> environment,
         std::optional<engine::ecs::Res<Vehicles>> vehicles,
         std::optional<engine::ecs::Res<GamesUi>> games,
         std::optional<engine::ecs::Res<HomesUi>> homes,
         std::optional<engine::ecs::Res<RadioUiState>> radio,
         std::optional<engine::ecs::Res<Chat>> chat,
         std::optional<engine::ecs::Res<world_chunks::WorldChunks>> chunks,
         std::optional<engine::ecs::Res<engine::render::RenderStats>> render,
         engine::ecs::Query<const Player&, const engine::transform::Transform&> players,
         engine::ecs::Query<const avatar::Rig&, engine::ecs::Without<Face>> rigs,
         engine::ecs::Query<engine::ui::Text&, engine::ecs::With<Hud>> texts);

}  // namespace kovali

namespace kovali {

// The Update set of `hud`.
struct StatusLineSet {};

// Adds `hud` to Update in `StatusLineSet`.
class StatusLinePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
