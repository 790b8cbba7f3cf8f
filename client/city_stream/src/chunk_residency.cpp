// One frame of chunk residency: where the player is, who it is and which region it is in, and,
// at the planning cadence, the plan carried out without ever waiting on the network.
#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "kovali/city/world_chunks.hpp"
#include "kovali/text/debug_form.hpp"

namespace world_chunks {

namespace {

using kovali::network::Command;

void track_region(WorldChunks& chunks, const city_stream::CityStream& city, const Focus& focus,
                  glm::vec3 point) {
    const kovali::world_contract::regions::WorldRegion* found =
        chunks.atlas->region_at({point.x, point.z});
    if (found == nullptr || found->id == chunks.region)
        return;
    if (!chunks.region.empty())
        ++chunks.region_crossings;
    const std::string line = fmt::format(
        "WORLD_REGION id={} name={} player={} generation={} position={}\n", found->id,
        kovali::text::debug_form(found->name), kovali::text::debug_optional(focus.local_player),
        city.generation, kovali::text::debug_position(point.x, point.y, point.z));
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    chunks.region = found->id;
    chunks.regions_seen.insert(found->id);
}

// Cancellations go first and wait in order for room; returns whether any is still queued.
bool send_cancels(WorldChunks& chunks, const Offer& offer) {
    while (!chunks.cancel_queue.empty()) {
        if (!offer(Command::CancelChunk{chunks.cancel_queue.front()}))
            return true;
        chunks.cancel_queue.pop_front();
    }
    return false;
}

}  // namespace

void run_frame(WorldChunks& chunks, city_stream::CityStream& city, bool world_ready,
               const Focus& focus, double now, const Offer& offer) {
    if (!world_ready || !chunks.atlas)
        return;
    const kovali::world_contract::Vec3& spawn = chunks.atlas->spawn;
    const glm::vec3 point = focus.local_player && focus.position
                                ? *focus.position
                                : glm::vec3(spawn.x, spawn.y, spawn.z);
    if (focus.local_player) {
        if (chunks.last_player && *chunks.last_player != *focus.local_player)
            ++chunks.identity_changes;
        chunks.last_player = focus.local_player;
    }
    track_region(chunks, city, focus, point);

    const bool jumped =
        chunks.last_plan_point && glm::distance(*chunks.last_plan_point, point) > replan_distance_m;
    if (now < chunks.next_plan_at && !jumped)
        return;
    chunks.next_plan_at = now + plan_interval_s;
    chunks.last_plan_point = point;
    chunk_interest::ChunkPlan plan = chunks.interest.plan(*chunks.atlas, point.x, point.z, now);

    for (const std::string& id : plan.evictions) {
        city.remove_chunk(id);
        ++chunks.removed;
    }
    for (ChunkRequest& cancel : plan.cancels)
        chunks.cancel_queue.push_back(std::move(cancel));
    const bool cancels_waiting = send_cancels(chunks, offer);
    // A request that finds no room is withdrawn rather than failed: congestion is no fault of
    // the chunk, and the next plan asks for it again.
    bool congested = false;
    for (const ChunkRequest& request : plan.requests) {
        if (cancels_waiting || !offer(Command::RequestChunk{request})) {
            chunks.interest.withdraw(request);
            ++chunks.failures;
            congested = true;
        }
    }
    chunks.update_stats();
    if (congested)
        chunks.status = waiting_for_network;
}

}  // namespace world_chunks
