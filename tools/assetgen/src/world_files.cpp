/*
 * Builds the default world assets in memory as lists of File, a path with its bytes: GLB models,
 * JSON documents and PNG overview pictures. One constant table of modules feeds the models, the
 * catalogue, the presentations and the pictures, so a module's id, path and size are written in
 * one place. The placement functions return plain lists of module ids with positions, and the same
 * lists go into the documents and the pictures, which keeps the two in step. Ids come from
 * counters that follow list order, and nothing here reads a clock or a random source, so repeated
 * runs can be compared byte for byte.
 */
#include "kovali/assetgen/world_files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <stb_image_write.h>

#include "kovali/assetgen/detail_models.hpp"
#include "kovali/assetgen/foliage_models.hpp"
#include "kovali/assetgen/glow_models.hpp"
#include "kovali/assetgen/mission_sites.hpp"
#include "kovali/world_contract/sha256.hpp"

namespace kovali::assetgen {

// Makes 24 vertices rather than 8, four for each face, because a corner needs a different normal
// on each of the three faces it touches. It adds accessors to the builder and returns a glTF
// primitive that refers to them. `material` is an index into a list the caller writes later. `lo`
// has to be below `hi` on each axis, or winding and normals no longer point outward.
Json box_primitive(GlbBuilder& b, glm::vec3 lo, glm::vec3 hi, std::size_t material) {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint16_t> indices;
    // A corner number is three bits: 4 picks hi.x, 2 picks hi.y and 1 picks hi.z, so corner 5 is
    // (hi.x, lo.y, hi.z). The rows run in the order of face_normals and list their corners
    // counter-clockwise seen from outside, which glTF takes as the front. In the first row the
    // edge from 0 to 1 runs along +z and 0 to 3 along +y and +z, and their cross product points to
    // -x, that row's normal.
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static constexpr float face_normals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                                 {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        // The vertex count before this face adds its four, at three floats a vertex: 0, 4, 8 and
        // so on up to 20.
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        for (int c = 0; c < 4; ++c) {
            const int corner = faces[f][c];
            positions.push_back((corner & 4) != 0 ? hi.x : lo.x);
            positions.push_back((corner & 2) != 0 ? hi.y : lo.y);
            positions.push_back((corner & 1) != 0 ? hi.z : lo.z);
            normals.insert(normals.end(), face_normals[f], face_normals[f] + 3);
        }
        // Two triangles that share the quad's diagonal from its first to its third corner. The
        // second face, with base 4, gives 4, 5, 6 and 4, 6, 7.
        for (const int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    // A braced list is evaluated left to right, so the positions are added before the normals, and
    // the indices after both. The accessor order is therefore fixed, which byte-identical output
    // depends on.
    Json attributes = {{"POSITION", b.add_floats(positions, "VEC3", true)},
                       {"NORMAL", b.add_floats(normals, "VEC3")}};
    const std::size_t index = b.add_u16(indices, "SCALAR");
    return {{"attributes", attributes}, {"indices", index}, {"material", material}};
}

namespace {

// Indents by two spaces and ends with a newline. The region's chunk bodies must not pass through
// here, because their digest and byte count are taken from the compact dump.
Bytes text(const Json& document) {
    const std::string dumped = document.dump(2) + "\n";
    return Bytes(dumped.begin(), dumped.end());
}

Json vec(glm::vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

// One row of the module table. The id is what placements, catalogue entries and presentation
// entries have in common.
struct Module {
    const char* id;
    const char* glb;  // relative to the asset root's "city/" folder
    // Full extents in metres, not half extents. The origin is the middle of the base, so a
    // module's box runs from y = 0 to size.y and a placement at y = 0 stands on the ground.
    glm::vec3 size;
    // Linear RGB. plain_material writes it to glTF as it is, while the pictures encode it through
    // srgb_byte.
    glm::vec3 colour;
    // Selects the model builder in city_models and is written to the presentations. The special
    // cases in lod_boxes and demo_visuals go by the id instead.
    const char* kind;
};

// Row order sets the order of the models, catalogue entries and visuals, and the first row is what
// module_of falls back to. The count has to match the rows: one row too many does not compile, and
// one too few leaves an entry with a null id, which the string comparisons cannot take.
constexpr std::array<Module, 10> modules{{
    {"road", "roads/road.glb", {4.0f, 0.2f, 12.0f}, {0.05f, 0.05f, 0.055f}, "road"},
    {"tower", "buildings/tower.glb", {8.0f, 32.0f, 8.0f}, {0.1f, 0.115f, 0.14f}, "building"},
    {"block", "buildings/block.glb", {8.0f, 12.0f, 8.0f}, demo_block_colour, "building"},
    {"lamp", "props/lamp.glb", {0.4f, 4.0f, 0.4f}, {0.3f, 0.3f, 0.32f}, "lamp"},
    {"kiosk", "plazas/kiosk.glb", {8.0f, 4.0f, 8.0f}, {0.3f, 0.28f, 0.24f}, "plaza"},
    {"tree", "trees/tree.glb", {4.8f, 8.0f, 4.8f}, {0.16f, 0.38f, 0.14f}, "tree"},
    {"panel", "props/trim_panel.glb", {4.0f, 3.0f, 0.24f}, {0.2f, 0.21f, 0.22f}, "furniture"},
    {"bush", "props/bush.glb", {1.6f, 1.4f, 1.6f}, {0.22f, 0.5f, 0.16f}, "foliage"},
    {site_door_module, "props/site_door.glb", site_door_size, {0.10f, 0.55f, 0.62f}, "sign"},
    {site_terminal_module,
     "props/site_terminal.glb",
     site_terminal_size,
     {0.20f, 0.85f, 0.95f},
     "sign"},
}};

// The far boxes of a module: a two-tone tower with a darker crown, the other modules one box
// of their size in their model's colour.
Json lod_boxes(const Module& module) {
    const glm::vec3 half = module.size * 0.5f;
    const auto box = [](glm::vec3 center, glm::vec3 half_extents, glm::vec3 colour) {
        return Json{
            {"center", vec(center)}, {"half_extents", vec(half_extents)}, {"color", vec(colour)}};
    };
    // For the tower's height of 32 the body is 28 high and centred at y = 14, and the crown is 4
    // high and centred at y = 30. They meet at y = 28. The crown is set back by 0.5 on its four
    // sides, from a half width of 4 to 3.5.
    if (std::string_view(module.id) == "tower") {
        const float crown = 4.0f;
        const float body = module.size.y - crown;
        return Json::array(
            {box({0.0f, body / 2, 0.0f}, {half.x, body / 2, half.z}, {0.3f, 0.36f, 0.45f}),
             box({0.0f, body + crown / 2, 0.0f}, {half.x - 0.5f, crown / 2, half.z - 0.5f},
                 {0.2f, 0.23f, 0.28f})});
    }
    return Json::array({box({0.0f, half.y, 0.0f}, half, module.colour)});
}

}  // namespace

namespace {

// The metallic factor is written out because glTF takes 1 when it is absent, which would turn
// these plain colours into metal.
Json plain_material(glm::vec3 colour) {
    return {
        {"pbrMetallicRoughness",
         {{"baseColorFactor", {colour.r, colour.g, colour.b, 1.0f}}, {"metallicFactor", 0.0f}}}};
}

// Finishes a builder whose accessors are already filled: the primitives become mesh 0, one node
// carries it and the default scene holds that node. A material's place in `materials` is the index
// box_primitive was given, so both lists must keep the same order. The call to glb() comes last,
// since it needs the document set up here.
Bytes single_mesh_model(GlbBuilder& b, Json materials, Json primitives) {
    Json& doc = b.document;
    doc["materials"] = std::move(materials);
    doc["meshes"] = Json::array({{{"primitives", std::move(primitives)}}});
    doc["nodes"] = Json::array({{{"name", "Model"}, {"mesh", 0}}});
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0}}}});
    return b.glb();
}

}  // namespace

