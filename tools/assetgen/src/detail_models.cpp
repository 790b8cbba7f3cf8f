/*
 * Builds a tree with three levels of detail and a wall panel, each returned as finished GLB bytes.
 * Boxes are written into a GlbBuilder, which yields primitives that name their accessors and
 * material by index. Materials, meshes and nodes are likewise tied together by array position, so
 * reordering one of those arrays means changing the numbers that point into it.
 */
#include "kovali/assetgen/detail_models.hpp"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "kovali/assetgen/world_files.hpp"

namespace kovali::assetgen {

namespace {

Json coloured(const char* name, glm::vec3 colour, float roughness) {
    return {{"name", name},
            {"pbrMetallicRoughness",
             {{"baseColorFactor", {colour.r, colour.g, colour.b, 1.0f}},
              {"metallicFactor", 0.0f},
              {"roughnessFactor", roughness}}}};
}

// A box like box_primitive's with texture coordinates: on each face the two axes across it,
// half a unit per metre, v growing downwards on the upright faces as glTF images are read.
Json uv_box_primitive(GlbBuilder& b, glm::vec3 lo, glm::vec3 hi, std::size_t material) {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> indices;
    // Corner numbers are three bits: 4 picks the high x, 2 the high y and 1 the high z, so corner
    // 5 is (hi.x, lo.y, hi.z). Each row runs counter-clockwise seen from outside, which makes the
    // face front-facing in glTF. Rows come in pairs per axis, in the order of face_normals.
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static constexpr float face_normals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                                 {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    constexpr float per_metre = 0.5f;
    for (int f = 0; f < 6; ++f) {
        // Faces share no vertices because each needs its own normals and coordinates: 24 vertices
        // and 36 indices a box.
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        for (int c = 0; c < 4; ++c) {
            const int corner = faces[f][c];
            const glm::vec3 p((corner & 4) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y,
                              (corner & 1) != 0 ? hi.z : lo.z);
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), face_normals[f], face_normals[f] + 3);
            const int axis = f / 2;
            // Coordinates come from the position, not from the box's corner, so a pattern carries
            // on across boxes that touch. A face rising from y = 0 to 2.8 has v from 0 to -1.4,
            // which relies on the texture repeating.
            const glm::vec2 uv = axis == 0   ? glm::vec2(p.z, -p.y)
                                 : axis == 1 ? glm::vec2(p.x, p.z)
                                             : glm::vec2(p.x, -p.y);
            uvs.insert(uvs.end(), {uv.x * per_metre, uv.y * per_metre});
        }
        for (const int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    Json attributes = {{"POSITION", b.add_floats(positions, "VEC3", true)},
                       {"NORMAL", b.add_floats(normals, "VEC3")},
                       {"TEXCOORD_0", b.add_floats(uvs, "VEC2")}};
    const std::size_t index = b.add_u16(indices, "SCALAR");
    return {{"attributes", attributes}, {"indices", index}, {"material", material}};
}

}  // namespace

Bytes tree_model(float height) {
    GlbBuilder b;
    Json& doc = b.document;
    doc["materials"] = Json::array({coloured("bark", {0.30f, 0.20f, 0.12f}, 0.9f),
                                    coloured("tree_crown", {0.16f, 0.38f, 0.14f}, 0.8f)});
    // For a height of 10 the trunk ends at 4.5, while the main crown box, centred at 7 with
    // half-size 3, spans 4 to 10; the overlap hides the trunk's top.
    const float trunk_top = height * 0.45f;
    const float r = height * 0.04f;
    const float crown = height * 0.3f;
    // Each call writes a fresh copy of the trunk, so the near and middle trees hold separate
    // geometry.
    const auto trunk = [&] { return box_primitive(b, {-r, 0.0f, -r}, {r, trunk_top, r}, 0); };
    const auto crown_box = [&](glm::vec3 centre, float half) {
        return box_primitive(b, centre - glm::vec3(half), centre + glm::vec3(half), 1);
    };
    const glm::vec3 middle(0.0f, height - crown, 0.0f);
    Json near_crown = Json::array(
        {crown_box(middle, crown),
         crown_box(middle + glm::vec3(crown * 0.7f, -crown * 0.4f, 0.0f), crown * 0.6f),
         crown_box(middle + glm::vec3(-crown * 0.5f, -crown * 0.3f, crown * 0.5f), crown * 0.6f)});
    Json near_trunk = Json::array({trunk()});
    Json middle_tree = Json::array({trunk(), crown_box(middle, crown)});
    Json far_tree =
        Json::array({box_primitive(b, {-crown, 0.0f, -crown}, {crown, height, crown}, 1)});
    doc["meshes"] = Json::array({{{"primitives", near_trunk}},
                                 {{"primitives", near_crown}},
                                 {{"primitives", middle_tree}},
                                 {{"primitives", far_tree}}});
    // children are node numbers and mesh values are positions in the array above. The near level
    // holds nodes 4 and 5, trunk and crown apart, while the other two levels are one mesh each.
    doc["nodes"] = Json::array({{{"name", "Tree"}, {"children", {1, 2, 3}}},
                                {{"name", "KOVALI_TREE_LOD0_tree"}, {"children", {4, 5}}},
                                {{"name", "KOVALI_TREE_LOD1_tree"}, {"mesh", 2}},
                                {{"name", "KOVALI_TREE_LOD2_tree"}, {"mesh", 3}},
                                {{"name", "trunk"}, {"mesh", 0}},
                                {{"name", "crown"}, {"mesh", 1}}});
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0}}}});
    return b.glb();
}

Bytes trim_panel_model() {
    GlbBuilder b;
    Json& doc = b.document;
    doc["materials"] = Json::array({coloured("NTD_trim", {0.70f, 0.72f, 0.74f}, 0.6f),
                                    coloured("NTD_brass", {0.78f, 0.60f, 0.30f}, 0.4f)});
    // coloured() sets metallic to 0, so it is raised afterwards for the brass, which must stay at
    // index 1.
    doc["materials"][1]["pbrMetallicRoughness"]["metallicFactor"] = 1.0f;
    // The brass strip sits on the trim from 2.8 to 3.0 and is 0.02 deeper on both sides, so it
    // stands proud.
    Json primitives =
        Json::array({uv_box_primitive(b, {-2.0f, 0.0f, -0.1f}, {2.0f, 2.8f, 0.1f}, 0),
                     uv_box_primitive(b, {-2.0f, 2.8f, -0.12f}, {2.0f, 3.0f, 0.12f}, 1)});
    doc["meshes"] = Json::array({{{"primitives", primitives}}});
    doc["nodes"] = Json::array({{{"name", "Panel"}, {"mesh", 0}}});
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0}}}});
    return b.glb();
}

}  // namespace kovali::assetgen
