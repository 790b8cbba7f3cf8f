// Foliage meshes of loaded scenes rebuilt into lumps: which meshes, how many per frame, and
// what the rebuilt mesh carries.
#include "kovali/city/foliage_reshape.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/log/capture.hpp>
#include <engine/log/filter.hpp>
#include <engine/log/log.hpp>
#include <engine/mesh/mesh_plugin.hpp>

namespace {

namespace fo = kovali::foliage;
using engine::mesh::Mesh;

// A closed box of 12 triangles over 8 shared corners: one leaf cluster that qualifies.
void add_box(Mesh& mesh, glm::vec3 lo, glm::vec3 hi, glm::vec2 uv) {
    // Indices are offset by the vertices already present, so several boxes can share one mesh: the
    // second box's corners start at 8.
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    // The bits of i choose the corner: bit 0 picks x, bit 1 y, bit 2 z. Corner 5 is therefore
    // (hi.x, lo.y, hi.z).
    for (std::uint32_t i = 0; i < 8; ++i) {
        mesh.positions.push_back(
            {(i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z});
        // Not the true face normals. They are there because a mesh without normals is not rebuilt
        // at all.
        mesh.normals.push_back({0.0f, 1.0f, 0.0f});
        // One coordinate for the whole box makes it entirely leaf or entirely trunk.
        mesh.uv0.push_back(uv);
    }
    // Corners run counter-clockwise seen from outside, in the order -x, +x, -y, +y, -z, +z. Each
    // face is then split along its first and third corner, which gives 36 indices per box.
    const std::uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        mesh.indices.insert(mesh.indices.end(), {first + f[0], first + f[1], first + f[2]});
        mesh.indices.insert(mesh.indices.end(), {first + f[0], first + f[2], first + f[3]});
    }
}

// Where a box samples the palette texture decides whether NK_pal treats it as leaf. The plain
// foliage names round either kind.
constexpr glm::vec2 leaf_uv{0.5f, 0.15f};
constexpr glm::vec2 trunk_uv{0.1f, 0.1f};

// The base case of these tests: 8 vertices, 36 indices, one lump when rebuilt.
Mesh bush() {
    Mesh mesh;
    add_box(mesh, {0, 0, 0}, {1, 1, 1}, leaf_uv);
    return mesh;
}

class Foliage : public ::testing::Test {
  protected:
    void SetUp() override {
        app.add_plugins(engine::asset::AssetPlugin{}, engine::mesh::MeshPlugin{},
                        fo::FoliagePlugin{});
    }
    fo::MeshStore& meshes() { return app.world().resource_mut<fo::MeshStore>(); }
    const fo::FoliageStats& stats() { return app.world().resource_mut<fo::FoliageStats>(); }
    engine::asset::Handle<Mesh> add(Mesh mesh) { return meshes().add(std::move(mesh)); }
    // Adding a mesh to the store is not enough. It is considered once an entity carries it
    // together with a material name, which this spawns.
    void show(const engine::asset::Handle<Mesh>& mesh, std::string material) {
        app.world().spawn(engine::mesh::Mesh3d{mesh},
                          engine::scene::MaterialName{std::move(material)});
    }
    // Dereferences without a check, so the handle must still be in the store.
    const Mesh& mesh(const engine::asset::Handle<Mesh>& handle) { return *meshes().get(handle); }
    void frame() { ASSERT_TRUE(app.update()); }

