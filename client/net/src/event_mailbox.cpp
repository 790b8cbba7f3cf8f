/*
 * Sets up the event mailbox with its capacity and the two predicates that classify world snapshots
 * and the disconnect that clears them.
 */
#include "kovali/network/event_mailbox.hpp"

namespace kovali::network {

bool is_snapshot(const Event& event) {
    const auto* server = std::get_if<Event::Server>(&event.kind);
    // The payload is optional and must be tested before it is dereferenced.
    return server != nullptr && server->message.payload &&
           std::holds_alternative<protocol::WorldUpdate>(*server->message.payload);
}

bool clears_snapshot(const Event& event) {
    return std::holds_alternative<Event::Disconnected>(event.kind);
}

std::pair<EventSender, EventReceiver> event_mailbox() {
    return snapshot_mailbox::channel<Event>(kEventCapacity, is_snapshot, clears_snapshot);
}

}  // namespace kovali::network
