#include "kovali/portal/origin_folders.hpp"

#include "kovali/platform/data_folders.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/portal/origin_rules.hpp"

namespace portal_client {

std::expected<std::filesystem::path, std::error_code> cache_root_for_origin(
    std::string_view origin) {
    auto base = kovali::platform::local_data_folder();
    if (!base)
        return std::unexpected(base.error());
    const auto root = *base / "kovali";
    if (origin == public_portal_origin)
        return root / "avatars";
    return root / "origins" / hash_bytes(origin) / "avatars";
}

std::expected<std::filesystem::path, std::error_code> origin_data_folder(std::string_view origin) {
    auto avatars = cache_root_for_origin(origin);
    if (!avatars)
        return std::unexpected(avatars.error());
    return avatars->parent_path();
}

std::expected<void, std::error_code> prepare_cache(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(error);
    return {};
}

}  // namespace portal_client
