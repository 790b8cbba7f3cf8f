// A fine black-and-white checker on a plane far from the camera, drawn through a real GL
// context with the chain generate_mips built: the minified plane reads as one even grey, the
// average of the checker in linear light, and the screenshot is kept for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/mesh/image.hpp>
#include <engine/render/gl_window.hpp>
#include <engine/render/mesh_conversion.hpp>
#include <engine/render/renderer.hpp>

#include "kovali/city/generate_mips.hpp"

namespace {

using namespace engine::render;

constexpr int kSize = 96;

TEST(FarChecker, ShowsEvenGreyOnceItsChainIsBuilt) {
    auto window = GlWindow::open(kSize, kSize);
    ASSERT_TRUE(window) << window.error();
    auto renderer = Renderer::create(window->get(), RendererSettings{.shadow_map_size = 1024});
    ASSERT_TRUE(renderer) << renderer.error();

    engine::mesh::Image checker{256, 256, {}};
    for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            const std::uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            checker.rgba.insert(checker.rgba.end(), {v, v, v, 255});
        }
    }
    ASSERT_TRUE(kovali::city_textures::generate_mips(checker).value());
    const ImageData data = to_image_data(checker, engine::mesh::ImageSampler{}, true);
    ASSERT_EQ(data.levels.size(), 9U);
    auto texture = renderer->add_image(data);
    ASSERT_TRUE(texture) << texture.error();

    StandardMaterial material;
    material.unlit = true;
    material.base_color_texture = *texture;
    auto plane_mesh = renderer->add_mesh(plane(8));
    ASSERT_TRUE(plane_mesh) << plane_mesh.error();
    Frame frame;
    frame.camera.view = glm::lookAt(glm::vec3{0, 0, 60}, glm::vec3{0, 0, 0}, glm::vec3{0, 1, 0});
    frame.camera.clear_color = {0, 0, 1, 1};
    frame.camera.tonemapping = Tonemapping::None;
    frame.items.push_back({*plane_mesh, renderer->add_material(material),
                           glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0})});
    renderer->render(frame);
    auto shot = renderer->read_pixels();
    ASSERT_TRUE(shot) << shot.error();
    ASSERT_TRUE(save_image("far_checker.png", *shot));

    // The plane covers about the middle 12 pixels; probe its inner 8 x 8.
    int lo = 255;
    int hi = 0;
    for (int y = kSize / 2 - 4; y < kSize / 2 + 4; ++y) {
        for (int x = kSize / 2 - 4; x < kSize / 2 + 4; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * shot->width + x) * 4;
            EXPECT_EQ(shot->rgba[at], shot->rgba[at + 1]) << x << "," << y;
            EXPECT_LT(shot->rgba[at + 2], 250) << "sky at " << x << "," << y;
            lo = std::min<int>(lo, shot->rgba[at]);
            hi = std::max<int>(hi, shot->rgba[at]);
        }
    }
    EXPECT_LE(hi - lo, 6);
    // Half of linear light, shown sRGB-encoded: 188, far from the 128 of averaging the bytes.
    EXPECT_NEAR((lo + hi) / 2, 188, 8);
}

}  // namespace
