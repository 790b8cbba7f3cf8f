#pragma once
// The arena games on screen: the server's course objects as course entities with shared
// meshes, palette materials and a few detail children (`update_course`), a role badge over
// every player whose role or load matters and the local player's gold goal marker
// (`update_badges`); the local player's one-line objective for the games panel is the games'
// (arena_guidance.hpp). Everything is rebuilt from the mirrored game view every frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/games/games.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// The systems ArenaVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct ArenaVisualsSet {};

// Builds the arena kit at start-up and runs the course and the badges every frame, unordered.
class ArenaVisualsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace arena_visuals {

namespace ecs = engine::ecs;
using engine::transform::Transform;
using kovali_gameplay::ArenaAgent;
using kovali_gameplay::ArenaObject;
using kovali_gameplay::ArenaView;
using MeshHandle = engine::asset::Handle<engine::mesh::Mesh>;
using MaterialHandle = engine::asset::Handle<engine::mesh::StandardMaterial>;
using MeshStore = engine::asset::Assets<engine::mesh::Mesh>;
using MaterialStore = engine::asset::Assets<engine::mesh::StandardMaterial>;

// The nine course colours, 0xRRGGBB sRGB, by palette index.
inline constexpr std::array<std::uint32_t, 9> palette_colours{
    0x26ACFF, 0xFF5DCD, 0xFFC84F, 0x50E3A4, 0xFF445E, 0xF0F8FF, 0x694FFF, 0x26384D, 0xFF942F};
// Palette indices the course and badges use by name.
inline constexpr std::size_t azure = 0;
inline constexpr std::size_t pink = 1;
inline constexpr std::size_t gold = 2;
inline constexpr std::size_t red = 4;
inline constexpr std::size_t near_white = 5;
inline constexpr std::size_t slate = 7;
inline constexpr std::size_t orange = 8;

enum class Variant : std::uint8_t { Plain = 0, Glowing = 1, Translucent = 2 };

// Resource, inserted by `setup_assets`; every course and badge entity clones these handles.
struct ArenaAssets {
    // By palette index, then by `Variant`.
    std::array<std::array<MaterialHandle, 3>, 9> materials;
    MeshHandle cube;
    MeshHandle sphere;
    MeshHandle gem;
    MeshHandle cylinder;
    MeshHandle ring;
    MeshHandle crown;

    const MaterialHandle& material(std::size_t index, Variant variant) const {
        return materials[index][static_cast<std::size_t>(variant)];
    }
};

enum class DetailStyle : std::uint8_t {
    Bare = 0,
    Trimmed = 1,
    Pickup = 2,
    Button = 3,
    CrownRing = 4
};

// Component of every course entity.
struct ArenaVisual {
    std::string id;
    std::string round;             // the round id it was spawned in
    std::uint64_t generation = 0;  // the city installation it was spawned in
    DetailStyle style = DetailStyle::Bare;
};

enum class BadgeStyle : std::uint8_t { Crown = 0, Charge = 1, Carried = 2, It = 3, Goal = 4 };

// Component of every badge entity.
struct ArenaBadge {
    std::string key;  // "actor-<player id>" or "local-goal"
    std::string round;
    std::uint64_t generation = 0;
    BadgeStyle style = BadgeStyle::Crown;
};

inline constexpr std::size_t max_objects = 96;
inline constexpr std::size_t max_id_bytes = 96;
inline constexpr float max_centre = 100000.0F;
inline constexpr float max_half = 100.0F;
inline constexpr float badge_height = 2.0F;

// The nearest palette entry in sRGB, the lower index on a tie.
std::size_t palette(std::uint32_t colour);
DetailStyle style(const ArenaObject& object);
const MeshHandle& mesh_for(const ArenaObject& object, const ArenaAssets& assets);
const MaterialHandle& material_for(const ArenaObject& object, const ArenaAssets& assets);
// Where an object stands and how its unit mesh is stretched to its half extents.
Transform course_transform(const ArenaObject& object);
// The object's own rules: id length, bounded finite centre and half extents, finite yaw and
// emissive, and a shape drawn as it is (only a box may be solid).
bool drawable(const ArenaObject& object);

// One variant of a palette colour as a material.
engine::mesh::StandardMaterial palette_material(std::uint32_t colour, Variant variant);
// The kit added to the stores, for `setup_assets` and for tests without a schedule.
ArenaAssets build_assets(MeshStore& meshes, MaterialStore& materials);
void setup_assets(ecs::Commands commands, ecs::ResMut<MeshStore> meshes,
                  ecs::ResMut<MaterialStore> materials);

// The detail children of a course entity for the object's style.
void details(ecs::EntityCommands& parent, const ArenaObject& object, const ArenaAssets& assets);
// The parts of one badge under its entity.
void badge_parts(ecs::EntityCommands& parent, BadgeStyle style, const ArenaAssets& assets);

// Scratch kept between frames so that a steady course allocates little.
struct CourseScratch {
    struct Wanted {
        const ArenaObject* object = nullptr;
        bool seen = false;
    };
    std::unordered_map<std::string_view, Wanted> wanted;
    std::vector<std::string_view> order;  // the wanted ids in list order, for spawning
};

using CourseQuery = ecs::Query<ecs::Entity, ArenaVisual&, Transform&, engine::mesh::Mesh3d&,
                               engine::mesh::MeshMaterial3d&, engine::render::Visibility&,
                               ecs::Without<Player>, ecs::Without<ArenaBadge>>;

void update_course(ecs::Commands commands, ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
                   ecs::Res<city_stream::CityStream> city, ecs::Res<ArenaAssets> assets,
                   CourseQuery course, ecs::Local<CourseScratch> scratch);

struct BadgeScratch {
    struct Wanted {
        BadgeStyle style = BadgeStyle::Crown;
        glm::vec3 position{0.0F};
        bool seen = false;
    };
    std::unordered_map<std::string, Wanted> wanted;
    std::vector<std::string> order;  // the wanted keys as first inserted, for spawning
};

// The badge an agent shows in a game, if any.
std::optional<BadgeStyle> badge_style(const ArenaAgent& agent, std::string_view game_id);

using BadgePlayers = ecs::Query<const Player&, const Transform&, ecs::Without<ArenaVisual>,
                                ecs::Without<ArenaBadge>>;
using BadgeQuery = ecs::Query<ecs::Entity, ArenaBadge&, Transform&, ecs::Without<Player>,
                              ecs::Without<ArenaVisual>>;

void update_badges(ecs::Commands commands, ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
                   ecs::Res<city_stream::CityStream> city, ecs::Res<ArenaAssets> assets,
                   BadgePlayers players, BadgeQuery badges, ecs::Local<BadgeScratch> scratch);

}  // namespace arena_visuals

}  // namespace kovali
