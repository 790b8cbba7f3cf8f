/*
 * Builds a bush as one GLB with a trunk mesh and a leaves mesh, both made of boxes scaled to the
 * requested size. Boxes gather in a Primitive's arrays, and write() then copies the arrays into a
 * GlbBuilder and returns the glTF primitive for them. Boxes have to be added before write(), since
 * later ones would not reach the builder.
 */
#include "kovali/assetgen/foliage_models.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace kovali::assetgen {

namespace {

// Positions and normals grow in step, three floats each per vertex, and indices count from the
// start of this Primitive. A box adds 54 vertices, so 16-bit indices are enough for 1213 boxes.
struct Primitive {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint16_t> indices;

    // A box whose faces are split into 2 x 2 cells: corner-sharing leaf triangles, enough of
    // them for a smooth lump.
    void box(glm::vec3 lo, glm::vec3 hi) {
        const glm::vec3 size = hi - lo;
        // Each face: its normal axis and sign, and the two axes across it.
        struct Face {
            int axis;
            bool high;
            int u;
            int v;
        };
        // u and v are ordered so that u cross v points out of the box: on the low x face, z cross
        // y gives -x. Swapping a pair would turn that face's triangles inside out.
        static constexpr std::array<Face, 6> faces{{{0, false, 2, 1},
                                                    {0, true, 1, 2},
                                                    {1, false, 0, 2},
                                                    {1, true, 2, 0},
                                                    {2, false, 1, 0},
                                                    {2, true, 0, 1}}};
        constexpr int cells = 2;
        for (const Face& f : faces) {
            const auto base = static_cast<std::uint16_t>(positions.size() / 3);
            for (int j = 0; j <= cells; ++j) {
                for (int i = 0; i <= cells; ++i) {
                    glm::vec3 p = lo;
                    p[f.axis] = f.high ? hi[f.axis] : lo[f.axis];
                    p[f.u] += size[f.u] * static_cast<float>(i) / cells;
                    p[f.v] += size[f.v] * static_cast<float>(j) / cells;
                    glm::vec3 n(0.0f);
                    n[f.axis] = f.high ? 1.0f : -1.0f;
                    positions.insert(positions.end(), {p.x, p.y, p.z});
                    normals.insert(normals.end(), {n.x, n.y, n.z});
                }
            }
            for (int j = 0; j < cells; ++j) {
                for (int i = 0; i < cells; ++i) {
                    // Vertices lie in rows of three, so one step along v adds 3. The cell i = 1, j
                    // = 0 has its corners at base + 1, 2, 4 and 5 and is cut along the diagonal
                    // from 1 to 5.
                    const auto v00 = static_cast<std::uint16_t>(base + j * (cells + 1) + i);
                    const auto v10 = static_cast<std::uint16_t>(v00 + 1);
                    const auto v01 = static_cast<std::uint16_t>(v00 + cells + 1);
                    const auto v11 = static_cast<std::uint16_t>(v01 + 1);
                    indices.insert(indices.end(), {v00, v10, v11, v00, v11, v01});
                }
            }
        }
    }

    Json write(GlbBuilder& b, std::size_t material) const {
        Json attributes = {{"POSITION", b.add_floats(positions, "VEC3", true)},
                           {"NORMAL", b.add_floats(normals, "VEC3")}};
        return {{"attributes", attributes},
                {"indices", b.add_u16(indices, "SCALAR")},
                {"material", material}};
    }
};

Json material(const char* name, glm::vec3 colour, float roughness) {
    return {{"name", name},
            {"pbrMetallicRoughness",
             {{"baseColorFactor", {colour.r, colour.g, colour.b, 1.0f}},
              {"metallicFactor", 0.0f},
              {"roughnessFactor", roughness}}}};
}

}  // namespace

Bytes bush_model(glm::vec3 size) {
    const glm::vec3 s = size;
    Primitive trunk;
    trunk.box({-0.06f * s.x, 0.0f, -0.06f * s.z}, {0.06f * s.x, 0.3f * s.y, 0.06f * s.z});
    Primitive leaves;
    // The lumps overlap, and the first starts at 0.2 of the height while the trunk reaches 0.3, so
    // no gap shows between them. The third takes the bush to its full height.
    leaves.box({-0.4f * s.x, 0.2f * s.y, -0.3f * s.z}, {0.2f * s.x, 0.85f * s.y, 0.3f * s.z});
    leaves.box({0.1f * s.x, 0.25f * s.y, -0.22f * s.z}, {0.5f * s.x, 0.7f * s.y, 0.18f * s.z});
    leaves.box({-0.16f * s.x, 0.6f * s.y, -0.18f * s.z}, {0.18f * s.x, 1.0f * s.y, 0.22f * s.z});
    GlbBuilder b;
    Json& doc = b.document;
    doc["materials"] = Json::array({material("NT_Bark", {0.32f, 0.22f, 0.14f}, 0.9f),
                                    material("NT_Leaves", {0.22f, 0.5f, 0.16f}, 0.8f)});
    // The numbers passed to write() are places in the materials array above, bark at 0 and leaves
    // at 1.
    doc["meshes"] =
        Json::array({{{"name", "Trunk"}, {"primitives", Json::array({trunk.write(b, 0)})}},
                     {{"name", "Leaves"}, {"primitives", Json::array({leaves.write(b, 1)})}}});
    doc["nodes"] = Json::array({{{"name", "Bush"}, {"children", {1, 2}}},
                                {{"name", "Trunk"}, {"mesh", 0}},
                                {{"name", "Leaves"}, {"mesh", 1}}});
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", {0}}}});
    return b.glb();
}

}  // namespace kovali::assetgen
