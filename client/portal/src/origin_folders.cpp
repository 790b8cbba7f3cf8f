/*
 * Maps an origin to its folders below the application-data folder and creates them on request. The
 * other paths derive from the avatar folder, so a change to its layout also moves the account file
 * and the refresh lock.
 */
#include "kovali/portal/origin_folders.hpp"

#include <cstdlib>

#include "kovali/platform/data_folders.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/portal/origin_rules.hpp"

namespace portal_client {

namespace {

// "LOCALAPPDATA" as it stands whenever it is set, even empty; the platform's folder otherwise.
std::expected<std::filesystem::path, std::error_code> base_folder() {
    if (const char* local = std::getenv("LOCALAPPDATA"))
        return std::filesystem::path(local);
    return kovali::platform::local_data_folder();
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> cache_root_for_origin(
    std::string_view origin) {
    auto base = base_folder();
    if (!base)
        return std::unexpected(base.error());
    const auto root = *base / "kovali";
    std::string_view trimmed = origin;
    while (trimmed.ends_with('/'))
        trimmed.remove_suffix(1);
    if (trimmed == public_portal_origin)
        return root / "avatars";
    // The digest covers the origin as given, trailing "/" included.
    return root / "origins" / hash_bytes(origin) / "avatars";
}

std::expected<std::filesystem::path, std::error_code> origin_data_folder(std::string_view origin) {
    auto avatars = cache_root_for_origin(origin);
    if (!avatars)
        return std::unexpected(avatars.error());
    // Dropping "avatars" leaves "kovali" for the public origin and "kovali/origins/<digest>" for
    // another.
    return avatars->parent_path();
}

std::expected<void, std::error_code> prepare_cache(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists is no error, so repeated calls succeed.
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(error);
    return {};
}

}  // namespace portal_client
