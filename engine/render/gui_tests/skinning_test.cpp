// Skinned vertices follow their joint's matrix, morphed ones their weighted targets.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

// Checks that vertex positions reach the picture correctly through each route that can move them:
// joint matrices, replaced mesh data, item transforms and morph weights. Most tests draw an unlit
// white box without tonemapping, project a world point to its pixel and expect white where the box
// should stand and black where it should not. One test instead checks that add_mesh refuses
// inconsistent data.
TEST_F(RenderTest, SkinnedMeshMovesWithItsBone) {
    MeshData box = cuboid(glm::vec3(1));
    // Every vertex hangs on joint 1 with full weight, so joint 0 stays at identity and a wrong
    // index would show as a box that does not move.
    box.joint_indices.assign(box.positions.size(), glm::uvec4(1, 0, 0, 0));
    box.joint_weights.assign(box.positions.size(), glm::vec4(1, 0, 0, 0));
    StandardMaterial m;
    m.unlit = true;
    m.base_color = {1, 1, 1, 1};
    Frame frame;
    frame.camera = looking({0, 0, 10}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.items.push_back({mesh(box), renderer->add_material(m)});
    frame.items.back().joints = {glm::mat4(1), glm::mat4(1)};
    const Rgb white{255, 255, 255};
    const Rgb black{0, 0, 0};
    Image image = draw(frame);
    glm::uvec2 origin = project(frame.camera, {0, 0, 0});
    glm::uvec2 moved = project(frame.camera, {2.5F, 0, 0});
    EXPECT_TRUE(near(pixel_at(image, origin.x, origin.y), white));
    EXPECT_TRUE(near(pixel_at(image, moved.x, moved.y), black));

    // Only the joint matrix changes, not the mesh or the item's model. The box is 1 wide and now
    // spans x 2 to 3, which leaves the origin empty.
    frame.items.back().joints[1] = glm::translate(glm::mat4(1), {2.5F, 0, 0});
    image = draw(frame);
    EXPECT_TRUE(near(pixel_at(image, origin.x, origin.y), black));
    EXPECT_TRUE(near(pixel_at(image, moved.x, moved.y), white));
}

TEST_F(RenderTest, UpdatedMeshDrawsItsNewVertices) {
    StandardMaterial m;
    m.unlit = true;
    Frame frame;
    frame.camera = looking({0, 0, 10}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    const MeshHandle handle = mesh(cuboid(glm::vec3(1)));
    frame.items.push_back({handle, renderer->add_material(m)});
    MeshData moved = cuboid(glm::vec3(1));
    for (glm::vec3& p : moved.positions) {
        p.x += 2.5F;
    }
    // The item keeps the handle it was given before the update, so the new vertices must show up
    // without touching the frame.
    ASSERT_TRUE(renderer->update_mesh(handle, moved));
    const Image image = draw(frame);
    const glm::uvec2 at = project(frame.camera, {2.5F, 0, 0});
    EXPECT_TRUE(near(pixel_at(image, at.x, at.y), {255, 255, 255}));
    EXPECT_TRUE(near(pixel_at(image, 48, 48), {0, 0, 0}));
}

TEST_F(RenderTest, MeshWithMismatchedAttributesIsRefused) {
    MeshData box = cuboid(glm::vec3(1));
    // One texture coordinate fewer than there are positions.
    box.uv0.pop_back();
    EXPECT_FALSE(renderer->add_mesh(box));
    // Start from a whole box again, so that only the bad index can cause the refusal.
    box = cuboid(glm::vec3(1));
    // Valid indices end at size - 1; this one points just past the last vertex.
    box.indices.push_back(static_cast<std::uint32_t>(box.positions.size()));
    EXPECT_FALSE(renderer->add_mesh(box));
    EXPECT_FALSE(renderer->add_mesh(MeshData{}));
}

}  // namespace
}  // namespace engine::render

namespace engine::render {
namespace {

// The items differ only in their model matrix, so drawing them together must still keep a separate
// place for each.
TEST_F(RenderTest, ItemsSharingMeshAndMaterialAreAllDrawnWhereTheyStand) {
    StandardMaterial m;
    m.unlit = true;
    Frame frame;
    frame.camera = looking({0, 0, 10}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    const MeshHandle box = mesh(cuboid(glm::vec3(0.8F)));
    const MaterialHandle white = renderer->add_material(m);
    const glm::vec3 spots[] = {{-2.5F, 0, 0}, {0, 2.5F, 0}, {2.5F, -2.5F, 0}};
    for (const glm::vec3& p : spots) {
        frame.items.push_back({box, white, glm::translate(glm::mat4(1), p)});
    }
    const Image image = draw(frame);
    for (const glm::vec3& p : spots) {
        const glm::uvec2 at = project(frame.camera, p);
        EXPECT_TRUE(near(pixel_at(image, at.x, at.y), {255, 255, 255})) << p.x << "," << p.y;
    }
    // Each box reaches 0.4 from its centre and stands 2.5 or more from the origin, so a white
    // middle would mean an item was drawn without its transform.
    EXPECT_TRUE(near(pixel_at(image, 48, 48), {0, 0, 0}));
}

}  // namespace
}  // namespace engine::render

namespace engine::render {
namespace {

TEST_F(RenderTest, MorphTargetMovesTheMeshByItsWeight) {
    MeshData box = cuboid(glm::vec3(1));
    MorphTarget shift;
    // Target positions are offsets added to the base vertices, scaled by the weight: 0.5 moves the
    // box by 1.25, and 1 by the full 2.5.
    shift.positions.assign(box.positions.size(), glm::vec3(2.5F, 0, 0));
    box.morph_targets.push_back(shift);
    StandardMaterial m;
    m.unlit = true;
    Frame frame;
    frame.camera = looking({0, 0, 10}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.items.push_back({mesh(box), renderer->add_material(m)});
    const glm::uvec2 origin = project(frame.camera, {0, 0, 0});
    const glm::uvec2 half = project(frame.camera, {1.25F, 0, 0});
    const glm::uvec2 full = project(frame.camera, {2.5F, 0, 0});
    for (auto [weight, at] : {std::pair{0.0F, origin}, {0.5F, half}, {1.0F, full}}) {
        frame.items.back().morph_weights = {weight};
        const Image image = draw(frame);
        EXPECT_TRUE(near(pixel_at(image, at.x, at.y), {255, 255, 255})) << weight;
        // At full weight the box spans x 2 to 3, so the origin must be clear; at weight 0 the box
        // still covers it.
        if (weight == 1.0F) {
            EXPECT_TRUE(near(pixel_at(image, origin.x, origin.y), {0, 0, 0}));
        }
    }
}

}  // namespace
}  // namespace engine::render
