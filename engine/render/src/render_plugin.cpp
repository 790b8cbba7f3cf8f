#include "engine/render/render_plugin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "gpu_assets.hpp"
#include "shader_warmup.hpp"

#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ecs/system.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/input/key_code.hpp>
#include <engine/log/log.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/render/renderer.hpp>
#include <engine/render/visibility.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/scene/scene.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/gl_renderer.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/layout.hpp>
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
    GpuAssets assets;
    // Kept between frames so that a steady frame reuses their storage.
    Frame frame;
    std::vector<CameraView> cameras;
    // The cameras whose views the renderer keeps state for.
    std::vector<ecs::Entity> viewing;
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
    world.insert_resource(
        WindowRenderer{std::move(*renderer), std::move(pass), entity, {}, {}, {}, {}});
}

// Cameras that draw into a texture get one of their size (again when the size changes, the old
// one freed); a camera that no longer asks for one loses it.
void make_camera_textures(ecs::World& world, Renderer& renderer) {
    std::vector<ecs::Entity> dropped;
    for (ecs::Entity entity :
         ecs::Query<ecs::Entity, ecs::With<CameraTargetTexture>, ecs::Without<CameraTexture>>(
             world)) {
        dropped.push_back(entity);
    }
    for (ecs::Entity entity : dropped) {
        world.remove<CameraTargetTexture>(entity);
    }
    std::vector<std::pair<ecs::Entity, CameraTargetTexture>> made;
    std::vector<std::pair<ecs::Entity, CameraTextureFailed>> failed;
    using Cameras =
        ecs::Query<ecs::Entity, const CameraTexture&, ecs::Maybe<const CameraTargetTexture&>,
                   ecs::Maybe<const CameraTextureFailed&>, ecs::With<Camera>>;
    for (auto [entity, wanted, current, failure] : Cameras(world)) {
        if (wanted.width == 0 || wanted.height == 0 ||
            (current != nullptr && current->width == wanted.width &&
             current->height == wanted.height) ||
            (failure != nullptr && failure->width == wanted.width &&
             failure->height == wanted.height)) {
            continue;
        }
        if (current != nullptr) {
            renderer.remove_render_target(current->target);
        }
        auto target = renderer.add_render_target(wanted.width, wanted.height);
        if (!target) {
            // The camera goes without; the frame and the window are not at fault.
            failed.emplace_back(entity,
                                CameraTextureFailed{target.error(), wanted.width, wanted.height});
            continue;
        }
        const TextureHandle texture = renderer.render_target_texture(*target);
        made.emplace_back(entity,
                          CameraTargetTexture{*target, texture, renderer.texture_name(texture),
                                              wanted.width, wanted.height});
    }
    for (auto& [entity, texture] : made) {
        world.remove<CameraTextureFailed>(entity);
        world.insert(entity, texture);
    }
    for (auto& [entity, failure] : failed) {
        world.remove<CameraTargetTexture>(entity);
        world.insert(entity, std::move(failure));
    }
}

// A camera's texture goes with the camera (or its CameraTargetTexture).
void free_camera_texture(ecs::Trigger<ecs::OnRemove<CameraTargetTexture>> trigger,
                         ecs::World& world) {
    auto* target = world.get_resource_mut<WindowRenderer>();
    const auto* texture = world.get<CameraTargetTexture>(trigger.target());
    if (target != nullptr && texture != nullptr) {
        target->renderer.remove_render_target(texture->target);
    }
}

// Meshes and lights take part in visibility propagation.
template <class C>
void add_inherited_visibility(ecs::Trigger<ecs::OnAdd<C>> trigger, ecs::World& world) {
    if (!world.has<InheritedVisibility>(trigger.target())) {
        world.insert(trigger.target(), InheritedVisibility{});
    }
}

// A light of a spawned scene becomes the renderer's light on the same entity.
void add_scene_light(ecs::Trigger<ecs::OnAdd<scene::SceneLight>> trigger, ecs::World& world) {
    const scene::SceneLight light = *world.get<scene::SceneLight>(trigger.target());
    // An unlimited light reaches as far as it gives a hundredth of its intensity.
    const float range = light.range.value_or(std::max(1.0F, 10.0F * std::sqrt(light.intensity)));
    // The document gives candela.
    const float lumens = light.intensity * 4.0F * std::numbers::pi_v<float>;
    switch (light.kind) {
        case scene::SceneLight::Kind::Directional:
            world.insert(trigger.target(),
                         DirectionalLight{.color = light.color, .illuminance = light.intensity});
            break;
        case scene::SceneLight::Kind::Point:
            world.insert(trigger.target(),
                         PointLight{.color = light.color, .intensity = lumens, .range = range});
            break;
        case scene::SceneLight::Kind::Spot:
            world.insert(trigger.target(), SpotLight{.color = light.color,
                                                     .intensity = lumens,
                                                     .range = range,
                                                     .inner_angle = light.inner_cone,
                                                     .outer_angle = light.outer_cone});
            break;
    }
}

