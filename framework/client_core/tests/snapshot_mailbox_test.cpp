/*
 * Exercises the snapshot mailbox through its sender and receiver handles. Reliable items queue in
 * order up to a capacity, while a snapshot waits in a slot that keeps the newest one and is read
 * after the reliable items. Most tests build a channel with make(), send through send_waiting(),
 * which reserves a place when the item needs one, and read back with try_recv() or drain(). Sender
 * handles belong to a generation, one per connection, and this decides whether a late snapshot
 * still counts.
 */
#include "client_core/snapshot_mailbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

// 'S' items are snapshots, 'D' ends a connection, everything else is reliable.
struct Item {
    char kind;
    int value;
    // Filled in by the cross-thread test for its own check on the reading side. Elsewhere it stays
    // 0, and old snapshots are still discarded, because the sender handle carries the generation
    // that matters.
    std::uint64_t generation = 0;
};

bool is_snapshot(const Item& item) {
    return item.kind == 'S';
}
// An item accepted here is delivered like a reliable one but also drops the waiting snapshot and
// shuts out later ones of its generation: "S1 D0 S2" yields just D0.
bool clears_snapshot(const Item& item) {
    return item.kind == 'D';
}

using Sender = snapshot_mailbox::MailboxSender<Item>;
using Receiver = snapshot_mailbox::MailboxReceiver<Item>;

auto make(std::size_t capacity = 64) {
    return snapshot_mailbox::channel<Item>(capacity, is_snapshot, clears_snapshot);
}

// A send that waits on this thread, as a test stand-in for the runtime's awaiting send.
std::expected<void, Item> send_waiting(const Sender& sender, Item item) {
    // prepare() finishes at once when the item needs no place in the queue, as with a snapshot. In
    // the other two outcomes the item comes back in prepared.item, either to be returned to the
    // caller or to be published later.
    auto prepared = sender.prepare(std::move(item));
    using Kind = snapshot_mailbox::Prepared<Item>::Kind;
    if (prepared.kind == Kind::closed) {
        return std::unexpected(std::move(*prepared.item));
    }
    if (prepared.kind == Kind::done) {
        return {};
    }
    // The callback holds the promise by reference and may run later than reserve() returns, so
    // this frame has to stay alive until then. The blocking get() below sees to that.
    std::promise<std::optional<snapshot_mailbox::Place<Item>>> promise;
    auto future = promise.get_future();
    sender.reserve([&promise](std::optional<snapshot_mailbox::Place<Item>> place) {
        promise.set_value(std::move(place));
    });
    auto place = future.get();
    // No place means the receiver went away during the wait. The item was not handed over yet, so
    // it can still be returned as the error.
    if (!place) {
        return std::unexpected(std::move(*prepared.item));
    }
    return sender.publish_reliable(std::move(*place), std::move(*prepared.item));
}

// Reads until nothing is left and spells out the items, ending in "." for an empty mailbox and "#"
// for any other error, which is how a disconnect shows. After 200 items it gives up, and the
// string then has no end mark.
std::string drain(Receiver& receiver) {
    std::string seen;
    for (int i = 0; i < 200; ++i) {
        auto item = receiver.try_recv();
        if (!item) {
            seen += item.error() == snapshot_mailbox::RecvError::empty ? "." : "#";
            return seen;
        }
        seen += item->kind;
        seen += std::to_string(item->value);
        seen += ' ';
    }
    return seen;
}

struct SequenceCase {
    std::string name;
    std::string ops;       // items sent in order; "N" switches to a new-generation sender,
                           // lower-case kinds go through the first sender
    std::string expected;  // drain result; "." is empty
};

class MailboxSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(MailboxSequence, DeliversInOrder) {
    auto [first, receiver] = make();
    // A separate handle, so that N can replace current while first stays on the original
    // generation and can play the late sender.
    Sender current = first;
    std::istringstream ops(GetParam().ops);
    std::string op;
    while (ops >> op) {
        if (op == "N") {
            current = current.new_generation();
            continue;
        }
        // The letter's case picks the sender and is then lost: "s1" goes through first as
        // Item{'S', 1}. The casts to unsigned char are needed because islower and toupper are
        // undefined for negative char values.
        bool old = std::islower(static_cast<unsigned char>(op[0]));
        Item item{static_cast<char>(std::toupper(static_cast<unsigned char>(op[0]))),
                  op.size() > 1 ? std::stoi(op.substr(1)) : 0};
        ASSERT_TRUE(send_waiting(old ? first : current, item).has_value()) << op;
    }
    EXPECT_EQ(drain(receiver), GetParam().expected);
}

// In "N s1 S2" the send of the stale snapshot succeeds, yet it is not delivered, while "N r1 S2"
// still delivers R1: the generation filters snapshots, not reliable items. "S1 N" shows that
// opening a generation empties the slot before anything is sent on it.
INSTANTIATE_TEST_SUITE_P(
    Table, MailboxSequence,
    testing::Values(SequenceCase{"two_snapshots_keep_newest", "S1 S2", "S2 ."},
                    SequenceCase{"reliable_before_snapshot", "S1 R1", "R1 S1 ."},
                    SequenceCase{"disconnect_drops_snapshots", "S1 D0 S2", "D0 ."},
                    SequenceCase{"old_generation_snapshot_discarded", "N s1 S2", "S2 ."},
                    SequenceCase{"old_generation_reliable_delivered", "N r1 S2", "R1 S2 ."},
                    SequenceCase{"new_generation_after_disconnect", "S1 D0 N S2", "D0 S2 ."},
                    SequenceCase{"new_generation_empties_slot", "S1 N", "."},
                    SequenceCase{"empty_mailbox", "", "."}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(Mailbox, GenerationsCountFromZero) {
    auto [sender, receiver] = make();
    EXPECT_EQ(sender.generation(), 0u);
    EXPECT_EQ(sender.new_generation().generation(), 1u);
}

// A snapshot counts as replaced only when a newer one takes its place unread: not once read,
// nor when the end of its connection drops it.
TEST(Mailbox, CountsTheSnapshotsReplacedUnread) {
    auto [sender, receiver] = make();
    ASSERT_TRUE(send_waiting(sender, Item{'S', 1}));
    EXPECT_EQ(drain(receiver), "S1 .");
    ASSERT_TRUE(send_waiting(sender, Item{'S', 2}));
    ASSERT_TRUE(send_waiting(sender, Item{'S', 3}));
    ASSERT_TRUE(send_waiting(sender, Item{'S', 4}));
    // Snapshots 2 and 3 were overwritten unread, which makes 2. Snapshot 1 had been read before 2
    // came, so it does not count.
    EXPECT_EQ(receiver.replaced(), 2u);
    EXPECT_EQ(drain(receiver), "S4 .");
    ASSERT_TRUE(send_waiting(sender, Item{'S', 5}));
    ASSERT_TRUE(send_waiting(sender, Item{'D', 6}));
    EXPECT_EQ(drain(receiver), "D6 .");
    EXPECT_EQ(receiver.replaced(), 2u);
}

TEST(Mailbox, SixtyFifthReliableSendWaitsWhileSnapshotPasses) {
    auto [sender, receiver] = make();
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(send_waiting(sender, Item{'R', i}).has_value());
    }
    // try_reserve() reports failure instead of waiting, which proves that all 64 places are taken
    // before the waiter starts.
    EXPECT_FALSE(sender.try_reserve().has_value());

    std::atomic<bool> sent{false};
    std::thread waiter([&, s = sender] {
        ASSERT_TRUE(send_waiting(s, Item{'R', 64}).has_value());
        sent = true;
    });
    // The snapshot does not queue behind the full queue.
    ASSERT_TRUE(send_waiting(sender, Item{'S', 99}).has_value());
    // Nothing has been read yet, so the waiter cannot have got a place. This holds whether or not
    // its thread has started running.
    EXPECT_FALSE(sent.load());

    auto first = receiver.try_recv();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->value, 0);
    // The read above freed the place the waiter needs. Joining before that read would block
    // forever.
    waiter.join();
    EXPECT_TRUE(sent.load());

    std::string rest;
    for (int i = 1; i <= 64; ++i) {
        auto item = receiver.try_recv();
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->value, i);
    }
    // Sent before item 64 got its place, the snapshot is still read after it, since reliable items
    // go first.
    auto snapshot = receiver.try_recv();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->kind, 'S');
}

