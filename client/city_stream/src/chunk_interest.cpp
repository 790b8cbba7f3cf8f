/*
 * Decides which chunks of an atlas to request, keep, evict or cancel around a point, within limits
 * on chunks, placements and pending downloads. A plan first drops whatever lies outside the keep
 * radius, then walks the desired chunks in order of want and issues requests. Each request sits in
 * the pending map until resolve turns it into a resident or a recorded failure, withdraw takes it
 * back, a later plan cancels it or a connection reset clears it. The caller must carry out the
 * returned evictions and cancels, because the maps here have already forgotten those chunks.
 * Generation, revision and sequence tie a result to the request that asked for it.
 */
#include "kovali/city/chunk_interest.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string_view>

namespace chunk_interest {
namespace {

using kovali::world_contract::GroundPoint;
using kovali::world_contract::regions::ChunkDescriptor;
using kovali::world_contract::regions::ChunkKey;
using kovali::world_contract::regions::WorldAtlas;

// Rank of a resident inside the keep radius but outside the desired one. It compares greater than
// every real rank, so such residents are the first to give way.
constexpr std::size_t unranked = std::numeric_limits<std::size_t>::max();

// Per axis the distance outside the interval; a NaN operand of the maximum is ignored.
float outside(float min, float max, float p) {
    float d = 0.0f;
    if (min - p > d) {
        d = min - p;
    }
    if (p - max > d) {
        d = p - max;
    }
    return d;
}

struct Ordered {
    float rectangle_sq;
    float centre;
    const std::string* id;
    const ChunkDescriptor* chunk;
};

// Nearest rectangle first, then nearest cell centre, then id bytes.
bool request_before(const Ordered& a, const Ordered& b) {
    if (const auto c = std::strong_order(a.rectangle_sq, b.rectangle_sq); c != 0) {
        return c < 0;
    }
    if (const auto c = std::strong_order(a.centre, b.centre); c != 0) {
        return c < 0;
    }
    return *a.id < *b.id;
}

// For a cell spanning 0..256 on both axes and the point (300, 100), dx is 44 and dz is 0, giving a
// squared distance of 1936; the centre (128, 128) breaks ties. Key -1 has its centre at -128. The
// returned pointers borrow from the atlas descriptor.
Ordered order_key(const ChunkDescriptor& chunk, float x, float z) {
    const float dx = outside(chunk.bounds_min.x, chunk.bounds_max.x, x);
    const float dz = outside(chunk.bounds_min.z, chunk.bounds_max.z, z);
    const float cx = static_cast<float>(chunk.key.x) * 256.0f + 128.0f;
    const float cz = static_cast<float>(chunk.key.z) * 256.0f + 128.0f;
    return {dx * dx + dz * dz, std::hypot(cx - x, cz - z), &chunk.id, &chunk};
}

}  // namespace

ChunkInterest::ChunkInterest(std::uint64_t generation, std::string revision)
    : revision_(std::move(revision)), generation_(generation) {}

// A revision mismatch gives an empty plan and leaves residents, pending requests and the desired
// set as they were.
ChunkPlan ChunkInterest::plan(const WorldAtlas& atlas, float x, float z, double now) {
    ChunkPlan result;
    budget_limited_ = false;
    if (atlas.revision != revision_) {
        return result;
    }

    const auto desired = atlas.desired_chunk_descriptors({x, z}, Limits::desired_radius);
    std::vector<Ordered> ordered;
    ordered.reserve(desired.size());
    for (const ChunkDescriptor* chunk : desired) {
        ordered.push_back(order_key(*chunk, x, z));
    }
    // Strong ordering of the floats keeps the comparison a valid sort order even when the point is
    // NaN.
    std::stable_sort(ordered.begin(), ordered.end(), request_before);
    std::unordered_map<std::string_view, std::size_t> rank;
    rank.reserve(ordered.size());
    desired_.clear();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        rank.emplace(*ordered[i].id, i);
        desired_.insert(*ordered[i].id);
    }

