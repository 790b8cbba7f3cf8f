#pragma once

#include <boost/asio/awaitable.hpp>

#include "connector.hpp"

namespace kovali::network {

// The network thread's top-level loop: loads the session, connects, reports each attempt's end
// as status lines and `Event::Disconnected`, and waits for F5 (`Command::Reconnect`) after a
// failure. Returns when the command queue closes or the saved login cannot be read.
boost::asio::awaitable<void> run(ThreadSetup setup, EventSender events,
                                 std::shared_ptr<const InputCell> input, CommandQueue& commands);

}  // namespace kovali::network
