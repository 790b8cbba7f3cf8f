#pragma once
// Which SDL video drivers put a window in front of a person. SDL falls back to its offscreen
// driver when no display is reachable; a window there opens where nobody can see it.
#include <expected>
#include <string>
#include <string_view>

namespace kovali::video_driver {

// x11, wayland, windows and cocoa show their windows; offscreen, dummy and others do not.
bool shows_windows(std::string_view driver);

// Whether SDL_VIDEODRIVER names a driver, so the choice is the user's.
bool chosen_by_user();

// Starts SDL video only to see which driver it picks; the error "no display" when that driver
// shows no window, SDL's own error when video cannot start.
std::expected<void, std::string> require_display();

}  // namespace kovali::video_driver
