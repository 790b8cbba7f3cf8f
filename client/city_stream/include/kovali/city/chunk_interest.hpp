#pragma once
// Which chunks of a regional atlas should be resident around the player, which downloads to
// start or cancel, and the back-off of chunks that failed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kovali/network/chunk_request.hpp"
#include "kovali/world_contract/atlas.hpp"

namespace chunk_interest {

struct Limits {
    static constexpr float desired_radius = 2304.0f;
    static constexpr float keep_radius = 2560.0f;
    static constexpr std::size_t max_pending = 4;
    static constexpr std::size_t max_chunks = 511;  // resident plus pending before a request
    static constexpr std::uint64_t max_placements = 20'000;
    static constexpr std::size_t max_tracked = 511;  // distinct ids pending or failed
    static constexpr std::uint8_t max_attempts = 3;
    static constexpr double first_retry_s = 1.0;
    static constexpr double later_retry_s = 4.0;
    static constexpr float neighbourhood_radius = 256.0f;
};

// One chunk download; the network thread carries it and gives it back unchanged with its result.
using ChunkRequest = kovali::ChunkRequest;

struct Pending {
    ChunkRequest request;
    std::uint64_t placements = 0;  // the descriptor's count when requested
};

struct Failure {
    double retry_at = 0.0;      // frame-clock seconds before which it is not asked for again
    std::uint8_t attempts = 0;  // at most 3: a third failure ends the retries
};

struct ChunkPlan {
    std::vector<ChunkRequest> requests;
    std::vector<ChunkRequest> cancels;
    std::vector<std::string> evictions;
};

enum class Resolution : std::uint8_t { Resident = 0, Failed = 1, Stale = 2 };

// A download's outcome: the placement count installed, or the error text.
using DownloadResult = std::expected<std::uint64_t, std::string>;

class ChunkInterest {
  public:
    ChunkInterest(std::uint64_t generation, std::string revision);

    // One planning pass around the ground point (x, z) at frame-clock time `now`.
    [[nodiscard]] ChunkPlan plan(const kovali::world_contract::regions::WorldAtlas& atlas, float x,
                                 float z, double now);
    // Whether a result for this request is still the one awaited (all four fields).
    [[nodiscard]] bool accepts(const ChunkRequest& request) const;
    // Records a download's outcome; a count other than the descriptor's is a failure.
    Resolution resolve(const ChunkRequest& request, const DownloadResult& result, double now);
    // A request that could not be handed to the network (its command queue was full) is
    // forgotten without counting against the chunk: congestion is not the chunk's failure.
    // False when the request is not the pending one.
    bool withdraw(const ChunkRequest& request);
    // Desired ids not resident yet (pending, failed and budget-limited ones included).
    [[nodiscard]] std::size_t missing_count() const;
    [[nodiscard]] std::uint64_t resident_placements() const;
    // Ends every pending download (returned) and forgets every failure; residents stay.
    std::vector<ChunkRequest> reset_connection();

    [[nodiscard]] const std::string& revision() const { return revision_; }
    [[nodiscard]] std::uint64_t generation() const { return generation_; }
    [[nodiscard]] std::uint64_t sequence() const { return sequence_; }
    [[nodiscard]] bool budget_limited() const { return budget_limited_; }
    [[nodiscard]] const std::unordered_map<std::string, std::uint64_t>& resident() const {
        return resident_;
    }
    [[nodiscard]] const std::unordered_map<std::string, Pending>& pending() const {
        return pending_;
    }
    [[nodiscard]] const std::unordered_map<std::string, Failure>& failed() const { return failed_; }
    [[nodiscard]] const std::unordered_set<std::string>& desired() const { return desired_; }

  private:
    std::string revision_;
    std::unordered_map<std::string, std::uint64_t> resident_;
    std::unordered_map<std::string, Pending> pending_;
    std::unordered_map<std::string, Failure> failed_;
    std::unordered_set<std::string> desired_;
    std::uint64_t generation_ = 0;
    std::uint64_t sequence_ = 0;
    bool budget_limited_ = false;
};

// Whether the point's own 256 m cell is a chunk of the atlas and every chunk within 256 m of
// the point is resident.
[[nodiscard]] bool local_metadata_ready(const kovali::world_contract::regions::WorldAtlas& atlas,
                                        const ChunkInterest& interest, float x, float z);

struct MapPoint {
    float u = 0.0f;  // 0 at the minimum-x edge
    float v = 0.0f;  // 0 at the maximum-z edge
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// Normalised map position of a point inside the bounds, each coordinate clamped to 0..1.
[[nodiscard]] MapPoint map_point(float x, float z, kovali::world_contract::GroundPoint min,
                                 kovali::world_contract::GroundPoint max);

}  // namespace chunk_interest
