#pragma once

#include <filesystem>
#include <optional>

namespace client_core {

// The asset root: the asset-folder option unchanged when it is given (a relative path counts
// from the current folder), else the folder "assets" beside the executable.
std::filesystem::path asset_root(const std::filesystem::path& executable,
                                 const std::optional<std::filesystem::path>& assets);

}  // namespace client_core
