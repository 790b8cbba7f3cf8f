// What the render plugin reads from the world each frame, without a GPU: which meshes are drawn
// (visibility through the hierarchy, layers, ranges, culling, batches), asset uploads, lights and
// cameras.
#include <map>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/light_units.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/render/visibility.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/image.hpp>

namespace engine::render {
namespace {

// A headless app (the render plugin without a window draws nothing but still propagates
// visibility) whose mesh and material assets have made-up GPU copies: mesh asset n is
// MeshHandle n + 1, and so on.
class WorldExtraction : public ::testing::Test {
  protected:
    // Replaces the GPU uploads with lookups in the handle maps. The functions read the maps when
    // called, so a test can change a handle later. at() throws for an asset that was not
    // registered through add_mesh or add_material.
    void SetUp() override {
        app.add_plugins(asset::AssetPlugin{}, transform::TransformPlugin{}, mesh::MeshPlugin{},
                        RenderPlugin{});
        table.upload_mesh = [this](asset::AssetId<mesh::Mesh> id) {
            ++mesh_uploads;
            // The last value marks an upload as refused for good. A handle of 0 with false means
            // that there is no copy yet, and the table asks again next time.
            return RenderAssetTable::Upload{MeshHandle{mesh_handles.at(id.index)}, {}, false};
        };
        table.upload_material = [this](asset::AssetId<mesh::StandardMaterial> id) {
            ++material_uploads;
            return RenderAssetTable::Upload{
                {}, MaterialHandle{material_handles.at(id.index)}, false};
        };
    }
    asset::Handle<mesh::Mesh> add_mesh() {
        auto handle = app.world().resource_mut<asset::Assets<mesh::Mesh>>().add(mesh::Mesh{});
        // The right side of an assignment is evaluated first, so size() is read before operator[]
        // inserts the key. The first mesh gets 1, which leaves 0 free to mean "no copy".
        mesh_handles[handle.id().index] = static_cast<std::uint32_t>(mesh_handles.size() + 1);
        meshes.push_back(handle);
        return handle;
    }
    asset::Handle<mesh::StandardMaterial> add_material() {
        auto handle = app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>().add({});
        // Numbered from 1 like the meshes; the empty handle remains for draws without a material.
        material_handles[handle.id().index] =
            static_cast<std::uint32_t>(material_handles.size() + 1);
        materials.push_back(handle);
        return handle;
    }
    // The mesh and material arguments are positions in the fixture's lists, filled up to that
    // position on demand. Two calls with the same numbers share their assets, and calls that leave
    // them out all use mesh 0 and material 0.
    ecs::Entity spawn(glm::vec3 at, std::size_t mesh = 0, std::size_t material = 0) {
        while (meshes.size() <= mesh) {
            add_mesh();
        }
        while (materials.size() <= material) {
            add_material();
        }
        return app.world().spawn(mesh::Mesh3d{meshes[mesh]},
                                 mesh::MeshMaterial3d{materials[material]},
                                 transform::Transform::from_translation(at));
    }
    // Runs a whole app update first, because visibility and world transforms are propagated there
    // and extract_meshes reads the results. The returned vector is the fixture's own and is
    // refilled by the next call, so a result to be kept has to be copied.
    std::vector<DrawItem>& extract() {
        EXPECT_TRUE(app.update().has_value());
        extract_meshes(app.world(), table, items);
        return items;
    }
    // The draws of a camera at (0, 0, 10) looking at the origin, with unit spheres as bounds.
    DrawList draws(std::uint32_t layers = 1, glm::vec3 bounds_centre = glm::vec3(0)) {
        extract();
        const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
        // One entry more than there are handles, because handles count from 1 and index the array
        // directly.
        std::vector<BoundingSphere> bounds(mesh_handles.size() + 1, {bounds_centre, 0.5F});
        // Zero for each material means no blending, so the draws land in the opaque list that the
        // tests count.
        const std::vector<std::uint8_t> blends(material_handles.size() + 1, 0);
        DrawList list;
        extract_draws(
            {glm::perspective(0.8F, 1.0F, 0.1F, 100.0F) * view, {0, 0, 10}, layers, bounds, blends},
            items, list);
        return list;
    }

