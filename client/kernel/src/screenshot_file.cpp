/*
 * Writes a captured RGBA image to a PNG or JPEG file. save_screenshot checks the size, takes the
 * format from the file name, drops the alpha bytes and hands the packed RGB to stb; failures come
 * back as text, and nothing is written before the checks pass.
 */
#include "kovali/kernel/screenshot_file.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>
#include <stb_image_write.h>

namespace kovali::smoke {

namespace {

enum class Format { Png, Jpeg };

std::expected<Format, std::string> format_of(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // tolower needs a value in the range of unsigned char, so the lambda takes that type; .PNG and
    // .png then match alike.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png")
        return Format::Png;
    if (extension == ".jpg" || extension == ".jpeg")
        return Format::Jpeg;
    return std::unexpected(
        fmt::format("The image format could not be determined from the extension \"{}\"",
                    path.extension().string()));
}

}  // namespace

std::expected<void, std::string> save_screenshot(const std::filesystem::path& path,
                                                 std::uint32_t width, std::uint32_t height,
                                                 std::span<const std::uint8_t> rgba) {
    // The 16384 bound also keeps the later casts and the row stride w * 3, at most 49152, within
    // int. The exact byte count lets the loop step by four without meeting a partial pixel.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        rgba.size() != std::size_t{width} * height * 4) {
        return std::unexpected(fmt::format("The captured image of {}x{} pixels holds {} bytes",
                                           width, height, rgba.size()));
    }
    const auto format = format_of(path);
    if (!format)
        return std::unexpected(format.error());
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{width} * height * 3);
    // For a 2x1 image, 8 bytes come in, i takes 0 and 4, and 6 bytes go out.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    const std::string file = path.string();
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const int written = *format == Format::Png
                            ? stbi_write_png(file.c_str(), w, h, 3, rgb.data(), w * 3)
                            : stbi_write_jpg(file.c_str(), w, h, 3, rgb.data(), jpeg_quality);
    // stb reports failure as zero, without a reason.
    if (written == 0)
        return std::unexpected(fmt::format("Cannot write the image file {}", file));
    return {};
}

}  // namespace kovali::smoke
