#include "kovali/portal/tokens.hpp"

#include <nlohmann/json.hpp>

#include "kovali/portal/digest.hpp"

namespace portal_client {

std::string write_tokens(const Tokens& tokens) {
    nlohmann::ordered_json object;
    object["access_token"] = tokens.access_token;
    object["refresh_token"] = tokens.refresh_token;
    object["expires_in"] = tokens.expires_in;
    // Replacement keeps a stray invalid byte from throwing; valid tokens are plain ASCII.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool acceptable(const Tokens& tokens) {
    return valid_hash(tokens.access_token) && valid_hash(tokens.refresh_token);
}

}  // namespace portal_client
