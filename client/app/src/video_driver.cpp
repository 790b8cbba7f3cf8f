/*
 * Tells by driver name whether windows become visible, and probes SDL by starting its video
 * subsystem for a moment.
 */
#include "video_driver.hpp"

#include <SDL.h>

#include <array>
#include <cstdlib>

namespace kovali::video_driver {

bool shows_windows(std::string_view driver) {
    // The names are compared exactly, including case.
    constexpr std::array<std::string_view, 4> showing{"x11", "wayland", "windows", "cocoa"};
    for (std::string_view name : showing) {
        if (driver == name)
            return true;
    }
    return false;
}

bool chosen_by_user() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && *chosen != '\0';
}

std::expected<void, std::string> require_display() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::unexpected(std::string(SDL_GetError()));
    const char* driver = SDL_GetCurrentVideoDriver();
    // The name is checked before the subsystem is shut down, because SDL owns the string and has
    // no current driver afterwards.
    const bool shown = driver != nullptr && shows_windows(driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!shown)
        return std::unexpected(std::string("no display"));
    return {};
}

}  // namespace kovali::video_driver
