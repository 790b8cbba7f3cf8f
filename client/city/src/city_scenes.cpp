/*
 * Starts, settles and releases the scene loads behind the plan's detail objects, and tells the
 * spawner which of them are usable. keep_scenes_loading first sorts out the handles already held,
 * then starts new loads in plan order while the in-flight count allows. scene_availability changes
 * nothing: it turns the same handles and the failed set into one state per planned id. Both use
 * the same loaded test and entity limit, and the caller runs them in that order, so failures found
 * in a frame already read as Unavailable in it.
 */
#include "kovali/city/city_scenes.hpp"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace city_stream {

namespace {

using city_scheduler::Availability;

// The loaded scene when the handle is loaded with everything it depends on and in the store.
const engine::scene::Scene* loaded_scene(const engine::asset::AssetServer& server,
                                         const engine::asset::Assets<engine::scene::Scene>& store,
                                         const SceneHandle& handle) {
    if (!server.is_loaded_with_dependencies(handle.untyped_id())) {
        return nullptr;
    }
    return store.get(handle);
}

void report(CityStream& city, const std::string& asset_id, bool too_large) {
    const auto path = city.scene_paths.find(asset_id);
    city.last_error =
        "Detail unavailable: " + (path != city.scene_paths.end() ? path->second : asset_id) +
        (too_large ? " (scene exceeds 32 entities)" : "");
    std::fprintf(stderr, "CITY_ASSET_ERROR %s\n", city.last_error.c_str());
    std::fflush(stderr);
}

}  // namespace

// Returns the number of loads still running, stale ones included, which the caller publishes in
// its stats.
std::size_t keep_scenes_loading(CityStream& city, CityAssets& assets,
                                engine::asset::AssetServer& server,
                                const engine::asset::Assets<engine::scene::Scene>& store) {
    // Several ids can share one asset, so the set holds each asset once. Without an index it stays
    // empty: finished scenes are then released and failures are dropped without a report.
    std::unordered_set<std::string> needed;
    if (city.index) {
        for (const std::uint32_t id : city.plan.detail_ids) {
            if (const auto* object = city.index->object(id)) {
                needed.insert(object->asset_id);
            }
        }
    }
    // The keys are copied because the loop below erases from assets.scenes, which must not happen
    // to a map while a range-for walks it.
    std::vector<std::string> held;
    held.reserve(assets.scenes.size());
    for (const auto& [asset_id, handle] : assets.scenes) {
        held.push_back(asset_id);
    }
    for (const std::string& asset_id : held) {
        // This refers into the map, so it must not be read after an erase; asset_id refers to the
        // copy in held and stays valid.
        const SceneHandle& handle = assets.scenes.at(asset_id);
        const bool failed = load_failed(server, handle);
        const engine::scene::Scene* scene = loaded_scene(server, store, handle);
        const bool too_large = scene != nullptr && scene->entity_count() > max_scene_entities;
        if (failed || too_large) {
            assets.scenes.erase(asset_id);
            // A failure nobody needs is not recorded, so that asset can be tried again if a later
            // plan wants it.
            if (needed.contains(asset_id)) {
                city.failed_assets.insert(asset_id);
                report(city, asset_id, too_large);
            }
        } else if (!needed.contains(asset_id) &&
                   server.is_loaded_with_dependencies(handle.untyped_id())) {
            // An unneeded scene is released only once it has finished loading. Until then it keeps
            // its handle and counts against the load limit below.
            assets.scenes.erase(asset_id);
        }
    }

    // Loads left over from an earlier install take up slots too; if they alone reach
    // max_scene_loads, no new load starts.
    std::size_t in_flight = assets.stale_loads.size();
    for (const auto& [asset_id, handle] : assets.scenes) {
        if (!server.is_loaded_with_dependencies(handle.untyped_id())) {
            ++in_flight;
        }
    }
    if (!city.index) {
        return in_flight;
    }
    for (const std::uint32_t id : city.plan.detail_ids) {
        if (in_flight >= max_scene_loads) {
            break;
        }
        const auto* object = city.index->object(id);
        // A second id with the same asset finds the handle added for the first and takes no slot.
        // An asset in failed_assets is not requested again while it is listed there.
        if (object == nullptr || assets.scenes.contains(object->asset_id) ||
            city.failed_assets.contains(object->asset_id)) {
            continue;
        }
        assets.scenes.emplace(object->asset_id, server.load<engine::scene::Scene>(
                                                    city.scene_paths.at(object->asset_id)));
        ++in_flight;
    }
    return in_flight;
}

city_scheduler::AvailabilityMap scene_availability(
    const CityStream& city, const CityAssets& assets, const engine::asset::AssetServer& server,
    const engine::asset::Assets<engine::scene::Scene>& store) {
    city_scheduler::AvailabilityMap out;
    for (const std::uint32_t id : city.plan.detail_ids) {
        const auto* object = city.index ? city.index->object(id) : nullptr;
        // Waiting stands for an asset with no handle yet, one still loading, and one that is
        // loaded but over the entity limit.
        Availability availability = Availability::Waiting;
        if (object == nullptr || city.failed_assets.contains(object->asset_id)) {
            availability = Availability::Unavailable;
        } else if (const auto found = assets.scenes.find(object->asset_id);
                   found != assets.scenes.end()) {
            const engine::scene::Scene* scene = loaded_scene(server, store, found->second);
            if (scene != nullptr && scene->entity_count() <= max_scene_entities) {
                availability = Availability::Ready;
            }
        }
        out[id] = availability;
    }
    return out;
}

}  // namespace city_stream
