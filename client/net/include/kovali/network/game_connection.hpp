#pragma once

// The connector that plays against a game server without an account portal: the world
// documents, the private test login, the game WebSocket and the session loop.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kovali/network/saved_login.hpp"

namespace rt {
class Clock;
}

namespace kovali::network {

class Connector;

struct GameConnection {
    std::string origin;         // the server origin, without trailing "/"
    std::string websocket_url;  // origin + "/ws" with the ws or wss scheme
    std::optional<std::filesystem::path> ca;
    std::string name;         // --name
    std::string avatar_path;  // the configured avatar
    std::optional<std::string> access_code;
    login::Place login;  // where the test login is saved; its session_given is --session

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
