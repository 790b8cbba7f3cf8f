#pragma once

// The connector of the game: the world documents, the login (the account portal's device
// linking and the game join, or without a portal the private test login), the game WebSocket
// and the session loop.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kovali/network/saved_login.hpp"

namespace rt {
class Clock;
}
namespace kovali::platform {
class CredentialStore;
}
namespace portal_client {
class LoginClock;
}

namespace kovali::network {

class Connector;

struct GameConnection {
    std::string origin;  // the portal origin, else the server origin; no trailing "/"
    // origin + "/ws" with the ws or wss scheme, or why the origin gives no such address
    std::expected<std::string, std::string> websocket_url;
    std::optional<std::filesystem::path> ca;
    std::string name;         // --name
    std::string avatar_path;  // the configured avatar
    std::optional<std::string> access_code;
    login::Place login;  // where the test login is saved; its session_given is --session

    bool portal = false;        // --portal given: device linking and the game join
    bool session_only = false;  // --session-only or --fresh-login: account tokens stay in memory
    // Where the account's refresh token is kept; null: the system's credential store.
    std::shared_ptr<kovali::platform::CredentialStore> credentials;
    // The device linking's deadline and poll waits; null: the steady clock.
    std::shared_ptr<portal_client::LoginClock> login_clock;
    // Opens a checked verification link; empty: the desktop's browser.
    std::function<void(const std::string&)> open_browser;

    // Every HTTP request and the WebSocket opening end within this.
    std::chrono::milliseconds request_deadline{std::chrono::seconds(20)};
    // A socket write (input, command frame, pong) that takes longer ends the session.
    std::chrono::milliseconds send_deadline{std::chrono::seconds(10)};
    // No WorldUpdate for this long ends the session.
    std::chrono::milliseconds snapshot_timeout{std::chrono::seconds(10)};
    // Null: the steady clock.
    std::shared_ptr<const rt::Clock> clock;
};

std::shared_ptr<Connector> game_connector(GameConnection settings);

}  // namespace kovali::network
