#pragma once
// The city's hacking feed on screen: the hack target in the local player's aim for the HUD's
// prompts, a beam from each hacking player to the point being hacked, a ring over each hacked
// car, and the courier and police drones with their lights and scan beams.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/visibility.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/games/games.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource, rebuilt every frame: the prompt of the hack target in view, none without one. It
// names one of the offer's fixed texts.
struct HackOffer {
    std::optional<std::string_view> text{};
};

// The systems CityHackVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct CityHackVisualsSet {};

// Inserts `HackOffer` unless present, builds `HackAssets` at start-up, and adds the drones, the
// links, the halos, the offer and the police drones to Update, unordered.
class CityHackVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace city_hack_visuals {

namespace ecs = engine::ecs;
using MeshHandle = engine::asset::Handle<engine::mesh::Mesh>;
using MaterialHandle = engine::asset::Handle<engine::mesh::StandardMaterial>;
using engine::transform::Transform;

// Resource, inserted by `setup`: the shapes and materials of the overlays and drone models.
struct HackAssets {
    MeshHandle cube;      // 1 m edges
    MeshHandle cylinder;  // radius 0.5, 1 m tall, along +Y
    MeshHandle sphere;    // radius 0.5
    MeshHandle torus;     // flat, radius 0.46, tube 0.04
    MaterialHandle dark_metal;
    MaterialHandle rotor_glass;
    MaterialHandle parcel;
    MaterialHandle lamp;
    MaterialHandle lamp_dark;
    MaterialHandle hack_glow;
    MaterialHandle police_shell;
    MaterialHandle police_red;
    MaterialHandle police_blue;
    MaterialHandle scan_beam;
};

inline constexpr std::string_view courier_prompt = "Hack the courier drone";
inline constexpr std::string_view car_prompt = "Hack the car to stop it";
inline constexpr std::string_view police_prompt = "Hack the police drone to jam it";

// The root of a courier drone model, by the courier's server id.
struct Drone {
    std::uint32_t id = 0;
};
enum class DronePart : std::uint8_t { Parcel = 0, Lamp = 1, Rotor = 2 };

// The root of a police drone model, by the unit's server id.
struct PoliceDrone {
    std::uint32_t id = 0;
};
enum class PolicePart : std::uint8_t { BlueLight = 0, RedLight = 1, Rotor = 2 };

// A police drone's scan beam, a top-level entity, by the unit's server id.
struct Scan {
    std::uint32_t id = 0;
};

// A hacking player's beam (`beam`) or end node.
struct Link {
    ecs::Entity player;
    bool beam = true;
};

// The ring over a hacked car.
struct Halo {
    ecs::Entity car;
};

// One child of a drone model, in model units.
template <class Kind>
struct Part {
    MeshHandle mesh;
    MaterialHandle material;
    glm::vec3 translation{0.0F};
    glm::vec3 scale{1.0F};
    std::optional<Kind> kind;
};

// The nine children of a courier drone, in spawn order.
std::vector<Part<DronePart>> drone_parts(const HackAssets& assets);
// The ten children of a police drone, in spawn order.
std::vector<Part<PolicePart>> police_parts(const HackAssets& assets);

// The local id-to-root map of each drone system.
struct Roots {
    std::unordered_map<std::uint32_t, ecs::Entity> by_id;
};

using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using MaterialStore = engine::asset::Assets<engine::mesh::StandardMaterial>;

void setup(ecs::Commands commands, ecs::ResMut<MeshStore> meshes,
           ecs::ResMut<MaterialStore> materials);

void offer(ecs::ResMut<HackOffer> offer, ecs::Res<WorldState> world,
           ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,

           std::optional<ecs::Res<Aim>> aim, std::optional<ecs::Res<Vehicles>> vehicles,
           ecs::Query<const Player&, const Transform&> players,
           ecs::Query<const Car&, const Transform&> cars);

void links(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
           ecs::Query<ecs::Entity, const Transform&, ecs::Maybe<const Hacking&>, ecs::With<Player>>
               players,
           ecs::Query<ecs::Entity, const Link&, Transform&, ecs::Without<Player>> links);

void halos(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
           ecs::Res<engine::time::Time> time,
           ecs::Query<ecs::Entity, const Car&, const Transform&> cars,
           ecs::Query<ecs::Entity, const Halo&, Transform&, ecs::Without<Car>> halos);

void drones(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
            ecs::Res<WorldState> world, ecs::Res<engine::time::Time> time, ecs::Local<Roots> roots,
            ecs::Query<const Drone&, Transform&, const ecs::Children&> models,
            ecs::Query<const DronePart&, engine::render::Visibility&, engine::mesh::MeshMaterial3d&,
                       Transform&, ecs::Without<Drone>>
                parts);

void police(ecs::Commands commands, std::optional<ecs::Res<HackAssets>> assets,
            ecs::Res<WorldState> world, ecs::Res<engine::time::Time> time, ecs::Local<Roots> roots,
            ecs::Query<const PoliceDrone&, Transform&, const ecs::Children&,
                       ecs::Without<PolicePart>, ecs::Without<Scan>>
                models,
            ecs::Query<const PolicePart&, engine::render::Visibility&, Transform&,
                       ecs::Without<PoliceDrone>, ecs::Without<Scan>>
                parts,
            ecs::Query<ecs::Entity, const Scan&, Transform&, ecs::Without<PoliceDrone>,
                       ecs::Without<PolicePart>>
                beams);

}  // namespace city_hack_visuals

}  // namespace kovali
