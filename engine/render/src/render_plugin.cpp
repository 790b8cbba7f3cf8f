#include "engine/render/render_plugin.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ecs/system.hpp>
#include <engine/render/renderer.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window.hpp>

namespace engine::render {

namespace {

// Resource: the renderer of the primary window, and that window's entity.
struct WindowRenderer {
    Renderer renderer;
    ecs::Entity window;
};

void report(ecs::World& world, RenderError error) {
    const auto* handler = world.get_resource<RenderErrorHandler>();
    if (handler != nullptr && handler->callback) {
        handler->callback(error);
        return;
    }
    std::fprintf(stderr, "render error: %s\n", error.message.c_str());
}

void create_renderer(ecs::World& world) {
    // Without a window there is nothing to draw; the window plugin has reported why.
    ecs::Entity entity = ecs::Entity::placeholder();
    for (ecs::Entity primary : ecs::Query<ecs::Entity, ecs::With<window::PrimaryWindow>>(world))
        entity = primary;
    SDL_Window* window = window::sdl_window(world, entity);
    if (window == nullptr)
        return;
    auto renderer = Renderer::create(window);
    if (!renderer) {
        report(world, {RenderErrorKind::Internal, renderer.error()});
        return;
    }
    if (const auto* handler = world.get_resource<RenderErrorHandler>())
        renderer->set_error_handler(*handler);
    world.insert_resource(WindowRenderer{std::move(*renderer), entity});
}

// The renderer goes with its window: its GL objects and context are released while the native
// window still exists (the window plugin destroys it after the entity's despawn).
void release_with_window(ecs::Trigger<ecs::OnRemove<window::Window>> trigger, ecs::World& world) {
    const auto* target = world.get_resource<WindowRenderer>();
    if (target != nullptr && target->window == trigger.target())
        world.remove_resource<WindowRenderer>();
}

void render_frame(ecs::World& world) {
    auto* target = world.get_resource_mut<WindowRenderer>();
    if (target == nullptr || window::primary_sdl_window(world) == nullptr)
        return;
    Renderer& renderer = target->renderer;
    // Read each frame: a start-up system may still change how lights are clustered.
    renderer.set_light_clustering(world.resource<LightClustering>());

    Frame frame;
    frame.camera.clear_color = world.resource<ClearColor>().srgb;
    renderer.render(frame);

    auto& screenshots = world.resource_mut<Screenshots>();
    auto captured = std::make_shared<std::optional<Image>>();
    const bool requested = std::exchange(screenshots.requested, false);
    if (requested)
        renderer.request_screenshot([captured](const Image& image) { *captured = image; });
    renderer.present();
    if (!requested)
        return;
    if (*captured)
        screenshots.captured = std::move(**captured);
    else
        screenshots.captured = std::unexpected(std::string("The window image was not captured"));
}

}  // namespace

void RenderPlugin::build(app::App& app) {
    app.init_resource<ClearColor>().init_resource<LightClustering>().init_resource<Screenshots>();
    create_renderer(app.world());
    ecs::add_observer(app.world(), release_with_window);
    app.add_systems(app::Last, ecs::system("render::render_frame", render_frame));
}

}  // namespace engine::render
