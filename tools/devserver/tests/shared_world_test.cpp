// One world for every connection: player ids by login, a login's second connection replacing
// its first, the other players in each snapshot within the interest radius, chat heard within
// range, crews between two players and one purse per player.
#include "shared_world.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/gameplay/homes.hpp"

namespace {

using devserver::Frame;
using devserver::SharedWorld;
using Type = protocol::client_command::CommandType;
namespace homes = kovali_gameplay::homes;

// At this step a second is 20 ticks, and a runner covers 8.0 * 0.05 = 0.4 units a tick, the figure
// the distance checks below are built on.
constexpr float kStep = 0.05f;

// Tests that count chat lines or look up entities rely on the walker being off: with one about,
// its answers would mix with the players' own lines.
devserver::Options world_options() {
    devserver::Options options;
    options.content = "no-such-city";
    options.walker = false;
    options.spoken_chat = false;
    options.mission = "drone_nest";  // a test server's mission: the missions host runs
    return options;
}

// Returns the encoded bytes, so a test hands the world what a client would send and the decoding
// is exercised too. The request id stays empty unless the caller gives one.
Frame command(std::int32_t type, std::string payload, std::string id = {}) {
    protocol::ClientCommand c;
    c.type = type;
    c.payload = std::move(payload);
    c.request_id = std::move(id);
    return protocol::ClientMessage{c}.encode_to_vec();
}

// Run is set even when both axes are zero, so move(0, 0, stamp) is how a test stops a runner. The
// stamp comes back as ack_ms in the player's motion, which is how a snapshot shows the input it
// has taken in.
Frame move(float x, float z, std::uint32_t stamp) {
    protocol::ClientInput input;
    input.move_x = x;
    input.move_z = z;
    input.run = true;
    input.client_time_ms = stamp;
    return protocol::ClientMessage{input}.encode_to_vec();
}

// What a connection was sent since the last look, decoded.
std::vector<protocol::ServerMessage> mail(const SharedWorld::Entry& entry) {
    // Taking empties the mailbox, so a bare call to mail() serves to throw away what came before
    // the part a test looks at.
    std::vector<protocol::ServerMessage> out;
    for (const Frame& frame : entry.mailbox->take().frames) {
        auto message = protocol::ServerMessage::decode(frame);
        // A frame that does not decode fails the test here and is then left out, so what is
        // returned always has a payload and of() may dereference it unchecked.
        EXPECT_TRUE(message && message->payload);
        if (message && message->payload)
            out.push_back(std::move(*message));
    }
    return out;
}

// Picks the messages of one payload type in the order they came. They are copied out, so the
// result may outlive a temporary list, as in of<T>(mail(*a)). Each message must have a payload.
template <class T>
std::vector<T> of(const std::vector<protocol::ServerMessage>& messages) {
    std::vector<T> out;
    for (const protocol::ServerMessage& m : messages)
        if (const T* t = std::get_if<T>(&*m.payload))
            out.push_back(*t);
    return out;
}

// The pointer is into the update's own list and is good only while that update lives. Null means
// the snapshot does not show the player, which is how the radius test notices that someone dropped
// out.
const protocol::EntityState* entity(const protocol::WorldUpdate& update, std::uint32_t id) {
    const auto it = std::ranges::find(update.entities, id, &protocol::EntityState::id);
    return it != update.entities.end() ? &*it : nullptr;
}

// Ids belong to logins rather than to connections. Entering with an empty token twice gives two
// players, while entering with "token-a" twice gives one player whose first connection is cut off.
TEST(SharedWorld, EachLoginHasAPlayerOfItsOwnAndASecondConnectionReplacesTheFirst) {
    SharedWorld world(world_options());
    const auto a = world.enter("token-a");
    const auto b = world.enter("token-b");
    const auto c = world.enter("");
    const auto d = world.enter("");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->player, 1u);
    EXPECT_EQ(b->player, devserver::kFirstGuestId) << "the walker's and the bots' ids are no one's";
    EXPECT_EQ(c->player, devserver::kFirstGuestId + 1);
    EXPECT_EQ(d->player, devserver::kFirstGuestId + 2)
        << "connections without a login are players of their own";
    // The welcome comes back from enter() itself, not through the mailbox, and the id it tells the
    // client must be the one the entry holds.
    const auto ack = protocol::ServerMessage::decode(b->welcome);
    ASSERT_TRUE(ack);
    EXPECT_EQ(std::get<protocol::ConnectionAck>(*ack->payload).assigned_id, b->player);

