#pragma once

// One connection attempt of the network thread (set-up and session loop), as `network::run`
// sees it.

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "command_queue.hpp"
#include "kovali/network/event_mailbox.hpp"
#include "kovali/network/input_cell.hpp"

namespace kovali::network {

// The error text with which a session ends on `Command::Reconnect`; `run` reconnects at once.
inline constexpr const char* kConnectionRestarted = "connection restarted";

struct Attempt {
    const EventSender& events;               // the thread's first sender
    std::shared_ptr<const InputCell> input;  // the latest-input cell
    CommandQueue& commands;
    std::optional<std::string>& session;  // outlives attempts; the attempt may rewrite it
};

class Connector {
  public:
    virtual ~Connector() = default;
    // Success or the error text shown to the player.
    virtual boost::asio::awaitable<std::expected<void, std::string>> connect(Attempt attempt) = 0;
};

}  // namespace kovali::network