    engine::app::App app;
};

TEST_F(Foliage, OnlyTheFoliageMaterialsByTheirExactNames) {
    struct Case {
        const char* name;
        bool rebuilt;
    };
    const Case cases[] = {
        {"NT_Leaves", true},      {"NTD_foliage", true},
        {"NK_fac_plant", true},   {"NT_Street_Leaf", true},
        {"NK_pal", true},         {"nt_leaves", false},
        {"NT_Leaves.001", false}, {"NT_Leave", false},
        {"NK_PAL", false},        {"", false},
        {"NTD_trim", false},
    };
    // Each name gets a mesh of its own, because a mesh that was seen once is not considered again
    // under another name.
    for (const Case& c : cases) {
        const auto handle = add(bush());
        show(handle, c.name);
        frame();
        // A rebuild keeps the 8 loaded vertices and appends new ones, so more than 8 means
        // rebuilt.
        EXPECT_EQ(mesh(handle).positions.size() > 8, c.rebuilt) << c.name;
    }
    EXPECT_EQ(stats().meshes, 5U);
    EXPECT_EQ(stats().lumps, 5U);
}

TEST_F(Foliage, PaletteMeshesRoundOnlyTheirLeafArea) {
    Mesh mixed;
    add_box(mixed, {0, 0, 0}, {1, 1, 1}, leaf_uv);
    // Stands 2 units clear of the first box and shares no corner with it, so the two are separate
    // clusters.
    add_box(mixed, {3, 0, 0}, {4, 1, 1}, trunk_uv);
    const auto handle = add(mixed);
    show(handle, "NK_pal");
    frame();
    const Mesh& rebuilt = mesh(handle);
    EXPECT_EQ(stats().lumps, 1U);
    // All 16 loaded vertices stay, even those of the replaced box, and the lump adds 180.
    EXPECT_EQ(rebuilt.positions.size(), 16U + 180U);
    // The lump's 192 triangles stand in for the leaf box's 12, and the trunk keeps its own 12. The
    // check is fatal because the comparison below steps back 36 indices from the end.
    ASSERT_EQ(rebuilt.indices.size(), (192U + 12U) * 3U);
    // The trunk box is kept as it was, after the lump.
    EXPECT_TRUE(
        std::equal(rebuilt.indices.end() - 36, rebuilt.indices.end(), mixed.indices.begin() + 36));

    // The same mesh as a plain foliage material is rounded whole.
    const auto whole = add(mixed);
    show(whole, "NT_Leaves");
    frame();
    // The counter runs on over the whole app: 1 lump from the palette mesh plus 2 from this one.
    EXPECT_EQ(stats().lumps, 3U);
}

TEST_F(Foliage, WithoutTextureCoordinatesOnlyPlainFoliageIsRebuilt) {
    Mesh bare = bush();
    // Without coordinates a palette mesh offers nothing to tell leaf from trunk, so it is left
    // alone, while the plain names do not need them.
    bare.uv0.clear();
    const auto palette = add(bare);
    const auto leaves = add(bare);
    show(palette, "NK_pal");
    show(leaves, "NT_Leaves");
    frame();
    EXPECT_EQ(mesh(palette).positions.size(), 8U);
    EXPECT_TRUE(mesh(palette).uv0.empty());
    const Mesh& rebuilt = mesh(leaves);
    // The rebuilt mesh has coordinates even though the loaded one had none: zeros for all 188
    // vertices, old and new.
    ASSERT_EQ(rebuilt.uv0.size(), 8U + 180U);
    for (const glm::vec2& uv : rebuilt.uv0) {
        EXPECT_EQ(uv, glm::vec2(0.0f));
    }
}

TEST_F(Foliage, UnfitMeshesStayAsLoaded) {
    Mesh strip = bush();
    strip.topology = engine::mesh::PrimitiveTopology::TriangleStrip;
    Mesh skinned = bush();
    skinned.joint_indices.assign(8, glm::uvec4(0));
    skinned.joint_weights.assign(8, glm::vec4(1, 0, 0, 0));
    Mesh no_normals = bush();
    no_normals.normals.clear();
    // Differs from the qualifying box only in depth, 0.2 instead of 1.
    Mesh thin;
    add_box(thin, {0, 0, 0}, {1, 1, 0.2f}, leaf_uv);
    for (const Mesh* m : {&strip, &skinned, &no_normals, &thin}) {
        // The store receives a copy, so the local mesh remains as the reference for the comparison
        // below.
        const auto handle = add(*m);
        show(handle, "NT_Leaves");
        frame();
        EXPECT_EQ(mesh(handle).positions, m->positions);
        EXPECT_EQ(mesh(handle).indices, m->indices);
    }
    EXPECT_EQ(stats().meshes, 0U);
    // Rejected meshes are remembered as seen too, although none of them counts as rebuilt.
    EXPECT_EQ(stats().seen.size(), 4U);
}

TEST_F(Foliage, NonIndexedMeshesAreRebuiltIndexed) {
    const Mesh indexed = bush();
    Mesh flat;
    // Unrolls the box to one vertex per index, 36 in all. No corner is shared by index any more,
    // yet the result must still be a single lump of 192 triangles.
    for (const std::uint32_t i : indexed.indices) {
        flat.positions.push_back(indexed.positions[i]);
        flat.normals.push_back(indexed.normals[i]);
        flat.uv0.push_back(indexed.uv0[i]);
    }
    const auto handle = add(flat);
    show(handle, "NT_Leaves");
    frame();
    const Mesh& rebuilt = mesh(handle);
    EXPECT_EQ(rebuilt.positions.size(), 36U + 180U);
    EXPECT_EQ(rebuilt.indices.size(), 192U * 3U);
}

TEST_F(Foliage, TangentsAreMadeAnewOnlyWhereTheMeshHadThem) {
    Mesh with = bush();
    with.tangents.assign(8, glm::vec4(1, 0, 0, 1));
    with.uv1.assign(8, glm::vec2(0.25f));
    // The second coordinate set and custom attributes are not carried over. They are filled here
    // so that their absence after the rebuild means something.
    with.custom_attributes.push_back({"_WIND", 1, std::vector<float>(8, 0.5f)});
    const auto tangent = add(with);
    const auto plain = add(bush());
    show(tangent, "NT_Leaves");
    show(plain, "NT_Leaves");
    frame();
    const Mesh& rebuilt = mesh(tangent);
    // Fatal, since the loop indexes tangents by position.
    ASSERT_EQ(rebuilt.tangents.size(), rebuilt.positions.size());
    EXPECT_TRUE(rebuilt.uv1.empty());
    EXPECT_TRUE(rebuilt.custom_attributes.empty());
    for (std::size_t i = 0; i < rebuilt.positions.size(); ++i) {
        const glm::vec3 n = rebuilt.normals[i];
        const glm::vec3 t(rebuilt.tangents[i]);
        EXPECT_NEAR(glm::length(t), 1.0f, 1e-5f) << i;
        // Each tangent is unit length and lies at right angles to its vertex normal, for the kept
        // vertices as well as the new ones.
        EXPECT_NEAR(glm::dot(t, n), 0.0f, 1e-5f) << i;
        EXPECT_EQ(rebuilt.tangents[i].w, 1.0f) << i;
    }
    EXPECT_TRUE(mesh(plain).tangents.empty());
    EXPECT_FALSE(mesh(plain).normals.empty());
}

TEST(FoliageTangent, FollowsTheSignOfZ) {
    struct Case {
        glm::vec3 normal;
        glm::vec4 tangent;
    };
    // 0.0 and -0.0 compare equal, so a plain z < 0 test would treat those two rows alike. The sign
    // bit itself has to decide: y is 1 for 0.0 and -1 for -0.0.
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0, 1}},   {{0, 0, 0.0f}, {0, 1, 0, 1}}, {{0, 0, -0.0f}, {0, -1, 0, 1}},
        {{0, 0, -1}, {0, -1, 0, 1}}, {{1, 0, 0}, {0, 1, 0, 1}},    {{0, 1, 0}, {0, 0, -1, 1}},
    };
    for (const Case& c : cases) {
        const glm::vec4 t = fo::basis_tangent(c.normal);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(t[i], c.tangent[i]) << c.normal.x << c.normal.y << c.normal.z;
        }
    }
    // A NaN in the normal must come through in the tangent, not turn into a plausible direction.
    EXPECT_TRUE(std::isnan(fo::basis_tangent({0, 0, std::nanf("")}).y));
}