TEST(Mailbox, ReceiverDroppedFailsEverySendWithItsItem) {
    auto [sender, receiver] = make(1);
    ASSERT_TRUE(send_waiting(sender, Item{'R', 1}).has_value());

    std::promise<bool> waited;
    // R1 holds the single place, so this reservation stays pending until the receiver goes.
    sender.reserve([&](std::optional<snapshot_mailbox::Place<Item>> place) {
        waited.set_value(place.has_value());
    });
    { Receiver gone = std::move(receiver); }
    // Destroying the receiver must answer the pending reservation with an empty place; otherwise
    // this get() would hang.
    EXPECT_FALSE(waited.get_future().get());

    auto snapshot = send_waiting(sender, Item{'S', 2});
    ASSERT_FALSE(snapshot.has_value());
    EXPECT_EQ(snapshot.error().value, 2);
    auto reliable = send_waiting(sender, Item{'R', 3});
    ASSERT_FALSE(reliable.has_value());
    EXPECT_EQ(reliable.error().value, 3);
}

TEST(Mailbox, SendersDroppedDrainThenDisconnected) {
    auto [sender, receiver] = make();
    {
        // Moving the handle makes last the sole sender, so the end of the block closes the sending
        // side. Items already queued must still come out before the "#".
        Sender last = std::move(sender);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(send_waiting(last, Item{'R', i}).has_value());
        }
        ASSERT_TRUE(send_waiting(last, Item{'S', 4}).has_value());
    }
    EXPECT_EQ(drain(receiver), "R1 R2 R3 S4 #");
}

TEST(Mailbox, AbandonedPlaceIsFreedAgain) {
    auto [sender, receiver] = make(1);
    {
        // The place is destroyed without being published. With a capacity of 1, the second
        // try_reserve() succeeds only if that gave the place back.
        auto place = sender.try_reserve();
        ASSERT_TRUE(place.has_value());
    }
    EXPECT_TRUE(sender.try_reserve().has_value());
}

// A network-side thread runs connections; each sends snapshots, then its Disconnected. The game
// side must never take a snapshot of a generation after that generation's Disconnected.
TEST(Mailbox, NoSnapshotAfterItsDisconnectedAcrossThreads) {
    auto [first, receiver] = make();
    constexpr int kConnections = 200;
    constexpr int kSnapshots = 50;
    std::atomic<bool> done{false};
    std::thread network([&, base = first] {
        for (int c = 1; c <= kConnections; ++c) {
            Sender session = base.new_generation();
            std::uint64_t g = session.generation();
            ASSERT_TRUE(send_waiting(session, Item{'R', c, g}).has_value());
            for (int s = 0; s < kSnapshots; ++s) {
                ASSERT_TRUE(send_waiting(session, Item{'S', s, g}).has_value());
            }
            ASSERT_TRUE(send_waiting(session, Item{'D', c, g}).has_value());
        }
        done = true;
    });

    std::uint64_t ended_up_to = 0;  // every generation <= this has been disconnected
    int disconnects = 0;
    // Empty reads just spin, and the bound ends the loop if some Disconnected does not arrive.
    for (long spins = 0; spins < 50'000'000 && disconnects < kConnections; ++spins) {
        auto item = receiver.try_recv();
        if (!item) {
            continue;
        }
        if (item->kind == 'D') {
            // Disconnects are reliable and come in sending order, so one number covers all earlier
            // generations. A snapshot of generation 5 read after the disconnect of 5 would compare
            // 5 > 5 and fail.
            ended_up_to = item->generation;
            ++disconnects;
        } else if (item->kind == 'S') {
            ASSERT_GT(item->generation, ended_up_to) << "snapshot after its Disconnected";
        }
    }
    network.join();
    EXPECT_EQ(disconnects, kConnections);
    EXPECT_TRUE(done.load());
}

}  // namespace
