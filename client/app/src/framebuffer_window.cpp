/*
 * Puts a caller's pixel buffer on screen through an SDL window and gathers the input that arrives
 * with each shown frame. open starts SDL's video subsystem and builds the State; present then
 * drives the rest: it copies the pixels, drains the event queue into the State's flags and sleeps
 * to hold the frame rate. is_open and key_pressed only read those flags, so a loop that stops
 * calling present sees neither a close nor a new key press.
 */
#include "framebuffer_window.hpp"

#include <SDL.h>

#include <string>

#include "video_driver.hpp"

namespace kovali::crash_window {

struct FramebufferWindow::State {
    SDL_Window* window = nullptr;
    bool open = true;
    bool escape_pressed = false;
    bool enter_pressed = false;
    std::uint32_t frame_ms = 33;
    std::uint32_t last_frame = 0;

    // The window goes before the subsystem it depends on. SDL counts the starts of a subsystem, so
    // this quit balances the one in open and leaves other users of video in the process running.
    ~State() {
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

FramebufferWindow::FramebufferWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}
FramebufferWindow::FramebufferWindow(FramebufferWindow&&) noexcept = default;
FramebufferWindow& FramebufferWindow::operator=(FramebufferWindow&&) noexcept = default;
FramebufferWindow::~FramebufferWindow() = default;

std::expected<FramebufferWindow, std::string> FramebufferWindow::open(const std::string& title,
                                                                      int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::unexpected(std::string(SDL_GetError()));
    // From here the State owns the successful start: the early returns below destroy it, which
    // gives the subsystem back.
    auto state = std::make_unique<State>();
    // A window nobody sees could never be closed, and the launcher would wait for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || !video_driver::shows_windows(driver))
        return std::unexpected(std::string("no display"));
    state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, SDL_WINDOW_SHOWN);
    if (state->window == nullptr)
        return std::unexpected(std::string(SDL_GetError()));
    state->last_frame = SDL_GetTicks();
    return FramebufferWindow(std::move(state));
}

void FramebufferWindow::set_frame_rate(int frames_per_second) {
    // Whole milliseconds, rounded down: 60 frames per second gives 16. Zero and negative rates
    // count as 1, which keeps the division defined, and above 1000 the result is 0, so present
    // does not wait.
    state_->frame_ms = static_cast<std::uint32_t>(1000 / std::max(frames_per_second, 1));
}

bool FramebufferWindow::is_open() const {
    return state_->open;
}

bool FramebufferWindow::key_down(Key key) const {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return key == Key::escape ? keys[SDL_SCANCODE_ESCAPE] != 0
                              : keys[SDL_SCANCODE_RETURN] != 0 || keys[SDL_SCANCODE_KP_ENTER] != 0;
}

bool FramebufferWindow::key_pressed(Key key) const {
    return key == Key::escape ? state_->escape_pressed : state_->enter_pressed;
}

std::optional<Pointer> FramebufferWindow::pointer() const {
    // SDL keeps the last position after the pointer has left, so the focus is asked first. Window
    // coordinates serve as buffer coordinates because present blits unscaled from the top left
    // corner.
    if (SDL_GetMouseFocus() != state_->window)
        return std::nullopt;
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    return Pointer{x, y};
}

bool FramebufferWindow::left_button_down() const {
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
}

std::expected<void, std::string> FramebufferWindow::present(std::span<const std::uint32_t> pixels,
                                                            int width, int height) {
    SDL_Surface* target = SDL_GetWindowSurface(state_->window);
    if (target == nullptr)
        return std::unexpected(std::string(SDL_GetError()));
    // The surface borrows the caller's memory and the blit only reads it, which is why the const
    // can be cast away. The span must hold width * height pixels in rows without padding: a width
    // of 640 means 2560 bytes a row.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr)
        return std::unexpected(std::string(SDL_GetError()));
    const int blitted = SDL_BlitSurface(source, nullptr, target, nullptr);
    // Freed before the result is looked at, so a failed blit does not leak it. The borrowed pixels
    // stay with the caller.
    SDL_FreeSurface(source);
    if (blitted != 0 || SDL_UpdateWindowSurface(state_->window) != 0) {
        return std::unexpected(std::string(SDL_GetError()));
    }

    // A press lasts for one present. A present that failed above has returned already and leaves
    // the former flags in place.
    state_->escape_pressed = false;
    state_->enter_pressed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            state_->open = false;
        } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE)
                state_->escape_pressed = true;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                state_->enter_pressed = true;
        }
    }

    const std::uint32_t now = SDL_GetTicks();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const std::uint32_t elapsed = now - state_->last_frame;
    if (elapsed < state_->frame_ms)
        SDL_Delay(state_->frame_ms - elapsed);
    // Read again after the sleep, so the next frame is measured from its own start and a late
    // frame is not made up for by shorter ones.
    state_->last_frame = SDL_GetTicks();
    return {};
}

}  // namespace kovali::crash_window