// The renderer goes with its window: its GL objects and context are released while the native
// window still exists (the window plugin destroys it after the entity's despawn).
void release_with_window(ecs::Trigger<ecs::OnRemove<window::Window>> trigger, ecs::World& world) {
    const auto* target = world.get_resource<WindowRenderer>();
    if (target != nullptr && target->window == trigger.target())
        world.remove_resource<WindowRenderer>();
}

// The UI's pointer from the primary window's cursor, primary button and wheel. A button pressed
// and released within one frame counts as held for that frame, so the UI still sees the click.
void feed_ui_pointer(ecs::Query<const window::Window&, ecs::With<window::PrimaryWindow>> windows,
                     std::optional<ecs::Res<input::ButtonInput<input::MouseButton>>> buttons,
                     std::optional<ecs::Res<input::AccumulatedMouseScroll>> scroll,
                     std::optional<ecs::ResMut<ui::UiPointer>> pointer) {
    if (!pointer)
        return;
    ui::UiPointer next;
    for (const window::Window& window : windows)
        next.position = window.physical_cursor_position();
    if (buttons)
        next.pressed = (*buttons)->pressed(input::MouseButton::Left) ||
                       (*buttons)->just_pressed(input::MouseButton::Left);
    // SDL reports every wheel in lines, the unit the UI scrolls by.
    if (scroll && (*scroll)->unit == input::MouseScrollUnit::Line)
        next.wheel = (*scroll)->delta;
    const ui::UiPointer& now = pointer->read();
    if (now.position != next.position || now.pressed != next.pressed || now.wheel != next.wheel)
        **pointer = next;
}

// A resized window is followed before the frame's systems run: the window image takes the
// drawable's size, and the UI is laid out in it, in the same frame.
void follow_window_size(ecs::World& world) {
    auto* target = world.get_resource_mut<WindowRenderer>();
    if (target == nullptr || window::primary_sdl_window(world) == nullptr)
        return;
    Renderer& renderer = target->renderer;
    if (!renderer.follow_window_size())
        return;
    const glm::vec2 size{static_cast<float>(renderer.window_width()),
                         static_cast<float>(renderer.window_height())};
    if (const auto* viewport = world.get_resource<ui::UiViewport>();
        viewport != nullptr && viewport->size != size)
        world.resource_mut<ui::UiViewport>().size = size;
}

// What the renderer keeps of a view goes with its camera (despawned, or no longer a camera); an
// inactive camera keeps it.
void drop_gone_views(const ecs::World& world, WindowRenderer& target) {
    std::erase_if(target.viewing, [&](ecs::Entity camera) {
        if (world.contains(camera) && world.has<Camera>(camera))
            return false;
        target.renderer.drop_view(camera_view_key(camera));
        return true;
    });
    for (const CameraView& view : target.cameras) {
        if (std::ranges::find(target.viewing, view.entity) == target.viewing.end())
            target.viewing.push_back(view.entity);
    }
}

