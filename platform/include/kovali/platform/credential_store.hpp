#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::platform {

// A generic secret of the operating system's credential store, addressed by a service name and
// a user name. Every call blocks; run it off the threads that must stay responsive. Failures
// carry the store's own message.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The secret, or nothing when the store has no such entry.
    virtual std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                        std::string_view user) = 0;
    // Creates or replaces the entry.
    virtual std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                                   std::string_view secret) = 0;
    // Deletes the entry; an entry that does not exist counts as deleted.
    virtual std::expected<void, std::string> remove(std::string_view service,
                                                    std::string_view user) = 0;
};

// The user's store: the Windows Credential Manager, elsewhere the Secret Service of the
// session bus (libsecret, default collection).
std::unique_ptr<CredentialStore> system_credential_store();

// A store that lives in this object only.
std::unique_ptr<CredentialStore> memory_credential_store();

}  // namespace kovali::platform
