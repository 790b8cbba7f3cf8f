#include <map>
#include <utility>

#include "kovali/platform/credential_store.hpp"

namespace kovali::platform {
namespace {

class MemoryStore final : public CredentialStore {
  public:
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override {
        auto it = entries_.find(key(service, user));
        if (it == entries_.end())
            return std::optional<std::string>();
        return it->second;
    }
    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override {
        entries_[key(service, user)] = std::string(secret);
        return {};
    }
    std::expected<void, std::string> remove(std::string_view service,
                                            std::string_view user) override {
        entries_.erase(key(service, user));
        return {};
    }

  private:
    static std::pair<std::string, std::string> key(std::string_view service,
                                                   std::string_view user) {
        return {std::string(service), std::string(user)};
    }
    std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace

std::unique_ptr<CredentialStore> memory_credential_store() {
    return std::make_unique<MemoryStore>();
}

}  // namespace kovali::platform
