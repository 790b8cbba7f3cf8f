/*
 * Fills an ECS world with a lit demo scene and drives an app through a few frames to save a
 * picture of it. build_demo_app adds the plugins before spawning, because spawn_demo_scene fetches
 * the asset resources as soon as it starts. Point lights are spawned unplaced and get their
 * positions from place_demo_lights, once after spawning and again ahead of each frame in run_demo.
 * Render errors come back through a handler resource and end up in run_demo's error string.
 */
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/examples/demo_scene.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/mesh/shapes.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine::examples {

namespace {

using mesh::Mesh;
using mesh::StandardMaterial;

// A transform at `eye` whose -Z axis looks at `target`.
transform::Transform looking_at(glm::vec3 eye, glm::vec3 target) {
    // lookAt gives the world-to-camera matrix, so its inverse is the placement in the world. Up is
    // +Y, so the view direction must not be straight up or down.
    const glm::mat4 place = glm::inverse(glm::lookAt(eye, target, glm::vec3(0, 1, 0)));
    return transform::GlobalTransform(place).to_transform();
}

}  // namespace

void spawn_demo_scene(ecs::World& world, DemoSize size) {
    auto& meshes = world.resource_mut<asset::Assets<Mesh>>();
    auto& materials = world.resource_mut<asset::Assets<StandardMaterial>>();
    auto spawn = [&](const asset::Handle<Mesh>& m, const asset::Handle<StandardMaterial>& mat,
                     const transform::Transform& t) {
        world.spawn(mesh::Mesh3d{m}, mesh::MeshMaterial3d{mat}, t);
    };
    // Each call adds a new material asset, so keep the handle when several entities are to share
    // one.
    auto material = [&](glm::vec4 color, float roughness, float metallic = 0.0F) {
        StandardMaterial m;
        m.base_color = color;
        m.perceptual_roughness = roughness;
        m.metallic = metallic;
        return materials.add(m);
    };

    render::Camera camera;
    camera.far_plane = 300.0F;
    camera.clear = render::ClearColorConfig::Custom;
    // The scene test reads this as the sky's colour in the top row: 0.43, 0.62 and 0.78 times 255
    // are about 110, 158 and 199. Change both together.
    camera.clear_color = {0.43F, 0.62F, 0.78F, 1.0F};
    // The camera is about 29.5 units from the origin, nearer than the fog's start at 40, so the
    // middle of the scene stays clear.
    camera.fog = {.enabled = true, .color = {0.45F, 0.55F, 0.62F}, .start = 40, .end = 120};
    world.spawn(camera, looking_at({0, 14, 26}, {0, 0, 0}));
    world.insert_resource(render::AmbientLight{{0.6F, 0.7F, 1.0F}, 0.15F});
    const glm::vec3 sun = glm::normalize(glm::vec3(-0.5F, -1.0F, -0.3F));
    world.spawn(render::DirectionalLight{.color = {1.0F, 0.95F, 0.85F},
                                         .illuminance = 3.0F,
                                         .shadows = true,
                                         .cascades = 3,
                                         .shadow_distance = 80.0F},
                looking_at(glm::vec3(0), sun));

    spawn(meshes.add(mesh::shapes::plane({100.0F, 100.0F})),
          material({0.25F, 0.4F, 0.2F, 1.0F}, 0.9F), transform::Transform{});
    const glm::vec4 palette[] = {
        {0.8F, 0.1F, 0.1F, 1}, {0.1F, 0.3F, 0.8F, 1}, {0.9F, 0.7F, 0.2F, 1}, {0.8F, 0.8F, 0.8F, 1}};
    std::vector<asset::Handle<StandardMaterial>> box_materials;
    // Roughness rises from 0.4 to 0.85 in steps of 0.15, and only the last material is metallic.
    for (int i = 0; i < 4; ++i) {
        box_materials.push_back(
            material(palette[i], 0.4F + 0.15F * static_cast<float>(i), i == 3 ? 0.8F : 0.0F));
    }
    const auto box = meshes.add(mesh::shapes::cuboid(glm::vec3(0.5F)));
    // Boxes on a square grid around the centre, 2.5 m apart.
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(double(size.boxes))));
    // 24 boxes give a side of 5, since the root 4.9 is rounded up, and leave the last cell empty.
    // With no boxes the side is 0, but the loop never runs, so nothing is divided by it.
    for (std::uint32_t i = 0; i < size.boxes; ++i) {
        const float x = (static_cast<float>(i % side) - static_cast<float>(side - 1) * 0.5F) * 2.5F;
        // The integer division picks the row. For a side of 5, rows 0 to 4 lie at -5, -2.5, 0, 2.5
        // and 5.
        const float z = (static_cast<float>(i / side) - static_cast<float>(side - 1) * 0.5F) * 2.5F;
        // Heights cycle through 1, 2, 3, 1.5 and 2.5 as i goes from 0 to 4, then repeat.
        const float h = 1.0F + static_cast<float>((i * 7) % 5) * 0.5F;
        // The box is centred on its origin, so it is raised by half its height to stand on the
        // ground: box 2 is 3 high and sits at y = 1.5.
        transform::Transform t = transform::Transform::from_xyz(x, h * 0.5F, z);
        t.rotation = glm::angleAxis(static_cast<float>(i) * 0.3F, glm::vec3(0, 1, 0));
        t.scale = {1.0F, h, 1.0F};
        spawn(box, box_materials[i % 4], t);
    }
    spawn(meshes.add(mesh::shapes::uv_sphere(1.5F, 32, 16)),
          material({0.9F, 0.9F, 0.95F, 1.0F}, 0.25F, 1.0F),
          transform::Transform::from_xyz(-9, 1.5F, 8));
    StandardMaterial glow;
    glow.base_color = {0.2F, 0.2F, 0.2F, 1.0F};
    glow.emissive = {2.0F, 0.8F, 0.2F};
    spawn(meshes.add(mesh::shapes::cylinder(0.8F, 4.0F, 24)), materials.add(glow),
          transform::Transform::from_xyz(9, 2.0F, 8));

    const glm::vec3 colors[] = {{1, 0.3F, 0.3F}, {0.3F, 1, 0.3F}, {0.3F, 0.5F, 1}, {1, 0.9F, 0.4F}};
    for (std::uint32_t i = 0; i < size.point_lights; ++i) {
        world.spawn(render::PointLight{.color = colors[i % 4], .intensity = 150.0F, .range = 8.0F},
                    DemoLight{i, size.point_lights}, transform::Transform{});
    }
    // Until this call the point lights all sit at the origin.
    place_demo_lights(world, 0.0F);
}

