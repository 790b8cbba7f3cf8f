/*
 * Decodes image bytes with stb_image into a single level of RGBA texels, and computes the size of
 * any level of a mip chain.
 */
#include <engine/mesh/image.hpp>

#include <algorithm>
#include <climits>

#include <fmt/format.h>
#include <stb_image.h>

namespace engine::mesh {

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes) {
    // stb_image takes the length as an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::unexpected(std::string("image is too large"));
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 forces four channels whatever the file holds, which the copy below relies on.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    if (pixels == nullptr) {
        return std::unexpected(fmt::format("cannot decode image: {}", stbi_failure_reason()));
    }
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.rgba.assign(pixels, pixels + std::size_t{image.width} * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

LevelSize level_size(std::uint32_t width, std::uint32_t height, std::uint32_t level) {
    // Stops early at 1 x 1, however large `level` is. 5 x 2 gives 2 x 1, then 1 x 1.
    for (std::uint32_t i = 0; i < level && (width > 1 || height > 1); ++i) {
        width = std::max(1U, width / 2);
        height = std::max(1U, height / 2);
    }
    return {width, height};
}

}  // namespace engine::mesh
