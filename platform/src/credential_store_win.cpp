/*
 * Keeps secrets as generic credentials in the Windows Credential Manager. Each operation builds
 * the entry name from service and user, widens it from UTF-8 to UTF-16 and makes one Cred* call,
 * so the store object holds no state of its own. A missing entry is a normal result: reading gives
 * an empty optional and removing succeeds. Other failures come back as text built from
 * GetLastError.
 */
#include <windows.h>
// wincred.h needs the types of windows.h first.
#include <wincred.h>

#include <system_error>

#include "kovali/platform/credential_store.hpp"

namespace kovali::platform {
namespace {

// Converts in two calls: the first, without a buffer, returns the length in UTF-16 units, and the
// second fills the string. The byte count is passed, so the view needs no terminating null.
std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string failure(const char* what) {
    // Must come first: building the strings could overwrite the thread's last error.
    const DWORD code = GetLastError();
    return std::string(what) + ": " +
           std::error_code(static_cast<int>(code), std::system_category()).message();
}

// One generic entry per service and user: "service/user".
std::wstring target_name(std::string_view service, std::string_view user) {
    return widen(service) + L"/" + widen(user);
}

class CredentialManagerStore final : public CredentialStore {
  public:
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override {
        const std::wstring target = target_name(service, user);
        PCREDENTIALW credential = nullptr;
        if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
            if (GetLastError() == ERROR_NOT_FOUND)
                return std::optional<std::string>();
            return std::unexpected(failure("CredReadW"));
        }
        // The blob is counted bytes without a terminator, and it has to be copied before CredFree
        // releases it.
        std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob),
                           credential->CredentialBlobSize);
        CredFree(credential);
        return secret;
    }

    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override {
        // CREDENTIALW wants non-const pointers, so these copies must live until CredWriteW
        // returns.
        std::wstring target = target_name(service, user);
        std::wstring user_name = widen(user);
        std::string blob(secret);
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = user_name.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
        // The entry outlives the logon session but does not roam to the user's other computers.
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        if (!CredWriteW(&credential, 0))
            return std::unexpected(failure("CredWriteW"));
        return {};
    }

    std::expected<void, std::string> remove(std::string_view service,
                                            std::string_view user) override {
        const std::wstring target = target_name(service, user);
        if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND)
            return std::unexpected(failure("CredDeleteW"));
        return {};
    }
};

}  // namespace

std::unique_ptr<CredentialStore> system_credential_store() {
    return std::make_unique<CredentialManagerStore>();
}

}  // namespace kovali::platform
