// Which loaded items are drawn to no pixel so that their shaders are ready before the view
// shows them: one of each material the view has not drawn yet, each once, in its blending's list.
#include <gtest/gtest.h>

#include <vector>

#include "../src/shader_warmup.hpp"

namespace engine::render {
namespace {

class ShaderWarmupTest : public ::testing::Test {
  protected:
    static DrawItem item(std::uint32_t material, std::uint32_t mesh = 1) {
        return {MeshHandle{mesh}, MaterialHandle{material}};
    }
    void plan(const DrawList& drawn) {
        warmup.plan(items, drawn,
                    {.camera_layers = 1, .mesh_bounds = bounds, .material_blends = blends});
    }
    // Mesh 2 was removed (an empty sphere).
    std::vector<BoundingSphere> bounds{{}, {glm::vec3(0), 1.0F}, {}};
    // Material 3 blends, 4 lets light through.
    std::vector<std::uint8_t> blends{0, 0, 0, 1, 2};
    std::vector<DrawItem> items;
    ShaderWarmup warmup;
};

TEST_F(ShaderWarmupTest, ListsOneItemOfEachMaterialNotDrawnYetInItsBlendingsList) {
    items = {item(1), item(2), item(2), item(3), item(4), item(3)};
    DrawList drawn;
    drawn.opaque = {0};
    plan(drawn);
    EXPECT_EQ(warmup.unseen().opaque, std::vector<std::uint32_t>{1});
    EXPECT_EQ(warmup.unseen().blended, std::vector<std::uint32_t>{3});
    EXPECT_EQ(warmup.unseen().transmissive, std::vector<std::uint32_t>{4});
    EXPECT_EQ(warmup.unseen().opaque_batches, (std::vector<Batch>{{0, 1}}));
    // Drawn once, not again.
    plan(DrawList{});
    EXPECT_TRUE(warmup.unseen().opaque.empty());
    EXPECT_TRUE(warmup.unseen().blended.empty());
    EXPECT_TRUE(warmup.unseen().transmissive.empty());
    EXPECT_TRUE(warmup.unseen().opaque_batches.empty());
}

TEST_F(ShaderWarmupTest, LeavesOutOtherLayersRemovedMeshesAndUnknownMaterials) {
    items = {item(1), item(2, 2), item(2, 0), item(9)};
    items[0].render_layers = 2;
    plan(DrawList{});
    EXPECT_TRUE(warmup.unseen().opaque.empty());
}

TEST_F(ShaderWarmupTest, AMaterialIsNewAgainWhenItChangesOrIsDrawnWithoutShadows) {
    items = {item(1)};
    plan(DrawList{});
    ASSERT_EQ(warmup.unseen().opaque.size(), 1U);
    warmup.forget(MaterialHandle{1});
    plan(DrawList{});
    EXPECT_EQ(warmup.unseen().opaque.size(), 1U) << "changed";
    items[0].receives_shadows = false;
    plan(DrawList{});
    EXPECT_EQ(warmup.unseen().opaque.size(), 1U) << "without shadows";
    plan(DrawList{});
    EXPECT_TRUE(warmup.unseen().opaque.empty());
}

}  // namespace
}  // namespace engine::render
