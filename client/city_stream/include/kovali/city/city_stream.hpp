#pragma once
// The resident city: the documents it was built from, every placed object, the entities that
// streaming spawned for them and the queues of entities waiting to go. Installation and chunk
// changes only rewrite this resource; the streaming update spawns and despawns within its
// budgets. Scene handles and materials belong to the engine side of the city stream.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/city/chunk_interest.hpp"
#include "kovali/city/city_index.hpp"
#include "kovali/city/footprint.hpp"
#include "kovali/city/frame_queue.hpp"
#include "kovali/city/planner.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace city_stream {

// An engine entity, held as its id bits.
using Entity = std::uint64_t;

// The kind recorded for a street light, or for a placement no longer known.
inline constexpr std::uint8_t no_kind = 255;

// At most this many placed objects are resident after a chunk is added.
inline constexpr std::size_t max_resident_placements = 20'000;

// One entity of a removed placement waiting to be despawned; it still counts against the
// spawning budget of its kind until then.
struct Retiring {
    Entity entity = 0;
    std::uint8_t kind = no_kind;
    bool proxy = false;
    friend bool operator==(const Retiring&, const Retiring&) = default;
};

// Counters of the last streaming update.
struct CityStreamStats {
    std::uint64_t proxies = 0;
    std::uint64_t details = 0;
    std::uint64_t loads = 0;
    std::uint64_t lights = 0;
    std::uint64_t failed = 0;
    std::uint64_t plans = 0;
    std::uint64_t buildings = 0;
    std::uint64_t props = 0;
    std::uint64_t roads = 0;
    std::uint64_t ready = 0;
    std::uint64_t planned = 0;
    std::uint64_t pending_proxies = 0;
    std::uint64_t retiring = 0;
    std::uint64_t building_proxies = 0;
    friend bool operator==(const CityStreamStats&, const CityStreamStats&) = default;
};

// The placed object of a placement, described by its asset's visual.
[[nodiscard]] city_scheduler::CityObject make_object(
    const kovali::world_contract::Placement& placement,
    const kovali::world_contract::presentation::AssetVisual& visual);

// The city header that stands in for a manifest in a regional world: no placements.
[[nodiscard]] kovali::world_contract::CityManifest atlas_header(
    const kovali::world_contract::regions::WorldAtlas& atlas);

struct CityStream {
    using Presentation = kovali::world_contract::presentation::CityPresentation;
    using AssetVisual = kovali::world_contract::presentation::AssetVisual;

    std::optional<Presentation> presentation;
    std::shared_ptr<const kovali::world_contract::regions::WorldAtlas>
        atlas;  // regional worlds only
    std::optional<kovali::world_contract::AssetCatalog> catalog;
    // Box colliders of every catalogue asset that has any, in the asset's own frame.
    std::unordered_map<std::string, std::vector<city_scheduler::Box>> colliders;
    // The placement ids each resident chunk brought, in chunk order.
    std::unordered_map<std::string, std::vector<std::uint32_t>> chunk_placements;
    std::deque<Retiring> retiring;
    std::string last_error;
    std::optional<city_scheduler::CityIndex> index;  // present once a city is installed
    std::unordered_map<std::string, AssetVisual> visuals;
    std::unordered_map<std::string, std::string> scene_paths;  // "city/<glb>#Scene0"
    city_scheduler::Planner planner;
    city_scheduler::Plan plan;
    city_scheduler::FrameQueue frame_queue;
    std::unordered_map<std::uint32_t, Entity> proxies;
    std::unordered_map<std::uint32_t, Entity> details;
    std::unordered_set<std::uint32_t> ready;
    std::unordered_map<std::uint32_t, Entity> lights;
    std::unordered_set<std::string> failed_assets;
    std::deque<Entity> despawn_queue;
    std::uint64_t generation = 0;  // counts installations
    CityStreamStats stats;
    std::optional<Entity> ground;
    double next_plan_at = 0.0;  // game-clock seconds; 0 plans on the next update
    std::optional<glm::vec3> last_focus;
    glm::vec3 spawn{0.0f};
    float ground_half_size = 0.0f;

    // Installs a whole city, queueing every entity of the previous one for despawning.
    void install(kovali::world_contract::AssetCatalog catalog,
                 kovali::world_contract::CityManifest manifest,
                 std::optional<Presentation> presentation);
    // Installs a regional world without placements. The same atlas, catalogue and
    // presentation again (a reconnection) keep the resident city and give false.
    bool install_atlas(kovali::world_contract::AssetCatalog catalog,
                       std::optional<Presentation> presentation,
                       std::shared_ptr<const kovali::world_contract::regions::WorldAtlas> atlas);

    // Adds a validated chunk's placements; on error the resource is unchanged.
    std::expected<void, std::string> add_chunk(
        const kovali::world_contract::regions::WorldChunk& chunk);
    // Takes a resident chunk's placements out and queues their entities; unknown ids are ignored.
    void remove_chunk(std::string_view chunk_id);

    // Whether one more detail scene (`proxy` false) or proxy of the kind may be spawned: never
    // while the despawn queue holds anything; else live entities of the kind plus its retiring
    // records stay below the kind's budget.
    [[nodiscard]] bool has_room(city_scheduler::ObjectKind kind, bool proxy) const;
    // The planned ids, details first, that still need a proxy: not ready, no proxy, each once.
    [[nodiscard]] std::vector<std::uint32_t> pending_proxy_ids() const;

    // Distance along the ray to the nearest box collider within `max_distance`; a collider the
    // ray starts inside does not count.
    [[nodiscard]] std::optional<float> ray(glm::vec3 origin, glm::vec3 direction,
                                           float max_distance, bool buildings_only) const;
    [[nodiscard]] std::optional<float> solid_ahead(glm::vec3 origin, glm::vec3 direction,
                                                   float max_distance) const {
        return ray(origin, direction, max_distance, false);
    }
    [[nodiscard]] std::optional<float> camera_blocked(glm::vec3 origin, glm::vec3 direction,
                                                      float max_distance) const {
        return ray(origin, direction, max_distance, true);
    }
    // World boxes of the buildings within 45 m, at most 128.
    [[nodiscard]] std::vector<city_scheduler::Box> rain_roofs(glm::vec3 point) const;
    // Minimap shapes of the objects within `radius`, stopping once 1,500 are listed.
    [[nodiscard]] std::vector<hud_model::Footprint> footprints(glm::vec3 center,
                                                               float radius) const;
    // The label of the first district holding the point, else the atlas region's name, else
    // "City".
    [[nodiscard]] std::string_view district(glm::vec3 point) const;
    // The point's map position, each coordinate 0..1.
    [[nodiscard]] chunk_interest::MapPoint map_point(glm::vec3 point) const;
};

}  // namespace city_stream
