// Writing images to PNG or JPEG files, chosen by the file's extension.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>
#include <stb_image_write.h>

#include <engine/render/image.hpp>

namespace engine::render {

// Expects tightly packed RGBA rows, 8 bits a channel. An existing file at the path is overwritten.
std::expected<void, std::string> save_image(const std::filesystem::path& path, const Image& image) {
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != std::size_t{image.width} * image.height * 4) {
        return std::unexpected(std::string("image has no pixels or the wrong size"));
    }
    std::string extension = path.extension().string();
    // Lower-casing lets ".PNG" match too. The parameter is unsigned char because std::tolower is
    // undefined for negative values.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string file = path.string();
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    int written = 0;
    if (extension == ".png") {
        // The last argument is the distance between rows in bytes.
        written = stbi_write_png(file.c_str(), w, h, 4, image.rgba.data(), w * 4);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        // Quality 75 on a scale up to 100. JPEG has no alpha channel, so transparency is lost.
        written = stbi_write_jpg(file.c_str(), w, h, 4, image.rgba.data(), 75);
    } else {
        return std::unexpected(fmt::format("unknown image extension \"{}\"", extension));
    }
    // The stb writers return 0 on failure, without a reason to pass on.
    if (written == 0) {
        return std::unexpected(fmt::format("cannot write {}", file));
    }
    return {};
}

}  // namespace engine::render
