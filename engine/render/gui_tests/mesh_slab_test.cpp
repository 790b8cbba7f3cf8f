// Meshes packed into shared slab buffers draw from their own blocks, also after a slab grew
// under them, after an update that moved them and after their neighbours were removed.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

class MeshSlabTest : public RenderTest {
  protected:
    MaterialHandle unlit(glm::vec4 color) {
        StandardMaterial m;
        m.base_color = color;
        m.unlit = true;
        return renderer->add_material(m);
    }
    // Three unlit boxes side by side: red left, green centre, blue right.
    void add_boxes() {
        const glm::vec4 colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int i = 0; i < 3; ++i) {
            const glm::mat4 at =
                glm::translate(glm::mat4(1.0F), {static_cast<float>(i - 1) * 1.2F, 0, 0});
            frame.items.push_back({mesh(cuboid(glm::vec3(1))), unlit(colors[i]), at});
        }
    }
    void expect_boxes(const char* when) {
        const Image image = draw(frame);
        const Rgb expected[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 3; ++i) {
            const glm::uvec2 at =
                project(frame.camera, {static_cast<float>(i - 1) * 1.2F, 0, 0.5F});
            EXPECT_TRUE(near(pixel_at(image, at.x, at.y), expected[i], 2)) << when << " box " << i;
        }
    }
    void SetUp() override {
        RenderTest::SetUp();
        frame.camera = looking({0, 0, 6}, {0, 0, 0});
        frame.camera.tonemapping = Tonemapping::None;
    }
    Frame frame;
};

TEST_F(MeshSlabTest, SmallMeshesShareOneVertexAndOneIndexSlab) {
    add_boxes();
    EXPECT_EQ(renderer->mesh_slabs(), (MeshSlabCounts{1, 1}));
    expect_boxes("shared");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MeshSlabTest, MeshesDrawAfterTheirSlabGrewAndAfterAMove) {
    // A box's vertex block is 768 bytes: each new box grows the one slab.
    renderer->set_mesh_allocator_settings(
        {.min_slab_size = 1024, .max_slab_size = 1U << 20, .large_threshold = 1U << 20});
    add_boxes();
    EXPECT_EQ(renderer->mesh_slabs(), (MeshSlabCounts{1, 1}));
    expect_boxes("grown");
    // The centre box becomes a sphere: a block of another size, elsewhere in the slab.
    ASSERT_TRUE(renderer->update_mesh(frame.items[1].mesh, sphere(0.5F, 16, 8)));
    expect_boxes("moved");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MeshSlabTest, LargeMeshesGetSlabsOfTheirOwn) {
    renderer->set_mesh_allocator_settings(
        {.min_slab_size = 1024, .max_slab_size = 4096, .large_threshold = 512});
    add_boxes();
    EXPECT_EQ(renderer->mesh_slabs(), (MeshSlabCounts{3, 1}));
    expect_boxes("large");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MeshSlabTest, RemovedMeshesFreeTheirSlabsAndDrawNothing) {
    add_boxes();
    renderer->remove_mesh(frame.items[0].mesh);
    renderer->remove_mesh(frame.items[2].mesh);
    EXPECT_EQ(renderer->mesh_slabs(), (MeshSlabCounts{1, 1}));
    const Image image = draw(frame);
    EXPECT_TRUE(near(pixel_at(image, project(frame.camera, {-1.2F, 0, 0.5F}).x, 48), {0, 0, 0}));
    EXPECT_TRUE(near(pixel_at(image, 48, 48), {0, 255, 0}, 2));
    EXPECT_FALSE(renderer->update_mesh(frame.items[0].mesh, cuboid(glm::vec3(1))));
    renderer->remove_mesh(frame.items[1].mesh);
    EXPECT_EQ(renderer->mesh_slabs(), (MeshSlabCounts{0, 0}));
    // A new mesh after all were removed starts a slab again.
    frame.items.push_back({mesh(cuboid(glm::vec3(1))), unlit({1, 1, 1, 1})});
    EXPECT_EQ(renderer->mesh_slabs(), (MeshSlabCounts{1, 1}));
    EXPECT_TRUE(near(pixel_at(draw(frame), 48, 48), {255, 255, 255}, 2));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
