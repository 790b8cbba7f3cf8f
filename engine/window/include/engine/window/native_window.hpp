#pragma once
// The SDL window behind a window entity, for the renderer's GL context. The windows are created
// with SDL_WINDOW_OPENGL.

#include <engine/ecs/entity.hpp>
#include <engine/ecs/world.hpp>

struct SDL_Window;

namespace engine::window {

// Null when the entity has no open window.
SDL_Window* sdl_window(const ecs::World& world, ecs::Entity window);
// The primary window's, or null.
SDL_Window* primary_sdl_window(ecs::World& world);

}  // namespace engine::window