    const auto again = world.enter("token-a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->player, 1u) << "a login seen before keeps its id";
    // The old mailbox learns of the replacement through a flag on what is taken from it; the new
    // one must start without that flag.
    EXPECT_TRUE(a->mailbox->take().replaced);
    EXPECT_FALSE(again->mailbox->take().replaced);
    // The player lives on, but the old connection's number no longer speaks for it: the same input
    // is answered with gone there and accepted on the new connection.
    EXPECT_TRUE(world.receive(a->connection, move(1, 0, 5)).gone);
    EXPECT_TRUE(world.receive(again->connection, move(1, 0, 5)).valid);
    // Two logins and two guests make 4, and the second entry of "token-a" adds none. Leaving must
    // therefore go by connection: the stale one changes nothing, the current one brings the count
    // to 3.
    EXPECT_EQ(world.players(), 4u);
    world.leave(a->connection);
    EXPECT_EQ(world.players(), 4u) << "the replaced connection's leaving leaves the player";
    world.leave(again->connection);
    EXPECT_EQ(world.players(), 3u);
}

TEST(SharedWorld, SnapshotsShowTheOthersWithinTheRadiusWithTheirMotion) {
    SharedWorld world(world_options());
    const auto a = world.enter("a");
    const auto b = world.enter("b");
    ASSERT_TRUE(a && b);
    // One input is enough for the whole test: the player keeps running in the last direction given
    // until another input changes it.
    ASSERT_TRUE(world.receive(b->connection, move(1, 0, 10)).valid);
    world.tick(kStep, {});
    const auto first = of<protocol::WorldUpdate>(mail(*a));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].entities.front().id, a->player) << "the player's own entity first";
    const protocol::EntityState* other = entity(first[0], b->player);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->name, "Player 101");
    EXPECT_EQ(other->animation_state, "Run");
    EXPECT_TRUE(other->render && other->render->asset_id.ends_with(".vrm"));
    EXPECT_TRUE(std::ranges::any_of(first[0].motion, [&](const protocol::PlayerMotion& m) {
        return m.player_id == b->player && m.ack_ms == 10;
    }));
    const float x = other->transform->x;
    world.tick(kStep, {});
    const auto second = of<protocol::WorldUpdate>(mail(*a));
    ASSERT_EQ(second.size(), 1u);
    ASSERT_NE(entity(second[0], b->player), nullptr);
    EXPECT_NEAR(entity(second[0], b->player)->transform->x - x, 8.0f * kStep, 1e-4f)
        << "the other runs on in the next snapshot";

    // Running away: beyond the radius the other drops out of the snapshots.
    float apart = 0.0f;
    bool shown = true;
    // The bound of 400 ticks is 400 * 0.4 = 160 units of running, so a player who never drops out
    // fails the check after the loop instead of hanging the test.
    for (int i = 0; i < 400 && shown; ++i) {
        world.tick(kStep, {});
        const auto update = of<protocol::WorldUpdate>(mail(*a));
        ASSERT_EQ(update.size(), 1u);
        shown = entity(update[0], b->player) != nullptr;
        // Counting starts after the two ticks above, so up to 0.8 units already run are missing
        // from this sum, and it grows in steps of 0.4. The tolerance of 1.0 at the end has room
        // for both.
        apart += 8.0f * kStep;
        // The runner's mailbox is emptied too, so that frames other than snapshots do not pile up
        // in it over a long run.
        mail(*b);
    }
    EXPECT_FALSE(shown);
    EXPECT_NEAR(apart, devserver::kInterestRadius, 1.0f);
}