    app::App app;
    RenderAssetTable table;
    // Keyed by asset index. Setting a value to 0 makes the asset look as if its upload cannot be
    // made yet.
    std::unordered_map<std::uint64_t, std::uint32_t> mesh_handles;
    std::unordered_map<std::uint64_t, std::uint32_t> material_handles;
    std::vector<asset::Handle<mesh::Mesh>> meshes;
    std::vector<asset::Handle<mesh::StandardMaterial>> materials;
    // Shared by extract() and the tests: the draw lists hold indices into this vector, so they are
    // valid only until the next extraction.
    std::vector<DrawItem> items;
    int mesh_uploads = 0;
    int material_uploads = 0;
};

TEST_F(WorldExtraction, VisibilityIsInheritedDownTheHierarchy) {
    struct Case {
        const char* name;
        // An empty optional leaves the entity without a Visibility component, which has to act
        // like Inherited.
        std::optional<Visibility> grandparent, parent, child;
        bool drawn;
    };
    using enum Visibility;
    // The nearest entity that says Hidden or Visible decides. In the sixth case the parent's
    // Visible stops the root's Hidden from reaching the child, which says nothing itself.
    const Case cases[] = {
        {"nothing said", {}, {}, {}, true},
        {"hidden root", Hidden, {}, {}, false},
        {"hidden parent", {}, Hidden, Inherited, false},
        {"hidden child", {}, {}, Hidden, false},
        {"visible child of a hidden parent", {}, Hidden, Visible, true},
        {"inheriting below a visible parent of a hidden root", Hidden, Visible, {}, true},
        {"hidden below a visible parent", {}, Visible, Hidden, false},
    };
    for (const Case& c : cases) {
        const ecs::Entity grandparent = app.world().spawn(transform::Transform{});
        const ecs::Entity parent = app.world().spawn(transform::Transform{});
        // Only the child has a mesh, so the extraction yields one item or none.
        const ecs::Entity child = spawn({0, 0, 0});
        (void)app.world().set_parent(parent, grandparent);
        (void)app.world().set_parent(child, parent);
        for (auto [entity, visibility] : {std::pair{grandparent, c.grandparent},
                                          std::pair{parent, c.parent}, std::pair{child, c.child}}) {
            if (visibility) {
                app.world().insert(entity, *visibility);
            }
        }
        // A hidden entity gets no item at all, rather than an item marked invisible.
        EXPECT_EQ(extract().size(), c.drawn ? 1U : 0U) << c.name;
        // Removes all three entities; a visible child left over would be counted in the next case.
        app.world().despawn_recursive(grandparent);
    }
}

TEST_F(WorldExtraction, LayerMasksMeetTheCamerasLayers) {
    struct Case {
        std::optional<std::uint32_t> mesh;
        std::uint32_t camera;
        bool drawn;
    };
    // A mesh is drawn when its mask and the camera's share a bit: 6 & 4 = 4 is drawn, 6 & 1 = 0 is
    // not. Without the component the mask counts as 1. A mask of 0 matches no camera, not even one
    // with all bits set.
    const Case cases[] = {{{}, 1, true}, {{}, 2, false}, {2U, 1, false},   {2U, 2, true},
                          {6U, 4, true}, {6U, 1, false}, {0U, ~0U, false}, {1U << 31, ~0U, true}};
    for (const Case& c : cases) {
        const ecs::Entity e = spawn({0, 0, 0});
        if (c.mesh) {
            app.world().insert(e, RenderLayers{*c.mesh});
        }
        EXPECT_EQ(draws(c.camera).opaque.size(), c.drawn ? 1U : 0U)
            << c.mesh.value_or(99) << " / " << c.camera;
        app.world().despawn(e);
    }
}

TEST_F(WorldExtraction, FrustumCullingAtTheEdgesOfTheView) {
    // The view's half width at the origin is 10 * tan(0.4) = 4.23; bounds have radius 0.5.
    struct Case {
        glm::vec3 at;
        bool drawn;
    };
    // The side planes slant, so what counts is the distance at right angles to them: (4.7 - 4.23)
    // * cos(0.4) = 0.43 is below the radius of 0.5, while 4.9 gives 0.62. The near plane lies at z
    // = 9.9 and the far one at z = -90, so 9.95 and -90.4 still touch while 10.5 and -90.6 do not.
    const Case cases[] = {
        {{4.7F, 0, 0}, true},                             // the sphere still reaches in
        {{4.9F, 0, 0}, false},                            // entirely outside on the right
        {{0, -4.7F, 0}, true},                            // at the bottom edge
        {{0, -4.9F, 0}, false},  {{0, 0, 10.5F}, false},  // behind the camera
        {{0, 0, 9.95F}, true},                            // touching the near plane
        {{0, 0, -90.4F}, true},                           // touching the far plane
        {{0, 0, -90.6F}, false},                          // beyond it
    };
    for (const Case& c : cases) {
        const ecs::Entity e = spawn(c.at);
        const DrawList list = draws();
        EXPECT_EQ(list.opaque.size(), c.drawn ? 1U : 0U) << glm::length(c.at) << " " << c.at.x;
        // A rejected draw is counted, so a mesh missing for another reason would not pass as
        // culled.
        EXPECT_EQ(list.culled, c.drawn ? 0U : 1U);
        // An opt-out is drawn anywhere.
        app.world().insert(e, NoFrustumCulling{});
        // The same entity is extracted again with the opt-out, so the cases outside the view turn
        // from culled to drawn.
        EXPECT_EQ(draws().opaque.size(), 1U);
        app.world().despawn(e);
    }
}

TEST_F(WorldExtraction, VisibilityRangesCountFromTheCamera) {
    // The camera stands 10 m from the origin.
    struct Case {
        float start, end;
        bool drawn;
    };
    // The start belongs to the range and the end does not: at 10 m the range 10..20 draws and
    // 0..10 does not. Two ranges that meet at 10 therefore draw exactly one of their meshes there.
    const Case cases[] = {
        {0, 11, true}, {0, 10, false}, {9, 20, true}, {10, 20, true}, {10.5F, 20, false}};
    for (const Case& c : cases) {
        const ecs::Entity e = spawn({0, 0, 0});
        app.world().insert(e, VisibilityRange{c.start, c.end});
        const DrawList list = draws();
        EXPECT_EQ(list.opaque.size(), c.drawn ? 1U : 0U) << c.start << ".." << c.end;
        // Draws left out by their range go into the same counter as those outside the view.
        EXPECT_EQ(list.culled, c.drawn ? 0U : 1U);
        app.world().despawn(e);
    }
}

TEST_F(WorldExtraction, VisibilityRangesCountToTheEntityOrigin) {
    // The mesh's bounds lie 6 m in front of its origin, 4 m from the camera; the origin is 10 m
    // away, and ranges meeting there hand the mesh from one to the next.
    struct Case {
        float start, end;
        bool drawn;
    };
    // Measured to the bounds, 4 m away, the ranges 0..5 and 0..10 would both draw. Measured to the
    // origin, 10 m away, neither does and 10..20 takes over.
    const Case cases[] = {{0, 5, false}, {0, 10, false}, {10, 20, true}, {0, 10.5F, true}};
    for (const Case& c : cases) {
        const ecs::Entity e = spawn({0, 0, 0});
        app.world().insert(e, VisibilityRange{c.start, c.end});
        // The bounds are moved by the argument of draws() and the entity stays at the origin,
        // which separates the two distances.
        EXPECT_EQ(draws(1, {0, 0, 6}).opaque.size(), c.drawn ? 1U : 0U) << c.start << ".." << c.end;
        app.world().despawn(e);
    }
}

TEST_F(WorldExtraction, EqualMeshAndMaterialFormOneBatch) {
    // Meshes 0 and 1, materials 0 and 1, spawned interleaved.
    spawn({-1, 0, 0}, 0, 0);
    spawn({1, 0, 0}, 1, 0);
    spawn({0, 1, 0}, 0, 0);
    spawn({0, -1, 0}, 0, 1);
    spawn({2, 0, 0}, 0, 0);
    const ecs::Entity refusing = spawn({-2, 0, 0}, 0, 0);
    // The handles equal those of three other entities, yet the differing shadow setting has to
    // keep this one out of their batch.
    app.world().insert(refusing, NotShadowReceiver{});
    const ecs::Entity morphed = spawn({0, 2, 0}, 0, 0);
    // Morph weights belong to a single entity, so this one needs a batch of its own in spite of
    // equal handles.
    app.world().insert(morphed, mesh::MorphWeights{{0.5F}});
    const DrawList list = draws();
    ASSERT_EQ(list.opaque.size(), 7U);
    std::vector<std::uint32_t> sizes;
    for (const Batch& batch : list.opaque_batches) {
        sizes.push_back(batch.count);
    }
    // Mesh 0 with material 0 three times; the one that refuses shadows, the morphed one, then
    // mesh 1 and material 1 alone.
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{1, 3, 1, 1, 1}));
    // Each batch has to start where the one before it ended, beginning at 0. With the sizes above
    // adding up to 7, the batches cover the whole list with no gap or overlap.
    std::uint32_t covered = 0;
    for (const Batch& batch : list.opaque_batches) {
        EXPECT_EQ(batch.first, covered);
        covered += batch.count;
        // Two steps of lookup: a batch names positions in the opaque list, and that list holds
        // indices into items.
        const DrawItem& head = items[list.opaque[batch.first]];
        for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
            EXPECT_EQ(items[list.opaque[i]].mesh, head.mesh);
            EXPECT_EQ(items[list.opaque[i]].material, head.material);
        }
    }
}