// The box is centred in x and z and stands on y = 0, which matches the collider and bounds centre
// of (0, half height, 0) in the catalogue and the presentations.
Bytes box_model(glm::vec3 size, glm::vec3 colour) {
    GlbBuilder b;
    const glm::vec3 lo(-size.x / 2, 0.0f, -size.z / 2);
    const glm::vec3 hi(size.x / 2, size.y, size.z / 2);
    Json primitives = Json::array({box_primitive(b, lo, hi, 0)});
    return single_mesh_model(b, Json::array({plain_material(colour)}), std::move(primitives));
}

// A narrow post with material 0 and a wider head with material 1, stacked so that the head's top
// is at size.y. For the 0.4 m wide lamp the post is 0.2 m across and the head the full 0.4 m. The
// size must be taller than lamp_head_height, or the post would have no height.
Bytes lamp_model(glm::vec3 size, glm::vec3 colour) {
    GlbBuilder b;
    const glm::vec3 half = size * 0.5f;
    const float head_bottom = size.y - lamp_head_height;
    Json primitives = Json::array(
        {box_primitive(b, {-half.x * 0.5f, 0.0f, -half.z * 0.5f},
                       {half.x * 0.5f, head_bottom, half.z * 0.5f}, 0),
         box_primitive(b, {-half.x, head_bottom, -half.z}, {half.x, size.y, half.z}, 1)});
    // The luminaire shines in the lamp's light colour (sRGB 1, 0.86, 0.62 as linear values).
    Json head = plain_material({0.1f, 0.1f, 0.1f});
    head["name"] = "lamp_head";
    // The factor's components may not exceed 1 in glTF, so it carries the hue, and the extension's
    // strength multiplies it to reach a brightness above that.
    head["emissiveFactor"] = {1.0f, 0.71f, 0.34f};
    head["extensions"] = {
        {"KHR_materials_emissive_strength", {{"emissiveStrength", lamp_head_emissive_strength}}}};
    // glTF wants each extension a document uses named at its top level. Drop this line if the head
    // stops using the strength, and extend it if another extension is added.
    b.document["extensionsUsed"] = Json::array({"KHR_materials_emissive_strength"});
    return single_mesh_model(b, Json::array({plain_material(colour), head}), std::move(primitives));
}

