#pragma once
// Typing into a test app's real window through the X server (xdotool), the pointer put over the
// window first so that the keys reach it: either waited for, or started while the test goes on
// running the app's frames, so that the keys arrive during them at the pace a person types.

#include <cstdlib>
#include <string>

#include <SDL.h>

#include <engine/ecs/world.hpp>
#include <engine/window/native_window.hpp>

namespace kovali::x_typing {

// The xdotool command that puts the pointer over the primary window and then does `action`.
inline std::string over_window(engine::ecs::World& world, const std::string& action) {
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(engine::window::primary_sdl_window(world), &left, &top);
    return "xdotool mousemove " + std::to_string(left + 640) + " " + std::to_string(top + 200) +
           " " + action;
}

// Runs the action and waits for it; whether xdotool succeeded.
inline bool run(engine::ecs::World& world, const std::string& action) {
    return std::system(over_window(world, action).c_str()) == 0;
}

// Starts the action and returns at once.
inline bool start(engine::ecs::World& world, const std::string& action) {
    return std::system((over_window(world, action) + " &").c_str()) == 0;
}

}  // namespace kovali::x_typing
