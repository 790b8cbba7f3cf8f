#pragma once

// The snapshot mailbox instance for network events: 64 places, a server `WorldUpdate` is the
// snapshot, `Event::Disconnected` drops it.

#include <utility>

#include "client_core/snapshot_mailbox.hpp"
#include "kovali/network/event.hpp"

namespace kovali::network {

using EventSender = snapshot_mailbox::MailboxSender<Event>;
using EventReceiver = snapshot_mailbox::MailboxReceiver<Event>;

inline constexpr std::size_t kEventCapacity = 64;

bool is_snapshot(const Event& event);
bool clears_snapshot(const Event& event);

std::pair<EventSender, EventReceiver> event_mailbox();

}  // namespace kovali::network
