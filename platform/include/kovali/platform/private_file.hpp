#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kovali::platform {

// Files that only the user may read (mode 0600 on POSIX), never opened through a symbolic
// link. Used for crash reports and logs, which may name what the user did.

// Creates the file only if it does not exist yet (an atomic create-new; no folders are
// created), writes the bytes and flushes data and metadata to disk. False when the file already
// existed (it is left untouched); the error of any other failure (the file may then exist,
// possibly incomplete).
std::expected<bool, std::error_code> write_new_file(const std::filesystem::path& path,
                                                    std::string_view bytes);

// Creates or truncates the file in place and writes the bytes.
std::expected<void, std::error_code> overwrite_file(const std::filesystem::path& path,
                                                    std::string_view bytes);

}  // namespace kovali::platform