TEST_F(WorldExtraction, AssetsAreUploadedOnceAndMissingOnesAreAskedForAgain) {
    // i % 2 alternates between two meshes while the material stays the same, so five entities need
    // two mesh uploads and one material upload. The second extraction must add none.
    for (int i = 0; i < 5; ++i) {
        spawn({static_cast<float>(i), 0, 0}, i % 2, 0);
    }
    EXPECT_EQ(extract().size(), 5U);
    EXPECT_EQ(extract().size(), 5U);
    EXPECT_EQ(mesh_uploads, 2);
    EXPECT_EQ(material_uploads, 1);

    // An upload that cannot be made yet draws nothing and is tried again each frame; a refused
    // one is not asked for again.
    const auto pending = add_mesh();
    const auto refused = add_mesh();
    mesh_handles[pending.id().index] = 0;
    app.world().spawn(mesh::Mesh3d{pending}, transform::Transform{});
    app.world().spawn(mesh::Mesh3d{refused}, transform::Transform{});
    // From here no mesh gets a copy. The five entities above still draw because the table already
    // keeps their handles and does not ask for them.
    table.upload_mesh = [&, this](asset::AssetId<mesh::Mesh> id) {
        ++mesh_uploads;
        return RenderAssetTable::Upload{{}, {}, id == refused.id()};
    };
    mesh_uploads = 0;
    EXPECT_EQ(extract().size(), 5U);
    EXPECT_EQ(extract().size(), 5U);
    // Two for the pending mesh, one in each frame, and one for the refused mesh in the first frame
    // only.
    EXPECT_EQ(mesh_uploads, 3);
    // Forgotten (the asset changed): asked for again.
    table.forget_mesh(refused.id());
    extract();
    // Two more than before: the pending mesh is asked for as usual, and the forgotten one loses
    // its refusal and is asked for once more.
    EXPECT_EQ(mesh_uploads, 5);
}

