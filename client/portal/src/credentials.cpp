/*
 * Ties an origin's refresh token and its refresh lock to the digest of the origin text. Loading
 * and saving derive the same store key, so a token saved under one spelling of the origin is found
 * only under that spelling. Store and file errors are handed back as values.
 */
#include "kovali/portal/credentials.hpp"

#include "kovali/portal/digest.hpp"
#include "kovali/portal/origin_folders.hpp"

namespace portal_client {

std::string credential_reference(std::string_view origin) {
    return hash_bytes(origin);
}

std::expected<std::optional<std::string>, std::string> load_key(
    kovali::platform::CredentialStore& store, std::string_view origin) {
    return store.read(credential_service, credential_reference(origin));
}

bool save_key(kovali::platform::CredentialStore& store, std::string_view origin,
              const std::optional<std::string>& token) {
    const std::string user = credential_reference(origin);
    if (token)
        return store.write(credential_service, user, *token).has_value();
    return store.remove(credential_service, user).has_value();
}

std::optional<std::string> refresh_credential(bool memory_only,
                                              const std::optional<std::string>& session,
                                              const std::optional<std::string>& stored) {
    // The stored token is ignored here even when the session has none.
    if (memory_only)
        return session;
    return stored ? stored : session;
}

std::expected<std::filesystem::path, std::error_code> refresh_lock_path(std::string_view origin) {
    auto folder = origin_data_folder(origin);
    if (!folder)
        return std::unexpected(folder.error());
    return *folder / ("refresh-" + credential_reference(origin) + ".lock");
}

std::expected<kovali::platform::FileLock, LockError> acquire_refresh_lock(
    const std::filesystem::path& path) {
    // A bare name such as "refresh.lock" has no parent, so there would be no folder to create.
    if (!path.has_parent_path())
        return std::unexpected(LockError{"Invalid credential lock directory"});
    if (auto made = prepare_cache(path.parent_path()); !made)
        return std::unexpected(LockError{made.error().message()});
    auto lock = kovali::platform::FileLock::acquire(path);
    if (!lock)
        return std::unexpected(LockError{lock.error().message()});
    // The lock moves out to the caller, whose object then decides how long it is held.
    return std::move(*lock);
}

}  // namespace portal_client
