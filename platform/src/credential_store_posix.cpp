#include <libsecret/secret.h>

#include "kovali/platform/credential_store.hpp"

namespace kovali::platform {
namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = {"org.kovali.Credential",
                                         SECRET_SCHEMA_NONE,
                                         {
                                             {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

std::string take_message(GError* error) {
    std::string text = error->message != nullptr ? error->message : "Secret Service failure";
    g_error_free(error);
    return text;
}

class SecretServiceStore final : public CredentialStore {
  public:
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override {
        const std::string s(service);
        const std::string u(user);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(),
                                                    "user", u.c_str(), nullptr);
        if (error != nullptr)
            return std::unexpected(take_message(error));
        if (secret == nullptr)
            return std::optional<std::string>();
        std::string value(secret);
        secret_password_free(secret);
        return value;
    }

    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override {
        const std::string s(service);
        const std::string u(user);
        const std::string value(secret);
        const std::string label = s + " " + u;
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
            "service", s.c_str(), "user", u.c_str(), nullptr);
        if (error != nullptr)
            return std::unexpected(take_message(error));
        if (!stored)
            return std::unexpected(std::string("Secret Service refused the secret"));
        return {};
    }

    std::expected<void, std::string> remove(std::string_view service,
                                            std::string_view user) override {
        const std::string s(service);
        const std::string u(user);
        GError* error = nullptr;
        // False without an error means nothing matched, which counts as deleted.
        secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "user",
                                   u.c_str(), nullptr);
        if (error != nullptr)
            return std::unexpected(take_message(error));
        return {};
    }
};

}  // namespace

std::unique_ptr<CredentialStore> system_credential_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace kovali::platform
