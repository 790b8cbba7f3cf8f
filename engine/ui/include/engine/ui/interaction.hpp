#pragma once
// Pointer interaction. Nodes with an Interaction are hit-tested against the pointer in draw
// order (topmost first). The state changes only when it differs, so Changed<Interaction> finds
// the buttons that changed this frame. A press makes the node pressed until the button is
// released; releasing over the same node sends a ButtonClicked message. FocusPolicy::block
// (the default) stops the hit test at the node; pass lets the nodes below see the pointer too.
// Pressing a Focusable node focuses it, pressing anywhere else clears the focus; a node that is
// despawned or stops being visible loses it. The wheel scrolls the topmost node under the
// pointer that has a ScrollPosition (and no OwnWheel) and can still move that way, by wheel_step
// logical pixels a line (a wheel turned up moves the content down).

#include <optional>

#include <glm/vec2.hpp>

#include <engine/ecs/entity.hpp>
#include <engine/ui/node.hpp>

namespace engine::ui {

enum class Interaction : unsigned char { none, hovered, pressed };

enum class FocusPolicy : unsigned char { block, pass };

// Marks a node as a button: it gets an Interaction when the node is added (see UiPlugin).
struct Button {};
struct Focusable {};

struct ButtonClicked {
    ecs::Entity entity;
};

// The pointer as the window glue reports it, in physical window pixels. Presses are seen as
// changes of `pressed` between frames, so the glue gives each button change its own frame (a
// press and its release that arrive together are applied one frame apart).
struct UiPointer {
    std::optional<glm::vec2> position;  // none when outside the window
    bool pressed = false;               // primary button held
    // Wheel lines turned since the last frame (y up positive, as SDL reports); the interaction
    // update uses them up.
    glm::vec2 wheel{0.0f};
};

inline constexpr float wheel_step = 40.0f;

// Component of a scrolling node that the wheel under the pointer leaves alone: its own system
// scrolls it (for example whenever its panel is open, wherever the pointer is).
struct OwnWheel {};

// The offset a wheel turn of `wheel` lines gives, `step` logical pixels a line at UI scale
// `scale`, kept within 0 and the node's extent (a wheel turned up moves the content down).
glm::vec2 wheel_scrolled(const ScrollPosition& scroll, glm::vec2 wheel, float step, float scale);

struct UiFocus {
    std::optional<ecs::Entity> focused;
};

}  // namespace engine::ui
