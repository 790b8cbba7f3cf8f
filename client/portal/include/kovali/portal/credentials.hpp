#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "kovali/platform/credential_store.hpp"
#include "kovali/platform/file_lock.hpp"

namespace portal_client {

// The service name of every account entry in the credential store.
inline constexpr std::string_view credential_service = "kovali-account";

// The digest of the origin text: the user name of the origin's store entry, and the name of its
// refresh lock.
std::string credential_reference(std::string_view origin);

// The stored refresh token of the origin, nothing when none is stored, or the store's error.
std::expected<std::optional<std::string>, std::string> load_key(
    kovali::platform::CredentialStore& store, std::string_view origin);

// Writes the token (or deletes the entry when there is none); true on success. A missing entry
// counts as deleted.
bool save_key(kovali::platform::CredentialStore& store, std::string_view origin,
              const std::optional<std::string>& token);

// The refresh token a login uses: in memory-only mode the session copy's, otherwise the stored
// one if any, else the session copy's.
std::optional<std::string> refresh_credential(bool memory_only,
                                              const std::optional<std::string>& session,
                                              const std::optional<std::string>& stored);

// "refresh-" + reference + ".lock" in the origin data folder.
std::expected<std::filesystem::path, std::error_code> refresh_lock_path(std::string_view origin);

struct LockError {
    std::string text;
};

// Creates the lock file's folder, opens the file and waits for its exclusive lock.
std::expected<kovali::platform::FileLock, LockError> acquire_refresh_lock(
    const std::filesystem::path& path);

}  // namespace portal_client
