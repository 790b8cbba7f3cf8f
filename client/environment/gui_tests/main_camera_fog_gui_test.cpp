// The main camera of the start-up scene on a real GL context: surfaces within 1400 m are not
// fogged, from 2400 m they take the fog colour, and beyond 12000 m nothing is drawn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/gl_window.hpp>
#include <engine/render/renderer.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/app/setup.hpp"

namespace {

namespace render = engine::render;

constexpr int size = 96;

class MainCameraFog : public testing::Test {
  protected:
    void SetUp() override {
        engine::app::App app;
        app.add_systems(engine::app::Startup, engine::ecs::system<&kovali::setup>());
        ASSERT_TRUE(app.update());
        for (auto [camera, place] :
             engine::ecs::Query<const render::Camera&, const engine::transform::Transform&>(
                 app.world())) {
            camera_ = camera;
            place_ = place;
        }
        auto window = render::GlWindow::open(size, size);
        ASSERT_TRUE(window) << window.error();
        window_.emplace(std::move(*window));
        auto renderer = render::Renderer::create(window_->get());
        ASSERT_TRUE(renderer) << renderer.error();
        renderer_.emplace(std::move(*renderer));
        box_ = *renderer_->add_mesh(render::cuboid(glm::vec3(100.0F)));
        render::StandardMaterial black;
        black.base_color = {0, 0, 0, 1};
        black.unlit = true;
        material_ = renderer_->add_material(black);
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
    }

    // The centre pixel with a box `distance` metres ahead along the camera's view.
    std::array<int, 3> centre_with_box_at(float distance) {
        render::Frame frame;
        frame.camera = camera_;
        frame.camera.view = glm::inverse(place_.to_matrix());
        // Compare colours unchanged by tone mapping.
        frame.camera.tonemapping = render::Tonemapping::None;
        frame.camera.clear_color = {0.0F, 0.0F, 1.0F, 1.0F};
        const glm::vec3 ahead = place_.rotation * glm::vec3(0, 0, -1);
        frame.items.push_back(
            {box_, material_,
             glm::translate(glm::mat4(1.0F), place_.translation + ahead * (distance + 50.0F))});
        renderer_->render(frame);
        auto image = renderer_->read_pixels();
        EXPECT_TRUE(image) << image.error();
        const std::size_t at = (std::size_t{size / 2} * size + size / 2) * 4;
        return {image->rgba[at], image->rgba[at + 1], image->rgba[at + 2]};
    }

    render::Camera camera_;
    engine::transform::Transform place_;
    std::optional<render::GlWindow> window_;
    std::optional<render::Renderer> renderer_;
    render::MeshHandle box_;
    render::MaterialHandle material_;
};

int byte(float srgb) {
    return static_cast<int>(std::lround(srgb * 255.0F));
}

TEST_F(MainCameraFog, FogsByDistanceAndCutsOffAtTheFarPlane) {
    using Rgb = std::array<int, 3>;
    // The box's near face at 1000 m: unfogged.
    EXPECT_EQ(centre_with_box_at(1000.0F), (Rgb{0, 0, 0}));
    // At 2400 m: the fog colour, sRGB (0.71, 0.79, 0.83).
    const Rgb fog = centre_with_box_at(2400.0F);
    EXPECT_NEAR(fog[0], byte(0.71F), 1);
    EXPECT_NEAR(fog[1], byte(0.79F), 1);
    EXPECT_NEAR(fog[2], byte(0.83F), 1);
    // Half way, partly fogged.
    const Rgb half = centre_with_box_at(1900.0F);
    EXPECT_GT(half[0], 20);
    EXPECT_LT(half[0], fog[0] - 20);
    // Beyond 12000 m nothing is drawn: the clear colour.
    EXPECT_EQ(centre_with_box_at(12100.0F), (Rgb{0, 0, 255}));
}

}  // namespace
