#pragma once
// The street fights on screen: whom the local criminal could rob right now (`FightOffer`, read
// by the HUD's prompts), and the marks over every fighter: a health bar, an arrest bar and the
// blinking lamps of police and security. Both are rebuilt every frame from the mirror.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/visibility.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/games/games.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource, rebuilt every frame: the name of the downed player the local player can rob.
struct FightOffer {
    std::optional<std::string> name{};
};

// The systems StreetFightVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct StreetFightVisualsSet {};

// Inserts `FightOffer` when absent, builds the marks' kit at start-up and runs the offer and the
// marks every frame, unordered.
class StreetFightVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace street_fight_visuals {

namespace ecs = engine::ecs;
using engine::transform::Transform;
using MeshHandle = engine::asset::Handle<engine::mesh::Mesh>;
using MaterialHandle = engine::asset::Handle<engine::mesh::StandardMaterial>;
using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using MaterialStore = engine::asset::Assets<engine::mesh::StandardMaterial>;

inline constexpr float rob_reach_m = 2.4F;
inline constexpr float rob_height_m = 2.0F;
inline constexpr float mark_height_m = 0.92F;
inline constexpr float blink_hz = 3.2F;

// One player the local player might rob.
struct Candidate {
    std::string_view name;
    glm::vec3 position{0.0F};
    std::string_view animation;
    bool law = false;
};

// The nearest downed player who is not law, less than 2 m above or below and within 2.4 m
// across; the earlier on a tie.
std::optional<std::string> robbable(glm::vec3 origin, std::span<const Candidate> candidates);

using OfferPlayers = ecs::Query<const Player&, const Transform&, ecs::Maybe<const Fighter&>>;

void offer(ecs::ResMut<FightOffer> fight, ecs::Res<WorldState> world,
           ecs::Res<MissionState> mission, ecs::Res<ArcadeState> arcade, OfferPlayers players);

enum class Kind : std::uint8_t {
    LampA = 0,
    LampB = 1,
    BarBack = 2,
    HealthFill = 3,
    ArrestFill = 4
};

// Component of every mark entity.
struct Mark {
    ecs::Entity owner;
    Kind kind = Kind::LampA;
};

enum class Paint : std::uint8_t { Red, Blue, Dark, Green, Rose, Amber, White };

// Resource, inserted by `setup`: the cube every mark scales and the seven unlit materials.
struct Marks {
    MeshHandle cube;
    MaterialHandle red;
    MaterialHandle blue;
    MaterialHandle dark;
    MaterialHandle green;
    MaterialHandle rose;
    MaterialHandle amber;
    MaterialHandle white;

    const MaterialHandle& paint(Paint paint) const;
};

engine::mesh::StandardMaterial paint_material(Paint paint);
Marks build_marks(MeshStore& meshes, MaterialStore& materials);
void setup(ecs::Commands commands, ecs::ResMut<MeshStore> meshes,
           ecs::ResMut<MaterialStore> materials);

// Marks turn about the vertical to face the camera: R, and R applied to +X and +Z.
struct Facing {
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    glm::vec3 right{1.0F, 0.0F, 0.0F};
    glm::vec3 depth{0.0F, 0.0F, 1.0F};
};
Facing facing(const std::optional<engine::transform::GlobalTransform>& camera);

// What a fighter's marks are drawn from.
struct FighterLook {
    glm::vec3 base{0.0F};  // 0.92 m above the feet
    float health = 1.0F;   // 1 for the local player
    float arrest = 0.0F;
    bool law = false;
    bool security = false;
};
FighterLook look(const Fighter& fighter, const Player& player, glm::vec3 feet,
                 std::optional<std::uint32_t> local);

// One mark of a fighter as it should be this frame; `shown` false when it should not exist.
struct Placement {
    bool shown = false;
    Transform transform;
    Paint paint = Paint::Dark;
    bool visible = true;  // the lamps blink; the bars always show
};
Placement place(Kind kind, const FighterLook& fighter, const Facing& facing, bool blink);
// The material a mark is spawned with, before the first update picks the wanted one.
Paint spawn_paint(Kind kind);
// The blink half: 1 in the second half of each 1/3.2 s cycle.
bool blink_phase(float elapsed_s);

using Cameras = ecs::Query<const engine::transform::GlobalTransform&,
                           ecs::With<engine::render::Camera>, ecs::Without<PortraitCamera>>;
using Fighters = ecs::Query<ecs::Entity, const Transform&, const Fighter&, const Player&>;
using MarkQuery = ecs::Query<ecs::Entity, const Mark&, Transform&, engine::render::Visibility&,
                             engine::mesh::MeshMaterial3d&, ecs::Without<Player>>;

struct MarkKey {
    ecs::Entity owner;
    Kind kind = Kind::LampA;
    friend bool operator==(const MarkKey&, const MarkKey&) = default;
};
struct MarkKeyHash {
    std::size_t operator()(const MarkKey& key) const;
};
// The marks kept this frame, reused between frames.
struct KeptMarks {
    std::unordered_set<MarkKey, MarkKeyHash> kept;
};

void marks(ecs::Commands commands, std::optional<ecs::Res<Marks>> kit,
           ecs::Res<engine::time::Time> time, Cameras cameras,
           std::optional<ecs::Res<WorldState>> world, Fighters fighters, MarkQuery drawn,
           ecs::Local<KeptMarks> scratch);

}  // namespace street_fight_visuals

}  // namespace kovali
