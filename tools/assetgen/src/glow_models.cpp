/*
 * Builds glowing models from axis-aligned boxes and flat quads: loose boxes, quads coloured from a
 * palette, a kiosk and a building with lit windows. The material index handed to a primitive is
 * the place its material takes in the array, so the two must stay in step. add_boxes() gives each
 * box its own node and material, while grouped_boxes_model() merges boxes that share a material
 * name. finish() runs last, making all nodes scene roots and producing the bytes.
 */
#include "kovali/assetgen/glow_models.hpp"

#include <algorithm>
#include <cstdint>

#include "kovali/assetgen/world_files.hpp"

namespace kovali::assetgen {

namespace {

Json material(const std::string& name, glm::vec3 colour, glm::vec3 emissive) {
    Json m = {{"name", name},
              {"pbrMetallicRoughness",
               {{"baseColorFactor", {colour.r, colour.g, colour.b, 1.0f}},
                {"metallicFactor", 0.0f},
                {"roughnessFactor", 0.8f}}}};
    // glTF limits emissiveFactor to the range 0 to 1, so a brighter colour is split: (2, 1, 0.5)
    // becomes factor (1, 0.5, 0.25) with strength 2. Starting the maximum at 1 leaves dimmer
    // colours as they are and keeps the divisor above zero.
    const float strength = std::max({1.0f, emissive.r, emissive.g, emissive.b});
    if (emissive != glm::vec3(0.0f)) {
        const glm::vec3 factor = emissive / strength;
        m["emissiveFactor"] = {factor.r, factor.g, factor.b};
    }
    if (strength > 1.0f) {
        m["extensions"] = {{"KHR_materials_emissive_strength", {{"emissiveStrength", strength}}}};
    }
    return m;
}

void uses_strength(Json& doc) {
    doc["extensionsUsed"] = Json::array({"KHR_materials_emissive_strength"});
}

// Appends the boxes as meshes, materials and root nodes of `b`'s document.
void add_boxes(GlbBuilder& b, const std::vector<GlowBox>& boxes) {
    for (const GlowBox& box : boxes) {
        // The primitive adds buffer views to the document first: no reference into it survives.
        const std::size_t index = b.document["materials"].size();
        Json primitive = box_primitive(b, box.lo, box.hi, index);
        Json& doc = b.document;
        doc["materials"].push_back(material(box.material, box.colour, box.emissive));
        doc["meshes"].push_back({{"primitives", Json::array({std::move(primitive)})}});
        doc["nodes"].push_back({{"name", box.material}, {"mesh", doc["meshes"].size() - 1}});
    }
}

Bytes finish(GlbBuilder& b) {
    Json& doc = b.document;
    Json roots = Json::array();
    // Each node becomes a root, so this suits flat documents only; a node that is another's child
    // must not be listed here.
    for (std::size_t i = 0; i < doc["nodes"].size(); ++i)
        roots.push_back(i);
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", roots}}});
    uses_strength(doc);
    return b.glb();
}

PaletteQuad quad(glm::vec3 corner, glm::vec3 a, glm::vec3 b, glm::vec2 uv) {
    return {.corner = corner, .edge_a = a, .edge_b = b, .uv = uv};
}

// The boxes as one primitive of `material`.
Json merged_boxes(GlbBuilder& b, const std::vector<GlowBox>& boxes, std::size_t material_index) {
    // Corner bits: 4 picks the high x, 2 the high y, 1 the high z. Rows run counter-clockwise seen
    // from outside and line up with face_normals.
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static constexpr float face_normals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                                 {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint16_t> indices;
    for (const GlowBox& box : boxes) {
        for (int f = 0; f < 6; ++f) {
            // base counts the vertices of all boxes so far. At 24 vertices a box, 16-bit indices
            // hold for up to 2730 boxes in one group.
            const auto base = static_cast<std::uint16_t>(positions.size() / 3);
            for (int c = 0; c < 4; ++c) {
                const int corner = faces[f][c];
                positions.push_back((corner & 4) != 0 ? box.hi.x : box.lo.x);
                positions.push_back((corner & 2) != 0 ? box.hi.y : box.lo.y);
                positions.push_back((corner & 1) != 0 ? box.hi.z : box.lo.z);
                normals.insert(normals.end(), face_normals[f], face_normals[f] + 3);
            }
            for (const int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(base + i));
        }
    }
    Json attributes = {{"POSITION", b.add_floats(positions, "VEC3", true)},
                       {"NORMAL", b.add_floats(normals, "VEC3")}};
    const std::size_t index = b.add_u16(indices, "SCALAR");
    return {{"attributes", attributes}, {"indices", index}, {"material", material_index}};
}

// One node whose mesh has a primitive per material, boxes grouped by material name in order
// of first use: a whole building stays a handful of entities.
Bytes grouped_boxes_model(const std::vector<GlowBox>& boxes) {
    GlbBuilder b;
    std::vector<std::vector<GlowBox>> groups;
    for (const GlowBox& box : boxes) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.front().material == box.material; });
        if (it == groups.end()) {
            groups.push_back({box});
        } else {
            it->push_back(box);
        }
    }
    Json materials = Json::array();
    Json primitives = Json::array();
    for (const auto& group : groups) {
        // The order matters: materials.size() is the index of the material pushed next. Colour and
        // glow come from the group's first box, so boxes under one name must share both, or the
        // later ones lose theirs.
        primitives.push_back(merged_boxes(b, group, materials.size()));
        materials.push_back(
            material(group.front().material, group.front().colour, group.front().emissive));
    }
    Json& doc = b.document;
    doc["materials"] = std::move(materials);
    doc["meshes"] = Json::array({{{"primitives", std::move(primitives)}}});
    doc["nodes"] = Json::array({{{"name", "Building"}, {"mesh", 0}}});
    return finish(b);
}

}  // namespace

