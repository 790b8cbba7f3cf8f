#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kovali::platform {

// A folder of the system's temporary area that only this user can use: on Windows the user's
// own temporary folder plus name; on POSIX "<tmp>/<name>-<uid>", created with mode 0700 and
// refused when it is a link, belongs to another user or others may write to it.
std::expected<std::filesystem::path, std::error_code> private_temp_folder(std::string_view name);

// Creates one new folder (it must not exist yet) that only the user can use.
std::expected<void, std::error_code> create_private_folder(const std::filesystem::path& path);

}  // namespace kovali::platform
