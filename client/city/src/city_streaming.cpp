/*
 * Runs the city stream once per frame: it removes old entities, finds the point to plan around,
 * replans when due, and then retires, loads and spawns to match the plan. CityStream holds the
 * plan, the live entities and the statistics, while CityAssets holds the handles. An object's
 * proxy stays up until its detail scene reports ready through the detail_ready observer, after
 * which retire_stale removes the proxy. The order of calls in update matters, because later steps
 * use the budget, plan and loads left by earlier ones.
 */
#include "kovali/city/city_streaming.hpp"

#include <unordered_set>
#include <vector>

#include <glm/geometric.hpp>

#include "kovali/city/city_scenes.hpp"
#include "kovali/city/city_spawns.hpp"

namespace city_stream {

namespace {

using city_scheduler::ObjectKind;
using engine::transform::Transform;

// Step 1: the despawn queue first, then retiring records, 64 at most; returns how many.
std::size_t despawn_queued(engine::ecs::Commands& commands, CityStream& city) {
    // With 40 entities queued and 30 retiring, one call takes all 40 and then 24 of the retiring,
    // leaving 6 for the next frame and nothing of the budget for retire_stale.
    std::size_t n = 0;
    while (n < despawns_per_frame) {
        Entity next = 0;
        if (!city.despawn_queue.empty()) {
            next = city.despawn_queue.front();
            city.despawn_queue.pop_front();
        } else if (!city.retiring.empty()) {
            next = city.retiring.front().entity;
            city.retiring.pop_front();
        } else {
            break;
        }
        commands.entity(engine_entity(next)).despawn_recursive();
        ++n;
    }
    return n;
}

// Step 2: stale loads that finished or failed are released.
void release_stale_loads(CityAssets& assets, const engine::asset::AssetServer& server) {
    // Runs before keep_scenes_loading, which counts what is left here as in flight, so a slot
    // freed now can be used in the same frame.
    std::erase_if(assets.stale_loads, [&](const SceneHandle& handle) {
        return server.is_loaded_with_dependencies(handle.untyped_id()) ||
               load_failed(server, handle);
    });
}

glm::vec3 focus_of(const CityStream& city, const kovali::WorldState& world,
                   const engine::ecs::Query<const kovali::Player&, const Transform&>& players) {
    if (world.local_player) {
        for (auto [player, transform] : players) {
            if (player.id == *world.local_player) {
                return transform.translation;
            }
        }
    }
    // Without a matching local player the last focus is kept, so the plan stays where it was. The
    // spawn point is used only before any focus has been recorded.
    return city.last_focus.value_or(city.spawn);
}

// Makes a new plan and queues the planned details that have no entity yet, in plan order. It
// replaces the queue instead of adding to it, so ids dropped from the plan do not linger. Needs
// city.index.
void replan(CityStream& city, glm::vec3 focus, double now) {
    city.plan = city.planner.plan(*city.index, focus);
    std::vector<std::uint32_t> queued;
    for (const std::uint32_t id : city.plan.detail_ids) {
        if (!city.details.contains(id)) {
            queued.push_back(id);
        }
    }
    city.frame_queue.replace(city.generation, queued);
    ++city.stats.plans;
    city.next_plan_at = now + plan_interval_s;
}

// Step 5: the focus, and a planning pass when due or after a jump.
void plan_around(CityStream& city, glm::vec3 focus, double now) {
    // Copied before the overwrite below. Since last_focus is renewed on every call, the jump test
    // measures movement since the previous call, not since the last plan: a long walk in small
    // steps is not a jump.
    const std::optional<glm::vec3> last = city.last_focus;
    city.last_focus = focus;
    // With no earlier focus there is no distance to measure, so only the timer can trigger a plan.
    if (!last) {
        if (now >= city.next_plan_at) {
            replan(city, focus, now);
        }
        return;
    }
    const bool jumped = glm::distance(*last, focus) > focus_jump_m;
    if (now >= city.next_plan_at || jumped) {
        if (jumped) {
            // The reset has to come before replan, so that the new plan is made without the
            // planner state from the place that was left.
            city.planner.reset();
        }
        replan(city, focus, now);
    }
}

// Step 6: details and proxies the plan no longer wants, with what is left of the budget.
void retire_stale(engine::ecs::Commands& commands, CityStream& city, std::size_t budget) {
    const std::unordered_set<std::uint32_t> details(city.plan.detail_ids.begin(),
                                                    city.plan.detail_ids.end());
    // Proxies are kept for detail ids as well as proxy ids, so an object promoted to detail still
    // shows its boxes while its scene loads.
    std::unordered_set<std::uint32_t> kept = details;
    kept.insert(city.plan.proxy_ids.begin(), city.plan.proxy_ids.end());
    for (auto it = city.details.begin(); budget > 0 && it != city.details.end();) {
        if (details.contains(it->first)) {
            ++it;
            continue;
        }
        // Cleared together with the detail. If the id stayed in ready, the loop below would treat
        // the object as covered and remove its proxy although no detail stands there.
        city.ready.erase(it->first);
        commands.entity(engine_entity(it->second)).despawn_recursive();
        it = city.details.erase(it);
        --budget;
    }
    for (auto it = city.proxies.begin(); budget > 0 && it != city.proxies.end();) {
        // If id 7 is planned as detail and has a proxy, the proxy survives here until detail_ready
        // puts 7 in city.ready, and then goes. When the budget runs out, the remaining entries
        // wait for a later frame.
        if (kept.contains(it->first) && !city.ready.contains(it->first)) {
            ++it;
            continue;
        }
        commands.entity(engine_entity(it->second)).despawn_recursive();
        it = city.proxies.erase(it);
        --budget;
    }
}

// Step 8: at most two detail scenes whose scene is ready, within the detail budget.
void spawn_details(engine::ecs::Commands& commands, CityStream& city, const CityAssets& assets,
                   const city_scheduler::AvailabilityMap& availability) {
    for (const std::uint32_t id : city.frame_queue.ready(city.generation, availability)) {
        const city_scheduler::CityObject* object = city.index->object(id);
        if (object == nullptr || !city.has_room(object->kind, false)) {
            continue;
        }
        // The at() lookup relies on availability having been built from the current handles: Ready
        // is only given to an asset held in assets.scenes, so nothing may release handles in
        // between.
        auto root = commands.spawn(kovali::CityPiece{}, Detail{city.generation, id},
                                   VisualGeneration{city.generation},
                                   engine::scene::SceneRoot{assets.scenes.at(object->asset_id)},
                                   Transform::from_translation(object->translation)
                                       .with_rotation(yaw_rotation(object->yaw_quarters)));
        root.observe(detail_ready);
        // detail_ready compares against these bits, so an entity that is not recorded here never
        // becomes ready.
        city.details[id] = root.id().to_bits();
    }
}

// Rebuilds the gauges from the live containers, leaving stats.plans alone because it is a running
// total.
void count(CityStream& city, std::size_t loads) {
    CityStreamStats& s = city.stats;
    const auto kind_of = [&](std::uint32_t id) -> std::optional<ObjectKind> {
        const auto* object = city.index->object(id);
        return object ? std::optional(object->kind) : std::nullopt;
    };
    s.buildings = s.props = s.roads = s.building_proxies = 0;
    for (const auto& [id, entity] : city.details) {
        const auto kind = kind_of(id);
        // The comparison yields 0 or 1. An id that is no longer in the index gives an empty
        // optional, which equals no kind and adds nothing.
        s.buildings += kind == ObjectKind::Building;
        s.props += kind == ObjectKind::Prop;
        s.roads += kind == ObjectKind::Road;
    }
    for (const auto& [id, entity] : city.proxies) {
        s.building_proxies += kind_of(id) == ObjectKind::Building;
    }
    s.details = city.details.size();
    s.proxies = city.proxies.size();
    s.loads = loads;
    s.lights = city.lights.size();
    s.ready = 0;
    // Counts only planned ids, since city.ready can still hold details that the plan has dropped
    // but retire_stale has not reached.
    for (const std::uint32_t id : city.plan.detail_ids) {
        s.ready += city.ready.contains(id);
    }
    s.planned = city.plan.detail_ids.size();
    s.pending_proxies = city.pending_proxy_ids().size();
    s.retiring = city.retiring.size() + city.despawn_queue.size();
    s.failed = city.failed_assets.size();
}

}  // namespace

// Marks a detail as ready once its scene instance exists, which is what allows its proxy to be
// retired.
void detail_ready(engine::ecs::Trigger<engine::scene::WorldInstanceReady> ready,
                  engine::ecs::Query<const Detail&> details, engine::ecs::ResMut<CityStream> city) {
    const Detail* detail = details.get(ready.target());
    if (detail == nullptr || detail->generation != city->generation) {
        return;
    }
    const auto found = city->details.find(detail->id);
    // The same id may have been despawned and spawned again, so the event counts only if it comes
    // from the entity now recorded for that id.
    if (found == city->details.end() || found->second != ready.target().to_bits()) {
        return;
    }
    city->ready.insert(detail->id);
}

void update(engine::ecs::Commands commands, engine::ecs::ResMut<CityStream> city_res,
            engine::ecs::ResMut<CityAssets> assets_res, engine::ecs::Res<kovali::WorldState> world,
            engine::ecs::Res<kovali::Settings> settings,
            engine::ecs::Query<const kovali::Player&, const Transform&> players,
            engine::ecs::Res<engine::time::Time> time,
            engine::ecs::ResMut<engine::asset::AssetServer> server,
            engine::ecs::Res<engine::asset::Assets<engine::scene::Scene>> scenes,
            engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
            engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
            engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Image>> images,
            std::optional<engine::ecs::Res<kovali::facade::FacadeLook>> facade_look) {
    CityStream& city = *city_res;
    CityAssets& assets = *assets_res;
    // A new install moved its scenes aside before anything here reads them.
    assets.follow(city.generation);
    // Comes before the index check so that queued entities are still cleared, and finished stale
    // loads released, while no city is installed.
    const std::size_t spent = despawn_queued(commands, city);
    release_stale_loads(assets, *server);
    if (!city.index) {
        return;
    }
    const MeshStores stores{*meshes, *materials, *images};
    if (!city.ground) {
        spawn_ground(commands, city, assets, stores,
                     settings->config.render_quality == kovali::RenderQuality::high);
    }
    plan_around(city, focus_of(city, *world, players), time->elapsed_secs_f64());
    // Cannot wrap below zero, because despawn_queued stops at despawns_per_frame.
    retire_stale(commands, city, despawns_per_frame - spent);
    const std::size_t loads = keep_scenes_loading(city, assets, *server, *scenes);
    // Availability is worked out after keep_scenes_loading has dropped failed and oversized
    // scenes, and its result is used at once, so each handle it calls Ready is still held.
    spawn_details(commands, city, assets, scene_availability(city, assets, *server, *scenes));
    spawn_proxies(commands, city, assets, stores, facade_look ? &(*facade_look)->facade : nullptr);
    keep_street_lights(commands, city);
    // Last, so the numbers include what this frame spawned and retired.
    count(city, loads);
}

}  // namespace city_stream
