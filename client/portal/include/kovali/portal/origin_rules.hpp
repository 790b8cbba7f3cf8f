#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace portal_client {

// The two hosts an account portal may live on.
inline constexpr std::string_view public_portal_host = "kovali.city";
inline constexpr std::string_view development_portal_host = "playtest.kovali.dev";
inline constexpr std::string_view public_portal_origin = "https://kovali.city";

// An HTTPS URL on one of the two portal hosts, any port, no user name or password, path "/",
// no query and no fragment.
bool validate_origin(std::string_view origin);

// A link that may be opened in the player's browser: the portal's own origin (scheme, host and
// effective port), path "/connect", a query allowed, no user name, password or fragment.
bool valid_verification_url(std::string_view origin, std::string_view url);

// The parser's serialization of a link that passes valid_verification_url: what the browser
// is given, never the text as received.
std::optional<std::string> checked_verification_url(std::string_view origin, std::string_view url);

}  // namespace portal_client