// Writes the vehicle catalogue and the models it names. The `glb` values are bare file names,
// resolved beside the catalogue in "vehicles/".
std::vector<File> vehicle_files() {
    const auto spec = [](const char* id, const char* name, const char* glb, glm::vec3 size,
                         float mass, float speed, float force, float wheel, float base, float track,
                         glm::vec3 seat, glm::vec3 door) {
        return Json{{"id", id},
                    {"name", name},
                    {"glb", glb},
                    {"size", vec(size)},
                    {"mass_kg", mass},
                    {"max_speed_mps", speed},
                    {"engine_force", force},
                    {"wheel_radius", wheel},
                    {"wheelbase", base},
                    {"track", track},
                    {"seat", vec(seat)},
                    {"door", vec(door)}};
    };
    const glm::vec3 sedan(1.9f, 1.5f, 4.6f);
    const glm::vec3 van(2.1f, 2.3f, 5.4f);
    // Both spawns refer to a vehicle by its id in the list above them, so renaming a vehicle means
    // changing its spawn too. The sedan's yaw is a quarter turn in radians. Spawn ids start at
    // 3000000, apart from the city placements from 1000000 and the region placements from 4000000.
    Json catalog = {
        {"schema_version", 1},
        {"units", "metres"},
        {"up_axis", "Y"},
        {"forward_axis", "-Z"},
        {"vehicles", Json::array({spec("sedan", "Sedan", "sedan.glb", sedan, 1400, 40, 8000, 0.35f,
                                       2.7f, 1.6f, {0.4f, 0.8f, 0.2f}, {1.0f, 0.8f, 0.2f}),
                                  spec("van", "Delivery van", "van.glb", van, 2600, 30, 12000, 0.4f,
                                       3.3f, 1.8f, {0.5f, 1.1f, -1.5f}, {1.1f, 1.0f, -1.5f})})},
        {"spawns", Json::array({{{"id", 3000000},
                                 {"vehicle", "sedan"},
                                 {"position", vec({10.0f, 0.0f, 20.0f})},
                                 {"yaw", 1.5707964f}},
                                {{"id", 3000001},
                                 {"vehicle", "van"},
                                 {"position", vec({-6.0f, 0.0f, 12.0f})},
                                 {"yaw", 0.0f}}})}};
    // Wheel radius, wheelbase and track are passed to car_model in the same order as to `spec`. A
    // change to one of them has to be made in both calls, or the model and its catalogue entry
    // disagree. The air taxi has a model but no entry in this catalogue.
    return {{"vehicles/catalog.v1.json", text(catalog)},
            {"vehicles/sedan.glb", car_model(sedan, {0.75f, 0.12f, 0.12f}, 0.35f, 2.7f, 1.6f)},
            {"vehicles/van.glb", car_model(van, {0.9f, 0.9f, 0.92f}, 0.4f, 3.3f, 1.8f)},
            {"vehicles/airtaxi.glb", air_taxi_model()}};
}

// Gives one file for each row of the module table, in table order, with the builder chosen by
// kind. A new kind needs a branch here unless a plain box will do.
std::vector<File> city_models() {
    std::vector<File> files;
    for (const Module& module : modules) {
        const std::string_view kind = module.kind;
        Bytes model;
        if (kind == "lamp") {
            model = lamp_model(module.size, module.colour);
        } else if (kind == "building") {
            model = building_model(module.size, module.colour);
        } else if (kind == "plaza") {
            model = kiosk_model(module.size);
        } else if (kind == "tree") {
            // Takes the height alone, as the panel below takes no size at all. The table's
            // remaining extents still set the collider, bounds and map footprint, so they have to
            // be kept fitting to the model by hand.
            model = tree_model(module.size.y);
        } else if (kind == "furniture") {
            model = trim_panel_model();
        } else if (kind == "foliage") {
            model = bush_model(module.size);
        } else {
            // Roads and signs come here, and so does a kind that no branch names.
            model = box_model(module.size, module.colour);
        }
        // The documents store the path without "city/", so the prefix added here must stay the one
        // their readers add.
        files.push_back({std::string("city/") + module.glb, std::move(model)});
    }
    return files;
}

