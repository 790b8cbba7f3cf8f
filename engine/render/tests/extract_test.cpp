// Which items a camera draws, and in which order.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/extract.hpp>

namespace engine::render {
namespace {

// Sorts draw items into opaque, blended and transmissive index lists for one camera, and checks
// what is dropped and in which order the rest is kept. The fixture holds the tables that mesh and
// material ids index, and a DrawList that extract_draws fills. The last test uses no fixture: it
// takes prints of an opaque list and checks which changes to a mesh or material alter them.
class ExtractTest : public ::testing::Test {
  protected:
    ExtractInputs inputs() const {
        const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
        // The position repeats the eye given to lookAt, so the two must change together. The 1 is
        // the camera's render layer.
        return {glm::perspective(0.8F, 1.0F, 0.1F, 100.0F) * view, {0, 0, 10}, 1, bounds, blends};
    }
    static DrawItem at(std::uint32_t material, glm::vec3 position, std::uint32_t mesh = 1) {
        return {MeshHandle{mesh}, MaterialHandle{material}, glm::translate(glm::mat4(1), position)};
    }
    // Indexed by mesh id: 1 and 2 are unit spheres, items with id 0 are dropped, and 7 lies past
    // the end.
    std::vector<BoundingSphere> bounds{{}, {glm::vec3(0), 1.0F}, {glm::vec3(0), 1.0F}};
    // Material 3 blends, 4 lets light through.
    std::vector<std::uint8_t> blends{0, 0, 0, 1, 2};
    // A test may extract into this list twice, so each call must replace what the last one left.
    DrawList list;
};

TEST_F(ExtractTest, DropsHiddenOtherLayerOutOfViewAndUnknownMeshes) {
    // Only item 0 passes. Items 3 and 4 are behind the camera and far to the side, and items 5 and
    // 6 have mesh ids with nothing to draw.
    std::vector<DrawItem> items{at(1, {0, 0, 0}),   at(1, {0, 0, 0}),  at(1, {0, 0, 0}),
                                at(1, {0, 0, 20}),  at(1, {50, 0, 0}), at(1, {0, 0, 0}, 7),
                                at(1, {0, 0, 0}, 0)};
    items[1].visible = false;
    // Shares no bit with the camera's layer 1.
    items[2].render_layers = 2;
    extract_draws(inputs(), items, list);
    EXPECT_EQ(list.opaque, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(list.blended.empty());
}

TEST_F(ExtractTest, KeepsItemsThatOnlyTouchTheViewAndScalesBounds) {
    // The view's half width at the origin is 10 * tan(0.4) = 4.2.
    std::vector<DrawItem> items{at(1, {4.9F, 0, 0}), at(1, {8.0F, 0, 0})};
    // Scaling on the right keeps the centre at 8 and grows the radius to 4, so the sphere reaches
    // back to x = 4, just inside the view. Unscaled it would start at 7 and be dropped.
    items[1].model = glm::scale(items[1].model, glm::vec3(4));
    extract_draws(inputs(), items, list);
    EXPECT_EQ(list.opaque, (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(ExtractTest, GroupsOpaqueByMaterialAndSortsBlendedBackToFront) {
    std::vector<DrawItem> items{at(2, {0, 0, 0}),  at(3, {0, 0, 5}), at(1, {1, 0, 0}, 2),
                                at(3, {0, 0, -5}), at(1, {0, 0, 0}), at(2, {1, 0, 0})};
    extract_draws(inputs(), items, list);
    // Material comes first, then mesh: items 4 and 2 share material 1 with meshes 1 and 2. Items 0
    // and 5 match in both and keep their order.
    EXPECT_EQ(list.opaque, (std::vector<std::uint32_t>{4, 2, 0, 5}));
    // From the eye at z = 10, item 3 is 15 away and item 1 only 5, so the farther is drawn first.
    EXPECT_EQ(list.blended, (std::vector<std::uint32_t>{3, 1}));
}

// Glass has a list of its own, back to front, and casts no shadow.
TEST_F(ExtractTest, SortsTransmissiveBackToFrontAndLeavesThemOutOfShadows) {
    std::vector<DrawItem> items{at(4, {0, 0, 5}), at(1, {0, 0, 0}), at(4, {0, 0, -5}),
                                at(3, {0, 0, 1}), at(4, {0, 0, 0})};
    extract_draws(inputs(), items, list);
    EXPECT_EQ(list.opaque, std::vector<std::uint32_t>{1});
    EXPECT_EQ(list.blended, std::vector<std::uint32_t>{3});
    // The distances are 15, 10 and 5 for items 2, 4 and 0.
    EXPECT_EQ(list.transmissive, (std::vector<std::uint32_t>{2, 4, 0}));
    // One mesh and material: drawn together, still in that order.
    EXPECT_EQ(list.transmissive_batches, (std::vector<Batch>{{0, 3}}));
    ExtractInputs casters = inputs();
    casters.shadow_casters = true;
    // Uses the same list again, so the glass found by the first call must be cleared as well as
    // left out.
    extract_draws(casters, items, list);
    EXPECT_EQ(list.opaque, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(list.transmissive.empty());
    EXPECT_TRUE(list.transmissive_batches.empty());
}

// A kept shadow map is drawn again when what it shows changed: the mesh's content under the
// same id, or how the material lets the light through its faces and cut-outs.
TEST(OpaquePrints, ChangeWithTheMeshContentAndTheMaterialsFacesAndCutOut) {
    using Revisions = std::vector<std::uint64_t>;
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and work only on
        // the copies passed in.
        void (*change)(Revisions& revisions, StandardMaterial& m);
        // Whether the meshes print must differ; colour, and a cut-off on an opaque material, leave
        // the shadow's shape alone.
        bool meshes_change;
    };
    const Case cases[] = {
        {"nothing", [](Revisions&, StandardMaterial&) {}, false},
        {"the mesh rebuilt in place", [](Revisions& r, StandardMaterial&) { ++r[1]; }, true},
        {"double sided", [](Revisions&, StandardMaterial& m) { m.double_sided = true; }, true},
        {"front faces culled",
         [](Revisions&, StandardMaterial& m) { m.cull_mode = CullMode::Front; }, true},
        {"cut out", [](Revisions&, StandardMaterial& m) { m.alpha_mode = AlphaMode::Mask; }, true},
        {"another cut-off while cut out",
         [](Revisions&, StandardMaterial& m) {
             m.alpha_mode = AlphaMode::Mask;
             m.alpha_cutoff = 0.5F;
         },
         true},
        {"another colour",
         [](Revisions&, StandardMaterial& m) {
             m.base_color = {1, 0, 0, 1};
         },
         false},
        {"another cut-off while opaque",
         [](Revisions&, StandardMaterial& m) { m.alpha_cutoff = 0.9F; }, false},
    };
    std::vector<DrawItem> items{{MeshHandle{1}, MaterialHandle{1}}};
    DrawList list;
    // Filled by hand: the prints follow the list, so no camera or culling is involved.
    list.opaque = {0};
    StandardMaterial cut_at_a_fifth;
    cut_at_a_fifth.alpha_cutoff = 0.2F;
    // Indexed by mesh id, so the item's mesh 1 has revision 3.
    const Revisions revisions{0, 3};
    const std::vector<StandardMaterial> materials{{}, cut_at_a_fifth};
    const DrawPrints before = opaque_prints(list, items, {revisions, materials});
    for (const Case& c : cases) {
        // Fresh copies for each case keep one change from leaking into the next.
        Revisions now_revisions = revisions;
        std::vector<StandardMaterial> now_materials = materials;
        c.change(now_revisions, now_materials[1]);
        const DrawPrints after = opaque_prints(list, items, {now_revisions, now_materials});
        EXPECT_EQ(after.meshes != before.meshes, c.meshes_change) << c.what;
        // The item never moves, so a changed poses print would mean that mesh or material leaked
        // into it.
        EXPECT_EQ(after.poses, before.poses) << c.what;
    }
}

}  // namespace
}  // namespace engine::render
