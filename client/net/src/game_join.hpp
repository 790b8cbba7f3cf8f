#pragma once

// The game join: the account's access token buys the game server's session token, its
// HTTP token and the account record.

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string>

#include "http_client.hpp"
#include "kovali/portal/joined.hpp"

namespace portal_client {

inline constexpr const char* kGatewayUnreachable = "Cannot reach game gateway";
inline constexpr const char* kInvalidJoin = "Invalid game account response";
inline constexpr const char* kVisaRevoked =
    "This persona's visa has been revoked: it can no longer enter the city. Choose or create "
    "another persona in your wardrobe on the website.";
inline constexpr const char* kApprovalPending =
    "Waiting for approval. An admin must approve your account; F5 retries.";
inline constexpr const char* kGameUnavailable =
    "Account verified, but game service is unavailable; F5 retries";

// POST origin + "/api/game/join" with "Bearer " + the access token and no body, through a
// client without credentials of its own. A record that passed `accepted`, or the player's text.
boost::asio::awaitable<std::expected<Joined, std::string>> join(const http::Client& client,
                                                                const std::string& origin,
                                                                const std::string& access_token);

}  // namespace portal_client