namespace {

// One placement of a module, as the city document lists it.
struct Placed {
    // A module id. It is written to the documents as it stands, so it has to match a row of the
    // table.
    const char* asset;
    float x;
    float z;
    // Quarter turns about the vertical axis. An odd number swaps the footprint's x and z extents
    // in overview_png.
    int quarters;
};

// A linear search, which is enough for ten rows. An unknown id gets the road's size and colour in
// the picture, while the documents still carry the id as given.
const Module& module_of(std::string_view id) {
    for (const Module& module : modules)
        if (module.id == id)
            return module;
    return modules[0];
}

// A main street along z with towers and blocks on both sides and lamps at the kerb, running on
// past the kiosk to the ground's edges, two cross streets, and a skyline of towers along the
// southern edge whose outer towers stand beyond the detail radius from the spawn and are drawn
// as boxes.
std::vector<Placed> demo_placements() {
    // The order of this list matters twice. city_documents numbers placements by position, so an
    // entry put in the middle shifts the ids after it, and overview_png paints later entries over
    // earlier ones.
    std::vector<Placed> placed;
    // Pieces are 12 m long and 12 m apart, so they join end to end from z = -42 to z = 246. The
    // run after it starts at z = -60, which leaves the stretch around the kiosk at z = -52 free of
    // road.
    for (int i = -3; i <= 20; ++i)
        placed.push_back({"road", 0.0f, 12.0f * static_cast<float>(i), 0});
    // Beyond the kiosk's plaza.
    for (int i = 0; i <= 14; ++i)
        placed.push_back({"road", 0.0f, -66.0f - 12.0f * static_cast<float>(i), 0});
    // Flush with the main street's kerbs on both sides, so that no two pieces overlap.
    for (const float z : {-120.0f, 120.0f})
        for (int i = 0; i < 20; ++i)
            for (const float side : {-1.0f, 1.0f})
                placed.push_back({"road", side * (8.0f + 12.0f * static_cast<float>(i)), z, 1});
    // Nine buildings 8 m wide at 8 m spacing form a closed front on each side, from z = -36 to z =
    // 36. Tower and block alternate and are swapped across the street. The test against 0 also
    // works for negative i, where -3 % 2 is -1. Turns of 1 and 3 make the two sides face opposite
    // ways.
    for (int i = -4; i <= 4; ++i) {
        const float z = 8.0f * static_cast<float>(i);
        placed.push_back({i % 2 == 0 ? "tower" : "block", -12.0f, z, 1});
        placed.push_back({i % 2 == 0 ? "block" : "tower", 12.0f, z, 3});
    }
    // Lamps at the kerb every 16 m, lit at dusk.
    for (int i = -2; i <= 2; ++i) {
        // Gives z = -28, -12, 4, 20 and 36. The pairs at x = -4 and x = 4 are half a turn apart.
        const float z = 16.0f * static_cast<float>(i) + 4.0f;
        placed.push_back({"lamp", -4.0f, z, 0});
        placed.push_back({"lamp", 4.0f, z, 2});
    }
    // A kiosk with its screen, LED band, neon and fountain facing the street's far end.
    placed.push_back({"kiosk", 0.0f, -52.0f, 0});
    // Trees along the pavement that change their level of detail down the street, and a trim
    // panel facing it.
    for (int i = 0; i < 4; ++i)
        placed.push_back(
            {"tree", i % 2 == 0 ? -6.0f : 6.0f, 16.0f * static_cast<float>(i) - 20.0f, 0});
    // Turned by a quarter, the 0.24 m thick panel reaches from x = -7.52 to x = -7.28, just clear
    // of the building fronts at x = -8.
    placed.push_back({"panel", -7.4f, -4.0f, 1});
    // Two beyond the kiosk, seen from the street at their middle and far levels.
    placed.push_back({"tree", -10.0f, -76.0f, 0});
    placed.push_back({"tree", 10.0f, -130.0f, 0});
    // Bushes on the pavement beside the spawn, between the lamps.
    for (const float z : {-8.0f, 6.0f})
        placed.push_back({"bush", -5.0f, z, 0});
    // Seventeen towers from x = -248 to x = 248. With 31 m between centres and 8 m of width, 23 m
    // of open space remains between neighbours.
    for (int i = -8; i <= 8; ++i)
        placed.push_back({"tower", 31.0f * static_cast<float>(i), demo_skyline_z, 0});
    // The mission sites: a door on the building's street face, the terminal's pad before it.
    for (const DemoSite& site : demo_sites) {
        // Ids and positions come from the shared site list, so a moved mission site moves its door
        // and terminal here without an edit.
        placed.push_back({site_door_module, site.door.x, site.door.z, 1});
        placed.push_back({site_terminal_module, site.terminal.x, site.terminal.z, 1});
    }
    return placed;
}

// Four squares 1.1 km apart, the crossing where the player starts and a gate at the end of
// each arm: a stretch of street through each with a small block of buildings and a lamp.
std::vector<Placed> tour_placements() {
    // Gives 14 placements for each of the four squares: nine road pieces, four buildings and a
    // lamp.
    std::vector<Placed> placed;
    const std::array<std::array<float, 2>, 4> squares{{{0, 0}, {1100, 0}, {0, -1100}, {-1100, 0}}};
    for (const auto& [cx, cz] : squares) {
        for (int i = -2; i <= 2; ++i) {
            const float along = 12.0f * static_cast<float>(i);
            placed.push_back({"road", cx, cz + along, 0});
            // The arm along x leaves out its middle piece, because the arm along z already covers
            // the centre and a second piece would lie on top of it.
            if (i != 0)
                placed.push_back({"road", cx + along, cz, 1});
        }
        for (const float dx : {-12.0f, 12.0f}) {
            for (const float dz : {-12.0f, 12.0f}) {
                // The sign of dx decides the type, so the two western corners get towers and the
                // two eastern ones blocks.
                placed.push_back({dx < 0 ? "tower" : "block", cx + dx, cz + dz, 0});
            }
        }
        placed.push_back({"lamp", cx - 4.0f, cz + 4.0f, 0});
    }
    return placed;
}

// The ground rectangle an overview picture spans: x from `min_x` to `max_x`, z from `min_z` to
// `max_z`. The city map puts a whole city's ground half size, or an atlas's bounds, on its edges.
struct MapFrame {
    float min_x;
    float min_z;
    float max_x;
    float max_z;
};

// `ground` is a half size, so the picture covers a square of twice that side, centred on the
// origin.
MapFrame city_frame(float ground) {
    return {-ground, -ground, ground, ground};
}

// A model colour (linear, as glTF keeps it) as the byte of an sRGB picture.
std::uint8_t srgb_byte(float linear) {
    // The clamp keeps the result within a byte. The curve is linear near black and a power above
    // it: 0.05 encodes to about 0.248 and becomes 63, where a plain multiplication by 255 would
    // give 13.
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(255.0f * encoded));
}

