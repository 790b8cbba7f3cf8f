// A camera renders into a texture that another material samples; images with mip chains.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

TEST_F(RenderTest, RenderTargetIsSampledByAnotherMaterial) {
    auto target = renderer->add_render_target(32, 32);
    ASSERT_TRUE(target) << target.error();
    Frame inner;
    inner.camera = looking({0, 0, 5}, {0, 0, 0});
    inner.camera.target = *target;
    inner.camera.clear_color = {0, 1, 0, 1};
    StandardMaterial red;
    red.unlit = true;
    red.base_color = {1, 0, 0, 1};
    inner.camera.tonemapping = Tonemapping::None;
    // A red box in the top half of the texture, green clear colour below.
    inner.items.push_back({mesh(cuboid({10, 2, 1})), renderer->add_material(red),
                           glm::translate(glm::mat4(1), {0, 1.5F, 0})});
    renderer->render(inner);
    auto texture_image = renderer->read_pixels(*target);
    ASSERT_TRUE(texture_image);
    EXPECT_TRUE(near(pixel_at(*texture_image, 16, 4), {255, 0, 0}));
    EXPECT_TRUE(near(pixel_at(*texture_image, 16, 28), {0, 255, 0}));

    StandardMaterial screen;
    screen.unlit = true;
    screen.base_color_texture = renderer->render_target_texture(*target);
    Frame outer;
    outer.camera = looking({0, 0, 5}, {0, 0, 0});
    outer.camera.tonemapping = Tonemapping::None;
    // The plane faces the camera with uv (0, 0) at its top left, like an image.
    outer.items.push_back({mesh(plane(4)), renderer->add_material(screen),
                           glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0})});
    const Image image = draw(outer);
    const glm::uvec2 top = project(outer.camera, {0, 1.0F, 0});
    const glm::uvec2 bottom = project(outer.camera, {0, -1.0F, 0});
    EXPECT_TRUE(near(pixel_at(image, top.x, top.y), {255, 0, 0}, 2));
    EXPECT_TRUE(near(pixel_at(image, bottom.x, bottom.y), {0, 255, 0}, 2));
}

// What a view keeps across frames goes with it: dropped by its key, or, for a camera without a
// key of its own, with the target it draws into.
TEST_F(RenderTest, AViewsKeptStateGoesWithItsKeyOrItsTarget) {
    auto target = renderer->add_render_target(16, 16);
    ASSERT_TRUE(target);
    Frame keyed;
    keyed.camera = looking({0, 0, 3}, {0, 0, 0});
    keyed.camera.view_key = 5;
    Frame into_target = keyed;
    into_target.camera.view_key = 0;
    into_target.camera.target = *target;
    Frame window = into_target;
    window.camera.target = {};
    for (const Frame* frame : {&keyed, &into_target, &window}) {
        renderer->render(*frame);
    }
    EXPECT_EQ(renderer->views_kept(), 3U);
    renderer->drop_view(5);
    EXPECT_EQ(renderer->views_kept(), 2U);
    renderer->remove_render_target(*target);
    EXPECT_EQ(renderer->views_kept(), 1U);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RenderTest, SuppliedMipChainIsUsedWhenMinified) {
    ImageData data;
    data.srgb = false;
    data.sampler.min_filter = Filter::Nearest;
    data.sampler.mipmap_filter = Filter::Nearest;
    // Level 0 white, every smaller level black: a far, minified plane reads black.
    for (std::uint32_t s = 64; s >= 1; s /= 2) {
        const std::uint8_t v = s == 64 ? 255 : 0;
        Image level{s, s, std::vector<std::uint8_t>(std::size_t{s} * s * 4, v)};
        data.levels.push_back(std::move(level));
    }
    auto texture = renderer->add_image(data);
    ASSERT_TRUE(texture) << texture.error();
    StandardMaterial m;
    m.unlit = true;
    m.base_color_texture = *texture;
    Frame frame;
    frame.camera = looking({0, 0, 40}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.camera.clear_color = {0, 0, 1, 1};
    frame.items.push_back({mesh(plane(4)), renderer->add_material(m),
                           glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0})});
    const Rgb c = probe(frame, {0, 0, 0});
    EXPECT_LT(c.r, 200);
    EXPECT_LT(c.b, 50);
}

TEST_F(RenderTest, MipChainWithWrongSizesIsRefused) {
    ImageData data;
    data.levels.push_back({4, 4, std::vector<std::uint8_t>(64)});
    data.levels.push_back({4, 4, std::vector<std::uint8_t>(64)});
    EXPECT_FALSE(renderer->add_image(data));
    EXPECT_FALSE(renderer->add_image(ImageData{}));
}

}  // namespace
}  // namespace engine::render
