/*
 * Replaces the streamed city with a new catalogue, manifest and presentation. `install` queues the
 * old entities for despawning, moves to a new generation, resets planning and rebuilds the lookup
 * tables and the index. `install_atlas` does the same for a regional world, whose manifest is just
 * a header without placements, and skips the work when nothing has changed. `make_object` joins a
 * placement with its asset's visual and also serves chunks added later.
 */
#include <utility>

#include "kovali/city/city_stream.hpp"
#include "world_vectors.hpp"

namespace city_stream {
namespace {

using kovali::world_contract::AssetCatalog;
using kovali::world_contract::CityManifest;
using kovali::world_contract::presentation::AssetVisual;
using kovali::world_contract::presentation::ColoredBox;

// The plain proxy colour of assets that no presentation describes.
constexpr kovali::world_contract::Vec3 plain_grey{0.65f, 0.70f, 0.72f};

// A catalogue asset without a presentation: a building of its whole size, its boxes its
// colliders (or the whole size when it has none).
AssetVisual synthesised_visual(const kovali::world_contract::ModuleAsset& asset) {
    // The centre sits at half the height so that the box stands on the ground: a size of 10 by 20
    // by 6 gives centre (0, 10, 0) and half extents (5, 10, 3), reaching from y 0 to 20.
    const kovali::world_contract::Vec3 center{0.0f, asset.size.y / 2.0f, 0.0f};
    const kovali::world_contract::Vec3 half{asset.size.x / 2.0f, asset.size.y / 2.0f,
                                            asset.size.z / 2.0f};
    AssetVisual visual;
    visual.asset_id = asset.id;
    visual.kind = "building";
    visual.bounds_center = center;
    visual.bounds_half_extents = half;
    visual.estimated_nodes = 32;
    for (const kovali::world_contract::BoxColliderSpec& c : asset.colliders) {
        visual.lod_boxes.push_back(ColoredBox{c.center, c.half_extents, plain_grey});
    }
    if (asset.colliders.empty()) {
        visual.lod_boxes.push_back(ColoredBox{center, half, plain_grey});
    }
    return visual;
}

}  // namespace

city_scheduler::CityObject make_object(const kovali::world_contract::Placement& placement,
                                       const AssetVisual& visual) {
    city_scheduler::CityObject o;
    o.asset_id = placement.asset_id;
    if (visual.light) {
        // Kept in the asset's own frame; `CityObject::light_position` applies the turn and the
        // translation.
        o.light = detail::to_glm(visual.light->position);
    }
    o.id = placement.id;
    o.translation = detail::to_glm(placement.translation);
    o.bounds_center = detail::to_glm(visual.bounds_center);
    o.bounds_half_extents = detail::to_glm(visual.bounds_half_extents);
    o.kind = city_scheduler::object_kind(visual.kind);
    o.yaw_quarters = placement.yaw_quarters;
    return o;
}

// Carries no placements: the objects of an atlas world come in through `add_chunk`.
CityManifest atlas_header(const kovali::world_contract::regions::WorldAtlas& atlas) {
    CityManifest header;
    header.schema_version = 1;
    header.world_id = atlas.world_id;
    header.asset_catalog = "catalog.v1.json";
    // Despite its name the manifest field holds a half size; `install` copies it into
    // `ground_half_size` unchanged.
    header.ground_size = atlas.ground_half_size;
    header.spawn = atlas.spawn;
    return header;
}

void CityStream::install(AssetCatalog new_catalog, CityManifest manifest,
                         std::optional<Presentation> new_presentation) {
    std::unordered_map<std::string, std::vector<city_scheduler::Box>> new_colliders;
    for (const kovali::world_contract::ModuleAsset& asset : new_catalog.assets) {
        // An asset without colliders gets no entry, and `ray` passes over its objects.
        if (asset.colliders.empty()) {
            continue;
        }
        std::vector<city_scheduler::Box>& boxes = new_colliders[asset.id];
        for (const kovali::world_contract::BoxColliderSpec& c : asset.colliders) {
            boxes.push_back({detail::to_glm(c.center), detail::to_glm(c.half_extents)});
        }
    }
    colliders = std::move(new_colliders);
    generation += 1;
    // A plain install leaves the stream without an atlas, and `map_point` and `district` then use
    // their other sources.
    atlas.reset();
    // The new index holds no chunk objects, so a record kept here would make `add_chunk` refuse
    // that chunk as already installed.
    chunk_placements.clear();

    // Retiring, spawned and ground entities all go to the despawn queue. `has_room` refuses new
    // entities until that queue is empty, so the two worlds do not add up against the caps.
    for (const Retiring& r : retiring) {
        despawn_queue.push_back(r.entity);
    }
    retiring.clear();
    for (auto* spawned : {&proxies, &details, &lights}) {
        for (const auto& [id, entity] : *spawned) {
            despawn_queue.push_back(entity);
        }
        spawned->clear();
    }
    if (ground) {
        despawn_queue.push_back(*ground);
        ground.reset();
    }
    ready.clear();
    failed_assets.clear();
    last_error.clear();

    planner.reset();
    plan = {};
    // Drops the old world's queued work and puts the queue under the new generation.
    frame_queue.replace(generation, {});
    next_plan_at = 0.0;
    last_focus.reset();

    scene_paths.clear();
    for (const kovali::world_contract::ModuleAsset& asset : new_catalog.assets) {
        // A model named a.glb becomes city/a.glb#Scene0.
        scene_paths.insert_or_assign(asset.id, "city/" + asset.glb + "#Scene0");
    }
    visuals.clear();
    // Synthesised visuals stand in for a missing presentation as a whole, not for gaps in one: an
    // asset the presentation leaves out gets no visual, and its placements are skipped below.
    if (new_presentation) {
        for (const AssetVisual& visual : new_presentation->assets) {
            visuals.insert_or_assign(visual.asset_id, visual);
        }
    } else {
        for (const kovali::world_contract::ModuleAsset& asset : new_catalog.assets) {
            visuals.insert_or_assign(asset.id, synthesised_visual(asset));
        }
    }

    std::vector<city_scheduler::CityObject> objects;
    objects.reserve(manifest.placements.size());
    for (const kovali::world_contract::Placement& placement : manifest.placements) {
        // Validation guarantees a visual; a placement without one is left out, so every
        // object in the index keeps one.
        const auto visual = visuals.find(placement.asset_id);
        if (visual != visuals.end()) {
            objects.push_back(make_object(placement, visual->second));
        }
    }
    index.emplace(std::move(objects));

    spawn = detail::to_glm(manifest.spawn);
    ground_half_size = manifest.ground_size;
    // Moved only now, because the loops above still read the catalogue and the presentation.
    catalog = std::move(new_catalog);
    presentation = std::move(new_presentation);
    stats = {};
}

// Returns true when a new world was installed and false when the running one was kept.
bool CityStream::install_atlas(
    AssetCatalog new_catalog, std::optional<Presentation> new_presentation,
    std::shared_ptr<const kovali::world_contract::regions::WorldAtlas> new_atlas) {
    // Defaulted comparisons compare every field, lists element by element, floats by value.
    if (atlas && new_atlas && *atlas == *new_atlas && catalog && *catalog == new_catalog &&
        presentation == new_presentation) {
        // With equal content the entities, chunks and generation stay as they are; the recorded
        // failures are cleared and planning becomes due.
        failed_assets.clear();
        last_error.clear();
        stats.failed = 0;
        next_plan_at = 0.0;
        return false;
    }
    // A null atlas (a broken precondition) installs an empty regional world.
    CityManifest header;
    header.schema_version = 1;
    if (new_atlas) {
        header = atlas_header(*new_atlas);
    }
    install(std::move(new_catalog), std::move(header), std::move(new_presentation));
    // Has to follow `install`, which resets the atlas.
    atlas = std::move(new_atlas);
    return true;
}

}  // namespace city_stream