void place_demo_lights(ecs::World& world, float time) {
    const float pi = std::numbers::pi_v<float>;
    for (auto [light, place] : ecs::Query<const DemoLight&, transform::Transform&>(world)) {
        // Spreads the lights evenly and turns them at half a radian per second, a full circle in
        // about 12.6 seconds. count is at least 1 for lights spawned above, so the division holds.
        // Light 1 of 4 at time 0 has angle pi/2.
        const float angle = time * 0.5F + 2.0F * pi * static_cast<float>(light.index) /
                                              static_cast<float>(light.count);
        // Radii cycle through 6, 10 and 14, so light 1 of 4 starts near (0, 1.2, 10).
        const float radius = 6.0F + 4.0F * static_cast<float>(light.index % 3);
        place->translation = {radius * std::cos(angle), 1.2F, radius * std::sin(angle)};
    }
}

void build_demo_app(app::App& app, std::uint32_t width, std::uint32_t height, DemoSize size) {
    window::WindowPlugin window;
    window.primary_window->title = "Kovali render demo";
    window.primary_window->resolution = {width, height, 1.0F, std::nullopt};
    window.primary_window->present_mode = window::PresentMode::AutoNoVsync;
    window.primary_window->resizable = false;
    app.add_plugins(window, input::InputPlugin{}, asset::AssetPlugin{},
                    transform::TransformPlugin{}, mesh::MeshPlugin{}, render::RenderPlugin{});
    spawn_demo_scene(app.world(), size);
}

std::expected<void, std::string> run_demo(const std::filesystem::path& screenshot,
                                          std::uint32_t width, std::uint32_t height,
                                          DemoSize size) {
    // Declared before app so that it is destroyed after it: the handler stored in the app keeps a
    // reference to this string.
    std::string failure;
    app::App app;
    app.insert_resource(render::RenderErrorHandler{[&failure](const render::RenderError& e) {
        // Keeps the first error only; later ones do not overwrite it.
        if (failure.empty()) {
            failure = fmt::format("render error: {}", e.message);
        }
    }});
    build_demo_app(app, width, height, size);
    constexpr int frames = 3;
    std::optional<render::ScreenshotTicket> ticket;
    for (int i = 0; i < frames; ++i) {
        place_demo_lights(app.world(), static_cast<float>(i) / 60.0F);
        // Requested before the last update() so that this very frame is the one captured.
        if (i == frames - 1) {
            ticket = app.world().resource_mut<render::Screenshots>().request();
        }
        if (auto done = app.update(); !done) {
            return std::unexpected(fmt::format("frame {}: {}", i, done.error()));
        }
    }
    // Checked ahead of the ticket, so a render error is reported rather than a missing screenshot.
    if (!failure.empty()) {
        return std::unexpected(failure);
    }
    // The ticket is set because the loop reaches its last frame whenever it gets here. The result
    // has two layers: the outer one is empty if nothing was captured, the inner one holds either
    // the image or an error.
    auto captured = app.world().resource_mut<render::Screenshots>().take(*ticket);
    if (!captured) {
        return std::unexpected(std::string("no screenshot was captured"));
    }
    if (!*captured) {
        return std::unexpected(captured->error());
    }
    return render::save_image(screenshot, **captured);
}

}  // namespace engine::examples
