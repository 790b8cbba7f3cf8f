#pragma once
// The X server's own picture of the whole screen (ImageMagick's import), which is what a person
// at the display sees of a window, and where a window lies on it.

#include <cstdlib>
#include <string>

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

namespace engine::render {

struct ScreenRgb {
    int r, g, b;
};

class XScreen {
  public:
    // Takes the picture into `file` (kept for a person to look at).
    explicit XScreen(const std::string& file) {
        const std::string command = fmt::format("import -window root {}", file);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        pixels_ = stbi_load(file.c_str(), &width_, &height_, nullptr, 3);
        EXPECT_NE(pixels_, nullptr) << file;
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    ~XScreen() { stbi_image_free(pixels_); }

    // A pixel of `window`, counted from its top-left corner; -1s outside the screen.
    ScreenRgb at(SDL_Window* window, int x, int y) const {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(window, &left, &top);
        x += left;
        y += top;
        if (pixels_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_)
            return {-1, -1, -1};
        const unsigned char* p = pixels_ + (static_cast<std::size_t>(y) * width_ + x) * 3;
        return {p[0], p[1], p[2]};
    }

  private:
    unsigned char* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine::render
