#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kovali::core {

// The asset root of this run (see client_core::asset_root), computed anew from the path of the
// running executable. When that path cannot be found, the error is the fatal-error message
// "executable path: " followed by the operating system's error.
std::expected<std::filesystem::path, std::string> current_asset_root(
    const std::optional<std::filesystem::path>& assets);

}  // namespace kovali::core