void render_frame(ecs::World& world) {
    auto* target = world.get_resource_mut<WindowRenderer>();
    if (target == nullptr || window::primary_sdl_window(world) == nullptr)
        return;
    Renderer& renderer = target->renderer;
    // Read each frame: a start-up system may still change how lights are clustered.
    renderer.set_light_clustering(world.resource<LightClustering>());
    renderer.set_mesh_allocator_settings(world.resource<MeshAllocatorSettings>());
    renderer.set_warmup_budget(world.resource<ShaderWarmupPace>().loading
                                   ? std::numeric_limits<double>::infinity()
                                   : ShaderWarmup::default_budget);

    target->assets.sync(world, renderer);
    make_camera_textures(world, renderer);
    show_camera_images(world);
    Frame& frame = target->frame;
    extract_lights(world, frame);
    target->assets.extract_probes(world, renderer, frame.reflection_probes);
    extract_meshes(world, target->assets.table(), frame.items);
    extract_warmup_draws(world, target->assets.table(), frame.items);
    const glm::vec4 clear = world.resource<ClearColor>().srgb;
    extract_cameras(world, clear, target->cameras);
    drop_gone_views(world, *target);
    if (const auto* time = world.get_resource<time::Time>(); time != nullptr) {
        frame.delta_seconds = time->delta_secs();
        frame.time_seconds = time->elapsed_secs();
    }
    RenderStats stats;
    std::function<void()> interface;
    if (target->ui) {
        // The layout of the next frame follows the window's size.
        const glm::vec2 size{static_cast<float>(renderer.window_width()),
                             static_cast<float>(renderer.window_height())};
        if (const auto* viewport = world.get_resource<ui::UiViewport>();
            viewport != nullptr && viewport->size != size)
            world.resource_mut<ui::UiViewport>().size = size;
        interface = [&] { target->ui->draw_world(world); };
    }
    if (target->cameras.empty()) {
        // Without a camera the window shows the clear colour (and the UI).
        Frame empty;
        empty.camera.clear_color = clear;
        empty.interface = interface;
        renderer.render(empty);
    }
    const AmbientLight ambient = frame.ambient;
    for (const CameraView& view : target->cameras) {
        frame.camera = view.camera;
        frame.ambient = view.ambient.value_or(ambient);
        // The UI goes over the window once every view is drawn.
        if (&view == &target->cameras.back())
            frame.interface = interface;
        renderer.render(frame);
        frame.interface = {};
        const DrawStats drawn = renderer.draw_stats();
        ++stats.cameras;
        stats.items += drawn.items;
        stats.batches += drawn.batches;
        stats.culled += drawn.culled;
    }
    clear_history_resets(world);
    stats.slabs = renderer.mesh_slabs();
    stats.render_targets = renderer.render_targets();
    stats.views = renderer.views_kept();
    stats.pass_times = renderer.pass_times();
    stats.lit_programs = renderer.lit_programs();
    stats.warmed_states = renderer.warmed_states();
    world.resource_mut<RenderStats>() = stats;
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

void present_interface(ecs::World& world) {
    auto* target = world.get_resource_mut<WindowRenderer>();
    if (target == nullptr || !target->ui || window::primary_sdl_window(world) == nullptr)
        return;
    Renderer& renderer = target->renderer;
    if (world.contains_resource<ui::UiViewport>()) {
        world.resource_mut<ui::UiViewport>().size = {static_cast<float>(renderer.window_width()),
                                                     static_cast<float>(renderer.window_height())};
        ui::layout_ui(world);
    }
    Frame empty;
    empty.camera.clear_color = world.resource<ClearColor>().srgb;
    empty.interface = [&] { target->ui->draw_world(world); };
    renderer.render(empty);
    renderer.present();
}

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
        .init_resource<AmbientLight>()
        .init_resource<RenderStats>()
        .init_resource<LightClustering>()
        .init_resource<MeshAllocatorSettings>()
        .init_resource<ShaderWarmupPace>()
        .init_resource<ShaderWarmupDraws>()
        .init_resource<Screenshots>();
    create_renderer(app.world());
    ecs::add_observer(app.world(), release_with_window);
    app.add_observer(add_inherited_visibility<mesh::Mesh3d>)
        .add_observer(add_inherited_visibility<DirectionalLight>)
        .add_observer(add_inherited_visibility<PointLight>)
        .add_observer(add_inherited_visibility<SpotLight>)
        .add_observer(add_scene_light)
        .add_observer(free_camera_texture);
    // Visibility follows the transforms; without the transform plugin the set stays empty.
    app.configure_sets(app::PostUpdate,
                       ecs::set<VisibilityPropagateSet>().after<transform::TransformPropagateSet>())
        .configure_sets(app::PostUpdate, ecs::set<transform::TransformPropagateSet>());
    app.add_systems(app::PostUpdate,
                    ecs::system<&propagate_visibility>().in_set<VisibilityPropagateSet>());
    app.add_systems(app::PostUpdate,
                    ecs::system("render::keep_toon_lights_at_sun", keep_toon_lights_at_sun)
                        .after<VisibilityPropagateSet>());
    // Named here too, so an app without the input or UI plugin still builds.
    app.configure_sets(app::PreUpdate, ecs::set<input::InputSystem>());
    app.configure_sets(app::PreUpdate, ecs::set<ui::UiInteractionSet>());
    app.add_systems(
        app::PreUpdate,
        ecs::system<&feed_ui_pointer>().after<input::InputSystem>().before<ui::UiInteractionSet>());
    app.add_systems(app::PreUpdate, ecs::system("render::follow_window_size", follow_window_size)
                                        .before<ui::UiInteractionSet>());
    app.add_systems(app::Last, ecs::system("render::render_frame", render_frame));
}

}  // namespace engine::render
