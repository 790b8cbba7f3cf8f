#pragma once
// The mouse motion and scrolling of the current frame, summed over its events.

#include <glm/vec2.hpp>

#include <engine/input/input_events.hpp>

namespace engine::input {

struct AccumulatedMouseMotion {
    glm::vec2 delta{0.0f};
};

// Lines for wheels; SDL reports every wheel in lines.
struct AccumulatedMouseScroll {
    MouseScrollUnit unit = MouseScrollUnit::Line;
    glm::vec2 delta{0.0f};
};

}  // namespace engine::input
