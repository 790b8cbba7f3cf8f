#pragma once

// The bounded command queue: the game offers without waiting from its own thread, the network
// thread takes commands one at a time.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <optional>

#include "kovali/network/bridge.hpp"

namespace kovali::network {

class CommandQueue {
  public:
    CommandQueue(boost::asio::any_io_executor executor, std::size_t capacity)
        : channel_(executor, capacity) {}

    // Any thread; never waits.
    bool try_send(Command command);
    void close() { channel_.close(); }

    // The network thread: the next command, or nothing once the queue is closed.
    boost::asio::awaitable<std::optional<Command>> receive();
    // The network thread: a waiting command, if any.
    std::optional<Command> try_receive();
    bool closed() const { return !channel_.is_open(); }

  private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Command)>
        channel_;
};

}  // namespace kovali::network