// The overview picture of the ground in `frame`: 500 x 500 pixels, north (+Z) up, the ground
// dark and every placed module's footprint in its model's colour.
Bytes overview_png(const std::vector<Placed>& placed, MapFrame frame) {
    constexpr int side = 500;
    std::vector<std::uint8_t> pixels(side * side * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 20;
        pixels[i + 1] = 30;
        pixels[i + 2] = 42;
    }
    // Pixels per metre, separately for each axis. The region's frame of 4096 m by 256 m gives
    // about 0.122 and 1.953, so its picture is stretched in z to fill the square.
    const float scale_x = side / (frame.max_x - frame.min_x);
    const float scale_z = side / (frame.max_z - frame.min_z);
    for (const Placed& p : placed) {
        const Module& module = module_of(p.asset);
        // A quarter turn swaps the extents. Half turns leave the footprint unchanged, as the boxes
        // are centred on their placement.
        const bool turned = p.quarters % 2 != 0;
        // At least a pixel across, so that small modules still show.
        const float hx = std::max((turned ? module.size.z : module.size.x) * 0.5f, 0.5f / scale_x);
        const float hz = std::max((turned ? module.size.x : module.size.z) * 0.5f, 0.5f / scale_z);
        // The low edge is rounded down and the high edge up, so a partly covered pixel is painted.
        // Clamping to the range from 0 to `side` cuts off what lies outside the frame, and a
        // module wholly outside gets an empty range.
        const int x0 =
            std::clamp(static_cast<int>(std::floor((p.x - hx - frame.min_x) * scale_x)), 0, side);
        const int x1 =
            std::clamp(static_cast<int>(std::ceil((p.x + hx - frame.min_x) * scale_x)), 0, side);
        // Rows count downwards from max_z, which puts +Z at the top. In the region's picture a
        // tower at z = 142 with a half depth of 4 starts at 110 m below the edge, 214.8 pixels,
        // and ends at 118 m, 230.5 pixels, so it fills rows 214 to 230.
        const int y0 =
            std::clamp(static_cast<int>(std::floor((frame.max_z - p.z - hz) * scale_z)), 0, side);
        const int y1 =
            std::clamp(static_cast<int>(std::ceil((frame.max_z - p.z + hz) * scale_z)), 0, side);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < 3; ++c)
                    pixels[(y * side + x) * 3 + c] = srgb_byte(module.colour[c]);
            }
        }
    }
    Bytes png;
    // The encoder takes a plain function pointer, so the lambda captures nothing and receives the
    // output through `context`. It appends, so the result does not depend on how many pieces the
    // data arrives in.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, side, side, 3, pixels.data(), side * 3);
    return png;
}