TEST(SharedWorld, LinesTypingAndVoiceReachThoseInHearingRange) {
    SharedWorld world(world_options());
    const auto a = world.enter("a");
    const auto b = world.enter("b");
    const auto far = world.enter("far");
    ASSERT_TRUE(a && b && far);
    // The far player runs out of hearing range first.
    world.receive(far->connection, move(0, 1, 1));
    // The sum grows by 0.4 a tick, as the runner does, and the loop goes on until it is past the
    // range by more than one unit, so rounding cannot leave the player just inside.
    for (float gone = 0.0f; gone <= devserver::kHearingRange + 1.0f; gone += 8.0f * kStep)
        world.tick(kStep, {});
    // Without this stop the player would go on running through the tick that is checked.
    world.receive(far->connection, move(0, 0, 2));
    // What was sent during the run is dropped, so the lists below hold just the events of the one
    // tick that follows.
    for (const auto& e : {a, b, far})
        mail(*e);

    ASSERT_TRUE(world.receive(a->connection, command(Type::Typing, "1")).valid);
    ASSERT_TRUE(world.receive(a->connection, command(Type::Say, "hello there", "say-1")).valid);
    ASSERT_TRUE(world.receive(a->connection, command(Type::Typing, "0")).valid);
    // The clip is compared byte for byte further down, so plain filler will do for its content.
    std::vector<std::uint8_t> wav(600, 7);
    ASSERT_TRUE(
        world
            .receive(a->connection,
                     protocol::ClientMessage{protocol::VoiceClip{"v-1", wav, 0, 0}}.encode_to_vec())
            .valid);
    // All four messages came in before this tick, so it also shows that one tick passes them on in
    // the order they were received.
    world.tick(kStep, {});
    const auto heard = of<protocol::ChatEvent>(mail(*b));
    std::vector<std::string> stages;
    for (const protocol::ChatEvent& e : heard) {
        EXPECT_EQ(e.speaker_id, a->player);
        EXPECT_EQ(e.speaker_name, "Player");
        stages.push_back(e.stage);
    }
    // Four messages make five events: typing "1" gives typing, the line gives text, typing "0"
    // gives idle, and the voice clip gives audio_chunk followed by complete.
    EXPECT_EQ(stages,
              (std::vector<std::string>{"typing", "text", "idle", "audio_chunk", "complete"}));
    // This has to stop the test when it fails, because the lines below index up to heard[4].
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[1].text, "hello there");
    const std::string prefix = "/public/audio/";
    ASSERT_TRUE(heard[3].audio_url.starts_with(prefix));
    const std::string name = heard[3].audio_url.substr(prefix.size());
    EXPECT_EQ(name.size(), 40u) << "the client fetches 36 characters and .wav";
    // The world looks a clip up by its bare file name, so the URL prefix is cut off first.
    EXPECT_EQ(world.clip(name), wav);
    EXPECT_EQ(heard[4].audio_chunks, 1u);

    EXPECT_TRUE(of<protocol::ChatEvent>(mail(*far)).empty()) << "out of hearing range";
    const auto own = of<protocol::ChatEvent>(mail(*a));
    EXPECT_EQ(std::ranges::count(own, std::string("hello there"), &protocol::ChatEvent::text), 1)
        << "the speaker hears its line once";
    EXPECT_EQ(std::ranges::count(own, devserver::kWalkerId, &protocol::ChatEvent::speaker_id), 0)
        << "no walker in this world answers";
}

TEST(SharedWorld, TwoPlayersWhoAskEachOtherGoAroundTogether) {
    SharedWorld world(world_options());
    const auto a = world.enter("a");
    const auto b = world.enter("b");
    ASSERT_TRUE(a && b);
    // A second of ticks: each mission feed sends at least once a second, at once on a change.
    const auto step = [&] {
        std::pair<std::vector<protocol::MissionUpdate>, std::vector<protocol::MissionUpdate>> sent;
        // 21 ticks are 1.05 s, just over the feed's one second, so both players get at least one
        // update in each step even when nothing changed.
        for (int i = 0; i < 21; ++i) {
            world.tick(kStep, {});
            std::ranges::move(of<protocol::MissionUpdate>(mail(*a)),
                              std::back_inserter(sent.first));
            std::ranges::move(of<protocol::MissionUpdate>(mail(*b)),
                              std::back_inserter(sent.second));
        }
        return sent;
    };
    // The first updates after entering go unread, so that the first one a row sees is the answer
    // to its own command.
    step();
    const std::string ask_b = "ask " + std::to_string(b->player);
    const std::string ask_a = "ask " + std::to_string(a->player);
    struct Row {
        const Frame frame;
        std::uint64_t connection;
        const char* code;  // the asker's reply
        std::size_t crew_a;
        std::size_t crew_b;
    };
    // The rows are one story and their order matters: a asks b, a asks again and is told to wait,
    // b asks a and the crew forms, then a parts from b. A crew size of 1 means that the list names
    // the partner and not the player itself.
    for (const Row& row : {
             Row{command(Type::Crew, ask_b), a->connection, "CREW_PASSED_ON", 0, 0},
             Row{command(Type::Crew, ask_b), a->connection, "CREW_WAIT", 0, 0},
             Row{command(Type::Crew, ask_a), b->connection, "", 1, 1},
             Row{command(Type::Crew, "part " + std::to_string(b->player)), a->connection, "", 0, 0},
         }) {
        ASSERT_TRUE(world.receive(row.connection, row.frame).valid);
        const auto [to_a, to_b] = step();
        ASSERT_FALSE(to_a.empty());
        ASSERT_FALSE(to_b.empty());
        const auto& asker = row.connection == a->connection ? to_a : to_b;
        // The reply is looked for in the first update after the command, the crew in the last one,
        // when both sides have settled.
        EXPECT_EQ(asker.front().code, row.code);
        EXPECT_EQ(to_a.back().crew.size(), row.crew_a);
        EXPECT_EQ(to_b.back().crew.size(), row.crew_b);
    }
}

