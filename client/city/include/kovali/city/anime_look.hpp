#pragma once
// The anime look: ink lines where one thing stands before another, shading gathered into soft
// bands, more saturation and, after dark, the city's glow on the open sky; a post-process pass
// over the lit picture of every 3D camera but the portrait camera, before tone mapping. On at
// start, F11 switches it.

#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/window/window.hpp>

#include "kovali/kernel/chat_notice.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/world/world.hpp"

namespace kovali::shaders {
// The anime look's GLSL pass body, built into the executable from shaders/anime_look.glsl.
std::string_view anime_look_glsl();
}  // namespace kovali::shaders

namespace kovali::anime_look {

// On a 3D camera: the pass's values, five vectors in the pass's uniform order.
// `ink`: colour, darkness of a line (0 none, 1 solid). `line`: width in pixels, the distance in
// metres where lines begin to thin out, where they are gone, how strongly shading is gathered
// into bands. `tone`: saturation (1 unchanged), bands per doubling of brightness, picture width
// over height, tangent of half the vertical field of view. `up`: world up in the camera's frame,
// 0. `sky`: the city's glow on the night sky at the horizon, 0.
struct AnimeLook {
    glm::vec4 ink{0.0f};
    glm::vec4 line{0.0f};
    glm::vec4 tone{0.0f};
    glm::vec4 up{0.0f};
    glm::vec4 sky{0.0f};
    bool operator==(const AnimeLook&) const = default;
};
static_assert(sizeof(AnimeLook) == 80, "one 80-byte uniform block of five vec4");

// Resource: whether the look is wanted; true at start.
struct AnimeLookWanted {
    bool wanted = true;
};

// The picture size of the first window (height at least 1), 1280 x 720 without one.
glm::uvec2 picture_size(const engine::window::Window* window);
// The look of a camera of vertical field of view `fov_y` placed by `placed`, on a picture of
// `size`, at night amount `night` (0 by day, 1 at full night).
AnimeLook look_for(glm::uvec2 size, float night, float fov_y, const glm::mat4& placed);

// The values the pass reads from a camera, nothing for a camera without the look.
std::optional<std::vector<glm::vec4>> pass_values(const engine::ecs::World& world,
                                                  engine::ecs::Entity camera);
// The pass as the render plugin offers it to every camera.
engine::render::CameraPass anime_pass();

// F11 pressed in this frame (not held) flips the wish and posts a notice for the chat.
void toggle(engine::ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
            engine::ecs::Res<engine::time::RealTime> clock,
            engine::ecs::ResMut<AnimeLookWanted> wanted,
            engine::ecs::MessageWriter<ChatNotice> notices);

using Cameras =
    engine::ecs::Query<engine::ecs::Entity, const engine::render::Camera&,
                       const engine::transform::GlobalTransform&,
                       engine::ecs::Maybe<const AnimeLook&>, engine::ecs::Without<PortraitCamera>>;
// Gives every 3D camera but the portrait camera its look while it is wanted (written only when
// a value changed), and takes it away when it is not.
void apply(engine::ecs::Res<AnimeLookWanted> wanted,
           engine::ecs::Query<const engine::window::Window&> windows,
           engine::ecs::Res<EnvironmentState> environment, Cameras cameras,
           engine::ecs::Commands commands);

// The systems AnimeLookPlugin adds, in every schedule it adds to; the app orders the set.
struct AnimeLookSet {};

class AnimeLookPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::anime_look