// Draws handed to the shader warm-up follow the entities' items, hidden: none of them is
// drawn, and one whose assets have no GPU copy yet waits for them.
TEST_F(WorldExtraction, WarmUpDrawsComeHiddenOnceTheirAssetsHaveCopies) {
    spawn({0, 0, 0}, 0, 0);
    const auto waiting = add_mesh();
    // A handle of 0 stands for an upload that cannot be made yet, so the draw using this mesh is
    // held back.
    mesh_handles[waiting.id().index] = 0;
    const auto later = add_mesh();
    const auto kept = add_material();
    const auto other = add_material();
    auto& warm = app.world().resource_mut<ShaderWarmupDraws>().draws;
    // The draw that has to wait is queued in the middle, which shows that the one behind it still
    // comes through.
    warm.push_back({.mesh = later, .material = kept, .receives_shadows = true});
    warm.push_back({.mesh = waiting, .material = kept, .receives_shadows = true});
    warm.push_back({.mesh = meshes[0], .material = other, .receives_shadows = false});
    // The order matters: extract() refills the items, and extract_warmup_draws then appends to
    // them. The other way round the warm-up draws would be lost.
    extract();
    extract_warmup_draws(app.world(), table, items);
    ASSERT_EQ(items.size(), 3U);
    EXPECT_TRUE(items[0].visible);
    struct Expected {
        std::uint32_t mesh;
        std::uint32_t material;
        bool receives_shadows;
    };
    const Expected expected[] = {
        {mesh_handles[later.id().index], material_handles[kept.id().index], true},
        {mesh_handles[meshes[0].id().index], material_handles[other.id().index], false}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Item 0 belongs to the entity, so the warm-up draws begin at 1, in the order of the queue
        // without the waiting one.
        const DrawItem& item = items[i + 1];
        EXPECT_EQ(item.mesh.id, expected[i].mesh) << i;
        EXPECT_EQ(item.material.id, expected[i].material) << i;
        EXPECT_FALSE(item.visible) << i;
        // Hidden from the camera is not enough: a caster would still show up through its shadow.
        EXPECT_FALSE(item.casts_shadows) << i;
        EXPECT_EQ(item.receives_shadows, expected[i].receives_shadows) << i;
    }
    const std::vector<BoundingSphere> bounds(mesh_handles.size() + 1, {glm::vec3(0), 0.5F});
    const std::vector<std::uint8_t> blends(material_handles.size() + 1, 0);
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    DrawList list;
    // Called directly because draws() would run extract() again and drop the warm-up items from
    // the list.
    extract_draws(
        {glm::perspective(0.8F, 1.0F, 0.1F, 100.0F) * view, {0, 0, 10}, 1, bounds, blends}, items,
        list);
    EXPECT_EQ(list.opaque, std::vector<std::uint32_t>{0}) << "only the entity's item is drawn";
    // The waiting mesh gets its copy: its draw comes.
    mesh_handles[waiting.id().index] = 9;
    extract();
    extract_warmup_draws(app.world(), table, items);
    // The entity's item and all three queued draws: extraction leaves the queue in place, so the
    // two that came before come again.
    EXPECT_EQ(items.size(), 4U);
}

TEST(RenderAssetEntries, KeepEveryEntryThroughGrowthAndRemovals) {
    // Against a plain map, with removals from the middle of probe runs.
    RenderAssetTable::Entries entries;
    std::map<std::uint64_t, std::uint32_t> reference;
    // A fixed start value makes the run the same each time, so a failing step can be found again.
    std::uint64_t state = 12345;
    for (int step = 0; step < 20000; ++step) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Taken from the upper bits, because the low bits of a generator that wraps at a power of
        // two repeat after short periods. With 3000 keys for 20000 steps, many keys are set,
        // removed and set again.
        const std::uint64_t index = (state >> 33) % 3000;
        // About one step in three removes a key, so the table grows while gaps open up inside it.
        if ((state >> 20) % 3 == 0) {
            const auto it = reference.find(index);
            // erase returns the handle it removed, or 0 if the key was absent. That is unambiguous
            // here because the stored handles start at 1.
            EXPECT_EQ(entries.erase(index), it == reference.end() ? 0U : it->second);
            if (it != reference.end()) {
                reference.erase(it);
            }
        } else {
            // Each step stores a different number, so a stale value left behind by an overwrite
            // would be noticed.
            const auto handle = static_cast<std::uint32_t>(step + 1);
            entries.set(index, {handle, false});
            reference[index] = handle;
        }
    }
    // The count catches entries visited twice or left out, and at() throws for a key that should
    // have been removed.
    std::size_t seen = 0;
    entries.for_each([&](std::uint64_t index, const RenderAssetTable::Entry& entry) {
        ++seen;
        EXPECT_EQ(reference.at(index), entry.handle);
    });
    EXPECT_EQ(seen, reference.size());
    // Looks up each possible key, including absent ones, for which find has to end its search and
    // return null.
    for (std::uint64_t index = 0; index < 3000; ++index) {
        const RenderAssetTable::Entry* entry = entries.find(index);
        EXPECT_EQ(entry != nullptr, reference.contains(index)) << index;
    }
}

