#pragma once

// The portal path of a connection: device linking (its prompts forwarded to the game as status
// lines), then the game join. Runs inside the connection attempt.

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "http_client.hpp"
#include "kovali/network/event_mailbox.hpp"
#include "portal_login.hpp"

namespace kovali::network {

// What the portal gives the connection.
struct PortalEntry {
    std::string session_token;               // the WebSocket's "session" value
    std::string game_access;                 // the bearer of the game server's HTTP requests
    std::vector<std::string> avatar_hashes;  // the player's, then the companion's, when set
};

inline constexpr const char* kAccountNotSaved =
    "Account preferences could not be saved; credentials remain in the OS store or session "
    "memory.";

// Logs in with the request (its status callback is replaced by the forwarding), keeping the
// new tokens as JSON in `slot`, then joins the game. A prompt the game no longer takes ends
// the path with `closed_text`. The error is the attempt's text.
boost::asio::awaitable<std::expected<PortalEntry, std::string>> enter_portal(
    const EventSender& events, const http::Client& plain, portal_client::LoginRequest request,
    portal_client::LoginServices services, std::optional<std::string>& slot,
    const char* closed_text);

}  // namespace kovali::network