TEST_F(Foliage, SixMeshesPerFrameNewestFirst) {
    std::vector<engine::asset::Handle<Mesh>> handles;
    // All twenty are queued before the first frame, so the order below is that of a full queue.
    for (int i = 0; i < 20; ++i) {
        handles.push_back(add(bush()));
        show(handles.back(), "NT_Leaves");
    }
    const auto rebuilt = [&](std::size_t i) { return mesh(handles[i]).positions.size() > 8; };
    // Six a frame until the fourth, which has only 2 left. The fifth finds nothing and must not
    // count any mesh twice.
    const std::size_t totals[] = {6, 12, 18, 20, 20};
    for (const std::size_t total : totals) {
        frame();
        EXPECT_EQ(stats().meshes, total);
        // The last queued go first.
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // After the first frame the total is 6, so meshes 14 to 19 are done and 0 to 13 still
            // wait.
            EXPECT_EQ(rebuilt(i), i >= handles.size() - total) << i << " after " << total;
        }
    }
}

TEST_F(Foliage, ASharedMeshIsRebuiltOnce) {
    const auto handle = add(bush());
    show(handle, "NT_Leaves");
    // The same mesh under a second foliage name. Every vertex is leaf, so either name alone would
    // give one lump.
    show(handle, "NK_pal");
    frame();
    // The extra frame gives a mesh queued twice the chance to be rebuilt again.
    frame();
    EXPECT_EQ(stats().meshes, 1U);
    EXPECT_EQ(mesh(handle).positions.size(), 8U + 180U);
    // A later entity with the same mesh does not queue it again.
    show(handle, "NT_Leaves");
    frame();
    EXPECT_EQ(stats().meshes, 1U);
    EXPECT_TRUE(stats().queue.empty());
}