TEST_F(WorldExtraction, MeshesWithoutMaterialDrawTheDefaultOneAndSkinsArePosed) {
    const auto shape = add_mesh();
    const ecs::Entity joint = app.world().spawn(transform::Transform::from_xyz(0, 2, 0));
    // The joints and the inverse bind matrices are parallel lists: matrix i belongs to joint i.
    // The joint is not a child of the skinned entity, so its world position has to be brought into
    // the model's space.
    const ecs::Entity skinned =
        app.world().spawn(mesh::Mesh3d{shape}, transform::Transform::from_xyz(1, 0, 0),
                          mesh::SkinnedMesh{{joint}, {glm::translate(glm::mat4(1), {0, -1, 0})}});
    // The joint has no mesh and gives no item.
    ASSERT_EQ(extract().size(), 1U);
    // The empty handle selects the default material, so a missing material does not hold the draw
    // back.
    EXPECT_EQ(items[0].material, MaterialHandle{});
    ASSERT_EQ(items[0].joints.size(), 1U);
    // Joint space to model space: (into the model) * joint at (0, 2, 0) * inverse bind.
    const glm::vec3 moved = glm::vec3(items[0].joints[0] * glm::vec4(0, 0, 0, 1));
    // Step by step, the origin goes to (0, -1, 0) by the inverse bind, to (0, 1, 0) by the joint
    // and to (-1, 1, 0) by undoing the mesh's place at x = 1. These are whole numbers, so exact
    // comparison works.
    EXPECT_EQ(moved, glm::vec3(-1, 1, 0));
    (void)skinned;
}

TEST_F(WorldExtraction, MorphWeightsComeFromTheMeshOrItsNode) {
    // The node carries weights but no mesh; its child, which has no weights of its own, has to
    // take them from here.
    const ecs::Entity node = app.world().spawn(transform::Transform{}, mesh::MorphWeights{{0.25F}});
    const ecs::Entity primitive = spawn({0, 0, 0});
    (void)app.world().set_parent(primitive, node);
    const ecs::Entity own = spawn({1, 0, 0});
    app.world().insert(own, mesh::MorphWeights{{1.0F, 0.5F}});
    spawn({2, 0, 0});
    ASSERT_EQ(extract().size(), 3U);
    // The items are expected in the order of spawning: the child of the node, the mesh with its
    // own weights, then the one with none.
    EXPECT_EQ(items[0].morph_weights, std::vector<float>{0.25F});
    EXPECT_EQ(items[1].morph_weights, (std::vector<float>{1.0F, 0.5F}));
    EXPECT_TRUE(items[2].morph_weights.empty());
}