    const auto kept = atlas.desired_chunk_descriptors({x, z}, Limits::keep_radius);
    std::unordered_set<std::string_view> keep;
    keep.reserve(kept.size());
    for (const ChunkDescriptor* chunk : kept) {
        keep.insert(chunk->id);
    }
    // These removals come before the sums below, so the room they free counts for this plan's
    // requests.
    for (auto it = resident_.begin(); it != resident_.end();) {
        if (keep.contains(it->first)) {
            ++it;
        } else {
            result.evictions.push_back(it->first);
            it = resident_.erase(it);
        }
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (keep.contains(it->first)) {
            ++it;
        } else {
            result.cancels.push_back(std::move(it->second.request));
            it = pending_.erase(it);
        }
    }
    // Leaving the keep radius also wipes the attempt count, so a chunk that had used up its
    // attempts can be tried again on return.
    std::erase_if(failed_, [&](const auto& entry) { return !keep.contains(entry.first); });

    std::uint64_t resident_sum = resident_placements();
    std::uint64_t pending_sum = 0;
    for (const auto& [id, p] : pending_) {
        pending_sum += p.placements;
    }
    const auto fits = [&](std::size_t chunks, std::uint64_t placements, std::uint64_t count) {
        return chunks <= Limits::max_chunks && placements + count <= Limits::max_placements;
    };
    const auto rank_of = [&](const std::string& id) {
        const auto it = rank.find(id);
        return it == rank.end() ? unranked : it->second;
    };

    for (const Ordered& candidate : ordered) {
        // Pending requests only grow inside this loop, so no later candidate could pass once the
        // limit is reached.
        if (pending_.size() >= Limits::max_pending) {
            break;
        }
        const std::string& id = *candidate.id;
        if (resident_.contains(id) || pending_.contains(id)) {
            continue;
        }
        if (const auto failure = failed_.find(id); failure != failed_.end()) {
            if (failure->second.attempts >= Limits::max_attempts ||
                failure->second.retry_at > now) {
                continue;
            }
        } else {
            // Counts failure records plus pending chunks without one, as each of those may still
            // add a record. Retrying a recorded failure adds no new id and skips this check.
            std::size_t tracked = failed_.size();
            for (const auto& [pending_id, p] : pending_) {
                tracked += failed_.contains(pending_id) ? 0 : 1;
            }
            if (tracked > Limits::max_tracked) {
                continue;
            }
        }
        const std::uint64_t count = candidate.chunk->placement_count;

        // Pending chunks count as if already resident, so downloads in flight cannot overrun the
        // budget when they arrive.
        if (!fits(resident_.size() + pending_.size(), resident_sum + pending_sum, count)) {
            // Less wanted residents, least wanted first; they go only if that makes room.
            const std::size_t own_rank = rank_of(id);
            // Only residents wanted less than the candidate qualify. For a candidate of rank 3 and
            // residents of rank 1, 5 and unranked, the unranked one goes first, then 5, and 1 is
            // never touched. The id tie-break makes the choice independent of hash order.
            std::vector<std::pair<std::size_t, const std::string*>> victims;
            for (const auto& [resident_id, placements] : resident_) {
                const std::size_t r = rank_of(resident_id);
                if (r > own_rank) {
                    victims.emplace_back(r, &resident_id);
                }
            }
            std::sort(victims.begin(), victims.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : *a.second < *b.second;
            });
            std::size_t chunks = resident_.size() + pending_.size();
            std::uint64_t placements = resident_sum + pending_sum;
            std::size_t taken = 0;
            // A trial on copies of the totals: nothing is evicted until the candidate is known to
            // fit.
            while (!fits(chunks, placements, count) && taken < victims.size()) {
                chunks -= 1;
                placements -= resident_.at(*victims[taken].second);
                ++taken;
            }
            if (!fits(chunks, placements, count)) {
                budget_limited_ = true;
                // Goes on rather than stopping, since a later candidate with fewer placements may
                // still fit.
                continue;
            }
            for (std::size_t i = 0; i < taken; ++i) {
                const auto it = resident_.find(*victims[i].second);
                resident_sum -= it->second;
                // The id is copied out before the erase destroys it. Erasing one entry leaves the
                // other victims' key pointers valid.
                result.evictions.push_back(it->first);
                resident_.erase(it);
            }
        }