TEST_F(Foliage, RebuiltMeshesCarryVertexColoursAndSayWhatTheyDid) {
    Mesh loaded = bush();
    // A uniform colour other than white, so the white found on the kept vertices below cannot be
    // the loaded one.
    loaded.colors.assign(8, glm::vec4(0.2f, 0.3f, 0.4f, 1.0f));
    const auto handle = add(loaded);
    show(handle, "NT_Street_Leaf");
    // The filter is shared by the whole process. It lets the foliage debug line through for one
    // frame and is put back before any fatal check of this test could return early.
    engine::log::set_filter(*engine::log::Filter::parse("info,foliage=debug"));
    engine::log::Capture capture;
    frame();
    engine::log::set_filter(engine::log::Filter{});
    const Mesh& rebuilt = mesh(handle);
    ASSERT_EQ(rebuilt.colors.size(), rebuilt.positions.size());
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rebuilt.colors[i], glm::vec4(1.0f));
    }
    // Index 8 is the first vertex the lump added, and it carries a colour other than white.
    EXPECT_NE(rebuilt.colors[8], glm::vec4(1.0f));
    EXPECT_TRUE(capture.contains(engine::log::Level::Debug, "foliage",
                                 "FOLIAGE_RESHAPED lumps=1 triangles=192 total_meshes=1"));
}

TEST_F(Foliage, AMeshGoneBeforeItsTurnIsPassedOver) {
    std::vector<engine::asset::Handle<Mesh>> handles;
    for (int i = 0; i < 7; ++i) {
        handles.push_back(add(bush()));
        show(handles.back(), "NT_Leaves");
    }
    // Mesh 6 was queued last and so comes up first. Its entity and its place in the queue remain.
    meshes().remove(handles[6].id());
    frame();
    // The missing mesh took one of the six turns.
    EXPECT_EQ(stats().meshes, 5U);
    // Meshes 5 to 1 were done in the first frame, which leaves mesh 0 for this one.
    frame();
    EXPECT_EQ(stats().meshes, 6U);
}

}  // namespace