// The demo region: a row of 16 chunks of 256 m along +x, Westside up to the border street.
constexpr int region_cells = 16;
constexpr float region_cell_m = 256.0f;
// A multiple of the cell size, 8 x 256, so the border runs between cells 7 and 8 and no chunk
// belongs to two regions.
constexpr float region_border = 2048.0f;
constexpr MapFrame region_frame{0.0f, 0.0f, region_cell_m* region_cells, region_cell_m};

// One region cell's placements: a street along x through the middle of the cell, road pieces
// turned a quarter, towers and blocks on both sides every 32 m (the spawn stands between two
// pairs, which the camera sees at the start), lamps at the kerb; all well inside the cell.
std::vector<Placed> region_cell_placements(int cell) {
    // Positions are in world coordinates, offset by the cell's western edge. A cell yields 36
    // placements: 16 road pieces, 16 buildings and 4 lamps.
    const float west = region_cell_m * static_cast<float>(cell);
    std::vector<Placed> placed;
    for (int i = 0; i < 16; ++i)
        placed.push_back({"road", west + 8.0f + 16.0f * static_cast<float>(i), 128.0f, 1});
    // Centres lie at 16, 48 and so on up to 240 m from the western edge, so the last building ends
    // at 244 m, inside the 256 m cell. In cell 0 the spawn at x = 128 falls between the pairs at
    // 112 and 144.
    for (int i = 0; i < 8; ++i) {
        const float px = west + 16.0f + 32.0f * static_cast<float>(i);
        placed.push_back({i % 2 == 0 ? "tower" : "block", px, 114.0f, 0});
        placed.push_back({i % 2 == 0 ? "block" : "tower", px, 142.0f, 2});
    }
    for (int i = 0; i < 4; ++i)
        placed.push_back({"lamp", west + 48.0f + 64.0f * static_cast<float>(i), 124.0f, 0});
    return placed;
}

// Joins the cells from west to east for the overview picture. The chunk documents call
// region_cell_placements themselves, so both draw on the same data.
std::vector<Placed> region_placements() {
    std::vector<Placed> placed;
    for (int cell = 0; cell < region_cells; ++cell)
        for (const Placed& p : region_cell_placements(cell))
            placed.push_back(p);
    return placed;
}

// What differs between two cities apart from their placements. city_documents fills in the rest.
struct CityText {
    const char* world_id;
    const char* city_name;
    const char* overview;  // under the asset root's "city/" folder
    // Half the side of the ground. The manifest writes it as "ground_size", so a reader has to
    // double it for the full width.
    float ground;
    Json districts;
    Json destinations;
};

// The module catalogue every demo world uses.
Json demo_catalog() {
    // The two cities and the region share this list, so a change to the module table reaches the
    // three catalogues together. A module's collider is one box of its full size, raised by half
    // its height because the origin is at the base.
    Json assets = Json::array();
    for (const Module& module : modules) {
        const glm::vec3 half = module.size * 0.5f;
        assets.push_back({{"id", module.id},
                          {"glb", module.glb},
                          {"size", vec(module.size)},
                          {"colliders", Json::array({{{"center", vec({0.0f, half.y, 0.0f})},
                                                      {"half_extents", vec(half)}}})}});
    }
    return {{"schema_version", 1},
            {"units", "metres"},
            {"up_axis", "Y"},
            {"module_grid_m", 4},
            {"assets", assets}};
}

// How every module looks, for the presentations of both demo worlds.
Json demo_visuals() {
    Json visuals = Json::array();
    for (const Module& module : modules) {
        const glm::vec3 half = module.size * 0.5f;
        // Stays a JSON null for modules without a light, so the key is present in each entry.
        Json light = nullptr;
        if (std::string_view(module.id) == "lamp") {
            // The light sits 0.2 m below the top of the 4 m lamp, in its head. The colour is in
            // sRGB here and matches the linear emissive factor in lamp_model, so change the two
            // together.
            light = {{"position", vec({0.0f, 3.8f, 0.0f})},
                     {"color", vec({1.0f, 0.86f, 0.62f})},
                     {"intensity", street_lamp_lumens},
                     {"range", street_lamp_range_m}};
        }
        visuals.push_back({{"asset_id", module.id},
                           {"kind", module.kind},
                           {"bounds_center", vec({0.0f, half.y, 0.0f})},
                           {"bounds_half_extents", vec(half)},
                           {"lod_boxes", lod_boxes(module)},
                           {"light", light},
                           {"estimated_nodes", 2}});
    }
    return visuals;
}

