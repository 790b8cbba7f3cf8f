#pragma once
// Messages about windows, written by the backend as its events arrive.

#include <engine/ecs/entity.hpp>

namespace engine::window {

// The user asked to close the window (its close button, or the process was asked to quit).
struct WindowCloseRequested {
    ecs::Entity window;
};

struct WindowFocused {
    ecs::Entity window;
    bool focused = false;
};

struct WindowResized {
    ecs::Entity window;
    float width = 0.0f;
    float height = 0.0f;
};

}  // namespace engine::window
