/*
 * Paints the error report into a pixel buffer in memory and shows that picture in a window until
 * the user closes it. show() opens the window, has draw() compose the picture once, then presents
 * the same buffer repeatedly. Longer texts go through block(), which has wrap() cut them into
 * lines, and then text(), which looks up glyphs and paints their set pixels with fill(). draw()
 * and on_close_button() share the button constants, so the painted button and the clickable area
 * stay the same.
 */
#include "kovali/app/crash_window.hpp"

#include <algorithm>

#include "crash_font.hpp"
#include "framebuffer_window.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::crash_window {
namespace {

// Binary search, so the font must stay sorted by code point. A character without a glyph, such as
// U+00E9, is shown as '?'; the fallback recurses just once because the table holds '?'.
const Glyph& glyph(char32_t code) {
    const auto found = std::lower_bound(font.begin(), font.end(), code,
                                        [](const Glyph& g, char32_t c) { return g.code < c; });
    if (found != font.end() && found->code == code)
        return *found;
    return glyph(U'?');
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Gives one element per code point, so that wrap() and text() can count columns with size()
// instead of counting UTF-8 bytes.
std::u32string decode(std::string_view text) {
    const std::string valid = text::decode_lossy(text);
    std::u32string out;
    std::size_t at = 0;
    while (at < valid.size())
        out += text::next_code_point(valid, at);
    return out;
}

// The inverse of decode(), needed because text() takes UTF-8 again. U+00E9 becomes two bytes: 0xC0
// | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The right and bottom edges are exclusive. Clipping to the frame keeps the index inside the
// buffer, so callers may pass rectangles that lie partly or wholly outside.
void fill(FrameBuffer& buffer, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            buffer.pixels[static_cast<std::size_t>(y * width + x)] = colour;
        }
    }
}

constexpr int button_left = 48;
constexpr int button_right = 288;
constexpr int button_top = 560;
constexpr int button_bottom = 608;

}  // namespace

void text(FrameBuffer& buffer, std::string_view line, int x, int y, unsigned scale,
          std::uint32_t colour) {
    const int s = static_cast<int>(scale);
    const std::u32string characters = decode(line);
    for (std::size_t n = 0; n < characters.size(); ++n) {
        const Glyph& g = glyph(characters[n]);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                if ((g.rows[static_cast<std::size_t>(r)] >> c & 1) == 0)
                    continue;
                // A character cell is 8 * scale pixels wide. At x = 48 and scale 2, column 1 of
                // the fourth character (n = 3) starts at 48 + 2 * (24 + 1) = 98.
                const int left = x + s * (8 * static_cast<int>(n) + c);
                const int top = y + s * r;
                fill(buffer, left, top, left + s, top + s, colour);
            }
        }
    }
}

// Greedy word wrap: runs of white space, line feeds included, shrink to one space or a line break.
// Text beyond max_lines is dropped without a mark, and blank input gives no lines.
std::vector<std::string> wrap(std::string_view input, std::size_t max_lines) {
    std::vector<std::string> finished;
    if (max_lines == 0)
        return finished;
    std::u32string current;
    // Returns true once the line limit is reached, which tells the caller to stop.
    const auto finish = [&] {
        finished.push_back(encode(current));
        current.clear();
        return finished.size() >= max_lines;
    };
    const std::u32string characters = decode(input);
    std::size_t i = 0;
    while (i < characters.size()) {
        while (i < characters.size() && is_unicode_space(characters[i]))
            ++i;
        const std::size_t start = i;
        while (i < characters.size() && !is_unicode_space(characters[i]))
            ++i;
        if (i == start)
            break;
        const std::u32string_view word(characters.data() + start, i - start);
        if (!current.empty()) {
            // The 1 counts the joining space, so a word that fills the line exactly still fits.
            if (current.size() + 1 + word.size() <= line_characters) {
                current += U' ';
            } else if (finish()) {
                return finished;
            }
        }
        for (char32_t c : word) {
            // Breaks a word longer than a whole line. Testing before the append means a word
            // ending exactly at the edge leaves no empty line behind it.
            if (current.size() >= line_characters && finish())
                return finished;
            // Control characters that are not white space, such as ESC, become blanks and still
            // take up a column.
            current += is_control(c) ? U' ' : c;
        }
    }
    if (!current.empty() && finished.size() < max_lines)
        finish();
    return finished;
}

void block(FrameBuffer& buffer, std::string_view input, int y, std::size_t max_lines,
           std::uint32_t colour) {
    const auto lines = wrap(input, max_lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Scale 2 glyphs are 16 pixels high, so a step of 24 leaves 8 between lines. Three lines
        // from y = 476 end at 540, above the button at 560; check this when changing a position or
        // a line limit in draw().
        text(buffer, lines[i], 48, y + 24 * static_cast<int>(i), 2, colour);
    }
}

FrameBuffer draw(const CrashReport& report, const std::optional<std::filesystem::path>& path) {
    FrameBuffer buffer;
    text(buffer, "KOVALI", 48, 38, 4, white);
    text(buffer, "The game had to stop", 48, 92, 2, white);
    text(buffer, console_code(report.kind), 48, 132, 2, accent);
    block(buffer, summary(report.kind), 176, 2, white);
    block(buffer, advice(report.kind), 244, 4, white);
    if (!report.details.empty())
        block(buffer, report.details, 354, 3, pale);
    text(buffer, "LOCAL ERROR REPORT", 48, 444, 2, accent);
    if (path) {
        const auto display = path->u8string();
        block(buffer, std::string(display.begin(), display.end()), 476, 3, white);
    } else {
        block(buffer, "Could not save a report. Details are in the terminal.", 476, 3, white);
    }
    fill(buffer, button_left, button_top, button_right, button_bottom, button_face);
    // 13 characters at 16 pixels make 208, which leaves 16 pixels free on both sides of the 240
    // pixel wide button.
    text(buffer, "Close / Enter", 64, 576, 2, white);
    text(buffer, "Esc or the window close button also closes this screen.", 48, 620, 1, pale);
    return buffer;
}

bool on_close_button(int x, int y) {
    return x >= button_left && x < button_right && y >= button_top && y < button_bottom;
}

// Closing by key, button or window is success; an error means the window could not be opened or a
// picture could not be presented.
std::expected<void, std::string> show(const CrashReport& report,
                                      const std::optional<std::filesystem::path>& path) {
    auto window = FramebufferWindow::open("Kovali | Error report", width, height);
    if (!window)
        return std::unexpected(window.error());
    window->set_frame_rate(30);
    const FrameBuffer buffer = draw(report, path);
    while (window->is_open() && !window->key_down(Key::escape)) {
        if (window->key_pressed(Key::escape) || window->key_down(Key::enter) ||
            window->key_pressed(Key::enter)) {
            break;
        }
        if (const auto pointer = window->pointer();
            pointer && on_close_button(pointer->x, pointer->y) && window->left_button_down()) {
            break;
        }
        if (auto presented = window->present(buffer.pixels, width, height); !presented) {
            return std::unexpected(presented.error());
        }
    }
    return {};
}

}  // namespace kovali::crash_window
