/*
 * Keeps the values of a camera render pass on each camera as a component. Every update, F11 may
 * first flip a shared wanted flag; then the values are rebuilt for each camera from the first
 * window's size, the hour, and the camera's own field of view and rotation. The component is
 * written only when it differs and is removed while the flag is off. When the pass asks for
 * values, they are read back from that component, and a camera without one yields none.
 */
#include "kovali/city/anime_look.hpp"

#include <cmath>

#include <glm/mat3x3.hpp>

#include <engine/ecs/system.hpp>
#include <engine/log/log.hpp>

#include "kovali/city/glow_rules.hpp"

namespace kovali::anime_look {

namespace {

namespace ecs = engine::ecs;
using engine::input::KeyCode;

constexpr glm::uvec2 windowless_size{1280, 720};
constexpr std::uint32_t wide_line_above = 1800;
constexpr glm::vec4 ink_value{0.16f, 0.12f, 0.30f, 0.5f};
constexpr float thin_from = 45.0f;
constexpr float gone_at = 170.0f;
constexpr float banding = 0.5f;
constexpr float saturation = 1.14f;
constexpr float bands_per_stop = 2.0f;
constexpr glm::vec3 night_glow{0.13f, 0.035f, 0.12f};

}  // namespace

glm::uvec2 picture_size(const engine::window::Window* window) {
    if (window == nullptr)
        return windowless_size;
    // Height is held to at least 1 because look_for divides by it, and a minimised window can
    // report zero.
    return {window->resolution.physical_width,
            std::max<std::uint32_t>(window->resolution.physical_height, 1)};
}

AnimeLook look_for(glm::uvec2 size, float night, float fov_y, const glm::mat4& placed) {
    AnimeLook look;
    look.ink = ink_value;
    // A picture 2160 pixels high gets 2.0 in the first slot; one of exactly 1800 still gets 1.0.
    look.line = {size.y > wide_line_above ? 2.0f : 1.0f, thin_from, gone_at, banding};
    // The last two slots are the aspect ratio, 1280 by 720 giving about 1.78, and the tangent of
    // half the vertical field of view, 90 degrees giving 1.
    look.tone = {saturation, bands_per_stop,
                 static_cast<float>(size.x) / static_cast<float>(size.y), std::tan(fov_y * 0.5f)};
    // The rotation without scale; its inverse is its transpose.
    glm::mat3 rotation(placed);
    // A column of zero length is left alone, since dividing by it would put NaN into the up
    // vector.
    for (int axis = 0; axis < 3; ++axis) {
        const float length = glm::length(rotation[axis]);
        if (length > 0.0f)
            rotation[axis] /= length;
    }
    // World up expressed in the camera's own axes; an unrotated camera gets (0, 1, 0).
    look.up = glm::vec4(glm::transpose(rotation) * glm::vec3(0.0f, 1.0f, 0.0f), 0.0f);
    look.sky = glm::vec4(night_glow * night, 0.0f);
    return look;
}

std::optional<std::vector<glm::vec4>> pass_values(const ecs::World& world, ecs::Entity camera) {
    const AnimeLook* look = world.get<AnimeLook>(camera);
    if (look == nullptr)
        return std::nullopt;
    // The vectors carry no names, so only their order tells the shader which is which.
    return std::vector<glm::vec4>{look->ink, look->line, look->tone, look->up, look->sky};
}

engine::render::CameraPass anime_pass() {
    return {.name = "anime_look",
            .fragment_glsl = std::string(shaders::anime_look_glsl()),
            .values = &pass_values,
            .reads_normals = false};
}

void toggle(ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
            ecs::Res<engine::time::RealTime> clock, ecs::ResMut<AnimeLookWanted> wanted,
            ecs::MessageWriter<ChatNotice> notices) {
    if (!keyboard->just_pressed(KeyCode::F11))
        return;
    wanted->wanted = !wanted->wanted;
    notices.write({wanted->wanted ? "Anime look on (F11)" : "Anime look off (F11)",
                   clock->elapsed_secs_f64()});
}

void apply(ecs::Res<AnimeLookWanted> wanted, ecs::Query<const engine::window::Window&> windows,
           ecs::Res<EnvironmentState> environment, Cameras cameras, ecs::Commands commands) {
    const engine::window::Window* first = nullptr;
    for (const engine::window::Window& window : windows) {
        first = &window;
        break;
    }
    const glm::uvec2 size = picture_size(first);
    const float night = city_glow::night_amount(city_glow::GlowClass::Interior, environment->hour);
    for (auto [entity, camera, placed, current] : cameras) {
        if (!wanted->wanted) {
            if (current != nullptr)
                commands.entity(entity).remove<AnimeLook>();
            continue;
        }
        const AnimeLook look = look_for(size, night, camera.fov_y, placed.matrix());
        if (current == nullptr || !(*current == look))
            commands.entity(entity).insert(look);
    }
}

void AnimeLookPlugin::build(engine::app::App& app) {
    // The list is created only when absent, so passes that were registered earlier are kept.
    if (app.world().get_resource<engine::render::CameraPasses>() == nullptr)
        app.insert_resource(engine::render::CameraPasses{});
    app.world().resource_mut<engine::render::CameraPasses>().passes.push_back(anime_pass());
    app.insert_resource(AnimeLookWanted{true});
    app.add_message<ChatNotice>();
    // Chained so that apply sees a key press in the same update.
    app.add_systems(
        engine::app::Update,
        ecs::chain(ecs::system<&toggle>(), ecs::system<&apply>()).in_set<AnimeLookSet>());
}

}  // namespace kovali::anime_look
