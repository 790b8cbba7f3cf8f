#pragma once
// The hand-held weapons: the local player's choice (`Armed`, sent with every input sample), the
// shared meshes and materials every weapon model and tracer is built from (`Kit`), the model
// each avatar holds in its right hand for the weapon the server reports, and the short-lived
// tracers of the shots the world mirror saw.
// Other features read the weapons through this header alone.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/controls/controls.hpp"
#include "kovali/weapons/vitals_hud.hpp"

namespace kovali {
struct WorldState;
struct MissionState;
struct ArcadeState;
struct Player;
struct Fighter;
struct MouseLook;
struct JobsUi;
struct AirView;
struct HudState;
namespace avatar {
struct Library;
struct Avatar;
struct Rig;
}  // namespace avatar
}  // namespace kovali

namespace kovali::weapons {

// "Fists", "Laser sword", "Pistol", "Rifle", "Baton"; "Fists" for any other id.
std::string_view name(std::uint8_t weapon);

using MeshHandle = engine::asset::Handle<engine::mesh::Mesh>;
using MaterialHandle = engine::asset::Handle<engine::mesh::StandardMaterial>;
using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using MaterialStore = engine::asset::Assets<engine::mesh::StandardMaterial>;

inline constexpr std::size_t palette_size = 6;

// Resource: the four unit primitives and the materials of every weapon model and tracer,
// made once at start-up.
struct Kit {
    MeshHandle cube;      // 1 m edges
    MeshHandle cylinder;  // radius 0.5, height 1 along Y
    MeshHandle capsule;   // radius 0.5, 2 m tip to tip along Y
    MeshHandle sphere;    // radius 0.5
    MaterialHandle cyan, pink, blue, amber, warm, white, metal, grip;
    std::vector<MaterialHandle> cores;  // the palette's glow, opaque
    std::vector<MaterialHandle> halos;  // the palette's glow, additive
};

// One scaled primitive of a weapon model, placed from the grip point (the model runs along +Y).
struct Piece {
    MeshHandle mesh;
    MaterialHandle material;
    glm::vec3 offset{0.0F};
    glm::vec3 size{1.0F};
};

// The meshes and materials `Kit` holds, as they are created.
engine::mesh::StandardMaterial material(glm::vec3 base, glm::vec3 emissive, bool unlit);
std::vector<glm::vec3> palette();

// Start-up: adds the kit's assets and inserts `Kit`.
void setup(engine::ecs::Commands commands, engine::ecs::ResMut<MeshStore> meshes,
           engine::ecs::ResMut<MaterialStore> materials);

// The model of a weapon; the sword glows in palette colour `seed` mod 6. Empty for fists and
// unknown ids.
std::vector<Piece> pieces(const Kit& kit, std::uint8_t weapon, std::uint32_t seed);

// What one tracer draws.
struct Beam {
    glm::vec3 from{0.0F};
    glm::vec3 to{0.0F};
    float width = 0.0F;
};
struct Burst {
    glm::vec3 at{0.0F};
    float radius = 0.0F;
};
struct Ball {
    glm::vec3 from{0.0F};
    glm::vec3 to{0.0F};
};
using Mark = std::variant<Beam, Burst, Ball>;

// Component of a tracer entity.
struct Streak {
    Mark mark;
    float age = 0.0F;
    float life = 0.0F;
};

// Where a tracer stands at fraction `x` of its life.
engine::transform::Transform placed(const Mark& mark, float x);

// Per frame: turns the mirror's new shots into tracers, animates them and ends them.
void shots(engine::ecs::Commands commands, std::optional<engine::ecs::Res<Kit>> kit,
           engine::ecs::Res<engine::time::Time> time, engine::ecs::ResMut<WorldState> world,
           engine::ecs::Query<engine::ecs::Entity, Streak&, engine::transform::Transform&> tracers);

// Marker of a weapon model's root, a child of a right-hand bone.
struct Held {};

// Component of an avatar that shows a weapon model.
struct Carrying {
    engine::ecs::Entity held;
    std::uint8_t weapon = 0;
};

// The model root's transform under the hand bone, from the rest matrices of the hand and the
// lower arm in the avatar's space: guns along the forearm, melee weapons level across it.
engine::transform::Transform grip(std::uint8_t weapon, const glm::mat4& hand_rest,
                                  const glm::mat4& lower_arm_rest);

// The weapon an avatar shows for its player's reported weapon and animation state.
std::uint8_t shown_weapon(const Fighter* fighter, std::string_view animation);

// Per frame: Digit1 to Digit4 choose a weapon while the keyboard is the game's.
void choose(engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keys,
            std::optional<engine::ecs::Res<MouseLook>> look,
            engine::ecs::Res<MissionState> missions, engine::ecs::Res<ArcadeState> arcade,
            std::optional<engine::ecs::Res<JobsUi>> jobs,
            std::optional<engine::ecs::Res<AirView>> air,
            std::optional<engine::ecs::Res<HudState>> hud, engine::ecs::ResMut<Armed> armed);

// Per frame: every avatar holds the model of its player's shown weapon.
void carry(
    engine::ecs::Commands commands, std::optional<engine::ecs::Res<Kit>> kit,
    std::optional<engine::ecs::Res<avatar::Library>> library,
    engine::ecs::Query<engine::ecs::Entity, const avatar::Avatar&, const engine::ecs::Parent&,
                       const avatar::Rig&, engine::ecs::Maybe<const Carrying&>>
        avatars,
    engine::ecs::Query<const Player&, engine::ecs::Maybe<const Fighter&>> players);

// The systems WeaponsPlugin adds, in every schedule it adds to; the app orders the set.
struct WeaponsSet {};

// Inserts `Armed` unless present; `setup` at start-up; `choose`, `carry` and `shots` per frame.
class WeaponsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::weapons