TEST(SharedWorld, EachPlayerHasOnePurseAndAHomeSoldIsSoldToAll) {
    SharedWorld world(world_options());
    const auto a = world.enter("a");
    const auto b = world.enter("b");
    ASSERT_TRUE(a && b);
    // Both players send the very same frame, request id included, so the two answers can differ
    // only by who sent it and when.
    const homes::HomeAction buy{"r1", homes::HomeActionKind::buy, "canal-loft", 0};
    const Frame buy_frame =
        protocol::ClientMessage{protocol::HomeRequest{"r1", homes::write_action(buy)}}
            .encode_to_vec();
    // The requests are in before the same tick, a's first, so a gets the home and b is told it is
    // not available.
    ASSERT_TRUE(world.receive(a->connection, buy_frame).valid);
    ASSERT_TRUE(world.receive(b->connection, buy_frame).valid);
    world.receive(a->connection, move(0, 0, 1));
    world.receive(b->connection, move(0, 0, 1));
    world.tick(kStep, {});
    const auto to_a = mail(*a);
    const auto to_b = mail(*b);
    ASSERT_EQ(of<protocol::HomeFeedback>(to_a).size(), 1u);
    EXPECT_TRUE(of<protocol::HomeFeedback>(to_a)[0].accepted);
    ASSERT_EQ(of<protocol::HomeFeedback>(to_b).size(), 1u);
    EXPECT_EQ(of<protocol::HomeFeedback>(to_b)[0].code, "not_available");
    // Each purse, as the HUD reads it, once the input is stamped.
    const auto purse_a = of<protocol::ArcadeFeedback>(to_a);
    const auto purse_b = of<protocol::ArcadeFeedback>(to_b);
    ASSERT_EQ(purse_a.size(), 1u);
    ASSERT_EQ(purse_b.size(), 1u);
    // The price of 900 leaves the buyer's purse alone; the refused buyer still has all its
    // starting credits.
    EXPECT_EQ(purse_a[0].balance, devserver::HomeLedger::kStartingCredits - 900);
    EXPECT_EQ(purse_b[0].balance, devserver::HomeLedger::kStartingCredits);
    EXPECT_EQ(purse_a[0].player_id, a->player);
}

