// The generated default assets are what start-up, the vehicles and the devserver accept.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/animation_data/clip_table.hpp"
#include "kovali/assetgen/glb_builder.hpp"
#include "kovali/assetgen/humanoid.hpp"
#include "kovali/assetgen/world_files.hpp"
#include "kovali/avatar_contract/contract.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"
#include "kovali/world_contract/vehicles.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace {

using namespace kovali;

// Returns a view into the bytes without copying them, so the file list has to outlive the text and
// whatever is parsed from it lazily.
std::string_view as_text(const assetgen::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Returns a reference into `files`, so the list must be a named variable and not a temporary. A
// missing path records a failure and yields an empty buffer, which lets the test go on to its own
// check. The buffer is static so that the reference stays valid after the return.
const assetgen::Bytes& find(const std::vector<assetgen::File>& files, std::string_view path) {
    for (const auto& file : files) {
        if (file.path == path)
            return file.bytes;
    }
    static const assetgen::Bytes none;
    ADD_FAILURE() << "no file " << path;
    return none;
}

TEST(DefaultAssets, EveryClipLoadsWithTracksAndADuration) {
    for (const auto& entry : animation_data::clip_table) {
        const auto bytes = assetgen::clip_builder(entry.name).glb();
        const auto clip = animation_data::load_clip_bytes(bytes, entry.name);
        // An assertion and not an expectation, because the lines below dereference the clip. The
        // streamed error() is evaluated when the check fails, so it is not called on a result that
        // holds a value.
        ASSERT_TRUE(clip) << entry.name << ": " << clip.error();
        EXPECT_EQ(clip->tracks.size(), 16u) << entry.name;
        EXPECT_GE(clip->duration, 0.7f) << entry.name;
    }
}

TEST(DefaultAssets, AvatarsLoadAndPassTheUploadContract) {
    // Covers the full size and a slightly smaller body. The hips height must follow the scale:
    // 0.95 m at 1.0 and 0.912 m at 0.96.
    for (const float scale : {1.0f, 0.96f}) {
        const auto bytes = assetgen::avatar_builder({"Default", scale, {0.5f, 0.5f, 0.5f}}).glb();
        const auto avatar = animation_data::load_avatar_bytes(bytes);
        ASSERT_TRUE(avatar) << avatar.error();
        EXPECT_EQ(avatar->humanoid.size(), 22u);
        EXPECT_NEAR(avatar->hips_height, 0.95f * scale, 1e-5f);
        EXPECT_EQ(avatar->springs.size(), 1u);
        EXPECT_EQ(avatar->colliders.size(), 1u);
        // Checks the same bytes a second time through the upload rules, since a file that loads
        // may still break a limit there.
        const auto checked = avatar_contract::validate(bytes);
        EXPECT_TRUE(checked) << checked.error();
    }
}

// Builds each asset twice and compares the bytes, which catches output that depends on addresses,
// hash order or uninitialised values.
TEST(DefaultAssets, OutputIsDeterministic) {
    EXPECT_EQ(assetgen::clip_builder("Walking").glb(), assetgen::clip_builder("Walking").glb());
    EXPECT_EQ(assetgen::avatar_builder({"A", 1.0f, {1, 0, 0}}).glb(),
              assetgen::avatar_builder({"A", 1.0f, {1, 0, 0}}).glb());
    const auto first = assetgen::demo_city_documents();
    const auto second = assetgen::demo_city_documents();
    // The sizes have to match before the loop, which indexes both lists by the first one's length.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].bytes, second[i].bytes) << first[i].path;
}

TEST(DefaultAssets, VehicleCatalogueIsValid) {
    const auto files = assetgen::vehicle_files();
    const auto catalog = world_contract::vehicles::VehicleCatalog::read(
        as_text(find(files, "vehicles/catalog.v1.json")));
    ASSERT_TRUE(catalog) << catalog.error();
    const auto valid = catalog->validate();
    EXPECT_TRUE(valid) << valid.error();
    // The catalogue names files relative to "vehicles/", so the prefix is added back. An absent
    // file fails in find() and again here as empty.
    for (const auto& vehicle : catalog->vehicles)
        EXPECT_FALSE(find(files, "vehicles/" + vehicle.glb).empty()) << vehicle.glb;
}

// Holds copies, so the result stays usable after the parsed values in read_city are gone.
struct CityDocuments {
    world_contract::AssetCatalog catalog;
    world_contract::CityManifest city;
    world_contract::presentation::CityPresentation presentation;
};

// The three documents under `folder`, each read and validated.
std::optional<CityDocuments> read_city(const std::vector<assetgen::File>& documents,
                                       const std::string& folder) {
    // Reads in order of dependence: the city is validated against the catalogue, and the
    // presentation against both. The function returns a value, which rules out the ASSERT macros,
    // so a failed read is an expectation followed by an empty result. A failed validation is
    // recorded but does not stop the remaining checks.
    const auto catalog =
        world_contract::AssetCatalog::read(as_text(find(documents, folder + "catalog.json")));
    EXPECT_TRUE(catalog) << catalog.error();
    if (!catalog)
        return std::nullopt;
    const auto catalog_valid = catalog->validate();
    EXPECT_TRUE(catalog_valid) << catalog_valid.error();
    const auto city =
        world_contract::CityManifest::read(as_text(find(documents, folder + "city.json")));
    EXPECT_TRUE(city) << city.error();
    if (!city)
        return std::nullopt;
    const auto city_valid = city->validate(*catalog);
    EXPECT_TRUE(city_valid) << city_valid.error();
    const auto presentation = world_contract::presentation::CityPresentation::read(
        as_text(find(documents, folder + "presentation.json")));
    EXPECT_TRUE(presentation) << presentation.error();
    if (!presentation)
        return std::nullopt;
    const auto presentation_valid = presentation->validate(*catalog, *city);
    EXPECT_TRUE(presentation_valid) << presentation_valid.error();
    return CityDocuments{*catalog, *city, *presentation};
}

// The width and height a PNG's header declares.
std::pair<std::uint32_t, std::uint32_t> png_size(const assetgen::Bytes& png) {
    // Width and height end at byte 24: an 8-byte signature, the first chunk's 4-byte length and
    // 4-byte type, then two 4-byte numbers. A shorter buffer, such as the empty one from find(),
    // gives 0 x 0 and fails the comparison.
    if (png.size() < 24)
        return {0, 0};
    // PNG stores numbers with the highest byte first, so 0, 0, 1, 244 reads as 256 + 244 = 500.
    // Widening to unsigned 32 bits before the shift keeps the top byte out of a signed int's sign
    // bit.
    const auto word = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
    };
    return {word(16), word(20)};
}

