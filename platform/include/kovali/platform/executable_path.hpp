#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace kovali::platform {

// The full path of the running executable, as the operating system reports it.
std::expected<std::filesystem::path, std::error_code> executable_path();

}  // namespace kovali::platform