        ++sequence_;
        ChunkRequest request{
            .id = id, .revision = revision_, .generation = generation_, .sequence = sequence_};
        result.requests.push_back(request);
        pending_.insert_or_assign(id, Pending{std::move(request), count});
        pending_sum += count;
    }
    return result;
}

bool ChunkInterest::accepts(const ChunkRequest& request) const {
    if (request.generation != generation_ || request.revision != revision_) {
        return false;
    }
    const auto it = pending_.find(request.id);
    // Sharing the id is not enough: the stored request must equal this one, so an answer to a
    // replaced request is refused.
    return it != pending_.end() && it->second.request == request;
}

Resolution ChunkInterest::resolve(const ChunkRequest& request, const DownloadResult& result,
                                  double now) {
    if (!accepts(request)) {
        return Resolution::Stale;
    }
    const auto it = pending_.find(request.id);
    const std::uint64_t expected = it->second.placements;
    pending_.erase(it);
    // A download that succeeds with a placement count other than the descriptor's is treated as a
    // failure, because the budget was reckoned with the expected count.
    if (result && *result == expected) {
        resident_.insert_or_assign(request.id, expected);
        failed_.erase(request.id);
        return Resolution::Resident;
    }
    Failure& failure = failed_[request.id];
    // The first failure waits the first retry delay and later ones the later delay; plan stops
    // asking once the attempts reach their limit.
    const std::uint8_t before = failure.attempts;
    failure.attempts = static_cast<std::uint8_t>(before + 1);
    failure.retry_at = now + (before == 0 ? Limits::first_retry_s : Limits::later_retry_s);
    return Resolution::Failed;
}

// Records no failure, so the next plan may request the chunk again without a delay.
bool ChunkInterest::withdraw(const ChunkRequest& request) {
    if (!accepts(request)) {
        return false;
    }
    pending_.erase(request.id);
    return true;
}

std::size_t ChunkInterest::missing_count() const {
    return static_cast<std::size_t>(std::count_if(
        desired_.begin(), desired_.end(), [&](const auto& id) { return !resident_.contains(id); }));
}

std::uint64_t ChunkInterest::resident_placements() const {
    std::uint64_t sum = 0;
    for (const auto& [id, count] : resident_) {
        sum += count;
    }
    return sum;
}

// Residents and the sequence counter survive, so requests made after the reset still get new
// numbers.
std::vector<ChunkRequest> ChunkInterest::reset_connection() {
    std::vector<ChunkRequest> ended;
    ended.reserve(pending_.size());
    for (auto& [id, p] : pending_) {
        ended.push_back(std::move(p.request));
    }
    pending_.clear();
    failed_.clear();
    budget_limited_ = false;
    return ended;
}

bool local_metadata_ready(const WorldAtlas& atlas, const ChunkInterest& interest, float x,
                          float z) {
    // Floor rather than truncation puts x = -1 in cell -1 instead of cell 0.
    const double cx = std::floor(static_cast<double>(x) / 256.0);
    const double cz = std::floor(static_cast<double>(z) / 256.0);
    const auto in_range = [](double c) {
        return std::isfinite(c) && c >= -2147483648.0 && c <= 2147483647.0;
    };
    // Converting a NaN or out-of-range double to a 32-bit integer is undefined, so this check must
    // precede the casts.
    if (!in_range(cx) || !in_range(cz)) {
        return false;
    }
    const ChunkKey own{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
    // Without this check a point off the atlas could have an empty neighbourhood, for which all_of
    // gives true.
    if (atlas.chunk(own.id()) == nullptr) {
        return false;
    }
    const auto around = atlas.desired_chunk_descriptors({x, z}, Limits::neighbourhood_radius);
    return std::all_of(around.begin(), around.end(), [&](const ChunkDescriptor* chunk) {
        return interest.resident().contains(chunk->id);
    });
}

MapPoint map_point(float x, float z, GroundPoint min, GroundPoint max) {
    // std::clamp keeps a NaN quotient NaN.
    const float u = (x - min.x) / (max.x - min.x);
    // The vertical axis is flipped: with z from 0 to 1000, z = 250 gives 0.75 and the largest z
    // gives 0.
    const float v = (max.z - z) / (max.z - min.z);
    return {std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)};
}

}  // namespace chunk_interest
