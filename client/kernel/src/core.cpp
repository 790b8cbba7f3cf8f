/*
 * Finds the asset folder from the running executable's path and an optional override.
 */
#include "kovali/kernel/core.hpp"

#include <fmt/format.h>

#include "client_core/asset_root.hpp"
#include "kovali/platform/executable_path.hpp"

namespace kovali::core {

std::expected<std::filesystem::path, std::string> current_asset_root(
    const std::optional<std::filesystem::path>& assets) {
    auto executable = platform::executable_path();
    // The executable's path is needed even when `assets` is given, so failing to get it ends the
    // call with the system's message and number.
    if (!executable) {
        return std::unexpected(fmt::format("executable path: {} (os error {})",
                                           executable.error().message(),
                                           executable.error().value()));
    }
    return client_core::asset_root(*executable, assets);
}

}  // namespace kovali::core
