// A hidden window with an OpenGL 4.3 core pixel format.
#include <cstdlib>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>

#include <engine/render/gl_window.hpp>

namespace engine::render {

std::expected<GlWindow, std::string> GlWindow::open(int width, int height) {
    const char* display = std::getenv("DISPLAY");
    // With no X display and no driver chosen through the environment, SDL's offscreen driver is
    // asked for, so that a machine without a screen can still give a context. An empty DISPLAY
    // counts as none.
    if ((display == nullptr || *display == '\0') && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::unexpected(fmt::format("cannot start SDL video: {}", SDL_GetError()));
    }
    // SDL reads these attributes while creating the window, so they have to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("Kovali", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return std::unexpected(fmt::format("cannot open a window: {}", SDL_GetError()));
    }
    // From here the object owns both the window and one count on the video subsystem.
    return GlWindow(window);
}

GlWindow::GlWindow(GlWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}

// The swap hands this object's former window to `other`, whose destructor closes it later.
GlWindow& GlWindow::operator=(GlWindow&& other) noexcept {
    std::swap(window_, other.window_);
    return *this;
}

GlWindow::~GlWindow() {
    // A moved-from object holds null and must not give back a count that now belongs to another.
    // SDL counts the starts, so video stops with the last window.
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

}  // namespace engine::render
