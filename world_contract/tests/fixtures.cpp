/*
 * Builds small valid documents for the tests and writes them as JSON text. The documents belong
 * together: manifest placements and presentation visuals use asset IDs from the catalog, and
 * vehicle spawns use IDs from their own catalog. The to_json overloads write keys in a fixed order
 * without spaces, and tests that edit the text by search and replace depend on that. The atlas
 * builder fills descriptors and chunks first, then seals each chunk by serialising it and
 * recording the size and SHA-256 of that text in its descriptor.
 */
#include "fixtures.hpp"

#include <nlohmann/json.hpp>

#include "kovali/world_contract/sha256.hpp"

namespace fixtures {

using nlohmann::ordered_json;
using presentation::AssetVisual;
using presentation::CityPresentation;
using presentation::ColoredBox;
using presentation::LightSpec;
using regions::ChunkDescriptor;
using regions::ChunkKey;
using regions::WorldAtlas;
using regions::WorldChunk;

namespace {

// The floats become doubles in JSON, so values that are not exact in binary print long: 0.5f gives
// 0.5, but 1.9f gives 1.899999976158142.
ordered_json vec(const Vec3& v) {
    return ordered_json::array({v.x, v.y, v.z});
}
// Ground points have no height, so they are written as two numbers, x then z.
ordered_json point(const GroundPoint& p) {
    return ordered_json::array({p.x, p.z});
}

// ordered_json keeps keys in the order listed. A reader test replaces a whole placement by its
// exact text, so reordering these keys would break its search.
ordered_json placement_json(const Placement& p) {
    return {{"id", p.id},
            {"asset_id", p.asset_id},
            {"translation", vec(p.translation)},
            {"yaw_quarters", p.yaw_quarters}};
}

ordered_json placements_json(const std::vector<Placement>& list) {
    // Starts as an explicit array because a default ordered_json is null; an empty list must come
    // out as [].
    ordered_json out = ordered_json::array();
    for (const Placement& p : list)
        out.push_back(placement_json(p));
    return out;
}

}  // namespace

AssetCatalog catalog() {
    AssetCatalog c;
    c.schema_version = 1;
    c.units = "metres";
    c.up_axis = "Y";
    // Metres, Y-up and a 4 m grid are what manifest validation demands of a catalog; changing one
    // makes the base manifest invalid.
    c.module_grid_m = 4;
    // Colliders are given as centre and half extents. The tower stacks two: centre 10 with half
    // height 10 covers 0 to 20, and centre 30 covers 20 to 40, its full height. The lamp has none,
    // which keeps the empty list covered.
    c.assets = {
        {"road-a", "roads/road_a.glb", {4, 0.2f, 4}, {{{0, 0.1f, 0}, {2, 1, 2}}}},
        {"tower-a",
         "buildings/tower.glb",
         {8, 40, 8},
         {{{0, 10, 0}, {4, 10, 4}}, {{0, 30, 0}, {3, 10, 3}}}},
        {"lamp", "props/lamp.glb", {0.5f, 4, 0.5f}, {}},
    };
    return c;
}

CityManifest manifest() {
    CityManifest m;
    m.schema_version = 1;
    m.world_id = "mvp-city";
    m.asset_catalog = "catalog.v1.json";
    // Half the side length: the ground runs from -500 to 500 on x and z.
    m.ground_size = 500;
    m.spawn = {0, 1, 0};
    // Order and values are relied on elsewhere: the tower must stay at index 1, the first ID must
    // be 1000000, and only the lamp may have yaw 3, because tests find that field by its text.
    m.placements = {
        {1'000'000, "road-a", {0, 0, 0}, 0},
        {1'000'001, "tower-a", {20, 0, -40}, 1},
        {1'000'002, "lamp", {1.5f, 0, 2.25f}, 3},
    };
    return m;
}

CityPresentation presentation() {
    CityPresentation p;
    p.schema_version = 1;
    p.world_id = "mvp-city";
    p.city_name = "Velthor Bay";
    p.overview_image = "overview/city.png";
    AssetVisual road{"road-a", "road", {0, 0.1f, 0}, {2, 1, 2}, {}, std::nullopt, 1};
    // The bounds and the single LOD box agree: centre 20 with half height 20 spans 0 to 40, the
    // height of the catalog's tower.
    AssetVisual tower{"tower-a",
                      "building",
                      {0, 20, 0},
                      {4, 20, 4},
                      {{{0, 20, 0}, {4, 20, 4}, {0.5f, 0.5f, 0.6f}}},
                      std::nullopt,
                      12};
    // The only visual with a light, placed at 3.8, just below the lamp's top at 4. Its bounds run
    // from 0 to 4.
    AssetVisual lamp{"lamp",    "lamp",
                     {0, 2, 0}, {0.25f, 2, 0.25f},
                     {},        LightSpec{{0, 3.8f, 0}, {1, 0.9f, 0.7f}, 800, 12},
                     2};
    p.assets = {road, tower, lamp};
    // The centre district's point at 0, 0 is the text a reader test looks for, so no earlier entry
    // should be given the same centre.
    p.districts = {{"harbour", "Harbour", {-250, 0}, 250}, {"centre", "Centre", {0, 0}, 100}};
    p.destinations = {{"plaza", "Plaza", {10, 1, 10}}};
    return p;
}

vehicles::VehicleCatalog vehicles() {
    vehicles::VehicleCatalog c;
    c.schema_version = 1;
    c.units = "metres";
    c.up_axis = "Y";
    c.forward_axis = "-Z";
    // Two vehicles that differ on purpose-relevant points: with -Z as forward, the van's seat at z
    // -1.5 lies ahead of its middle and the sedan's at 0.2 slightly behind. The van's name is
    // empty, so an empty string has to survive the round trip.
    c.vehicles = {{"sedan",
                   "Sedan",
                   "sedan.glb",
                   {1.9f, 1.5f, 4.6f},
                   1400,
                   40,
                   8000,
                   0.35f,
                   2.7f,
                   1.6f,
                   {0.4f, 0.8f, 0.2f},
                   {1.0f, 0.8f, 0.2f}},
                  {"van_2",
                   "",
                   "van.glb",
                   {2.1f, 2.3f, 5.4f},
                   2600,
                   30,
                   12000,
                   0.4f,
                   3.3f,
                   1.8f,
                   {0.5f, 1.1f, -1.5f},
                   {1.1f, 1.0f, -1.5f}}};
    // Each spawn names a vehicle by its ID in the list above. Yaw is a float here, 1.57 being
    // about a quarter turn in radians, not a count of quarter turns as in placements.
    c.spawns = {{3'000'000, "sedan", {10, 0, 20}, 1.57f}, {3'999'999, "van_2", {-5, 0, 8}, 0}};
    return c;
}

std::string to_json(const AssetCatalog& c) {
    ordered_json assets = ordered_json::array();
    for (const ModuleAsset& a : c.assets) {
        ordered_json colliders = ordered_json::array();
        for (const BoxColliderSpec& b : a.colliders) {
            // Each inner pair starts with a string, so the library turns the braced list into an
            // object rather than a nested array.
            colliders.push_back({{"center", vec(b.center)}, {"half_extents", vec(b.half_extents)}});
        }
        assets.push_back(
            {{"id", a.id}, {"glb", a.glb}, {"size", vec(a.size)}, {"colliders", colliders}});
    }
    // schema_version comes first and is followed by a comma; the missing-field test cuts out
    // exactly that text.
    ordered_json doc = {{"schema_version", c.schema_version},
                        {"units", c.units},
                        {"up_axis", c.up_axis},
                        {"module_grid_m", c.module_grid_m},
                        {"assets", assets}};
    // dump() without an indent gives one line with no spaces, the form that the search patterns
    // are written for.
    return doc.dump();
}

std::string to_json(const CityManifest& m) {
    ordered_json doc = {{"schema_version", m.schema_version},
                        {"world_id", m.world_id},
                        {"asset_catalog", m.asset_catalog},
                        {"ground_size", m.ground_size},
                        {"spawn", vec(m.spawn)},
                        {"placements", placements_json(m.placements)}};
    return doc.dump();
}

std::string to_json(const CityPresentation& p) {
    ordered_json assets = ordered_json::array();
    for (const AssetVisual& v : p.assets) {
        ordered_json boxes = ordered_json::array();
        for (const ColoredBox& b : v.lod_boxes) {
            boxes.push_back({{"center", vec(b.center)},
                             {"half_extents", vec(b.half_extents)},
                             {"color", vec(b.color)}});
        }
        // Stays null when the visual has no light, so the key is still written as "light":null
        // instead of being left out.
        ordered_json light = nullptr;
        if (v.light) {
            light = {{"position", vec(v.light->position)},
                     {"color", vec(v.light->color)},
                     {"intensity", v.light->intensity},
                     {"range", v.light->range}};
        }
        assets.push_back({{"asset_id", v.asset_id},
                          {"kind", v.kind},
                          {"bounds_center", vec(v.bounds_center)},
                          {"bounds_half_extents", vec(v.bounds_half_extents)},
                          {"lod_boxes", boxes},
                          {"light", light},
                          {"estimated_nodes", v.estimated_nodes}});
    }
    ordered_json districts = ordered_json::array();
    for (const auto& d : p.districts) {
        districts.push_back({{"id", d.id},
                             {"label", d.label},
                             {"center", point(d.center)},
                             {"half_size", d.half_size}});
    }
    ordered_json destinations = ordered_json::array();
    for (const auto& d : p.destinations) {
        destinations.push_back({{"id", d.id}, {"label", d.label}, {"position", vec(d.position)}});
    }
    ordered_json doc = {
        {"schema_version", p.schema_version}, {"world_id", p.world_id}, {"city_name", p.city_name},
        {"overview_image", p.overview_image}, {"assets", assets},       {"districts", districts},
        {"destinations", destinations}};
    return doc.dump();
}

// Writes the chunk descriptors only. Placements live in the chunk bodies, so the sizes and digests
// must already be filled in by reseal if the text is to match those bodies.
std::string to_json(const WorldAtlas& a) {
    ordered_json regions = ordered_json::array();
    for (const auto& r : a.regions) {
        regions.push_back({{"id", r.id},
                           {"name", r.name},
                           {"kind", r.kind},
                           {"art_profile", r.art_profile},
                           {"bounds_min", point(r.bounds_min)},
                           {"bounds_max", point(r.bounds_max)}});
    }
    ordered_json connections = ordered_json::array();
    for (const auto& c : a.connections) {
        connections.push_back({{"id", c.id},
                               {"from_region", c.from_region},
                               {"to_region", c.to_region},
                               {"position", vec(c.position)},
                               {"road_width_m", c.road_width_m}});
    }
    ordered_json chunks = ordered_json::array();
    for (const ChunkDescriptor& c : a.chunks) {
        // The key is a nested object with x and z, and an empty dependency list is written as [].
        chunks.push_back({{"id", c.id},
                          {"key", {{"x", c.key.x}, {"z", c.key.z}}},
                          {"path", c.path},
                          {"sha256", c.sha256},
                          {"bytes", c.bytes},
                          {"placement_count", c.placement_count},
                          {"bounds_min", point(c.bounds_min)},
                          {"bounds_max", point(c.bounds_max)},
                          {"dependencies", c.dependencies}});
    }
    ordered_json doc = {{"schema_version", a.schema_version},
                        {"world_id", a.world_id},
                        {"revision", a.revision},
                        {"chunk_size_m", a.chunk_size_m},
                        {"spawn", vec(a.spawn)},
                        {"ground_half_size", a.ground_half_size},
                        {"bounds_min", point(a.bounds_min)},
                        {"bounds_max", point(a.bounds_max)},
                        {"regions", regions},
                        {"connections", connections},
                        {"chunks", chunks}};
    return doc.dump();
}

// reseal hashes this very text, so any change to key order or number format also changes the
// recorded size and digest.
std::string to_json(const WorldChunk& c) {
    ordered_json doc = {{"schema_version", c.schema_version},
                        {"world_id", c.world_id},
                        {"revision", c.revision},
                        {"id", c.id},
                        {"key", {{"x", c.key.x}, {"z", c.key.z}}},
                        {"placements", placements_json(c.placements)}};
    return doc.dump();
}

// Spawns refer to vehicles by ID and are written as their own list after the vehicles, not nested
// inside them.
std::string to_json(const vehicles::VehicleCatalog& v) {
    ordered_json list = ordered_json::array();
    for (const auto& s : v.vehicles) {
        list.push_back({{"id", s.id},
                        {"name", s.name},
                        {"glb", s.glb},
                        {"size", vec(s.size)},
                        {"mass_kg", s.mass_kg},
                        {"max_speed_mps", s.max_speed_mps},
                        {"engine_force", s.engine_force},
                        {"wheel_radius", s.wheel_radius},
                        {"wheelbase", s.wheelbase},
                        {"track", s.track},
                        {"seat", vec(s.seat)},
                        {"door", vec(s.door)}});
    }
    ordered_json spawns = ordered_json::array();
    for (const auto& s : v.spawns) {
        spawns.push_back(
            {{"id", s.id}, {"vehicle", s.vehicle}, {"position", vec(s.position)}, {"yaw", s.yaw}});
    }
    ordered_json doc = {
        {"schema_version", v.schema_version}, {"units", v.units}, {"up_axis", v.up_axis},
        {"forward_axis", v.forward_axis},     {"vehicles", list}, {"spawns", spawns}};
    return doc.dump();
}

// Makes nine 256 m chunks covering 0 to 768 on both axes, all sharing the atlas's world ID and
// revision. The result holds the atlas, the chunk objects and their serialised bodies, the last
// two keyed by chunk ID.
GeneratedAtlas atlas_3x3() {
    GeneratedAtlas world;
    WorldAtlas& a = world.atlas;
    a.schema_version = 1;
    a.world_id = "region-world";
    a.revision = "rev-7";
    a.chunk_size_m = 256;
    a.spawn = {128, 2, 128};
    a.ground_half_size = 1000;
    a.bounds_min = {0, 0};
    a.bounds_max = {768, 768};
    // The regions overlap between x 256 and 384, and the connection at x 300 lies in that shared
    // strip.
    a.regions = {{"old-town", "Old Town", "urban", "brick", {0, 0}, {384, 768}},
                 {"docks", "Docks", "harbour", "steel", {256, 0}, {768, 768}}};
    a.connections = {{"bridge-1", "old-town", "docks", {300, 0, 300}, 12}};
    // One counter runs across all chunks, so IDs are unique in the whole world: nine pairs plus
    // one extra road use 1,000,000 to 1,000,018.
    std::uint32_t next_id = 1'000'000;
    // x is the outer loop, so chunks are listed c_0_0, c_0_1, c_0_2, c_1_0 and so on.
    for (std::int32_t x = 0; x < 3; ++x) {
        for (std::int32_t z = 0; z < 3; ++z) {
            ChunkKey key{x, z};
            ChunkDescriptor d;
            d.id = key.id();
            d.key = key;
            d.path = "chunks/" + d.id + ".json";
            // Bounds follow from the key: x 2 gives 512 to 768, so neighbouring chunks share an
            // edge.
            d.bounds_min = {x * 256.0f, z * 256.0f};
            d.bounds_max = {x * 256.0f + 256, z * 256.0f + 256};
            WorldChunk chunk;
            chunk.schema_version = 1;
            chunk.world_id = a.world_id;
            chunk.revision = a.revision;
            chunk.id = d.id;
            chunk.key = key;
            // Braced lists are evaluated left to right, so the tower gets the lower ID. Both
            // offsets keep clear of the chunk's edges: in c_2_1 the tower stands at x 612, z 356.
            chunk.placements = {{next_id++, "tower-a", {x * 256.0f + 100, 0, z * 256.0f + 100}, 0},
                                {next_id++, "lamp", {x * 256.0f + 30, 0, z * 256.0f + 200}, 2}};
            if (x == 0 && z == 0) {
                // Reaches x 256: overhangs into c_1_0.
                chunk.placements.push_back({next_id++, "road-a", {254, 0, 128}, 0});
            }
            // The counterpart of the road above: the chunk it reaches names the chunk that owns
            // it.
            if (x == 1 && z == 0)
                d.dependencies = {"c_0_0"};
            // Taken after the extra road is added, so c_0_0 counts 3 and the others 2.
            d.placement_count = static_cast<std::uint32_t>(chunk.placements.size());
            world.chunks[d.id] = chunk;
            a.chunks.push_back(d);
        }
    }
    // Sealing waits until every chunk is stored, because reseal looks up both the chunk and its
    // descriptor in the world. It changes fields of existing descriptors without adding or
    // removing any, so this loop over the same vector stays valid.
    for (const ChunkDescriptor& d : a.chunks)
        reseal(world, d.id);
    return world;
}

// Brings a chunk's body, size and digest back into step after a change to the chunk object. It
// leaves placement_count, bounds and dependencies alone, so a caller that alters placements must
// update those itself. An unknown ID makes at() throw.
void reseal(GeneratedAtlas& world, const std::string& id) {
    std::string body = to_json(world.chunks.at(id));
    for (ChunkDescriptor& d : world.atlas.chunks) {
        if (d.id != id)
            continue;
        // Counts the bytes of the serialised text, the same string that is hashed on the next
        // line.
        d.bytes = static_cast<std::uint32_t>(body.size());
        d.sha256 = sha256_hex(body);
    }
    // Moved only now, because the loop above still needs the text for its size and digest.
    world.bodies[id] = std::move(body);
}

}  // namespace fixtures
