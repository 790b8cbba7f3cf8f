/*
 * Resolves the asset folder; a bare executable name has an empty parent path, so "." stands in for
 * it.
 */
#include "client_core/asset_root.hpp"

namespace client_core {

std::filesystem::path asset_root(const std::filesystem::path& executable,
                                 const std::optional<std::filesystem::path>& assets) {
    if (assets)
        return *assets;
    const auto folder = executable.parent_path();
    return (folder.empty() ? std::filesystem::path(".") : folder) / "assets";
}

}  // namespace client_core
