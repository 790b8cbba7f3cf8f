#pragma once
// The SDL side of the windows: the video subsystem, one SDL window per window entity, and the
// state last applied to each, so that only real changes reach SDL.

#include <expected>
#include <memory>
#include <string>
#include <unordered_map>

#include <SDL.h>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/world.hpp>
#include <engine/window/sdl_events.hpp>
#include <engine/window/window.hpp>

namespace engine::window {

class WindowBackend {
  public:
    static std::expected<WindowBackend, std::string> start();
    WindowBackend(WindowBackend&&) = default;
    WindowBackend& operator=(WindowBackend&&) = default;
    ~WindowBackend();

    std::expected<void, std::string> open(ecs::Entity entity, const Window& window,
                                          const CursorOptions& cursor, bool take_focus);
    void close(ecs::Entity entity);
    bool is_open(ecs::Entity entity) const { return windows_.contains(entity); }
    SDL_Window* find(ecs::Entity entity) const;

    // Polls every pending SDL event into messages and window state.
    void pump(ecs::World& world);
    // Applies the windows' title, size, cursor and warps; closes windows whose entity is gone.
    void apply(ecs::World& world);
    std::size_t open_count() const { return windows_.size(); }

  private:
    struct Open {
        struct Deleter {
            void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
        };
        std::unique_ptr<SDL_Window, Deleter> sdl;
        std::string title;
        WindowResolution resolution;
        CursorOptions cursor;
    };
    struct VideoSubsystem {
        ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    };
    WindowBackend() = default;
    void apply_cursor(Open& open, const CursorOptions& cursor);

    // Declared first so that it is destroyed after the windows.
    std::unique_ptr<VideoSubsystem> video_;
    std::unordered_map<ecs::Entity, Open> windows_;
    SdlEventTranslator translator_;
};

}  // namespace engine::window