TEST(DefaultAssets, TourCityHasThreeFarDestinationsAndOverviews) {
    const auto documents = assetgen::tour_city_documents();
    const auto tour = read_city(documents, "tour/");
    ASSERT_TRUE(tour);
    // ground_size is half the side, hence the doubling.
    EXPECT_GE(tour->city.ground_size * 2.0f, 2000.0f);
    const glm::vec3 spawn{tour->city.spawn.x, tour->city.spawn.y, tour->city.spawn.z};
    std::size_t far = 0;
    // The crossing lies 6 m from the spawn and is not counted. The gates are 1100 m out along one
    // axis and 6 m off at most along another, so they pass the 1000 m limit clearly.
    for (const auto& d : tour->presentation.destinations)
        if (glm::length(glm::vec3(d.position.x, d.position.y, d.position.z) - spawn) > 1000.0f)
            ++far;
    EXPECT_EQ(far, 3u);
    EXPECT_EQ(tour->presentation.destinations.size(), 4u);
    const auto images = assetgen::overview_images();
    for (const std::string name :
         {"overview/demo.png", "overview/tour.png", "overview/demo-region.png"})
        EXPECT_EQ(png_size(find(images, "city/" + name)),
                  (std::pair<std::uint32_t, std::uint32_t>{500, 500}))
            << name;
    // The presentation gives the path without the "city/" under which the picture was looked up
    // above.
    EXPECT_EQ(tour->presentation.overview_image, "overview/tour.png");
}

