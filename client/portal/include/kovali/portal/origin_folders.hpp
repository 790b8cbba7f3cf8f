#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace portal_client {

// The avatar folder of an origin below the local application-data folder: "kovali/avatars"
// for the public portal origin, "kovali/origins/<digest of the origin>/avatars" for any other.
// Its parent is the origin data folder (the account file and the refresh lock live there).
std::expected<std::filesystem::path, std::error_code> cache_root_for_origin(
    std::string_view origin);

// The parent of cache_root_for_origin.
std::expected<std::filesystem::path, std::error_code> origin_data_folder(std::string_view origin);

// Creates the folder and its missing parents.
std::expected<void, std::error_code> prepare_cache(const std::filesystem::path& folder);

}  // namespace portal_client
