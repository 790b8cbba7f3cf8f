#include <windows.h>

#include "kovali/platform/report_folders.hpp"

namespace kovali::platform {

std::expected<std::filesystem::path, std::error_code> private_temp_folder(std::string_view name) {
    // The temporary folder of a Windows user lies in the user's own profile.
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    if (error)
        return std::unexpected(error);
    return temp / std::filesystem::path(std::string(name));
}

std::expected<void, std::error_code> create_private_folder(const std::filesystem::path& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        return std::unexpected(
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
    return {};
}

}  // namespace kovali::platform
