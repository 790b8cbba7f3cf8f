/*
 * Finds the running program by reading the /proc/self/exe link, so it needs a mounted Linux-style
 * /proc.
 */
#include "kovali/platform/executable_path.hpp"

#include <filesystem>

namespace kovali::platform {

std::expected<std::filesystem::path, std::error_code> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::unexpected(error);
    return path;
}

}  // namespace kovali::platform
