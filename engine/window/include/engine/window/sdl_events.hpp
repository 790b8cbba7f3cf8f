#pragma once
// Turns SDL events into the engine's input and window messages and window state. Typed text is
// paired with the key press that produced it: SDL reports the press first and its text right
// after, so a press waits for the next event before it is written.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <SDL.h>
#include <glm/vec2.hpp>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/world.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>

namespace engine::window {

input::KeyCode key_code_from_scancode(SDL_Scancode scancode);

class SdlEventTranslator {
  public:
    void map_window(std::uint32_t sdl_id, ecs::Entity window);
    void unmap_window(std::uint32_t sdl_id);
    // The cursor is being warped to `position` (window coordinates): the motion event that
    // lands there next moves the cursor but is not mouse motion.
    void expect_warp(std::uint32_t sdl_id, glm::ivec2 position);

    void handle(const SDL_Event& event, ecs::World& world);
    // Ends a batch of events: a press still waiting for its text is written without text.
    void finish(ecs::World& world);

  private:
    ecs::Entity entity_of(std::uint32_t sdl_id) const;
    void on_key(const SDL_KeyboardEvent& key, ecs::World& world);
    void on_text(const SDL_TextInputEvent& text, ecs::World& world);
    void on_motion(const SDL_MouseMotionEvent& motion, ecs::World& world);
    void on_window(const SDL_WindowEvent& event, ecs::World& world);

    std::unordered_map<std::uint32_t, ecs::Entity> windows_;
    std::unordered_map<std::uint32_t, glm::ivec2> pending_warps_;
    std::optional<input::KeyboardInput> waiting_press_;
};

}  // namespace engine::window
