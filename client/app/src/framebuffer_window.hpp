#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kovali::crash_window {

enum class Key : std::uint8_t { escape, enter };

struct Pointer {
    int x;
    int y;
};

// A plain window that shows a buffer of 0x00RRGGBB pixels: no engine, no GPU. Closed when
// destroyed.
class FramebufferWindow {
  public:
    static std::expected<FramebufferWindow, std::string> open(const std::string& title, int width,
                                                              int height);
    FramebufferWindow(FramebufferWindow&&) noexcept;
    FramebufferWindow& operator=(FramebufferWindow&&) noexcept;
    ~FramebufferWindow();

    void set_frame_rate(int frames_per_second);
    bool is_open() const;
    bool key_down(Key key) const;
    // Whether the key went down during the last present (repeats excluded).
    bool key_pressed(Key key) const;
    // The pointer in buffer pixels; nothing when it is outside the window.
    std::optional<Pointer> pointer() const;
    bool left_button_down() const;

    // Shows the pixels, takes in the window's events, then waits out the rest of the frame.
    std::expected<void, std::string> present(std::span<const std::uint32_t> pixels, int width,
                                             int height);

    struct State;

  private:
    explicit FramebufferWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kovali::crash_window
