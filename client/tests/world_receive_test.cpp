/*
 * Replays short sequences of network events into a new WorldState and checks whether the player is
 * in the world, who the player is, and which updates were counted. The small builders wrap
 * protocol messages as events, and after() applies them in the order given.
 */
#include "kovali/client/world_receive.hpp"

#include <gtest/gtest.h>

namespace {

using kovali::WorldState;
using kovali::network::Event;

// An empty optional makes a server message without a payload, which the last test uses.
Event server(std::optional<protocol::server_message::Payload> payload) {
    protocol::ServerMessage message;
    message.payload = std::move(payload);
    return Event(Event::Server{std::move(message)});
}

Event ack(std::uint32_t id) {
    protocol::ConnectionAck a;
    a.assigned_id = id;
    return server(a);
}

Event update(std::uint64_t tick) {
    protocol::WorldUpdate u;
    u.server_tick = tick;
    return server(u);
}

WorldState after(std::initializer_list<Event> events) {
    WorldState state;
    for (const Event& event : events)
        kovali::world::apply(state, event);
    return state;
}

TEST(WorldReceive, InTheWorldOnlyAfterAnAcknowledgedConnectionsFirstUpdate) {
    // Updates before the acknowledgement count, but the local player is not known yet.
    const WorldState early = after({update(4), update(5)});
    EXPECT_FALSE(early.in_world);
    EXPECT_EQ(early.update_counter, 2u);
    EXPECT_EQ(early.server_tick, 5u);

    const WorldState joined = after({ack(7), update(9)});
    EXPECT_TRUE(joined.in_world);
    EXPECT_EQ(joined.local_player_id, 7u);
    EXPECT_EQ(joined.update_counter, 1u);
    EXPECT_EQ(joined.server_tick, 9u);

    EXPECT_FALSE(after({ack(7)}).in_world);
}

TEST(WorldReceive, NewAcknowledgementAndDisconnectLeaveTheWorld) {
    const WorldState dropped = after({ack(7), update(9), Event(Event::Disconnected{})});
    EXPECT_FALSE(dropped.in_world);
    // Leaving the world does not reset the update counter.
    EXPECT_EQ(dropped.update_counter, 1u);

    // A second acknowledgement replaces the player id and waits for an update of its own before
    // the player is in the world again.
    const WorldState reconnected = after({ack(7), update(9), ack(8)});
    EXPECT_FALSE(reconnected.in_world);
    EXPECT_EQ(reconnected.local_player_id, 8u);

    const WorldState back =
        after({ack(7), update(9), Event(Event::Disconnected{}), ack(8), update(3)});
    EXPECT_TRUE(back.in_world);
    EXPECT_EQ(back.update_counter, 2u);
    // The tick falls from 9 to 3: the latest update's tick is taken, not the highest, while the
    // counter runs on across the connections.
    EXPECT_EQ(back.server_tick, 3u);
}

TEST(WorldReceive, OtherEventsAndEmptyMessagesChangeNothing) {
    const WorldState state =
        after({Event(Event::Status{"Connecting"}), server({}), Event(Event::Session{3})});
    EXPECT_FALSE(state.in_world);
    EXPECT_EQ(state.update_counter, 0u);
    EXPECT_FALSE(state.local_player_id);
}

}  // namespace
