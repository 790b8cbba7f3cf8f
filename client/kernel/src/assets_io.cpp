/*
 * Joins relative asset paths to a root folder, then reads the file's bytes or asks whether it
 * exists.
 */
#include "kovali/kernel/assets_io.hpp"

#include <algorithm>

#include "kovali/platform/file_read.hpp"

namespace kovali::assets_io {

std::expected<std::vector<std::uint8_t>, std::error_code> read(
    const std::filesystem::path& root, const std::filesystem::path& relative) {
    return platform::read_file(root / relative);
}

std::expected<std::vector<std::uint8_t>, std::error_code> read_confined(
    const std::filesystem::path& root, const std::filesystem::path& relative) {
    // A rooted path would replace `root` in the join and a ".." could climb above it; even
    // "a/../b" is refused.
    const bool escapes =
        relative.has_root_path() ||
        std::ranges::any_of(relative, [](const auto& part) { return part == ".."; });
    if (escapes)
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return read(root, relative);
}

bool exists(const std::filesystem::path& root, const std::filesystem::path& relative) {
    std::error_code error;
    // With `error` passed, a failed lookup gives false instead of throwing.
    const auto status = std::filesystem::status(root / relative, error);
    return !error && std::filesystem::exists(status);
}

}  // namespace kovali::assets_io
