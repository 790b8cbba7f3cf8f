#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/examples/demo_scene.hpp>
#include <engine/render/gl_window.hpp>

namespace engine::examples {

using namespace engine::render;

void DemoScene::place_lights(float time) {
    const float pi = std::numbers::pi_v<float>;
    const auto count = static_cast<float>(frame.point_lights.size());
    for (std::size_t i = 0; i < frame.point_lights.size(); ++i) {
        const float angle = time * 0.5F + 2.0F * pi * static_cast<float>(i) / count;
        const float radius = 6.0F + 4.0F * static_cast<float>(i % 3);
        frame.point_lights[i].position = {radius * std::cos(angle), 1.2F, radius * std::sin(angle)};
    }
}

std::expected<DemoScene, std::string> build_demo_scene(Renderer& renderer, DemoSize size,
                                                       float aspect) {
    DemoScene scene;
    Frame& frame = scene.frame;
    (void)aspect;
    frame.camera.view = glm::lookAt(glm::vec3(0, 14, 26), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    frame.camera.far_plane = 300.0F;
    frame.camera.clear_color = {0.43F, 0.62F, 0.78F, 1.0F};
    frame.camera.fog = {.enabled = true, .color = {0.45F, 0.55F, 0.62F}, .start = 40, .end = 120};
    frame.ambient = {{0.6F, 0.7F, 1.0F}, 0.15F};
    frame.directional_lights.push_back({.direction = glm::normalize(glm::vec3(-0.5F, -1.0F, -0.3F)),
                                        .color = {1.0F, 0.95F, 0.85F},
                                        .illuminance = 3.0F,
                                        .shadows = true,
                                        .cascades = 3,
                                        .shadow_distance = 80.0F});
    auto ground = renderer.add_mesh(plane(200.0F));
    auto box = renderer.add_mesh(cuboid(glm::vec3(1.0F)));
    auto ball = renderer.add_mesh(sphere(1.5F));
    auto pillar = renderer.add_mesh(cylinder(0.8F, 4.0F));
    if (!ground || !box || !ball || !pillar) {
        return std::unexpected(std::string("cannot upload the demo meshes"));
    }
    StandardMaterial grass;
    grass.base_color = {0.25F, 0.4F, 0.2F, 1.0F};
    grass.perceptual_roughness = 0.9F;
    frame.items.push_back({*ground, renderer.add_material(grass)});

    const glm::vec4 palette[] = {
        {0.8F, 0.1F, 0.1F, 1}, {0.1F, 0.3F, 0.8F, 1}, {0.9F, 0.7F, 0.2F, 1}, {0.8F, 0.8F, 0.8F, 1}};
    MaterialHandle box_materials[4];
    for (int i = 0; i < 4; ++i) {
        StandardMaterial m;
        m.base_color = palette[i];
        m.perceptual_roughness = 0.4F + 0.15F * static_cast<float>(i);
        m.metallic = i == 3 ? 0.8F : 0.0F;
        box_materials[i] = renderer.add_material(m);
    }
    // Boxes on a square grid around the centre, 2.5 m apart.
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(double(size.boxes))));
    for (std::uint32_t i = 0; i < size.boxes; ++i) {
        const float x = (static_cast<float>(i % side) - static_cast<float>(side - 1) * 0.5F) * 2.5F;
        const float z = (static_cast<float>(i / side) - static_cast<float>(side - 1) * 0.5F) * 2.5F;
        const float h = 1.0F + static_cast<float>((i * 7) % 5) * 0.5F;
        glm::mat4 model = glm::translate(glm::mat4(1.0F), {x, h * 0.5F, z});
        model = glm::rotate(model, static_cast<float>(i) * 0.3F, {0, 1, 0});
        model = glm::scale(model, {1.0F, h, 1.0F});
        frame.items.push_back({*box, box_materials[i % 4], model});
    }
    StandardMaterial shiny;
    shiny.base_color = {0.9F, 0.9F, 0.95F, 1.0F};
    shiny.metallic = 1.0F;
    shiny.perceptual_roughness = 0.25F;
    frame.items.push_back(
        {*ball, renderer.add_material(shiny), glm::translate(glm::mat4(1.0F), {-9, 1.5F, 8})});
    StandardMaterial glow;
    glow.base_color = {0.2F, 0.2F, 0.2F, 1.0F};
    glow.emissive = {2.0F, 0.8F, 0.2F};
    frame.items.push_back(
        {*pillar, renderer.add_material(glow), glm::translate(glm::mat4(1.0F), {9, 2.0F, 8})});

    const glm::vec3 colors[] = {{1, 0.3F, 0.3F}, {0.3F, 1, 0.3F}, {0.3F, 0.5F, 1}, {1, 0.9F, 0.4F}};
    for (std::uint32_t i = 0; i < size.point_lights; ++i) {
        frame.point_lights.push_back({.color = colors[i % 4], .intensity = 12.0F, .range = 8.0F});
    }
    scene.place_lights(0.0F);
    return scene;
}

std::expected<void, std::string> run_demo(const std::filesystem::path& screenshot,
                                          std::uint32_t width, std::uint32_t height,
                                          DemoSize size) {
    auto window = GlWindow::open(static_cast<int>(width), static_cast<int>(height));
    if (!window) {
        return std::unexpected(window.error());
    }
    auto renderer = Renderer::create(window->get());
    if (!renderer) {
        return std::unexpected(renderer.error());
    }
    std::string failure;
    renderer->set_error_handler({[&failure](const RenderError& e) {
        if (failure.empty()) {
            failure = fmt::format("render error: {}", e.message);
        }
    }});
    auto scene =
        build_demo_scene(*renderer, size, static_cast<float>(width) / static_cast<float>(height));
    if (!scene) {
        return std::unexpected(scene.error());
    }
    std::expected<void, std::string> saved =
        std::unexpected(std::string("no screenshot was captured"));
    constexpr int frames = 3;
    for (int i = 0; i < frames; ++i) {
        scene->place_lights(static_cast<float>(i) / 60.0F);
        renderer->render(scene->frame);
        if (i == frames - 1) {
            renderer->request_screenshot(
                [&](const Image& image) { saved = save_image(screenshot, image); });
        }
        renderer->present();
    }
    if (!failure.empty()) {
        return std::unexpected(failure);
    }
    return saved;
}

}  // namespace engine::examples
