#pragma once
// A hidden SDL window made for OpenGL, for programs and tests that have no window of their own.

#include <expected>
#include <string>

struct SDL_Window;

namespace engine::render {

class GlWindow {
  public:
    // Picks the offscreen video driver when there is no X display and no driver chosen.
    static std::expected<GlWindow, std::string> open(int width, int height);
    GlWindow(GlWindow&& other) noexcept;
    GlWindow& operator=(GlWindow&& other) noexcept;
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
    ~GlWindow();

    SDL_Window* get() const { return window_; }

  private:
    explicit GlWindow(SDL_Window* window) : window_(window) {}
    SDL_Window* window_ = nullptr;
};

}  // namespace engine::render
