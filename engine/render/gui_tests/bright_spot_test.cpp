// A small surface whose light is no number (a material's emissive gone wrong) or beyond what the
// half-float picture holds, seen with bloom and tone mapping: the rest of the view stays as it
// was, in the game's screenshot and in the X server's picture of the window, instead of a black
// block spread over most of it.
#include <limits>

#include <engine/render/view_effects.hpp>
#include <engine/window/native_window.hpp>

#include "world_fixture.hpp"
#include "x_screen.hpp"

namespace engine::render {
namespace {

class BrightSpot : public WorldDrawTest {};

TEST_F(BrightSpot, ASpotWithoutANumberUnderBloomLeavesTheRestOfTheViewAsItWas) {
    Camera camera;
    camera.tonemapping = Tonemapping::AcesFitted;
    const glm::mat4 place =
        glm::inverse(glm::lookAt(glm::vec3(0, 0, 8), glm::vec3(0), glm::vec3(0, 1, 0)));
    views.push_back(camera);
    views.back().view = glm::inverse(place);
    app.world().spawn(camera, Bloom{}, transform::GlobalTransform(place).to_transform());
    // A grey wall behind everything, a small cube whose emissive is no number, and a small
    // square whose light is beyond any half float.
    app.world().spawn(mesh::Mesh3d{add_mesh(cuboid(glm::vec3(40, 40, 1)))},
                      mesh::MeshMaterial3d{add_material({0.5F, 0.5F, 0.5F, 1})},
                      transform::Transform::from_xyz(0, 0, -2));
    mesh::StandardMaterial broken;
    broken.emissive = glm::vec3(std::numeric_limits<float>::quiet_NaN());
    auto surface = app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>().add(broken);
    app.world().spawn(mesh::Mesh3d{add_mesh(cuboid(glm::vec3(0.3F)))},
                      mesh::MeshMaterial3d{surface}, transform::Transform::from_xyz(-1, 0, 0));
    mesh::StandardMaterial glowing;
    glowing.base_color = {0, 0, 0, 1};
    glowing.emissive = glm::vec3(1.0e6F);
    auto spot = app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>().add(glowing);
    app.world().spawn(mesh::Mesh3d{add_mesh(cuboid(glm::vec3(0.3F)))}, mesh::MeshMaterial3d{spot},
                      transform::Transform::from_xyz(1, 0, 0));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(app.update().has_value());

    const Image image = capture();
    const XScreen screen("bright_spot.png");
    SDL_Window* window = window::primary_sdl_window(app.world());
    auto lit = [](int r, int g, int b) { return r + g + b > 150; };
    // The bright spot, the wall near the two and the far corners of the wall.
    for (glm::vec3 point : {glm::vec3(1, 0, 0), glm::vec3(0, 0.8F, -1.5F),
                            glm::vec3(-4, -2.5F, -1.5F), glm::vec3(4, 2.5F, -1.5F)}) {
        const Color8 shot = at(image, point);
        EXPECT_TRUE(lit(shot.r, shot.g, shot.b)) << point.x << "," << point.y;
        const glm::uvec2 p = project(views.front(), point);
        const ScreenRgb seen = screen.at(window, static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_TRUE(lit(seen.r, seen.g, seen.b)) << point.x << "," << point.y;
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
