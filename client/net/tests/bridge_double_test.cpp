/*
 * Checks the double that takes the place of the network side of a Bridge. Each test makes its own
 * pair: the bridge as the game uses it, and `net`, which plays the other end. Commands go from the
 * bridge's send to take_sent, events go from deliver to the bridge's drain, and the published
 * input can be read from `net` directly. The double has to refuse, fill up and close as a real
 * connection would, because tests of game code rely on the same return values.
 */
#include "kovali/network/bridge_double.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kovali::network::Bridge;
using kovali::network::BridgeDouble;
using kovali::network::Command;
using kovali::network::Event;
using kovali::network::kCommandCapacity;

// Drains once and keeps the status texts in order; events of other kinds are dropped. `open`
// receives the drain's own result, which turns false once the connection has ended.
std::vector<std::string> drained_statuses(Bridge& bridge, bool* open = nullptr) {
    std::vector<std::string> texts;
    bool still_open = bridge.drain([&](Event event) {
        if (auto* status = std::get_if<Event::Status>(&event.kind)) {
            texts.push_back(status->text);
        }
    });
    if (open) {
        *open = still_open;
    }
    return texts;
}

TEST(BridgeDouble, RecordsSendsInOrderAndByKind) {
    auto [bridge, net] = BridgeDouble::make();
    EXPECT_TRUE(bridge.send(Command::Say{"hello", "r1", 0, 0}));
    EXPECT_TRUE(bridge.send(Command::Typing{true}));
    EXPECT_TRUE(bridge.send(Command::Say{"again", "r2", 7, 0}));

    std::vector<Command::Say> says = net.take_sent<Command::Say>();
    ASSERT_EQ(says.size(), 2u);
    EXPECT_EQ(says[0].line, "hello");
    EXPECT_EQ(says[1].target_id, 7u);
    // Taken once: the typing signal went with that take.
    EXPECT_TRUE(net.take_sent().empty());

    EXPECT_TRUE(bridge.send(Command::Unstuck{}));
    std::vector<Command> all = net.take_sent();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Command::Unstuck>(all[0].kind));
}

// A refused command is not kept for later: after the refusal is lifted only "before" and "after"
// are found.
TEST(BridgeDouble, RefusesLikeAFullQueue) {
    auto [bridge, net] = BridgeDouble::make();
    EXPECT_TRUE(bridge.send(Command::Mission{"before"}));
    net.refuse(true);
    EXPECT_FALSE(bridge.send(Command::Mission{"refused"}));
    net.refuse(false);
    EXPECT_TRUE(bridge.send(Command::Mission{"after"}));

    std::vector<Command::Mission> sent = net.take_sent<Command::Mission>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, "before");
    EXPECT_EQ(sent[1].text, "after");
}

TEST(BridgeDouble, UntakenSendsFillTheRealCapacity) {
    auto [bridge, net] = BridgeDouble::make();
    for (std::size_t i = 0; i < kCommandCapacity; ++i) {
        // Each job carries its index, so the last text shows that the overflowing job did not push
        // out an earlier one.
        ASSERT_TRUE(bridge.send(Command::Job{std::to_string(i)})) << i;
    }
    EXPECT_FALSE(bridge.send(Command::Job{"one too many"}));
    std::vector<Command::Job> jobs = net.take_sent<Command::Job>();
    ASSERT_EQ(jobs.size(), kCommandCapacity);
    EXPECT_EQ(jobs.back().text, std::to_string(kCommandCapacity - 1));
    // Taking the commands is what frees the room; until then each accepted send uses up a place.
    EXPECT_TRUE(bridge.send(Command::Job{"room again"}));
}

TEST(BridgeDouble, DeliversEventsAndEndsTheConnection) {
    auto [bridge, net] = BridgeDouble::make();
    EXPECT_TRUE(net.deliver(Event{Event::Status{"connecting"}}));
    EXPECT_TRUE(net.deliver(Event{Event::Status{"connected"}}));
    bool open = false;
    EXPECT_EQ(drained_statuses(bridge, &open),
              (std::vector<std::string>{"connecting", "connected"}));
    EXPECT_TRUE(open);

    EXPECT_TRUE(bridge.send(Command::Reconnect{}));
    // Closes both directions: later sends and deliveries return false, and a drain finds nothing
    // and reports the end.
    net.disconnect();
    EXPECT_FALSE(bridge.send(Command::Reconnect{}));
    EXPECT_FALSE(net.deliver(Event{Event::Status{"late"}}));
    EXPECT_TRUE(drained_statuses(bridge, &open).empty());
    EXPECT_FALSE(open);
    // What was sent before the end is still there.
    EXPECT_EQ(net.take_sent<Command::Reconnect>().size(), 1u);
}

TEST(BridgeDouble, EventsArrivingWhileTheGameDrainsJoinTheSameDrain) {
    auto [bridge, net] = BridgeDouble::make();
    EXPECT_TRUE(net.deliver(Event{Event::Status{"first"}}));
    // Held back until a drain is running, then seen by that same drain after the events already
    // waiting, so the next drain is empty.
    net.deliver_while_draining(Event{Event::Status{"during"}});
    EXPECT_EQ(drained_statuses(bridge), (std::vector<std::string>{"first", "during"}));
    EXPECT_TRUE(drained_statuses(bridge).empty());
}

TEST(BridgeDouble, ShowsThePublishedInput) {
    auto [bridge, net] = BridgeDouble::make();
    protocol::ClientInput input;
    input.move_x = 0.5f;
    input.jump = true;
    bridge.set_input_epoch(3);
    bridge.publish(input);
    EXPECT_EQ(net.input().epoch, 3u);
    EXPECT_FLOAT_EQ(net.input().input.move_x, 0.5f);
    EXPECT_TRUE(net.input().input.jump);
    // Setting the epoch and publishing the input each raise the version by one.
    EXPECT_EQ(net.input_version(), 2u);
}

}  // namespace
