#include "engine/render/render_plugin.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ecs/system.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/input/key_code.hpp>
#include <engine/log/log.hpp>
#include <engine/render/renderer.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/gl_renderer.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window.hpp>

namespace engine::render {

namespace {

// Resource: the renderer of the primary window, the UI pass on its context (destroyed first,
// while the context lives) and that window's entity.
struct WindowRenderer {
    Renderer renderer;
    std::optional<ui::UiGlRenderer> ui;
    ecs::Entity window;
};

void report(ecs::World& world, RenderError error) {
    const auto* handler = world.get_resource<RenderErrorHandler>();
    if (handler != nullptr && handler->callback) {
        handler->callback(error);
        return;
    }
    log::error("engine::render", "render error: {}", error.message);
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
    // Renderer::create left its context current.
    auto ui = ui::UiGlRenderer::create();
    std::optional<ui::UiGlRenderer> pass;
    if (ui)
        pass.emplace(std::move(*ui));
    else
        report(world, {RenderErrorKind::Internal, "UI pass: " + ui.error()});
    world.insert_resource(WindowRenderer{std::move(*renderer), std::move(pass), entity});
}

// The camera the window shows: the UI's camera, else the first camera entity, else the default
// camera; its view follows the entity's global transform.
Camera window_camera(ecs::World& world) {
    using Cameras = ecs::Query<const Camera&, const transform::GlobalTransform&,
                               ecs::Has<ui::IsDefaultUiCamera>>;
    std::optional<Camera> found;
    for (auto [camera, placed, ui_camera] : Cameras(world)) {
        if (!found || ui_camera) {
            found = camera;
            found->view = glm::inverse(placed.matrix());
        }
        if (ui_camera)
            break;
    }
    return found.value_or(Camera{});
}

// The renderer goes with its window: its GL objects and context are released while the native
// window still exists (the window plugin destroys it after the entity's despawn).
void release_with_window(ecs::Trigger<ecs::OnRemove<window::Window>> trigger, ecs::World& world) {
    const auto* target = world.get_resource<WindowRenderer>();
    if (target != nullptr && target->window == trigger.target())
        world.remove_resource<WindowRenderer>();
}

// The UI's pointer from the primary window's cursor and primary button. A button pressed and
// released within one frame counts as held for that frame, so the UI still sees the click.
void feed_ui_pointer(ecs::Query<const window::Window&, ecs::With<window::PrimaryWindow>> windows,
                     std::optional<ecs::Res<input::ButtonInput<input::MouseButton>>> buttons,
                     std::optional<ecs::ResMut<ui::UiPointer>> pointer) {
    if (!pointer)
        return;
    ui::UiPointer next;
    for (const window::Window& window : windows)
        next.position = window.physical_cursor_position();
    if (buttons)
        next.pressed = (*buttons)->pressed(input::MouseButton::Left) ||
                       (*buttons)->just_pressed(input::MouseButton::Left);
    const ui::UiPointer& now = pointer->read();
    if (now.position != next.position || now.pressed != next.pressed)
        **pointer = next;
}

void render_frame(ecs::World& world) {
    auto* target = world.get_resource_mut<WindowRenderer>();
    if (target == nullptr || window::primary_sdl_window(world) == nullptr)
        return;
    Renderer& renderer = target->renderer;
    // Read each frame: a start-up system may still change how lights are clustered.
    renderer.set_light_clustering(world.resource<LightClustering>());
    renderer.set_mesh_allocator_settings(world.resource<MeshAllocatorSettings>());

    Frame frame;
    frame.camera = window_camera(world);
    // This camera is the window's, whatever target it names.
    frame.camera.target = {};
    frame.camera.clear_color = world.resource<ClearColor>().srgb;
    renderer.render(frame);
    if (target->ui) {
        // The layout of the next frame follows the window's size.
        const glm::vec2 size{static_cast<float>(renderer.window_width()),
                             static_cast<float>(renderer.window_height())};
        if (const auto* viewport = world.get_resource<ui::UiViewport>();
            viewport != nullptr && viewport->size != size)
            world.resource_mut<ui::UiViewport>().size = size;
        renderer.draw_over_window([&] { target->ui->draw_world(world); });
    }

    auto& screenshots = world.resource_mut<Screenshots>();
    auto captured = std::make_shared<std::optional<Image>>();
    const bool requested = screenshots.any_waiting();
    if (requested)
        renderer.request_screenshot([captured](const Image& image) { *captured = image; });
    renderer.present();
    if (!requested)
        return;
    if (*captured)
        screenshots.deliver(std::move(**captured));
    else
        screenshots.deliver(std::unexpected(std::string("The window image was not captured")));
}

}  // namespace

ScreenshotTicket Screenshots::request() {
    waiting_.push_back(next_);
    return ScreenshotTicket{next_++};
}

bool Screenshots::pending(ScreenshotTicket ticket) const {
    return std::find(waiting_.begin(), waiting_.end(), ticket.id) != waiting_.end();
}

std::optional<std::expected<Image, std::string>> Screenshots::take(ScreenshotTicket ticket) {
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
        if (it->first == ticket.id) {
            std::expected<Image, std::string> result = std::move(it->second);
            ready_.erase(it);
            return result;
        }
    }
    return std::nullopt;
}

void Screenshots::deliver(const std::expected<Image, std::string>& result) {
    for (std::uint64_t id : std::exchange(waiting_, {})) {
        ready_.emplace_back(id, result);
    }
}

void RenderPlugin::build(app::App& app) {
    app.init_resource<ClearColor>()
        .init_resource<LightClustering>()
        .init_resource<MeshAllocatorSettings>()
        .init_resource<Screenshots>();
    create_renderer(app.world());
    ecs::add_observer(app.world(), release_with_window);
    // Named here too, so an app without the input or UI plugin still builds.
    app.configure_sets(app::PreUpdate, ecs::set<input::InputSystem>());
    app.configure_sets(app::PreUpdate, ecs::set<ui::UiInteractionSet>());
    app.add_systems(
        app::PreUpdate,
        ecs::system<&feed_ui_pointer>().after<input::InputSystem>().before<ui::UiInteractionSet>());
    app.add_systems(app::Last, ecs::system("render::render_frame", render_frame));
}

}  // namespace engine::render
