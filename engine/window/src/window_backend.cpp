/*
 * Owns the SDL windows and keeps them in step with the window entities in both directions. Pumping
 * carries SDL's events through the translator into the world, and applying carries component
 * changes back to SDL by comparing them with the values remembered for each window. Opening and
 * closing also update the translator's id map, so that events reach the right entity.
 */
#include "window_backend.hpp"

#include <vector>

#include <fmt/format.h>

namespace engine::window {

// The subsystem guard is created only after SDL has started, so a failed start is not followed by
// a quit. Because a unique_ptr holds it, a moved-from backend has no guard left and does not shut
// video down.
std::expected<WindowBackend, std::string> WindowBackend::start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::unexpected(fmt::format("cannot start SDL video: {}", SDL_GetError()));
    }
    WindowBackend backend;
    backend.video_ = std::make_unique<VideoSubsystem>();
    return backend;
}

WindowBackend::~WindowBackend() {
    windows_.clear();
}

std::expected<void, std::string> WindowBackend::open(ecs::Entity entity, const Window& window,
                                                     const CursorOptions& cursor, bool take_focus) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (window.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_Window* sdl =
        SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         static_cast<int>(window.resolution.width()),
                         static_cast<int>(window.resolution.height()), flags);
    if (sdl == nullptr) {
        return std::unexpected(fmt::format("cannot open window: {}", SDL_GetError()));
    }
    // The record is made only once SDL has returned a window, so is_open stays false after a
    // failure. Title and resolution are remembered here so that the next apply does not send them
    // again.
    Open& open = windows_[entity];
    open.sdl.reset(sdl);
    open.title = window.title;
    open.resolution = window.resolution;
    translator_.map_window(SDL_GetWindowID(sdl), entity);
    apply_cursor(open, cursor);
    if (take_focus) {
        SDL_RaiseWindow(sdl);
        SDL_SetWindowInputFocus(sdl);
    }
    return {};
}

void WindowBackend::close(ecs::Entity entity) {
    auto it = windows_.find(entity);
    if (it != windows_.end()) {
        // The id has to be read while the SDL window still exists; erasing the record destroys it.
        translator_.unmap_window(SDL_GetWindowID(it->second.sdl.get()));
        windows_.erase(it);
    }
}

SDL_Window* WindowBackend::find(ecs::Entity entity) const {
    auto it = windows_.find(entity);
    return it == windows_.end() ? nullptr : it->second.sdl.get();
}

void WindowBackend::pump(ecs::World& world) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        translator_.handle(event, world);
    }
    // A press at the end of the queue, such as Shift, may have no text following it. Flushing here
    // delivers it in this frame.
    translator_.finish(world);
}

void WindowBackend::apply_cursor(Open& open, const CursorOptions& cursor) {
    // Visibility and relative mode are settings for SDL as a whole, while the grab belongs to this
    // one window.
    SDL_ShowCursor(cursor.visible ? SDL_ENABLE : SDL_DISABLE);
    bool locked = cursor.grab_mode == CursorGrabMode::Locked;
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowMouseGrab(open.sdl.get(),
                           cursor.grab_mode != CursorGrabMode::None ? SDL_TRUE : SDL_FALSE);
    open.cursor = cursor;
}

void WindowBackend::apply(ecs::World& world) {
    // Closing erases from windows_, which would invalidate the running loop, so these entities are
    // collected and closed afterwards.
    std::vector<ecs::Entity> gone;
    for (auto& [entity, open] : windows_) {
        const Window* window = world.get<Window>(entity);
        if (window == nullptr) {
            gone.push_back(entity);
            continue;
        }
        if (window->title != open.title) {
            SDL_SetWindowTitle(open.sdl.get(), window->title.c_str());
            open.title = window->title;
        }
        if (window->resolution != open.resolution) {
            SDL_SetWindowSize(open.sdl.get(), static_cast<int>(window->resolution.width()),
                              static_cast<int>(window->resolution.height()));
            open.resolution = window->resolution;
        }
        if (const CursorOptions* cursor = world.get<CursorOptions>(entity);
            cursor != nullptr && *cursor != open.cursor) {
            apply_cursor(open, *cursor);
        }
        // Taking the request is bookkeeping, not a change of the window.
        if (auto warp =
                world.get_mut<Window>(entity).bypass_change_detection().take_warp_request()) {
            // Physical pixels to SDL's window coordinates.
            float scale = window->resolution.scale();
            // With a scale of 2, a request for (1280, 801) becomes (640, 400), as the cast drops
            // the fraction. The translator gets this same rounded target, since it must equal the
            // motion SDL reports.
            glm::ivec2 target(static_cast<int>(warp->x / scale), static_cast<int>(warp->y / scale));
            translator_.expect_warp(SDL_GetWindowID(open.sdl.get()), target);
            SDL_WarpMouseInWindow(open.sdl.get(), target.x, target.y);
        }
    }
    for (ecs::Entity entity : gone) {
        close(entity);
    }
}

}  // namespace engine::window
