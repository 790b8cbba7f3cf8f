#pragma once
// The street cars: the catalogue read at start-up, one car entity per server car mirrored from
// the snapshots, its loaded model prepared (wheel and door nodes tagged, materials tuned, lamps
// added), and every frame its pose, wheels, doors, lamps, brake glow and the driving status.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <glm/vec4.hpp>

#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/visibility.hpp>
#include <engine/scene/scene.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/environment/environment.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/vehicles/vehicles_state.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// On a wheel or door node of a car model.
struct CarPart {
    std::uint32_t kind = 0;  // 0 wheel, 1 door
    float side = 0.0F;       // doors: +1 "Door_Left", -1 "Door_Right"
    std::size_t wheel = 0;   // wheels: 0 FL, 1 FR, 2 RL, 3 RR
    engine::transform::Transform rest{};
    engine::ecs::Entity car{};
};

// On every mesh node of a prepared car: its own material copy.
struct CarPaint {
    engine::asset::Handle<engine::mesh::StandardMaterial> material{};
    engine::ecs::Entity car{};
    glm::vec4 base{0.0F};  // the tuned emissive colour, linear
    bool brake_light = false;
};

// On a lamp light of a car.
struct CarLamp {
    engine::ecs::Entity car{};
    std::uint8_t kind = 0;  // 0 head lamp (spot light), 1 tail lamp (point light)
};

// On a car once its model is prepared.
struct Prepared {};

namespace vehicles {

inline constexpr std::string_view catalog_path = "vehicles/catalog.v1.json";
inline constexpr std::string_view enter_hint = "V enter nearby car (driver door)";

using Specs = std::unordered_map<std::string, VehicleSpec>;

// The catalogue under `root` by asset path; none when the file is absent, else the catalogue
// or the reason it cannot be used.
std::optional<std::expected<Specs, std::string>> load_catalog(const std::filesystem::path& root);

// The pose of a snapshot transform at `at` (seconds), when it is finite with a rotation of usable
// length; the rotation comes normalised.
std::optional<interpolation::Pose> snapshot_pose(const protocol::entity_state::Transform& t,
                                                 double at);

// Where a newly mirrored vehicle's entity is placed: the snapshot's position and rotation.
engine::transform::Transform placed_at(const protocol::entity_state::Transform& t);

// Despawns the mirrored vehicles (by server id) that the latest snapshot no longer has.
void despawn_unseen(engine::ecs::Commands& commands,
                    std::unordered_map<std::uint32_t, engine::ecs::Entity>& mirrored,
                    const std::unordered_set<std::uint32_t>& seen);

// Start-up: the catalogue into `Vehicles`, with the VEHICLE_LIBRARY line.
void setup(engine::ecs::ResMut<Vehicles> vehicles, engine::ecs::Res<Settings> settings);

// Per frame: one car entity per catalogued server car of the latest snapshot.
void sync(engine::ecs::Commands commands, engine::ecs::Res<WorldState> world,
          engine::ecs::Res<engine::time::Time> clock,
          engine::ecs::ResMut<engine::asset::AssetServer> server,
          engine::ecs::ResMut<Vehicles> vehicles, engine::ecs::Query<Car&> cars);

// Tunes a car material by its glTF material name (empty for none): paint, glass, alloy, trim.
void finish(engine::mesh::StandardMaterial& material, std::string_view name);

// Per frame: the cars whose model has loaded get their parts, materials and lamps.
void prepare(
    engine::ecs::Commands commands,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    engine::ecs::Query<engine::ecs::Entity, const Car&, engine::ecs::With<engine::ecs::Children>,
                       engine::ecs::Without<Prepared>>
        cars,
    engine::ecs::Query<const engine::ecs::Children&> children,
    engine::ecs::Query<const engine::ecs::Name&, const engine::transform::Transform&> nodes,
    engine::ecs::Query<const engine::mesh::MeshMaterial3d&> meshes,
    engine::ecs::Query<const engine::scene::MaterialName&> material_names);

// The lamps' settings; the head lamps shine along -z, slightly down.
engine::render::SpotLight head_lamp();
engine::render::PointLight tail_lamp();

using MainCamera = engine::ecs::Query<const engine::transform::Transform&,
                                      engine::ecs::With<engine::render::Camera>,
                                      engine::ecs::Without<PortraitCamera>>;

// Per frame: poses, wheels, doors, drivers, lamps, brake glow and the driving status.
void animate(
    engine::ecs::Res<engine::time::Time> clock, engine::ecs::Res<WorldState> world,
    std::optional<engine::ecs::Res<EnvironmentState>> environment,
    std::optional<engine::ecs::Res<Settings>> settings, engine::ecs::ResMut<Vehicles> vehicles,
    engine::ecs::Query<engine::ecs::Entity, Car&, engine::transform::Transform&> cars,
    engine::ecs::Query<const CarPart&, engine::transform::Transform&, engine::ecs::Without<Car>>
        parts,
    engine::ecs::Query<const Player&, engine::render::Visibility&> players,
    engine::ecs::Query<const CarLamp&, engine::ecs::Maybe<engine::render::SpotLight&>,
                       engine::ecs::Maybe<engine::render::PointLight&>>
        lamps,
    engine::ecs::Query<const CarPaint&> paints,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    MainCamera cameras);

}  // namespace vehicles
}  // namespace kovali