TEST(DefaultAssets, DemoCityIsValidAndNamesGeneratedModels) {
    const auto documents = assetgen::demo_city_documents();
    const auto read = read_city(documents, "");
    ASSERT_TRUE(read);
    // These point into `read`, which stays in scope to the end of the test.
    const world_contract::AssetCatalog* catalog = &read->catalog;
    const world_contract::CityManifest* city = &read->city;
    const world_contract::presentation::CityPresentation* presentation = &read->presentation;
    EXPECT_GE(presentation->destinations.size(), 2u);
    // Streaming loads "city/" + glb: each path names a written model.
    const auto models = assetgen::city_models();
    for (const auto& asset : catalog->assets)
        EXPECT_FALSE(find(models, "city/" + asset.glb).empty()) << asset.glb;
    // Buildings, ground modules and props (the mission sites' doors and terminals are signs), a
    // lit lamp, and towers far enough for boxes: beyond the game's 320 m building detail radius
    // from the spawn.
    std::set<std::string> kinds;
    // Collects distinct kinds, so the two buildings and the two signs count once each and ten
    // modules give eight kinds. The comparison is exact: a new kind in the module table has to be
    // added to the expected set.
    for (const auto& visual : presentation->assets)
        kinds.insert(visual.kind);
    EXPECT_EQ(kinds, (std::set<std::string>{"building", "foliage", "furniture", "lamp", "plaza",
                                            "road", "sign", "tree"}));
    const auto* lamp = presentation->asset("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->light.has_value());
    const auto spawn = city->spawn;
    // Measures along the ground, leaving height out. The limit of 330 m keeps a margin of 10 m
    // beyond the detail radius, so a tower just past the radius does not satisfy the check.
    EXPECT_TRUE(std::any_of(city->placements.begin(), city->placements.end(), [&](const auto& p) {
        return p.asset_id == "tower" &&
               std::hypot(p.translation.x - spawn.x, p.translation.z - spawn.z) > 330.0f;
    }));
}

TEST(DefaultAssets, DemoRegionIsValidAndItsChunksDecode) {
    const auto documents = assetgen::demo_region_documents();
    const auto catalog =
        world_contract::AssetCatalog::read(as_text(find(documents, "catalog.json")));
    ASSERT_TRUE(catalog) << catalog.error();
    const auto atlas =
        world_contract::regions::WorldAtlas::read(as_text(find(documents, "atlas.json")));
    ASSERT_TRUE(atlas) << atlas.error();
    const auto atlas_valid = atlas->validate(*catalog);
    ASSERT_TRUE(atlas_valid) << atlas_valid.error();
    ASSERT_EQ(atlas->regions.size(), 2u);
    // The spawn at x = 128 lies west of the border at 2048 and the second point at x = 3000 lies
    // east of it.
    EXPECT_EQ(atlas->region_at({atlas->spawn.x, atlas->spawn.z})->id, "westside");
    EXPECT_EQ(atlas->region_at({3000.0f, 128.0f})->id, "eastport");
    // Every chunk the atlas lists is written, matches its size and digest, and validates.
    ASSERT_EQ(atlas->chunks.size(), 16u);
    // Looks the file up by the chunk's id, not by the entry's path, because the generator names
    // the file after the id. The bytes go to the decoder unchanged, since the entry's digest was
    // taken over exactly these.
    for (const auto& entry : atlas->chunks) {
        const std::string_view body = as_text(find(documents, "chunk_" + entry.id + ".json"));
        const auto chunk =
            world_contract::regions::decode_world_chunk(body, entry, *atlas, *catalog);
        ASSERT_TRUE(chunk) << entry.id << ": " << chunk.error();
        EXPECT_EQ(chunk->placements.size(), entry.placement_count);
    }
    // The region has an atlas and no city.json, but validating a presentation takes a manifest.
    // This one carries over the atlas's world id, spawn and ground size and has no placements.
    world_contract::CityManifest header;
    header.schema_version = 1;
    header.world_id = atlas->world_id;
    header.asset_catalog = "catalog.v1.json";
    header.ground_size = atlas->ground_half_size;
    header.spawn = atlas->spawn;
    const auto presentation = world_contract::presentation::CityPresentation::read(
        as_text(find(documents, "presentation.json")));
    ASSERT_TRUE(presentation) << presentation.error();
    const auto presentation_valid = presentation->validate(*catalog, header);
    EXPECT_TRUE(presentation_valid) << presentation_valid.error();
    // The cities' determinism test does not cover the region, so it is repeated here, with the
    // chunk files and the digests in the atlas included.
    const auto again = assetgen::demo_region_documents();
    ASSERT_EQ(again.size(), documents.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].bytes, documents[i].bytes) << again[i].path;
}

