/*
 * Wraps a bounded concurrent channel so that a full or closed queue shows up as false or an empty
 * optional, not as an exception.
 */
#include "command_queue.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kovali::network {

bool CommandQueue::try_send(Command command) {
    // The empty error code marks an ordinary delivery; both receivers drop a command that arrives
    // with an error.
    return channel_.try_send(boost::system::error_code{}, std::move(command));
}

boost::asio::awaitable<std::optional<Command>> CommandQueue::receive() {
    auto [ec, command] =
        co_await channel_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (ec) {
        co_return std::nullopt;
    }
    co_return std::move(command);
}

std::optional<Command> CommandQueue::try_receive() {
    std::optional<Command> taken;
    // The handler runs inside this call, so capturing `taken` by reference is sound; with nothing
    // waiting it stays empty.
    channel_.try_receive([&](boost::system::error_code ec, Command command) {
        if (!ec) {
            taken.emplace(std::move(command));
        }
    });
    return taken;
}

}  // namespace kovali::network