// "catalog.json", "city.json" and "presentation.json" of a city, each under `folder`.
std::vector<File> city_documents(const std::string& folder, const CityText& city,
                                 const std::vector<Placed>& placed) {
    const Json catalog = demo_catalog();

    Json placements = Json::array();
    // Ids count up from here in list order, and a city's first placement is 1000000. The two
    // cities use the same range, as they are separate worlds.
    std::uint32_t id = 1000000;
    for (const Placed& p : placed)
        placements.push_back({{"id", id++},
                              {"asset_id", p.asset},
                              {"translation", vec({p.x, 0.0f, p.z})},
                              {"yaw_quarters", p.quarters}});
    // The spawn is the same for both cities, 1 m above the origin, so their placements must leave
    // the origin free of buildings. world_id appears again in the presentation and has to be the
    // same there.
    const Json manifest = {{"schema_version", 1},
                           {"world_id", city.world_id},
                           {"asset_catalog", "catalog.v1.json"},
                           {"ground_size", city.ground},
                           {"spawn", vec({0.0f, 1.0f, 0.0f})},
                           {"placements", placements}};

    const Json visuals = demo_visuals();
    const Json presentation = {{"schema_version", 1},
                               {"world_id", city.world_id},
                               {"city_name", city.city_name},
                               {"overview_image", city.overview},
                               {"assets", visuals},
                               {"districts", city.districts},
                               {"destinations", city.destinations}};
    return {{folder + "catalog.json", text(catalog)},
            {folder + "city.json", text(manifest)},
            {folder + "presentation.json", text(presentation)}};
}

Json destination(const char* id, const char* label, glm::vec3 position) {
    return {{"id", id}, {"label", label}, {"position", vec(position)}};
}

// The overview path must name a picture that overview_images writes, without its "city/" prefix.
// District centres are pairs of x and z, whereas destinations are full positions with y = 1, the
// spawn's height.
CityText demo_text() {
    return {"mvp-city",
            "Kovali Demo",
            "overview/demo.png",
            demo_ground_half_size,
            Json::array({{{"id", "main_street"},
                          {"label", "Main Street"},
                          {"center", Json::array({0.0f, 0.0f})},
                          {"half_size", 60.0f}}}),
            Json::array({destination("spawn", "Main Street", {0.0f, 1.0f, 0.0f}),
                         destination("north_end", "North End", {0.0f, 1.0f, -30.0f}),
                         destination("south_end", "South End", {0.0f, 1.0f, 30.0f}),
                         destination("skyline", "Skyline", {0.0f, 1.0f, demo_skyline_z + 20.0f})})};
}

// The gates are the outer squares of tour_placements, written out again here, so a moved square
// needs its destination moved as well. The points lie 6 m off the centre of their square.
CityText tour_text() {
    return {"tour-city",
            "Kovali Crossing",
            "overview/tour.png",
            tour_ground_half_size,
            Json::array({{{"id", "crossing"},
                          {"label", "Crossing"},
                          {"center", Json::array({0.0f, 0.0f})},
                          {"half_size", 100.0f}}}),
            Json::array({destination("crossing", "Crossing", {0.0f, 1.0f, 6.0f}),
                         destination("east_gate", "East Gate", {1100.0f, 1.0f, 6.0f}),
                         destination("north_gate", "North Gate", {6.0f, 1.0f, -1100.0f}),
                         destination("west_gate", "West Gate", {-1100.0f, 1.0f, 6.0f})})};
}

}  // namespace

// Calls the same placement functions as the documents do, so a moved module shows up in both. The
// file names must agree with the overview paths in the presentations.
std::vector<File> overview_images() {
    return {{"city/overview/demo.png",
             overview_png(demo_placements(), city_frame(demo_ground_half_size))},
            {"city/overview/tour.png",
             overview_png(tour_placements(), city_frame(tour_ground_half_size))},
            {"city/overview/demo-region.png", overview_png(region_placements(), region_frame)}};
}

std::vector<File> demo_city_documents() {
    std::vector<File> files = city_documents("", demo_text(), demo_placements());
    files.push_back(demo_missions_document());
    return files;
}

std::vector<File> tour_city_documents() {
    return city_documents("tour/", tour_text(), tour_placements());
}