// A connection that takes nothing for a while finds the newest snapshot waiting, not every one
// since: it catches up at once and its mailbox does not grow, while the chat it was sent stays
// in order. The one that kept taking was sent every tick's snapshot.
TEST(SharedWorld, OneConnectionHeldUpFindsOnlyTheNewestSnapshotAndTheOthersEveryOne) {
    SharedWorld world(world_options());
    const auto held = world.enter("held");
    const auto kept = world.enter("kept");
    ASSERT_TRUE(held && kept);
    // Three times the queue's limit: if snapshots were queued like other frames, the held
    // connection would overflow long before the loop ends.
    constexpr int kTicks = 3 * static_cast<int>(devserver::kMaxQueuedFrames);
    std::vector<std::uint64_t> kept_ticks;
    for (int i = 0; i < kTicks; ++i) {
        // The line is said halfway, so snapshots come both before and after it and the check on
        // the order further down means something.
        if (i == kTicks / 2) {
            ASSERT_TRUE(
                world.receive(kept->connection, command(Type::Say, "catch up", "say-1")).valid);
        }
        world.tick(kStep, {});
        for (const auto& update : of<protocol::WorldUpdate>(mail(*kept)))
            kept_ticks.push_back(update.server_tick);
    }
    ASSERT_EQ(kept_ticks.size(), static_cast<std::size_t>(kTicks));
    // The search looks for a neighbouring pair that does not rise, so finding none proves the
    // ticks strictly increasing, with no snapshot sent twice.
    EXPECT_TRUE(std::ranges::adjacent_find(kept_ticks, std::greater_equal{}) == kept_ticks.end());

    // Taken directly rather than through mail(), which would throw the overflowed flag away.
    const auto taken = held->mailbox->take();
    EXPECT_FALSE(taken.overflowed) << "a held-up connection is not given up on";
    std::vector<protocol::ServerMessage> messages;
    for (const Frame& frame : taken.frames)
        messages.push_back(*protocol::ServerMessage::decode(frame));
    const auto updates = of<protocol::WorldUpdate>(messages);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].server_tick, kept_ticks.back());
    EXPECT_TRUE(std::holds_alternative<protocol::WorldUpdate>(*messages.back().payload))
        << "the snapshot comes after what was said before it";
    EXPECT_FALSE(of<protocol::ChatEvent>(messages).empty()) << "what was said is still sent";
}

// Each connection encodes the update a tick left it as it takes it: whatever the crowd's size,
// every connection finds one snapshot a tick, its own (its player's entity first), after the
// lines it heard.
TEST(SharedWorld, EveryConnectionFindsItsOwnSnapshotOfEachTickWhateverTheCrowdsSize) {
    for (const std::size_t players : {1, 2, 9}) {
        SharedWorld world(world_options());
        std::vector<SharedWorld::Entry> crowd;
        for (std::size_t i = 0; i < players; ++i) {
            auto entry = world.enter("crowd-" + std::to_string(i));
            ASSERT_TRUE(entry);
            crowd.push_back(std::move(*entry));
        }
        // Starting from 0 also demands that the first snapshot carries a tick above 0.
        std::vector<std::uint64_t> last_tick(players, 0);
        for (int tick = 0; tick < 3; ++tick) {
            // The first player speaks before every tick, so even a crowd of one has a line waiting
            // ahead of its snapshot: a speaker hears itself.
            ASSERT_TRUE(
                world.receive(crowd.front().connection, command(Type::Say, "hi", "say-1")).valid);
            world.tick(kStep, {});
            for (std::size_t i = 0; i < players; ++i) {
                const auto messages = mail(crowd[i]);
                const auto updates = of<protocol::WorldUpdate>(messages);
                ASSERT_EQ(updates.size(), 1u) << players << " players, player " << i;
                ASSERT_FALSE(updates[0].entities.empty());
                EXPECT_EQ(updates[0].entities.front().id, crowd[i].player)
                    << players << " players, player " << i;
                EXPECT_GT(updates[0].server_tick, last_tick[i]);
                last_tick[i] = updates[0].server_tick;
                EXPECT_TRUE(std::holds_alternative<protocol::WorldUpdate>(*messages.back().payload))
                    << "the snapshot comes after the lines heard before it";
            }
        }
    }
}