TEST_F(WorldExtraction, LightsArePlacedByTheirTransforms) {
    // Normalised because the extracted direction is compared with it as a unit vector.
    const glm::vec3 down_x = glm::normalize(glm::vec3(1, -1, 0));
    DirectionalLight sun;
    sun.illuminance = 7.0F;
    // A light shines along the -Z axis of its transform, and the look-at rotation turns that axis
    // onto down_x.
    app.world().spawn(
        sun, transform::Transform::from_rotation(glm::quatLookAtRH(down_x, glm::vec3(0, 1, 0))));
    app.world().spawn(PointLight{}, transform::Transform::from_xyz(1, 2, 3));
    // In the same place as the visible one and with equal settings, so only the count can tell
    // whether the hidden light was left out.
    app.world().spawn(PointLight{}, transform::Transform::from_xyz(1, 2, 3), Visibility::Hidden);
    const ecs::Entity lamp = app.world().spawn(transform::Transform::from_xyz(0, 5, 0));
    const ecs::Entity spot = app.world().spawn(SpotLight{}, transform::Transform{});
    (void)app.world().set_parent(spot, lamp);
    app.world().resource_mut<AmbientLight>().brightness = 0.25F;
    // Has to run before extract_lights: the spot light's world position exists only after
    // propagation from its parent.
    ASSERT_TRUE(app.update().has_value());

    Frame frame;
    extract_lights(app.world(), frame);
    ASSERT_EQ(frame.directional_lights.size(), 1U);
    EXPECT_FLOAT_EQ(frame.directional_lights[0].illuminance, 7.0F);
    EXPECT_LT(glm::length(frame.directional_lights[0].direction - down_x), 1e-5F);
    ASSERT_EQ(frame.point_lights.size(), 1U);
    EXPECT_EQ(frame.point_lights[0].position, glm::vec3(1, 2, 3));
    ASSERT_EQ(frame.spot_lights.size(), 1U);
    // The spot light's own transform is the identity, so the height of 5 comes from the lamp above
    // it.
    EXPECT_EQ(frame.spot_lights[0].position, glm::vec3(0, 5, 0));
    EXPECT_EQ(frame.spot_lights[0].direction, glm::vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(frame.ambient.brightness, 0.25F);
}

TEST_F(WorldExtraction, CamerasDrawTexturesFirstThenByOrder) {
    auto camera = [](std::int32_t order, bool active = true) {
        Camera c;
        c.order = order;
        c.active = active;
        return c;
    };
    // Order 2 puts this camera last. An EV100 of 2 gives the exposure 1 / (1.2 * 2^2) = 1 / 4.8.
    const ecs::Entity late = app.world().spawn(camera(2), transform::Transform::from_xyz(0, 0, 5),
                                               Exposure{.ev100 = 2.0F});
    const ecs::Entity early =
        app.world().spawn(camera(-1), transform::Transform{}, AmbientLight{{1, 0, 0}, 0.5F});
    // Its order of 0 would place it between the others, but an inactive camera yields no view.
    app.world().spawn(camera(0, false), transform::Transform{});
    // The highest order of the four, yet drawn first: a camera with a target texture goes ahead of
    // the window's cameras, so that they can show what it drew.
    Camera own = camera(5);
    own.clear = ClearColorConfig::Custom;
    own.clear_color = {1, 0, 0, 1};
    const ecs::Entity texture =
        app.world().spawn(own, transform::Transform{}, RenderLayers{6},
                          CameraTargetTexture{RenderTargetHandle{3}, {}, 0, 8, 8});
    ASSERT_TRUE(app.update().has_value());

    std::vector<CameraView> views;
    // The colour passed in is the app's clear colour. The early camera, which sets none, takes
    // this blue, while the one with a custom colour keeps its red.
    extract_cameras(app.world(), {0, 0, 1, 1}, views);
    ASSERT_EQ(views.size(), 3U);
    EXPECT_EQ(views[0].entity, texture);
    EXPECT_EQ(views[0].camera.target, RenderTargetHandle{3});
    EXPECT_EQ(views[0].camera.render_layers, 6U);
    EXPECT_EQ(views[0].camera.clear_color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(views[1].entity, early);
    EXPECT_EQ(views[1].camera.clear_color, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(views[2].entity, late);
    // The view matrix is the inverse of the camera's transform, so it takes the camera's own
    // position to the origin.
    EXPECT_EQ(glm::vec3(views[2].camera.view * glm::vec4(0, 0, 5, 1)), glm::vec3(0));
    // An Exposure component sets the camera's exposure from EV100; without one it is kept.
    EXPECT_FLOAT_EQ(views[2].camera.exposure, 1.0F / 4.8F);
    EXPECT_FLOAT_EQ(views[1].camera.exposure, 1.0F);
    // A camera's own ambient light; the others take the app's.
    ASSERT_TRUE(views[1].ambient.has_value());
    EXPECT_EQ(views[1].ambient->color, glm::vec3(1, 0, 0));
    // Left empty here instead of being filled with the app's light, so that later code can tell
    // the two apart.
    EXPECT_FALSE(views[2].ambient.has_value());
}

// A camera that asks for a texture draws only into it: while it has none (not made yet, or it
// could not be made) it is left out, never drawn into the window in its place.
TEST_F(WorldExtraction, ACameraWaitingForItsTextureDrawsNothing) {
    const ecs::Entity window = app.world().spawn(Camera{}, transform::Transform{});
    Camera portrait;
    // A low order, so that this camera would be the first view if it were wrongly let through.
    portrait.order = -10;
    // CameraTexture is only the request; CameraTargetTexture, inserted further down, holds the
    // texture once it exists.
    const ecs::Entity offscreen =
        app.world().spawn(portrait, transform::Transform{}, CameraTexture{8, 8});
    ASSERT_TRUE(app.update().has_value());
    std::vector<CameraView> views;
    extract_cameras(app.world(), {0, 0, 0, 1}, views);
    ASSERT_EQ(views.size(), 1U);
    EXPECT_EQ(views[0].entity, window);

    app.world().insert(offscreen, CameraTargetTexture{RenderTargetHandle{2}, {}, 5, 8, 8});
    // No app update is needed in between, since extraction reads the component directly. The views
    // are replaced and not appended to: the count goes from 1 to 2 and back to 1.
    extract_cameras(app.world(), {0, 0, 0, 1}, views);
    ASSERT_EQ(views.size(), 2U);
    EXPECT_EQ(views[0].entity, offscreen);
    EXPECT_EQ(views[0].camera.target, RenderTargetHandle{2});
    // Inactive, it draws nothing even with its texture.
    app.world().get_mut<Camera>(offscreen)->active = false;
    extract_cameras(app.world(), {0, 0, 0, 1}, views);
    ASSERT_EQ(views.size(), 1U);
    EXPECT_EQ(views[0].entity, window);
}

// An image node of a camera shows that camera's texture once it has one, follows a new texture
// and keeps its tint; without a texture it shows nothing.
TEST_F(WorldExtraction, ACameraImageNodeShowsItsCamerasTexture) {
    const ecs::Entity camera =
        app.world().spawn(Camera{}, transform::Transform{}, CameraTexture{8, 8});
    const ecs::Entity node = app.world().spawn(CameraImage{camera});
    // Called directly, without an app update, so each change below is seen on its own.
    show_camera_images(app.world());
    EXPECT_EQ(app.world().get<ui::ImageNode>(node), nullptr);

    app.world().insert(camera, CameraTargetTexture{RenderTargetHandle{1}, {}, 7, 8, 8});
    show_camera_images(app.world());
    const auto* shown = app.world().get<ui::ImageNode>(node);
    ASSERT_NE(shown, nullptr);
    // The node takes the texture's number 7 and its size, not the render target handle 1.
    EXPECT_EQ(std::get<ui::RenderTargetImage>(shown->source), (ui::RenderTargetImage{7, {8, 8}}));

    // A tint set after the node was made has to outlive the change of texture, so only the source
    // may be replaced.
    app.world().get_mut<ui::ImageNode>(node)->tint = ui::Color{1, 0, 0, 1};
    app.world().insert(camera, CameraTargetTexture{RenderTargetHandle{2}, {}, 9, 16, 20});
    show_camera_images(app.world());
    // Fetched afresh because the world has changed since the earlier pointer was taken.
    shown = app.world().get<ui::ImageNode>(node);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::get<ui::RenderTargetImage>(shown->source), (ui::RenderTargetImage{9, {16, 20}}));
    EXPECT_EQ(shown->tint, (ui::Color{1, 0, 0, 1}));

    // With the texture gone the image node itself is removed, so it cannot go on naming a texture
    // that no longer exists.
    app.world().remove<CameraTargetTexture>(camera);
    show_camera_images(app.world());
    EXPECT_EQ(app.world().get<ui::ImageNode>(node), nullptr);
}

// Toon materials that follow the sun take the first visible directional light's colour times
// its illuminance and the way towards it, every frame; one given a light of its own keeps it,
// and so does every other material.
TEST_F(WorldExtraction, ToonMaterialsFollowTheSunUnlessTheyHaveTheirOwnLight) {
    auto& store = app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>();
    mesh::StandardMaterial toon;
    // The default light is one that follows the sun; the last value of the studio light below,
    // false, turns this off.
    toon.toon_light = mesh::ToonLight{};
    const auto shared = store.add(toon);
    const mesh::ToonLight studio{{2, 1, 1}, {0, 0, 1}, false};
    // The first material was stored before this change, so the two assets differ only in their
    // light.
    toon.toon_light = studio;
    const auto copy = store.add(toon);
    const auto plain = store.add(mesh::StandardMaterial{});
    const ecs::Entity sun = app.world().spawn(
        DirectionalLight{.color = {1, 0.5F, 0.25F}, .illuminance = 4.0F},
        // Shining straight down.
        transform::Transform::from_rotation(glm::angleAxis(-1.5707964F, glm::vec3(1, 0, 0))));
    ASSERT_TRUE(app.update().has_value());
    // Looks the asset up and returns a copy of its light, so each check sees the state after the
    // latest update.
    const auto light_of = [&](const asset::Handle<mesh::StandardMaterial>& h) {
        return app.world()
            .resource<asset::Assets<mesh::StandardMaterial>>()
            .get(h.id())
            ->toon_light;
    };
    ASSERT_TRUE(light_of(shared).has_value());
    // Colour times illuminance: (1, 0.5, 0.25) * 4 = (4, 2, 1).
    EXPECT_EQ(light_of(shared)->color, glm::vec3(4, 2, 1));
    // The light travels down, so the way towards it is +Y. The tolerance allows for the rounded
    // quarter turn.
    EXPECT_NEAR(light_of(shared)->towards.y, 1.0F, 1e-5F);
    EXPECT_TRUE(light_of(shared)->from_sun);
    EXPECT_EQ(light_of(copy), studio);
    EXPECT_FALSE(light_of(plain).has_value());

    // The sun goes down behind the horizon: hidden, the toon light goes dark.
    app.world().insert(sun, Visibility::Hidden);
    ASSERT_TRUE(app.update().has_value());
    // With no visible sun the colour is set to zero; keeping the last one would leave the material
    // lit.
    EXPECT_EQ(light_of(shared)->color, glm::vec3(0));
    EXPECT_EQ(light_of(copy), studio);
}

TEST_F(WorldExtraction, EffectComponentsOnACameraBecomeItsViewEffects) {
    Bloom bloom;
    bloom.intensity = 0.3F;
    const ecs::Entity dressed = app.world().spawn(
        Camera{}, transform::Transform{}, bloom, Msaa{.samples = 4}, TemporalAntiAliasing{},
        AtmosphereSettings{}, ShadowFiltering::Temporal, DepthPrepass{},
        CustomPasses{{{"tint", "vec4 pass_color(vec2 uv) { return pass_source(uv); }", {}}}});
    app.world().insert(dressed, ScreenSpaceTransmission{3, TransmissionQuality::High});
    const ecs::Entity bare = app.world().spawn(Camera{}, transform::Transform{});
    // The planet's atmosphere is an entity of its own and ends up in the frame, while
    // AtmosphereSettings on the camera ends up in that view's effects.
    Atmosphere planet;
    planet.bottom_radius = 1000.0F;
    app.world().spawn(planet);
    FogVolume fog;
    fog.density_factor = 0.5F;
    app.world().spawn(fog, transform::Transform::from_xyz(0, 10, 0));
    ASSERT_TRUE(app.update().has_value());

    std::vector<CameraView> views;
    extract_cameras(app.world(), {0, 0, 0, 1}, views);
    ASSERT_EQ(views.size(), 2U);
    // Both cameras have the same order, so the views are told apart by entity and not by position.
    const CameraView& a = views[0].entity == dressed ? views[0] : views[1];
    const CameraView& b = views[0].entity == bare ? views[0] : views[1];
    ASSERT_TRUE(a.camera.effects.bloom.has_value());
    EXPECT_FLOAT_EQ(a.camera.effects.bloom->intensity, 0.3F);
    EXPECT_EQ(a.camera.effects.msaa->samples, 4U);
    EXPECT_TRUE(a.camera.effects.taa.has_value());
    EXPECT_TRUE(a.camera.effects.atmosphere.has_value());
    EXPECT_EQ(a.camera.effects.shadow_filtering, ShadowFiltering::Temporal);
    EXPECT_TRUE(a.camera.effects.depth_prepass);
    EXPECT_EQ(a.camera.effects.transmission,
              (ScreenSpaceTransmission{3, TransmissionQuality::High}));
    EXPECT_FALSE(b.camera.effects.transmission);
    ASSERT_EQ(a.camera.effects.custom_passes.size(), 1U);
    EXPECT_EQ(a.camera.effects.custom_passes[0].name, "tint");
    // The bare camera gets none of the effects of the other one, which shows that they are
    // gathered per camera.
    EXPECT_FALSE(b.camera.effects.bloom || b.camera.effects.msaa || b.camera.effects.taa);
    EXPECT_TRUE(b.camera.effects.custom_passes.empty());
    // Each camera keeps its own history.
    EXPECT_NE(a.camera.view_key, b.camera.view_key);
    // Two distinct keys could still include 0, so the key of the camera with effects is checked
    // against it separately.
    EXPECT_NE(a.camera.view_key, 0U);

    Frame frame;
    extract_lights(app.world(), frame);
    ASSERT_TRUE(frame.atmosphere.has_value());
    EXPECT_FLOAT_EQ(frame.atmosphere->bottom_radius, 1000.0F);
    ASSERT_EQ(frame.fog_volumes.size(), 1U);
    EXPECT_FLOAT_EQ(frame.fog_volumes[0].volume.density_factor, 0.5F);
    // world_to_box undoes the volume's transform, so its centre at (0, 10, 0) becomes the origin
    // of the box.
    EXPECT_EQ(glm::vec3(frame.fog_volumes[0].world_to_box * glm::vec4(0, 10, 0, 1)), glm::vec3(0));

    // A reset of the history lasts one frame.
    clear_history_resets(app.world());
    EXPECT_FALSE(app.world().get<TemporalAntiAliasing>(dressed)->reset);
}

// A component known only to this test: its presence on a camera switches the offered pass on, and
// amount becomes the pass's value.
struct Tinted {
    float amount = 0.0F;
};

TEST_F(WorldExtraction, OfferedPassesFollowTheCamerasOwnWhereTheirComponentsSayYes) {
    CameraPasses offered;
    offered.passes.push_back(
        {"tinted", "vec4 pass_color(vec2 uv) { return pass_source(uv) * u_values[0].x; }",
         [](const ecs::World& world, ecs::Entity camera) -> std::optional<std::vector<glm::vec4>> {
             // Asked for each camera. No value leaves the pass out for that camera; otherwise the
             // returned vectors become the values the shader reads from u_values.
             const Tinted* tint = world.get<Tinted>(camera);
             if (tint == nullptr) {
                 return std::nullopt;
             }
             return std::vector<glm::vec4>{glm::vec4(tint->amount)};
         },
         false});
    // Has neither a source nor a function to ask, and must not turn up on either camera.
    offered.passes.push_back({"inert", "", {}});
    // The list is moved into the world, so offered must not be used after this.
    app.world().insert_resource(std::move(offered));
    const ecs::Entity own = app.world().spawn(
        Camera{}, transform::Transform{}, Tinted{0.25F},
        CustomPasses{{{"first", "vec4 pass_color(vec2 uv) { return pass_source(uv); }", {}}}});
    const ecs::Entity plain = app.world().spawn(Camera{}, transform::Transform{});
    ASSERT_TRUE(app.update().has_value());

    std::vector<CameraView> views;
    extract_cameras(app.world(), {0, 0, 0, 1}, views);
    ASSERT_EQ(views.size(), 2U);
    const CameraView& a = views[0].entity == own ? views[0] : views[1];
    const CameraView& b = views[0].entity == plain ? views[0] : views[1];
    // The camera's own pass comes first and the offered one after it; the inert pass would make it
    // three.
    ASSERT_EQ(a.camera.effects.custom_passes.size(), 2U);
    EXPECT_EQ(a.camera.effects.custom_passes[0].name, "first");
    EXPECT_EQ(a.camera.effects.custom_passes[1].name, "tinted");
    // The amount fills all four components of the vector, of which the shader uses x.
    EXPECT_EQ(a.camera.effects.custom_passes[1].values, std::vector{glm::vec4(0.25F)});
    // A pass that never reads the normals spares the lit pass from keeping them.
    EXPECT_TRUE(a.camera.effects.custom_passes[0].reads_normals);
    // The offered pass says false in its last field. The camera's own pass leaves that field out
    // and counts as reading the normals.
    EXPECT_FALSE(a.camera.effects.custom_passes[1].reads_normals);
    EXPECT_TRUE(b.camera.effects.custom_passes.empty());

    // Without the component the camera has the pass no more.
    ASSERT_TRUE(app.world().remove<Tinted>(own));
    // The component is looked up during the extraction itself, so its removal takes effect without
    // an app update. Only the camera's own pass remains.
    extract_cameras(app.world(), {0, 0, 0, 1}, views);
    const CameraView& again = views[0].entity == own ? views[0] : views[1];
    ASSERT_EQ(again.camera.effects.custom_passes.size(), 1U);
}

}  // namespace
}  // namespace engine::render
