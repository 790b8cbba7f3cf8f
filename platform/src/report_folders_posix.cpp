/*
 * Provides folders that only the current user may enter. private_temp_folder reuses its folder
 * from earlier runs after checking it, while create_private_folder fails if the path already
 * exists.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kovali/platform/report_folders.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> private_temp_folder(std::string_view name) {
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    if (error)
        return std::unexpected(error);
    // With /tmp, the name "reports" and user 1000 this is /tmp/reports-1000.
    const auto folder = temp / (std::string(name) + "-" + std::to_string(getuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(last_error());
    struct stat info {};
    // lstat does not follow links, so a symbolic link fails the folder check below.
    if (lstat(folder.c_str(), &info) != 0)
        return std::unexpected(last_error());
    // The mask 077 covers group and others: mode 0700 passes, 0750 is refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    }
    return folder;
}

std::expected<void, std::error_code> create_private_folder(const std::filesystem::path& path) {
    if (mkdir(path.c_str(), 0700) != 0)
        return std::unexpected(last_error());
    return {};
}

}  // namespace kovali::platform
