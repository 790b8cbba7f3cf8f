#pragma once
// The window as a component: its title, size, focus and cursor. Systems change these fields;
// the backend applies the changes to the real window at the end of the frame.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace engine::window {

struct WindowResolution {
    std::uint32_t physical_width = 1280;
    std::uint32_t physical_height = 800;
    float scale_factor = 1.0f;
    std::optional<float> scale_factor_override;

    float scale() const { return scale_factor_override.value_or(scale_factor); }
    float width() const { return static_cast<float>(physical_width) / scale(); }
    float height() const { return static_cast<float>(physical_height) / scale(); }
    friend bool operator==(const WindowResolution&, const WindowResolution&) = default;
};

// How the renderer presents frames: in step with the display, or as soon as they are done.
enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync };

class Window {
  public:
    std::string title = "Kovali";
    WindowResolution resolution;
    bool resizable = true;
    PresentMode present_mode = PresentMode::AutoVsync;
    // Keyboard focus, as the backend last reported it.
    bool focused = false;

    // Where the cursor is in physical pixels; none while it is outside the window.
    std::optional<glm::vec2> physical_cursor_position() const { return cursor_position_; }
    // Moves the cursor (a warp). The motion the warp causes is not reported as mouse motion.
    void set_physical_cursor_position(glm::vec2 position) {
        cursor_position_ = position;
        warp_request_ = position;
    }

    // For the backend: the cursor as reported, and the warp asked for since the last frame.
    void report_cursor_position(std::optional<glm::vec2> position) { cursor_position_ = position; }
    std::optional<glm::vec2> take_warp_request() {
        auto request = warp_request_;
        warp_request_.reset();
        return request;
    }

  private:
    std::optional<glm::vec2> cursor_position_;
    std::optional<glm::vec2> warp_request_;
};

// The one window the app opened first and whose closing ends the app.
struct PrimaryWindow {};

enum class CursorGrabMode : std::uint8_t {
    None,
    // The cursor cannot leave the window.
    Confined,
    // The cursor stays put and only relative motion is reported.
    Locked,
};

struct CursorOptions {
    bool visible = true;
    CursorGrabMode grab_mode = CursorGrabMode::None;
    friend bool operator==(const CursorOptions&, const CursorOptions&) = default;
};

}  // namespace engine::window
