#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace kovali::platform {

// The user's local application-data folder: "LOCALAPPDATA" when it is set and not empty; on
// other systems than Windows then $XDG_DATA_HOME, then $HOME/.local/share; the temporary folder
// only as the last fallback. The folder is not created.
std::expected<std::filesystem::path, std::error_code> local_data_folder();

}  // namespace kovali::platform