Bytes glow_boxes_model(const std::vector<GlowBox>& boxes) {
    GlbBuilder b;
    b.document["materials"] = Json::array();
    b.document["meshes"] = Json::array();
    b.document["nodes"] = Json::array();
    add_boxes(b, boxes);
    return finish(b);
}

glm::vec2 palette_cell_uv(int cell) {
    // Cells are 32 pixels square, 16 to a row, in a 2048-pixel image, and the result is a cell's
    // centre, away from its neighbours' colours. Cell 17 is column 1, row 1: pixel (48, 48), or
    // about (0.0234, 0.0234).
    const float x = static_cast<float>(cell % 16) * 32.0f + 16.0f;
    const float y = static_cast<float>(cell / 16) * 32.0f + 16.0f;
    return {x / 2048.0f, y / 2048.0f};
}

Bytes palette_model(const std::vector<PaletteQuad>& quads, glm::vec3 emissive,
                    const std::vector<GlowBox>& extra) {
    GlbBuilder b;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> indices;
    for (const PaletteQuad& q : quads) {
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        // The front is the side that edge_a cross edge_b points to, and the corner order below
        // winds to match. Edges that are zero or parallel have no normal and would give NaN.
        const glm::vec3 n = glm::normalize(glm::cross(q.edge_a, q.edge_b));
        for (const glm::vec3 p :
             {q.corner, q.corner + q.edge_a, q.corner + q.edge_a + q.edge_b, q.corner + q.edge_b}) {
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
            // The four corners get the same coordinate, so a quad takes one spot of the palette as
            // a flat colour.
            uvs.insert(uvs.end(), {q.uv.x, q.uv.y});
        }
        for (const int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    Json attributes = {{"POSITION", b.add_floats(positions, "VEC3", true)},
                       {"NORMAL", b.add_floats(normals, "VEC3")},
                       {"TEXCOORD_0", b.add_floats(uvs, "VEC2")}};
    const std::size_t index_accessor = b.add_u16(indices, "SCALAR");
    Json& doc = b.document;
    doc["materials"] = Json::array({material("NK_pal", glm::vec3(0.6f), emissive)});
    doc["meshes"] = Json::array({{{"primitives", Json::array({{{"attributes", attributes},
                                                               {"indices", index_accessor},
                                                               {"material", 0}}})}}});
    doc["nodes"] = Json::array({{{"name", "Palette"}, {"mesh", 0}}});
    add_boxes(b, extra);
    return finish(b);
}

Bytes kiosk_model(glm::vec3 size) {
    const float hx = size.x / 2;
    const float hz = size.z / 2;
    // The top metre is left for what stands on the roof: with size.y = 4 the roof is at 3 and the
    // sign ends at 3.7. The basin below has fixed coordinates, so it stays inside the footprint
    // only when size.z is at least 6.2.
    const float roof = size.y - 1.0f;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // The pavilion stands in the back half; the fountain's basin in the front half.
    const std::vector<GlowBox> boxes = {
        {"kiosk_wall",
         {-hx + 1.5f, 0.0f, -hz + 0.5f},
         {hx - 1.5f, roof, -0.5f},
         {0.86f, 0.83f, 0.76f},
         {}},
        {"NK_ads",
         {-1.5f, 1.0f, -0.5f},
         {1.5f, 2.6f, -0.44f},
         {0.1f, 0.1f, 0.1f},
         {0.9f, 0.95f, 1.0f}},
        {"NK_fac_led",
         {-hx + 1.5f, roof - 0.35f, -0.56f},
         {hx - 1.5f, roof - 0.05f, -0.44f},
         {0.05f, 0.05f, 0.05f},
         {0.2f, 1.0f, 0.45f}},
        {"neon_sign",
         {-1.2f, roof, -2.1f},
         {1.2f, roof + 0.7f, -1.9f},
         {0.2f, 0.05f, 0.15f},
         {1.0f, 0.25f, 0.7f}},
        {"basin", {-1.6f, 0.0f, 0.9f}, {1.6f, 0.4f, 3.1f}, {0.55f, 0.56f, 0.58f}, {}},
    };
    const glm::vec2 pool = palette_pool_uv;
    const glm::vec2 falling = palette_falling_uv;
    const glm::vec2 neon = palette_cell_uv(palette_neon_cell);
    const glm::vec2 plain = palette_cell_uv(palette_plain_neon_cell);
    // The order of the edges sets which way a quad faces: +x then -z turns the pool upwards, +x
    // then +y turns the rim towards +z. The basin is a solid box, so the pool has to lie above its
    // top to be seen.
    std::vector<PaletteQuad> quads = {
        // The pool, just above the basin, and two crossed curtains of falling water.
        quad({-1.5f, 0.45f, 3.0f}, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}, pool),
        quad({0.0f, 0.45f, 2.5f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.15f, 0.0f}, falling),
        quad({-0.5f, 0.45f, 2.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.15f, 0.0f}, falling),
        // A plain neon rim along the basin's front.
        quad({-1.6f, 0.4f, 3.12f}, {3.2f, 0.0f, 0.0f}, {0.0f, 0.06f, 0.0f}, plain),
    };
    // Neon tubes standing at the roof's four corners, each a fixture of its own.
    for (const float x : {-hx + 1.6f, hx - 1.7f}) {
        for (const float z : {-hz + 0.45f, -0.45f}) {
            quads.push_back(quad({x, roof, z}, {0.1f, 0.0f, 0.0f}, up * 0.6f, neon));
        }
    }
    return palette_model(quads, {0.25f, 0.9f, 1.0f}, boxes);
}

Bytes building_model(glm::vec3 size, glm::vec3 colour) {
    const glm::vec3 half = size * 0.5f;
    std::vector<GlowBox> boxes = {
        {"wall", {-half.x, 0.0f, -half.z}, {half.x, size.y, half.z}, colour, {}}};
    const bool shops = size.y >= 8.0f;
    const float first = shops ? 4.6f : 1.0f;
    const float storey = 3.2f;
    // The cast drops a part storey and max() keeps at least one. A height of 20 gives (20 - 4.6 -
    // 0.5) / 3.2 = 4.66, so 4 storeys, with window bands starting at 5.4, 8.6, 11.8 and 15.
    const int storeys = std::max(1, static_cast<int>((size.y - first - 0.5f) / storey));
    // Dark glass, a warm room light, and below it the signs and the shopfronts: the city's night
    // glow multiplies emissive many times, so these stay dim enough to keep their colour rather
    // than burn white, and the wide shopfronts glow less than the rooms above.
    const glm::vec3 glass(0.08f, 0.09f, 0.11f);
    const glm::vec3 lamp(1.0f, 0.78f, 0.5f);
    const float d = 0.04f;  // how far windows and signs stand off the wall
    // Face 0: -z, 1: +x, 2: +z, 3: -x; each gets a window band per storey.
    for (int face = 0; face < 4; ++face) {
        const bool along_x = face % 2 == 0;
        const float span = (along_x ? half.x : half.z) - 0.6f;
        const float depth = along_x ? half.z : half.x;
        const float sign = face == 0 || face == 3 ? -1.0f : 1.0f;
        // Straddling the wall's face, so the wall never shows through.
        const float near = sign * (depth - d);
        const float far = sign * (depth + d);
        // Gives the low and high corners of a band from y0 to y1, shortened by inset at both ends.
        // On the negative faces far is the smaller number, such as -5.04 against -4.96, so min and
        // max put the corners in order; swapped corners would turn the box inside out.
        const auto box = [&](float y0, float y1, float inset) {
            const float a = span - inset;
            if (along_x) {
                return std::pair{glm::vec3(-a, y0, std::min(near, far)),
                                 glm::vec3(a, y1, std::max(near, far))};
            }
            return std::pair{glm::vec3(std::min(near, far), y0, -a),
                             glm::vec3(std::max(near, far), y1, a)};
        };
        for (int s = 0; s < storeys; ++s) {
            const float y0 = first + static_cast<float>(s) * storey + 0.8f;
            const auto [lo, hi] = box(y0, y0 + 1.5f, 0.0f);
            // Some storeys stay dark, so a lit building is not one block of light.
            const bool lit = (s * 7 + face * 3) % 5 < 3;
            // 7 and 5 share no factor, so three of any five storeys in a row are lit; face 0 goes
            // lit, lit, dark, lit, dark. Lit and dark need different names because grouping keeps
            // one glow per name.
            boxes.push_back({lit ? "window_lit" : "window_dark", lo, hi, glass,
                             lit ? lamp * 0.08f : glm::vec3(0.0f)});
        }
        if (shops) {
            const auto [lo, hi] = box(3.3f, 4.2f, 0.4f);
            boxes.push_back({"shop_sign", lo, hi, {0.3f, 0.08f, 0.2f}, {0.25f, 0.075f, 0.19f}});
            const auto [glo, ghi] = box(0.4f, 2.9f, 0.6f);
            boxes.push_back({"shop_window", glo, ghi, glass, lamp * 0.03f});
        }
    }
    // At a height of 20 this is 25 boxes under five names, hence five primitives on one node.
    return grouped_boxes_model(boxes);
}

}  // namespace kovali::assetgen
