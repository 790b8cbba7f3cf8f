/*
 * Pins which events count as the world snapshot, which one clears it, and the number and order of
 * the event kinds.
 */
#include "kovali/network/event_mailbox.hpp"

#include <gtest/gtest.h>

namespace {

using kovali::network::Event;

TEST(EventMailbox, WorldUpdateIsTheSnapshotAndDisconnectedClearsIt) {
    auto [sender, receiver] = kovali::network::event_mailbox();
    Event update = Event::Server{protocol::ServerMessage{protocol::WorldUpdate{}}};
    Event ack = Event::Server{protocol::ServerMessage{protocol::ConnectionAck{}}};
    // With no payload there is nothing to examine, so this must be answered with false rather than
    // by looking inside.
    Event empty = Event::Server{protocol::ServerMessage{}};
    EXPECT_TRUE(kovali::network::is_snapshot(update));
    EXPECT_FALSE(kovali::network::is_snapshot(ack));
    EXPECT_FALSE(kovali::network::is_snapshot(empty));
    EXPECT_FALSE(kovali::network::is_snapshot(Event::Status{"x"}));
    EXPECT_TRUE(kovali::network::clears_snapshot(Event::Disconnected{}));
    EXPECT_FALSE(kovali::network::clears_snapshot(Event::Status{"x"}));
    EXPECT_EQ(std::variant_size_v<Event::Kind>, 12u);
    EXPECT_EQ(Event(Event::Announcement{}).kind.index(), 11u);
}

}  // namespace
