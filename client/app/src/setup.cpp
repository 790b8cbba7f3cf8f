/*
 * Spawns the client's first entities: a camera that also listens for spatial audio and serves as
 * default UI camera, a status panel, and a hint text. Two helpers build the camera's optics and
 * its pose. The panel and the hint carry Hud and MovementPauseHint, by which queries can find them
 * again.
 */
#include "kovali/app/setup.hpp"

#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include <engine/audio/spatial.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/visuals.hpp>

namespace kovali {

namespace {

namespace render = engine::render;
namespace ui = engine::ui;
using ui::Val;

render::Camera main_camera() {
    render::Camera camera;
    // The angle is in radians: pi / 4 is a vertical field of view of 45 degrees.
    camera.fov_y = std::numbers::pi_v<float> / 4.0F;
    camera.near_plane = 0.1F;
    camera.far_plane = 12000.0F;
    camera.fog.enabled = true;
    camera.fog.color = glm::vec3(engine::mesh::srgb(0.71F, 0.79F, 0.83F));
    camera.fog.start = 1400.0F;
    camera.fog.end = 2400.0F;
    camera.fog.directional_light_color = glm::vec4(0.0F);
    camera.fog.directional_light_exponent = 8.0F;
    return camera;
}

engine::transform::Transform camera_place() {
    // quatLookAtRH needs a unit vector that is not parallel to the up axis. This one tilts about
    // 18 degrees down, so from (0, 3, 30) the view line meets height 0 at z = 21.
    const glm::vec3 along = glm::normalize(glm::vec3(0.0F, -2.0F, -6.0F));
    return engine::transform::Transform::from_xyz(0.0F, 3.0F, 30.0F)
        .with_rotation(glm::quatLookAtRH(along, glm::vec3(0.0F, 1.0F, 0.0F)));
}

}  // namespace

void setup(engine::ecs::Commands commands) {
    commands.spawn(main_camera(), ui::IsDefaultUiCamera{},
                   engine::audio::SpatialListener{.ear_gap = 0.3F}, camera_place());

    ui::Node status;
    status.position_type = ui::PositionType::absolute;
    status.left = Val::Px(18.0F);
    status.top = Val::Px(292.0F);
    status.padding = ui::UiRect::all(Val::Px(12.0F));
    commands.spawn(status,
                   ui::Text::of(status_line_initial_text, ui::TextFont::sized(18.0F), ui::white),
                   ui::BackgroundColor{ui::Color::srgb(0.025F, 0.04F, 0.065F, 0.86F)},
                   ui::UiVisibility{}, Hud{});

    ui::Node hint;
    hint.position_type = ui::PositionType::absolute;
    // Left and bottom are set but not top, so the hint keeps its distance from the lower edge at
    // any window height.
    hint.left = Val::Px(22.0F);
    hint.bottom = Val::Px(18.0F);
    hint.max_width = Val::Percent(90.0F);
    commands.spawn(
        hint, ui::Text::of("", ui::TextFont::sized(15.0F), ui::Color::srgb(1.0F, 0.83F, 0.45F)),
        ui::ZIndex{90}, MovementPauseHint{});
}

}  // namespace kovali
