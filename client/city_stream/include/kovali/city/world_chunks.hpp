#pragma once
// The chunks of a regional world kept resident around the player: the installed atlas and
// catalogue, the chunk interest planner, the status line the HUD shows, the cancellations still
// to be sent, the region tracking and the counters of the diagnostic summary.

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include <glm/vec3.hpp>

#include "kovali/city/chunk_interest.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/network/command.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace world_chunks {

using kovali::ChunkRequest;
using Atlas = std::shared_ptr<const kovali::world_contract::regions::WorldAtlas>;
using Catalog = std::shared_ptr<const kovali::world_contract::AssetCatalog>;
// A download's result as the network thread delivers it.
using ChunkResult =
    std::expected<std::shared_ptr<const kovali::world_contract::regions::WorldChunk>, std::string>;

// The status line while requests wait for room in the network's command queue.
inline constexpr const char* waiting_for_network =
    "Nearby metadata waiting for network capacity (ground remains available)";
inline constexpr const char* queue_full = "Network command queue full";

class WorldChunks {
  public:
    // Start-up state: no atlas, nothing resident or pending, counters 0; every result is stale.
    WorldChunks() = default;

    // A fresh keeper for a newly installed atlas. Downloads of the previous one are not
    // cancelled: their results no longer match and count as stale.
    void install(std::uint64_t generation, Atlas atlas, Catalog catalog);
    // One download's result: checked, added to the city, and resolved in the planner.
    void apply(const ChunkRequest& request, const ChunkResult& result,
               city_stream::CityStream& city, double now);
    // The peaks, and the status line unless a failure message stands.
    void update_stats();
    // The connection ended: pending downloads and failures are dropped (nothing is sent),
    // residents, counters and region tracking stay, and the next frame plans at once.
    void disconnect();
    // True without an atlas; otherwise the chunks around the point are resident and the city
    // stream has settled: something planned, all of it ready, no load, proxy or failure left.
    [[nodiscard]] bool local_scene_ready(const city_stream::CityStream& city,
                                         glm::vec3 point) const;

    chunk_interest::ChunkInterest interest{0, ""};
    std::string status;
    std::string region;  // the region the focus was last in; empty before the first
    std::deque<ChunkRequest> cancel_queue;
    std::optional<glm::vec3> last_plan_point;
    std::optional<std::uint32_t> last_player;
    std::unordered_set<std::string> regions_seen;
    Atlas atlas;
    Catalog catalog;

    std::uint64_t added = 0;
    std::uint64_t removed = 0;
    std::uint64_t stale = 0;
    std::uint64_t failures = 0;  // failed results plus requests the command queue refused
    std::uint64_t peak_chunks = 0;
    std::uint64_t peak_placements = 0;
    std::uint64_t peak_pending = 0;
    std::uint64_t region_crossings = 0;
    std::uint64_t identity_changes = 0;

    double next_plan_at = 0.0;  // frame-clock seconds; 0 plans on the next frame

  private:
    // The chunk lookups over the installed atlas and catalogue, which it borrows.
    std::shared_ptr<const kovali::world_contract::regions::ChunkIndex> index_;
};

// Minimum time between two plans, and the focus move that plans at once.
inline constexpr double plan_interval_s = 0.2;
inline constexpr float replan_distance_m = 8.0f;

// What one frame knows of the local player.
struct Focus {
    std::optional<std::uint32_t> local_player;  // its id, when the server named one
    std::optional<glm::vec3> position;          // where its entity is, when it exists
};

// Offers one command to the network without waiting; false when it was refused.
using Offer = std::function<bool(kovali::network::Command)>;

// One frame of the residency system: the focus, identity and region tracking every frame, and
// on planning frames the evictions, the queued cancellations, then the requests.
void run_frame(WorldChunks& chunks, city_stream::CityStream& city, bool world_ready,
               const Focus& focus, double now, const Offer& offer);

}  // namespace world_chunks