// The mailbox keeps the frames in order and the newest of the snapshots put in it.
TEST(Mailbox, KeepsFramesInOrderAndOnlyTheNewestSnapshotWaiting) {
    // Each pair in puts is one call of put(), the frames and the snapshot if there is one; taken
    // is what a single take() must then return.
    struct Case {
        const char* name;
        std::vector<std::pair<std::vector<Frame>, std::optional<Frame>>> puts;
        std::vector<Frame> taken;
    };
    // In the third case the snapshot 8 waits behind frame 1, then the second put drops it and adds
    // 2 and 9, leaving 1, 2, 9. In the last case nothing newer comes, so 8 keeps its place and
    // frame 2 lands behind it.
    const std::vector<Case> cases = {
        {"frames alone", {{{Frame{1}, Frame{2}}, std::nullopt}}, {Frame{1}, Frame{2}}},
        {"a snapshot after the frames", {{{Frame{1}}, Frame{9}}}, {Frame{1}, Frame{9}}},
        {"a newer snapshot replaces the waiting one",
         {{{Frame{1}}, Frame{8}}, {{Frame{2}}, Frame{9}}},
         {Frame{1}, Frame{2}, Frame{9}}},
        {"frames without a snapshot keep the waiting one",
         {{{}, Frame{8}}, {{Frame{2}}, std::nullopt}},
         {Frame{8}, Frame{2}}},
    };
    for (const Case& c : cases) {
        devserver::Mailbox mailbox;
        int woken = 0;
        mailbox.set_wake([&] { ++woken; });
        for (const auto& [frames, snapshot] : c.puts)
            mailbox.put(frames, snapshot);
        // The wake-up goes with the put and not with the frame: a put of two frames, or of a frame
        // and a snapshot, wakes once.
        EXPECT_EQ(woken, static_cast<int>(c.puts.size())) << c.name;
        EXPECT_EQ(mailbox.take().frames, c.taken) << c.name;
        EXPECT_TRUE(mailbox.take().frames.empty()) << c.name;
        // Taking must also clear the note of where the waiting snapshot stood; a stale one would
        // have this put replace a frame that is no longer there.
        mailbox.put({}, Frame{7});
        EXPECT_EQ(mailbox.take().frames, std::vector<Frame>{Frame{7}})
            << c.name << ": a snapshot taken is not replaced by the next";
    }
}

// A connection that falls too far behind is dropped rather than queued for without end.
// A tick's update waits unencoded in the snapshot's place, replaced by the next like a snapshot
// frame, and is taken encoded after the frames put before it.
TEST(Mailbox, TakesTheNewestUpdateEncodedInItsPlace) {
    // Updates that differ only in their tick are enough to tell which one was kept.
    const auto update = [](std::uint64_t tick) {
        protocol::WorldUpdate u;
        u.server_tick = tick;
        return u;
    };
    devserver::Mailbox mailbox;
    // Update 3 gives way to update 6, and both plain frames stay ahead of it, so three frames come
    // out: 1, 2 and the encoded 6.
    mailbox.put({Frame{1}}, update(3));
    mailbox.put({Frame{2}}, update(6));
    const auto taken = mailbox.take().frames;
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0], Frame{1});
    EXPECT_EQ(taken[1], Frame{2});
    EXPECT_EQ(taken[2], protocol::ServerMessage{update(6)}.encode_to_vec());
    // Encoded snapshots and unencoded updates share one waiting place, so the newer takes it
    // whichever form either has; both directions are tried.
    mailbox.put({}, update(9));
    mailbox.put({}, Frame{7});
    EXPECT_EQ(mailbox.take().frames, std::vector<Frame>{Frame{7}}) << "a frame replaces an update";
    mailbox.put({}, Frame{7});
    mailbox.put({Frame{8}}, update(12));
    EXPECT_EQ(mailbox.take().frames,
              (std::vector<Frame>{Frame{8}, protocol::ServerMessage{update(12)}.encode_to_vec()}))
        << "an update replaces a frame";
    EXPECT_TRUE(mailbox.take().frames.empty());
}

// Plain frames are never merged or replaced, so a reader that stops taking them needs a limit.
// Past it the mailbox reports the overflow and lets go of what it held.
TEST(Mailbox, HoldsFramesUntilTakenAndGivesUpOnOneTooFarBehind) {
    devserver::Mailbox mailbox;
    int woken = 0;
    mailbox.set_wake([&] { ++woken; });
    mailbox.put({Frame{1}, Frame{2}});
    EXPECT_EQ(woken, 1);
    const auto first = mailbox.take();
    EXPECT_EQ(first.frames, (std::vector<Frame>{Frame{1}, Frame{2}}));
    EXPECT_FALSE(first.overflowed || first.replaced);
    EXPECT_TRUE(mailbox.take().frames.empty());
    // The loop includes the limit itself, so it puts kMaxQueuedFrames + 1 frames into a mailbox
    // the takes above left empty, one more than it will hold.
    for (std::size_t i = 0; i <= devserver::kMaxQueuedFrames; ++i)
        mailbox.put({Frame{3}});
    const auto behind = mailbox.take();
    EXPECT_TRUE(behind.overflowed);
    EXPECT_TRUE(behind.frames.empty()) << "nothing more is kept for it";
}

}  // namespace
