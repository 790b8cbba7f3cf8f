#pragma once

// Sends an event through the mailbox from a coroutine of the network thread: snapshots never
// wait; reliable events wait (without blocking the thread) for a free place.

#include <boost/asio/awaitable.hpp>

#include <expected>

#include "kovali/network/event_mailbox.hpp"

namespace kovali::network {

// Fails, handing the event back, when the game side is gone (or the waiting task is aborted).
boost::asio::awaitable<std::expected<void, Event>> send_event(const EventSender& sender,
                                                              Event event);

}  // namespace kovali::network
