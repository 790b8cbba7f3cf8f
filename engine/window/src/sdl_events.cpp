/*
 * Translates SDL events one at a time into input and window messages, and updates the Window
 * component where an event changes it. SDL's numeric window ids are turned into entities through a
 * map that the caller keeps up to date. A key press is held back until the next event shows
 * whether text belongs to it, so the caller has to call finish after its last event. Cursor jumps
 * announced through expect_warp still move the stored cursor position but produce no mouse motion.
 */
#include <engine/window/sdl_events.hpp>

#include <engine/ecs/message.hpp>
#include <engine/window/window.hpp>
#include <engine/window/window_events.hpp>

namespace engine::window {
namespace {

template <class M>
void write(ecs::World& world, M message) {
    // The Messages<M> resource has to be in the world already, since nothing is registered here;
    // WindowPlugin::build does that for the types written in this file.
    world.resource_mut<ecs::Messages<M>>().write(std::move(message));
}

input::MouseButton mouse_button(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return input::MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return input::MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return input::MouseButton::Middle;
        case SDL_BUTTON_X1:
            return input::MouseButton::Back;
        case SDL_BUTTON_X2:
            return input::MouseButton::Forward;
        default:
            return input::MouseButton::Other;
    }
}

input::ButtonState state_of(std::uint8_t sdl_state) {
    return sdl_state == SDL_PRESSED ? input::ButtonState::Pressed : input::ButtonState::Released;
}

}  // namespace

void SdlEventTranslator::map_window(std::uint32_t sdl_id, ecs::Entity window) {
    windows_[sdl_id] = window;
}

void SdlEventTranslator::unmap_window(std::uint32_t sdl_id) {
    windows_.erase(sdl_id);
    // The expected warp goes with the window, or it would stay behind with no motion left to match
    // it.
    pending_warps_.erase(sdl_id);
}

// Each window holds one expected warp, so a second call before the motion arrives replaces the
// first. The position is in the same coordinates as SDL's motion events, because on_motion
// compares the two exactly.
void SdlEventTranslator::expect_warp(std::uint32_t sdl_id, glm::ivec2 position) {
    pending_warps_[sdl_id] = position;
}

// An id that is not mapped, such as that of a window closed while its events were still queued,
// gives the placeholder entity instead of an error.
ecs::Entity SdlEventTranslator::entity_of(std::uint32_t sdl_id) const {
    auto it = windows_.find(sdl_id);
    return it == windows_.end() ? ecs::Entity::placeholder() : it->second;
}

void SdlEventTranslator::handle(const SDL_Event& event, ecs::World& world) {
    // Anything but text proves that the held press has none, so it is written before the new event
    // is handled. This keeps messages in the order of the events: without it a key's release could
    // come before its press.
    if (event.type != SDL_TEXTINPUT) {
        finish(world);
    }
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            on_key(event.key, world);
            break;
        case SDL_TEXTINPUT:
            on_text(event.text, world);
            break;
        case SDL_MOUSEMOTION:
            on_motion(event.motion, world);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            write(world, input::MouseButtonInput{mouse_button(event.button.button),
                                                 state_of(event.button.state),
                                                 entity_of(event.button.windowID)});
            break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports reversed values. Multiplying by the sign undoes that, so a
            // flipped preciseY of -1.5 is written as 1.5.
            float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            write(world,
                  input::MouseWheel{input::MouseScrollUnit::Line, sign * event.wheel.preciseX,
                                    sign * event.wheel.preciseY, entity_of(event.wheel.windowID)});
            break;
        }
        case SDL_WINDOWEVENT:
            on_window(event.window, world);
            break;
        case SDL_QUIT:
            // The process was asked to quit (for instance by SIGINT): a close request for
            // every window.
            for (const auto& [id, entity] : windows_) {
                write(world, WindowCloseRequested{entity});
            }
            break;
        default:
            break;
    }
}

// Writes the held press, if there is one, and does nothing otherwise, so calling it repeatedly is
// harmless.
void SdlEventTranslator::finish(ecs::World& world) {
    if (waiting_press_) {
        write(world, std::move(*waiting_press_));
        // Moving out of the optional leaves it engaged, so without the reset the same press would
        // be written again.
        waiting_press_.reset();
    }
}

void SdlEventTranslator::on_key(const SDL_KeyboardEvent& key, ecs::World& world) {
    input::KeyboardInput input{key_code_from_scancode(key.keysym.scancode), state_of(key.state),
                               key.repeat != 0, std::nullopt, entity_of(key.windowID)};
    // Only presses wait for text; a release is written at once, after handle has flushed an
    // earlier press.
    if (input.state == input::ButtonState::Pressed) {
        waiting_press_ = std::move(input);
    } else {
        write(world, std::move(input));
    }
}

void SdlEventTranslator::on_text(const SDL_TextInputEvent& text, ecs::World& world) {
    // The first text after a press completes it and sends it off. A further text event then finds
    // nothing waiting and is written below as a press of its own, with no key code.
    if (waiting_press_ && !waiting_press_->text) {
        waiting_press_->text = std::string(text.text);
        finish(world);
        return;
    }
    finish(world);
    write(world, input::KeyboardInput{input::KeyCode::Unidentified, input::ButtonState::Pressed,
                                      false, std::string(text.text), entity_of(text.windowID)});
}

void SdlEventTranslator::on_motion(const SDL_MouseMotionEvent& motion, ecs::World& world) {
    ecs::Entity entity = entity_of(motion.windowID);
    glm::vec2 position(static_cast<float>(motion.x), static_cast<float>(motion.y));
    // The position is updated before the warp check, so it also follows jumps made by the program.
    if (auto window = world.get_mut<Window>(entity)) {
        window->report_cursor_position(position);
    }
    auto warp = pending_warps_.find(motion.windowID);
    // Only a motion landing exactly on the target uses up the warp. With {640, 400} expected, a
    // motion to (639, 400) is reported as usual and the warp keeps waiting.
    if (warp != pending_warps_.end() && warp->second == glm::ivec2(motion.x, motion.y)) {
        pending_warps_.erase(warp);
        return;
    }
    write(world,
          input::MouseMotion{{static_cast<float>(motion.xrel), static_cast<float>(motion.yrel)}});
}

void SdlEventTranslator::on_window(const SDL_WindowEvent& event, ecs::World& world) {
    ecs::Entity entity = entity_of(event.windowID);
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            bool focused = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            if (auto window = world.get_mut<Window>(entity)) {
                window->focused = focused;
            }
            write(world, WindowFocused{entity, focused});
            if (!focused) {
                // Key releases may go to another window from now on, so readers are told
                // separately that the keyboard is gone.
                write(world, input::KeyboardFocusLost{});
            }
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The size is stored first, because the message takes its width and height from the
            // updated resolution. Without a Window component neither step happens.
            if (auto window = world.get_mut<Window>(entity)) {
                window->resolution.physical_width = static_cast<std::uint32_t>(event.data1);
                window->resolution.physical_height = static_cast<std::uint32_t>(event.data2);
                write(world, WindowResized{entity, window->resolution.width(),
                                           window->resolution.height()});
            }
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (auto window = world.get_mut<Window>(entity)) {
                window->report_cursor_position(std::nullopt);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            write(world, WindowCloseRequested{entity});
            break;
        default:
            break;
    }
}

}  // namespace engine::window
