#pragma once
// Opens the primary window on SDL2 when the plugin is added (so a renderer added after it can
// create its GL context on it at once), pumps SDL's events at the start of every frame into
// input and window messages (WindowEventSet in First), applies title, size, cursor and warps in
// Last, and ends the app with success when the primary window is closed.

#include <optional>

#include <engine/app/app.hpp>
#include <engine/window/window.hpp>

namespace engine::window {

struct WindowEventSet {};

enum class ExitCondition : std::uint8_t {
    OnPrimaryClosed,
    OnAllClosed,
    DontExit,
};

class WindowPlugin : public app::Plugin {
  public:
    std::optional<Window> primary_window = Window{};
    ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
    // A close request despawns the window entity (which closes the window).
    bool close_when_requested = true;
    // Gives the new window keyboard focus itself. Without a window manager (Xvfb in tests and
    // smoke runs) nothing else would.
    bool take_focus = false;

    void build(app::App& app) override;
};

}  // namespace engine::window
