#pragma once
// The air taxis: each server taxi mirrored as a craft entity with its model and turning rotors,
// the ride and the parked taxi within reach in `AirView`, the keys that call a taxi, pick a
// landing pad and skip the flight, and the status chip and pad picker on screen.
// Other features read the air taxis through this header alone.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <engine/app/plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/games/games.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

inline constexpr std::string_view air_taxi_model = "vehicles/airtaxi.glb";

// On each rotor node of a craft's model.
struct Rotor {
    glm::quat rest{1.0F, 0.0F, 0.0F, 0.0F};
    engine::ecs::Entity craft{};
    float direction = 1.0F;  // +1 even rotor numbers, -1 odd
};

// On a craft once its model is prepared.
struct Ready {};

// The picker panel, its 16 row buttons and their three texts.
struct Picker {};
struct Row {
    std::size_t index = 0;
};
struct RowText {
    std::size_t row = 0;
    std::size_t part = 0;  // 0 number, 1 pad name, 2 offer
};
// The status chip and its two lines.
struct StatusChip {};
struct StatusLine {
    std::size_t line = 0;  // 0 headline, 1 detail
};

namespace air_taxi {

inline constexpr std::size_t picker_rows = 16;

// The rotor number of a node named "Rotor_" and an unsigned number (an optional "+" first).
std::optional<std::uint32_t> rotor_number(std::string_view name);

void sync(engine::ecs::Commands commands, engine::ecs::Res<WorldState> world,
          engine::ecs::Res<engine::time::RealTime> clock,
          engine::ecs::ResMut<engine::asset::AssetServer> server, engine::ecs::ResMut<AirView> air,
          engine::ecs::Query<Craft&> crafts);

void prepare(
    engine::ecs::Commands commands,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<Craft>, engine::ecs::Without<Ready>>
        crafts,
    engine::ecs::Query<const engine::ecs::Children&> children,
    engine::ecs::Query<const engine::ecs::Name&, const engine::transform::Transform&> nodes,
    engine::ecs::Query<const engine::mesh::MeshMaterial3d&> meshes);

void animate(
    engine::ecs::Res<engine::time::Time> clock, engine::ecs::Res<engine::time::RealTime> real,
    engine::ecs::Res<WorldState> world, engine::ecs::ResMut<AirView> air,
    engine::ecs::Query<engine::ecs::Entity, Craft&, engine::transform::Transform&> crafts,
    engine::ecs::Query<const Rotor&, engine::transform::Transform&, engine::ecs::Without<Craft>>
        rotors,
    engine::ecs::Query<const Player&, const engine::transform::Transform&,
                       engine::ecs::Without<Craft>, engine::ecs::Without<Rotor>>
        players);

// Sends "board {taxi} {pad}" and, when the queue took it, prints AIR_BOARD_REQUEST.
void board(const network::Bridge& bridge, std::uint32_t taxi, std::uint32_t pad);

using RowButtons = engine::ecs::Query<const Row&, const engine::ui::Interaction&,
                                      engine::ecs::Changed<engine::ui::Interaction>>;

void keys(engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
          engine::ecs::Query<const engine::window::Window&> windows,
          std::optional<engine::ecs::Res<KeyboardOwner>> owner, engine::ecs::Res<WorldState> world,
          engine::ecs::Res<MissionState> missions, engine::ecs::Res<ArcadeState> arcade,
          std::optional<engine::ecs::Res<Vehicles>> vehicles,
          std::optional<engine::ecs::Res<network::Bridge>> bridge, engine::ecs::ResMut<AirView> air,
          RowButtons rows);

// Start-up: the status chip and the picker, hidden.
void setup(engine::ecs::Commands commands);

void panel(
    engine::ecs::Res<WorldState> world, engine::ecs::Res<MissionState> missions,
    engine::ecs::Res<AirView> air,
    std::optional<engine::ecs::Res<hud_visibility::Preference>> preference,
    engine::ecs::Query<const Player&, const engine::transform::Transform&> players,
    engine::ecs::Query<engine::ui::UiVisibility&, engine::ecs::With<Picker>> picker,
    engine::ecs::Query<engine::ui::UiVisibility&, engine::ecs::With<StatusChip>,
                       engine::ecs::Without<Picker>>
        chip,
    engine::ecs::Query<const Row&, engine::ui::Node&, engine::ui::BackgroundColor&> row_nodes,
    engine::ecs::Query<engine::ui::Text&, engine::ecs::Maybe<const RowText&>,
                       engine::ecs::Maybe<const StatusLine&>>
        texts);

// The unattended --smoke-air run: call a taxi, then board it for the pad until aboard.
struct SmokeStage {
    int stage = 0;
    double next_attempt = 0.0;
};
void smoke(engine::ecs::Local<SmokeStage> local, engine::ecs::Res<Settings> settings,
           engine::ecs::Res<engine::time::Time> clock, engine::ecs::Res<WorldState> world,
           engine::ecs::Res<MissionState> missions,
           std::optional<engine::ecs::Res<network::Bridge>> bridge, engine::ecs::Res<AirView> air);

}  // namespace air_taxi

// The systems AirTaxiPlugin adds, in every schedule it adds to; the app orders the set.
struct AirTaxiSet {};

// The whole air-taxi feature: `AirView`, the panels' start-up and the per-frame chain.
class AirTaxiPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
