#pragma once
// Screenshots of a test app's window: taken through the renderer's tickets, saved as a PNG for
// a person to look at, and read back pixel by pixel.

#include <cstddef>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <engine/app/app.hpp>
#include <engine/render/render_plugin.hpp>

namespace kovali::screen_capture {

struct Rgb {
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << c.r << "," << c.g << "," << c.b;
}

// Runs one frame that takes the window's picture and saves it to `file`.
inline engine::render::Image capture(engine::app::App& app, const std::string& file) {
    namespace render = engine::render;
    const render::ScreenshotTicket ticket =
        app.world().resource_mut<render::Screenshots>().request();
    EXPECT_TRUE(app.update().has_value());
    auto captured = app.world().resource_mut<render::Screenshots>().take(ticket);
    EXPECT_TRUE(captured && captured->has_value());
    render::Image image = captured && captured->has_value() ? **captured : render::Image{};
    EXPECT_NE(
        stbi_write_png(file.c_str(), static_cast<int>(image.width), static_cast<int>(image.height),
                       4, image.rgba.data(), static_cast<int>(image.width * 4)),
        0);
    return image;
}

inline Rgb pixel(const engine::render::Image& image, float x, float y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

}  // namespace kovali::screen_capture
