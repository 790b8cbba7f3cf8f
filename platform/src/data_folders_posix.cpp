/*
 * Picks the base folder for local data: the first non-empty one of LOCALAPPDATA, XDG_DATA_HOME and
 * HOME wins, with the temporary folder as the last resort. A folder taken from a variable is
 * returned without checking that it exists.
 */
#include "kovali/platform/data_folders.hpp"

#include <cstdlib>

namespace kovali::platform {
namespace {

const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> local_data_folder() {
    if (const char* folder = non_empty_env("LOCALAPPDATA"))
        return std::filesystem::path(folder);
    if (const char* folder = non_empty_env("XDG_DATA_HOME"))
        return std::filesystem::path(folder);
    // HOME=/home/u gives /home/u/.local/share.
    if (const char* home = non_empty_env("HOME")) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return std::unexpected(error);
    return temporary;
}

}  // namespace kovali::platform
