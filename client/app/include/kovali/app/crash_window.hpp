#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/app/crash_report.hpp"

namespace kovali::crash_window {

inline constexpr int width = 960;
inline constexpr int height = 640;
inline constexpr std::size_t line_characters = 54;

inline constexpr std::uint32_t background = 0x103A93;
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t accent = 0x9AE7FF;
inline constexpr std::uint32_t pale = 0xCBDCFF;
inline constexpr std::uint32_t button_face = 0x2863C9;

// 960 x 640 pixels 0x00RRGGBB, row-major from the top-left corner.
struct FrameBuffer {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(width * height, background);
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Draws one line of 8 x 8 glyphs at (x, y), each pixel a scale x scale square; no wrapping.
void text(FrameBuffer& buffer, std::string_view line, int x, int y, unsigned scale,
          std::uint32_t colour);

// The text wrapped at white space into lines of at most 54 characters, at most max_lines.
std::vector<std::string> wrap(std::string_view text, std::size_t max_lines);

// Wraps the text and draws its lines at x 48, scale 2, 24 pixels apart from y.
void block(FrameBuffer& buffer, std::string_view text, int y, std::size_t max_lines,
           std::uint32_t colour);

// The whole screen for a report and the path it was saved at, if it was.
FrameBuffer draw(const CrashReport& report, const std::optional<std::filesystem::path>& path);

// Whether a pointer position lies on the Close button.
bool on_close_button(int x, int y);

// Shows the screen until the user closes it (Close, Enter, Escape or the window's close
// control); the window facility's error text when it cannot be opened or updated.
std::expected<void, std::string> show(const CrashReport& report,
                                      const std::optional<std::filesystem::path>& path);

}  // namespace kovali::crash_window
