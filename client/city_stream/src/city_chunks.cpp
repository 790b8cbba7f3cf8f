/*
 * Adds a chunk's placements to the running city and takes them out again. `chunk_placements`
 * remembers which placement ids a chunk brought, so removal can find their entities, plan entries
 * and index objects. Changing the set of objects means releasing them from the index and building
 * a new index, so pointers obtained from `object()` must not be kept across either call. A change
 * also zeroes `next_plan_at`, which makes planning due at once.
 */
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "kovali/city/city_stream.hpp"

namespace city_stream {

std::expected<void, std::string> CityStream::add_chunk(
    const kovali::world_contract::regions::WorldChunk& chunk) {
    if (chunk_placements.contains(chunk.id)) {
        return std::unexpected(std::string("Chunk is already installed"));
    }
    if (!index) {
        return std::unexpected(std::string("World has not bootstrapped"));
    }
    // Counts the whole index, including placements that came with the manifest and not from a
    // chunk.
    if (chunk.placements.size() + index->objects().size() > max_resident_placements) {
        return std::unexpected(std::string("Resident placement budget exceeded"));
    }
    std::vector<city_scheduler::CityObject> added;
    std::vector<std::uint32_t> ids;
    std::unordered_set<std::uint32_t> seen;
    added.reserve(chunk.placements.size());
    ids.reserve(chunk.placements.size());
    for (const kovali::world_contract::Placement& placement : chunk.placements) {
        // The index catches ids already in the city, `seen` catches an id repeated within this
        // chunk. Without both, two objects would share one id in the lookup.
        if (index->object(placement.id) != nullptr || !seen.insert(placement.id).second) {
            return std::unexpected(std::string("Duplicate world placement ID"));
        }
        const auto visual = visuals.find(placement.asset_id);
        if (visual == visuals.end()) {
            return std::unexpected(std::string("Missing asset presentation"));
        }
        added.push_back(make_object(placement, visual->second));
        ids.push_back(placement.id);
    }
    // Nothing can fail from here on: the old objects move into the new index.
    std::vector<city_scheduler::CityObject> objects = std::move(*index).release();
    objects.insert(objects.end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    index.emplace(std::move(objects));
    chunk_placements.emplace(chunk.id, std::move(ids));
    next_plan_at = 0.0;
    return {};
}

void CityStream::remove_chunk(std::string_view chunk_id) {
    // Removing a chunk that is not installed does nothing.
    const auto entry = chunk_placements.find(std::string(chunk_id));
    if (entry == chunk_placements.end()) {
        return;
    }
    // The ids are copied out before the erase, which destroys the list they come from.
    const std::unordered_set<std::uint32_t> removed(entry->second.begin(), entry->second.end());
    chunk_placements.erase(entry);

    const auto take = [](std::unordered_map<std::uint32_t, Entity>& spawned, std::uint32_t id) {
        std::optional<Entity> entity;
        if (const auto it = spawned.find(id); it != spawned.end()) {
            entity = it->second;
            spawned.erase(it);
        }
        return entity;
    };
    for (const std::uint32_t id : removed) {
        // The kind has to be read before the index is rebuilt without these objects; `has_room`
        // matches retiring records by it.
        const city_scheduler::CityObject* object = index ? index->object(id) : nullptr;
        const std::uint8_t kind = object ? static_cast<std::uint8_t>(object->kind) : no_kind;
        // One id can own a detail, a proxy and a light at the same time, and each becomes its own
        // retiring record.
        if (const auto entity = take(details, id)) {
            retiring.push_back({*entity, kind, false});
        }
        if (const auto entity = take(proxies, id)) {
            retiring.push_back({*entity, kind, true});
        }
        if (const auto entity = take(lights, id)) {
            retiring.push_back({*entity, no_kind, false});
        }
        ready.erase(id);
    }
    if (index) {
        std::vector<city_scheduler::CityObject> objects = std::move(*index).release();
        std::erase_if(objects,
                      [&](const city_scheduler::CityObject& o) { return removed.contains(o.id); });
        index.emplace(std::move(objects));
    }
    // The planner and the current plan must drop the ids too, or they would go on naming objects
    // the index no longer has.
    planner.forget(removed);
    for (auto* ids : {&plan.detail_ids, &plan.proxy_ids, &plan.light_ids}) {
        std::erase_if(*ids, [&](std::uint32_t id) { return removed.contains(id); });
    }
    // The frame queue is refilled with the surviving detail ids that have no entity yet, which
    // also clears the removed ids out of it.
    std::vector<std::uint32_t> unspawned;
    for (const std::uint32_t id : plan.detail_ids) {
        if (!details.contains(id)) {
            unspawned.push_back(id);
        }
    }
    frame_queue.replace(generation, unspawned);
    next_plan_at = 0.0;
}

}  // namespace city_stream
