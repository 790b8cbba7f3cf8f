#pragma once
// The show stage on screen: each frame the stage is rebuilt or kept from the server's view and
// its clock moved (`sync_stage`), its props drawn as part entities with their solid boxes
// (`draw_stage`), and every new effect fired once with a sound, debris and a flash
// (`spawn_fx`, `update_debris`). A stage mission takes the same road and wins over a show game.

#include <cstdint>
#include <optional>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/games/games.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/shows/show_assets.hpp"
#include "kovali/shows/show_parts.hpp"
#include "kovali/shows/show_sounds.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// The systems ShowVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct ShowVisualsSet {};

// Inserts the stage and its rules when absent, builds the kit and the cues at start-up, and
// runs the stage chain every frame.
class ShowVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace show_visuals {

namespace ecs = engine::ecs;
using engine::transform::Transform;

// Component of every drawn part entity.
struct ShowPart {
    PartKey key;
    MeshKind mesh = MeshKind::Cube;
    MatKey material;
};

// Component of every debris cube.
struct Debris {
    glm::vec3 velocity{0.0F};  // m/s
    glm::vec3 spin{0.0F};      // rad/s about X, Y, Z
    float age = 0.0F;
    float life = 0.0F;
    float size = 0.0F;  // edge in metres at spawn
};

// Component of every effect flash light.
struct Flash {
    float age = 0.0F;
    float life = 0.45F;
    float peak = 0.0F;
};

// Phases of the mirrored round that draw a show stage, and those whose clock runs.
inline constexpr std::int32_t phase_announced = 1;
inline constexpr std::int32_t phase_active = 4;
inline constexpr std::int32_t phase_results = 6;

// A stage clock in whole milliseconds: negative and not-a-number 0, saturating above.
std::uint64_t clock_ms(double clock);

// Whether two saved states are the same JSON value, whatever their member order or number
// spelling.
bool same_state(const kovali_gameplay::json::RawJson& a, const kovali_gameplay::json::RawJson& b);

// One frame of the stage's replica and clock; `dt` in seconds.
void sync(ShowStage& stage, const WorldState& world, const ArcadeState& arcade,
          const MissionState& mission, const StageRules& rules, double dt);

void sync_stage(ecs::Res<engine::time::Time> time, ecs::Res<WorldState> world,
                ecs::Res<ArcadeState> arcade, ecs::Res<MissionState> mission,
                ecs::ResMut<ShowStage> stage, std::optional<ecs::Res<StageRules>> rules);

// The debris pieces and flash of one effect.
struct DebrisDraw {
    glm::vec3 velocity{0.0F};
    glm::vec3 spin{0.0F};
    float life = 0.0F;
    float size = 0.0F;
    std::uint32_t color = 0;
};
std::vector<DebrisDraw> debris_of(const kovali_gameplay::Fx& fx);
// The flash intensity in lumens, 0 for a kind without a flash.
float flash_lumens(kovali_gameplay::FxKind kind);
float sound_base(kovali_gameplay::FxKind kind);

using PlayerQuery = ecs::Query<const Player&, const Transform&, ecs::Without<ShowPart>>;
using PartQuery = ecs::Query<ShowPart&, Transform&, engine::mesh::Mesh3d&,
                             engine::mesh::MeshMaterial3d&, ecs::Without<Player>>;

// Scratch kept between frames so that a steady stage allocates nothing here.
struct DrawScratch {
    std::vector<Part> parts;
    std::vector<SolidBox> solids;
    std::unordered_set<PartKey, PartKeyHash> handled;
    std::vector<PartKey> stale;
};

void draw_stage(ecs::Commands commands, ecs::Res<engine::time::Time> time,
                ecs::Res<WorldState> world, ecs::ResMut<ShowStage> stage,
                ecs::ResMut<ShowAssets> assets, ecs::ResMut<MaterialStore> materials,
                PlayerQuery players, PartQuery drawn, ecs::Local<DrawScratch> scratch);

using CameraQuery = ecs::Query<const engine::transform::GlobalTransform&,
                               ecs::With<engine::render::Camera>, ecs::Without<PortraitCamera>>;

void spawn_fx(ecs::Commands commands, std::optional<ecs::Res<ShowSounds>> sounds,
              CameraQuery cameras, ecs::ResMut<ShowStage> stage, ecs::ResMut<ShowAssets> assets,
              ecs::ResMut<MaterialStore> materials);

void update_debris(ecs::Commands commands, ecs::Res<engine::time::Time> time,
                   ecs::Query<ecs::Entity, Debris&, Transform&, ecs::Without<Flash>> debris,
                   ecs::Query<ecs::Entity, Flash&, engine::render::PointLight&> flashes);

}  // namespace show_visuals

}  // namespace kovali