// The material names of a GLB's JSON chunk (it follows the 12-byte header and its own 8 bytes).
assetgen::Json glb_json(const assetgen::Bytes& glb) {
    // The chunk length is stored lowest byte first at offset 12, and the JSON itself starts at 12
    // + 8 = 20. Ending the range at that length keeps the binary chunk behind it out of the
    // parser. The input has to be a complete GLB.
    const std::uint32_t length = glb[12] | glb[13] << 8 | glb[14] << 16 | glb[15] << 24;
    return assetgen::Json::parse(glb.begin() + 20, glb.begin() + 20 + length);
}

// A material without a name adds an empty string, so it would show up in an exact comparison of
// the set.
std::set<std::string> material_names(const assetgen::Bytes& glb) {
    const auto doc = glb_json(glb);
    std::set<std::string> names;
    for (const auto& m : doc["materials"])
        names.insert(m.value("name", ""));
    return names;
}

TEST(DefaultAssets, DemoModulesCarryTheCitysGlowingMaterials) {
    const auto models = assetgen::city_models();
    // Buildings light windows after dark and show a shop sign band.
    const auto block = material_names(find(models, "city/buildings/block.glb"));
    EXPECT_TRUE(block.contains("window_lit") && block.contains("shop_sign")) << block.size();
    // The kiosk: a slideshow screen, an LED band, a neon sign and a palette fountain.
    const auto kiosk = material_names(find(models, "city/plazas/kiosk.glb"));
    for (const char* name : {"NK_ads", "NK_fac_led", "neon_sign", "NK_pal"})
        EXPECT_TRUE(kiosk.contains(name)) << name;
    // The trim panel's plain materials get detail maps; its meshes have the texture
    // coordinates their tangents need.
    const auto& panel = find(models, "city/props/trim_panel.glb");
    // Compares the whole set, where the checks on the block and the kiosk ask for certain names
    // and allow others beside them.
    EXPECT_EQ(material_names(panel), (std::set<std::string>{"NTD_trim", "NTD_brass"}));
    const auto panel_doc = glb_json(panel);
    for (const auto& primitive : panel_doc["meshes"][0]["primitives"])
        EXPECT_TRUE(primitive["attributes"].contains("TEXCOORD_0"));
    // The tree's three levels of detail, each a node tagged at the start of its name.
    std::set<std::string> levels;
    const auto tree_doc = glb_json(find(models, "city/trees/tree.glb"));
    for (const auto& node : tree_doc["nodes"]) {
        const std::string name = node.value("name", "");
        // The prefix is 15 characters long, and 17 takes in the level's digit and the underscore
        // after it. Several nodes of one level fall together in the set, so the test demands the
        // three levels and not a number of nodes.
        if (name.starts_with("KOVALI_TREE_LOD"))
            levels.insert(name.substr(0, 17));
    }
    EXPECT_EQ(levels, (std::set<std::string>{"KOVALI_TREE_LOD0_", "KOVALI_TREE_LOD1_",
                                             "KOVALI_TREE_LOD2_"}));
    // City streaming takes scenes of at most 32 entities: a node each and a primitive each.
    for (const auto& file : models) {
        const auto doc = glb_json(file.bytes);
        // Starts with one entity for each node and adds the primitives of the mesh a node carries,
        // so a mesh used by two nodes counts twice. The lamp, with one node and two primitives,
        // comes to 3, and a plain box model to 2.
        std::size_t entities = doc["nodes"].size();
        for (const auto& node : doc["nodes"])
            if (node.contains("mesh"))
                entities += doc["meshes"][node["mesh"].get<std::size_t>()]["primitives"].size();
        EXPECT_LE(entities, 32U) << file.path;
    }
}

}  // namespace