// Writes sixteen chunk files first, then the catalogue, atlas and presentation. The atlas has to
// be built after the loop, because it lists the digest and byte count of the finished chunks.
std::vector<File> demo_region_documents() {
    constexpr const char* world_id = "demo-region";
    constexpr const char* revision = "r1";
    std::vector<File> files;
    Json chunks = Json::array();
    std::uint32_t id = 4000000;  // clear of the ids the world rules reserve
    for (int x = 0; x < region_cells; ++x) {
        const float west = region_cell_m * static_cast<float>(x);
        Json placements = Json::array();
        // The counter runs on across cells and is not reset, so ids stay unique in the whole
        // world. With 36 placements in a cell, the second chunk starts at 4000036 and the last id
        // is 4000575.
        for (const Placed& p : region_cell_placements(x))
            placements.push_back({{"id", id++},
                                  {"asset_id", p.asset},
                                  {"translation", vec({p.x, 0.0f, p.z})},
                                  {"yaw_quarters", p.quarters}});
        const std::string chunk_id = "c_" + std::to_string(x) + "_0";
        const Json chunk = {{"schema_version", 1},         {"world_id", world_id},
                            {"revision", revision},        {"id", chunk_id},
                            {"key", {{"x", x}, {"z", 0}}}, {"placements", placements}};
        // The digest, the byte count and the written file must come from this one string. Writing
        // the file through text() would add indentation and a newline, and neither value would
        // match any more.
        const std::string body = chunk.dump();
        chunks.push_back({{"id", chunk_id},
                          {"key", {{"x", x}, {"z", 0}}},
                          {"path", "chunks/" + chunk_id + ".json"},
                          {"sha256", world_contract::sha256_hex(body)},
                          {"bytes", body.size()},
                          {"placement_count", placements.size()},
                          {"bounds_min", Json::array({west, 0.0f})},
                          {"bounds_max", Json::array({west + 256.0f, 256.0f})},
                          {"dependencies", Json::array()}});
        // The devserver serves "/api/mvp/chunks/ID" from "chunk_ID.json".
        files.push_back({"chunk_" + chunk_id + ".json", Bytes(body.begin(), body.end())});
    }
    // The region's eastern edge, 4096 m. It also serves as the ground's half size, because the
    // ground is centred on the origin while the region starts there and runs along +x.
    const float east = region_frame.max_x;
    constexpr float border = region_border;
    // The two regions meet at the border without a gap, and the connection lies there on the
    // street's centre line, z = 128. The chunk size and the upper z bounds are written out as 256,
    // so a change to region_cell_m has to be carried over to them and to the chunks' bounds.
    const Json atlas = {{"schema_version", 1},
                        {"world_id", world_id},
                        {"revision", revision},
                        {"chunk_size_m", 256},
                        {"spawn", vec({128.0f, 1.0f, 128.0f})},
                        {"ground_half_size", east},
                        {"bounds_min", Json::array({0.0f, 0.0f})},
                        {"bounds_max", Json::array({east, 256.0f})},
                        {"regions", Json::array({{{"id", "westside"},
                                                  {"name", "Westside"},
                                                  {"kind", "urban"},
                                                  {"art_profile", "brick"},
                                                  {"bounds_min", Json::array({0.0f, 0.0f})},
                                                  {"bounds_max", Json::array({border, 256.0f})}},
                                                 {{"id", "eastport"},
                                                  {"name", "Eastport"},
                                                  {"kind", "harbour"},
                                                  {"art_profile", "steel"},
                                                  {"bounds_min", Json::array({border, 0.0f})},
                                                  {"bounds_max", Json::array({east, 256.0f})}}})},
                        {"connections", Json::array({{{"id", "border-street"},
                                                      {"from_region", "westside"},
                                                      {"to_region", "eastport"},
                                                      {"position", vec({border, 0.0f, 128.0f})},
                                                      {"road_width_m", 12.0f}}})},
                        {"chunks", chunks}};
    // Shares demo_visuals with the cities, and its one destination repeats the atlas's spawn.
    const Json presentation = {
        {"schema_version", 1},
        {"world_id", world_id},
        {"city_name", "Kovali Regions"},
        {"overview_image", "overview/demo-region.png"},
        {"assets", demo_visuals()},
        {"districts", Json::array({{{"id", "border"},
                                    {"label", "Border Street"},
                                    {"center", Json::array({border, 128.0f})},
                                    {"half_size", 100.0f}}})},
        {"destinations", Json::array({{{"id", "spawn"},
                                       {"label", "Westside"},
                                       {"position", vec({128.0f, 1.0f, 128.0f})}}})}};
    files.push_back({"catalog.json", text(demo_catalog())});
    files.push_back({"atlas.json", text(atlas)});
    files.push_back({"presentation.json", text(presentation)});
    return files;
}

}  // namespace kovali::assetgen
