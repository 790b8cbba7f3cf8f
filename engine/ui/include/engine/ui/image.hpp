#pragma once
// Image nodes. An image is either a picture held by the UiImages resource (RGBA8 pixels that a
// feature may rewrite at any time, such as a minimap) or a texture owned by the renderer (a
// camera's render target), named by its texture id. An image node without an explicit size
// takes the picture's size.

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/ui/color.hpp>

namespace engine::ui {

struct UiImageId {
    std::uint32_t value = 0;
    friend bool operator==(UiImageId, UiImageId) = default;
};

// A texture that something else renders into (for example a camera's target).
struct RenderTargetImage {
    std::uint32_t texture = 0;
    glm::uvec2 size{0};
    friend bool operator==(const RenderTargetImage&, const RenderTargetImage&) = default;
};

struct UiPicture {
    glm::uvec2 size{0};
    std::vector<std::uint8_t> rgba;  // size.x * size.y * 4, rows top to bottom
    std::uint64_t version = 1;       // bumps on every write
};

class UiImages {
  public:
    // A new picture; the pixel count must match the size.
    std::expected<UiImageId, std::string> add(glm::uvec2 size, std::vector<std::uint8_t> rgba);
    // Replaces the pixels (and size) of an existing picture.
    std::expected<void, std::string> write(UiImageId id, glm::uvec2 size,
                                           std::vector<std::uint8_t> rgba);
    const UiPicture* get(UiImageId id) const;
    void remove(UiImageId id);
    const std::unordered_map<std::uint32_t, UiPicture>& all() const { return pictures_; }

  private:
    std::unordered_map<std::uint32_t, UiPicture> pictures_;
    std::uint32_t next_ = 1;
};

struct ImageNode {
    std::variant<UiImageId, RenderTargetImage> source;
    Color tint = white;
    bool flip_x = false;
    bool flip_y = false;
};

}  // namespace engine::ui
