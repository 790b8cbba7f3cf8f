// The residency frame with a driven clock and a command queue the test opens and closes.
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "atlas_fixture.hpp"
#include "fixtures.hpp"
#include "kovali/city/world_chunks.hpp"

namespace {

using chunk_interest::ChunkRequest;
using kovali::network::Command;
using world_chunks::Focus;
using world_chunks::WorldChunks;

// The network's side of the command queue: it takes commands while it has room.
struct Queue {
    std::vector<Command> sent;
    // Falls by one for each accepted command. The default is far above what these tests send, so a
    // test must lower it to see congestion.
    std::size_t room = 1000;

    // The callable keeps a pointer to this queue, so the queue must stay in place while the
    // callable is in use. A refused command is not recorded.
    world_chunks::Offer offer() {
        return [this](Command command) {
            if (room == 0)
                return false;
            --room;
            sent.push_back(std::move(command));
            return true;
        };
    }
    template <class T>
    std::vector<ChunkRequest> taken() {
        // Picks one kind of command out of the sent list and keeps the order of sending. How the
        // kinds interleave can be seen only in the sent list itself.
        std::vector<ChunkRequest> out;
        for (const Command& c : sent)
            if (const T* one = std::get_if<T>(&c.kind))
                out.push_back(one->request);
        return out;
    }
    // Forgets what was sent but does not restore room; tests set that separately.
    void clear() { sent.clear(); }
};

// A keeper over an atlas installed in a city stream, with the lines it prints.
struct Residency {
    explicit Residency(kovali::world_contract::regions::WorldAtlas world)
        : atlas(std::make_shared<const kovali::world_contract::regions::WorldAtlas>(
              std::move(world))) {
        // The city takes the atlas before the keeper does, because the keeper is handed the city's
        // generation as it stands after this install.
        city.install_atlas(fixtures::catalog(), fixtures::presentation(), atlas);
        chunks.install(
            city.generation, atlas,
            std::make_shared<const kovali::world_contract::AssetCatalog>(fixtures::catalog()));
    }
    // One frame; returns what it printed.
    std::string frame(double now, Focus focus, bool ready = true) {
        // The capture spans exactly one frame, so the returned text belongs to that frame.
        // GoogleTest allows one stdout capture at a time, so a caller must not hold its own around
        // this call.
        testing::internal::CaptureStdout();
        world_chunks::run_frame(chunks, city, ready, focus, now, queue.offer());
        return testing::internal::GetCapturedStdout();
    }
    static Focus at(glm::vec3 p, std::uint32_t id = 1) { return Focus{id, p}; }

    world_chunks::Atlas atlas;
    city_stream::CityStream city;
    WorldChunks chunks;
    Queue queue;
};

// Cells 0..20 along +x: a strip longer than the keep radius.
kovali::world_contract::regions::WorldAtlas strip() {
    std::vector<city_test::CellSpec> cells;
    for (int x = 0; x <= 20; ++x)
        cells.push_back({x, 0, 1});
    return city_test::atlas_of(cells);
}

TEST(ChunkResidency, NothingBeforeTheWorldIsReady) {
    Residency r(fixtures::atlas_3x3().atlas);
    // The focus carries a player id and a position, yet neither leaves a trace while the world is
    // not ready.
    EXPECT_EQ(r.frame(0.0, Residency::at({128, 0, 128}), false), "");
    EXPECT_TRUE(r.queue.sent.empty());
    EXPECT_FALSE(r.chunks.last_player);
    EXPECT_EQ(r.chunks.region, "");
    // Nor without an atlas.
    WorldChunks none;
    // Ready is true here, so the missing atlas alone holds the frame back.
    world_chunks::run_frame(none, r.city, true, Residency::at({128, 0, 128}), 0.0, r.queue.offer());
    EXPECT_TRUE(r.queue.sent.empty());
}

TEST(ChunkResidency, WithoutAPlayerTheSpawnIsTheFocus) {
    Residency r(fixtures::atlas_3x3().atlas);  // spawn (128, 2, 128), in "old-town"
    // The focus has a position but no id, and the position (700, 0, 700) is ignored: the printed
    // place and the plan both use the spawn.
    const std::string printed = r.frame(0.0, Focus{std::nullopt, glm::vec3(700, 0, 700)});
    EXPECT_EQ(printed,
              "WORLD_REGION id=old-town name=\"Old Town\" player=None generation=1 "
              "position=[128.0, 2.0, 128.0]\n");
    const auto requests = r.queue.taken<Command::RequestChunk>();
    // Four of the nine chunks are requested, starting with the one that contains the spawn.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests.front().id, "c_0_0");
    EXPECT_EQ(r.chunks.last_plan_point, glm::vec3(128, 2, 128));
    // A local id without its entity still plans around the spawn, and is remembered.
    EXPECT_EQ(r.frame(0.2, Focus{5, std::nullopt}), "");
    EXPECT_EQ(r.chunks.last_player, 5u);
    EXPECT_EQ(r.chunks.last_plan_point, glm::vec3(128, 2, 128));
}

TEST(ChunkResidency, RegionsAreReportedAndCrossingsCounted) {
    Residency r(fixtures::atlas_3x3().atlas);
    EXPECT_EQ(r.frame(0.0, Residency::at({100, 1, 100}, 7)),
              "WORLD_REGION id=old-town name=\"Old Town\" player=Some(7) generation=1 "
              "position=[100.0, 1.0, 100.0]\n");
    // Entering the first region is a report, not a crossing.
    EXPECT_EQ(r.chunks.region_crossings, 0u);
    EXPECT_EQ(r.frame(0.01, Residency::at({120, 1, 100}, 7)), "") << "the same region";
    EXPECT_EQ(r.frame(0.02, Residency::at({500.5f, 1, 100}, 7)),
              "WORLD_REGION id=docks name=\"Docks\" player=Some(7) generation=1 "
              "position=[500.5, 1.0, 100.0]\n");
    // Leaving all regions prints nothing and keeps the last region. The return to old-town is then
    // a change from docks, which makes the second crossing after old-town to docks.
    EXPECT_EQ(r.frame(0.03, Residency::at({5000, 1, 100}, 7)), "") << "outside every region";
    EXPECT_EQ(r.chunks.region, "docks");
    EXPECT_FALSE(r.frame(0.04, Residency::at({10, 1, 10}, 7)).empty());
    EXPECT_EQ(r.chunks.region_crossings, 2u);
    EXPECT_EQ(r.chunks.regions_seen, (std::unordered_set<std::string>{"old-town", "docks"}));
}

TEST(ChunkResidency, PlansEveryFifthOfASecondOrAfterAJump) {
    Residency r(strip());
    // A frame that plans moves this time to its own clock plus 0.2, so reading it after a frame
    // tells whether that frame planned.
    const auto plans = [&] { return r.chunks.next_plan_at; };
    r.frame(0.0, Residency::at({128, 0, 128}));
    EXPECT_DOUBLE_EQ(plans(), 0.2);
    r.frame(0.19, Residency::at({128, 0, 128}));
    EXPECT_DOUBLE_EQ(plans(), 0.2) << "standing still: not yet";
    r.frame(0.2, Residency::at({128, 0, 128}));
    EXPECT_DOUBLE_EQ(plans(), 0.4);
    r.frame(0.25, Residency::at({135, 0, 128}));
    EXPECT_DOUBLE_EQ(plans(), 0.4) << "7 m from the last plan";
    // Distance is measured from the last planned point, not from the previous frame: 136.5 - 128 =
    // 8.5. The early plan also restarts the interval, giving 0.26 + 0.2 = 0.46 instead of 0.6.
    r.frame(0.26, Residency::at({136.5f, 0, 128}));
    EXPECT_DOUBLE_EQ(plans(), 0.46) << "8.5 m from the last plan";
    EXPECT_EQ(r.chunks.last_plan_point, glm::vec3(136.5f, 0, 128));
    // The vertical counts too.
    r.frame(0.27, Residency::at({136.5f, 9, 128}));
    EXPECT_DOUBLE_EQ(plans(), 0.47);
}

TEST(ChunkResidency, AFullQueueKeepsCancelsInOrderAndWithdrawsRequests) {
    Residency r(strip());
    r.frame(0.0, Residency::at({128, 0, 128}));
    const auto first = r.queue.taken<Command::RequestChunk>();
    ASSERT_EQ(first.size(), 4u);
    r.queue.clear();
    // From here each offer is refused, for cancels and requests alike.
    r.queue.room = 0;
    // Far along the strip: the four downloads leave the keep radius, others are wanted.
    r.frame(0.2, Residency::at({3968, 0, 128}));
    EXPECT_TRUE(r.queue.sent.empty());
    ASSERT_EQ(r.chunks.cancel_queue.size(), 4u);
    // Compared as a set because the order among the four cancels is not fixed by this test. The
    // copy taken below records the order they got, which later sends must follow.
    std::set<std::string> cancelled;
    for (const ChunkRequest& c : r.chunks.cancel_queue)
        cancelled.insert(c.id);
    EXPECT_EQ(cancelled, (std::set<std::string>{"c_0_0", "c_1_0", "c_2_0", "c_3_0"}));
    const std::deque<ChunkRequest> order = r.chunks.cancel_queue;
    // Every request of the plan was withdrawn, without a strike against its chunk.
    EXPECT_EQ(r.chunks.failures, 4u);
    EXPECT_TRUE(r.chunks.interest.pending().empty());
    EXPECT_TRUE(r.chunks.interest.failed().empty());
    EXPECT_EQ(r.chunks.status, world_chunks::waiting_for_network);

    // Congested plan after plan strikes nothing: the same chunks are asked for again and again.
    for (int i = 1; i <= 4; ++i)
        r.frame(0.2 + 0.25 * i, Residency::at({3968, 0, 128}));
    // The loop's frames at 0.45, 0.7, 0.95 and 1.2 are each more than 0.2 apart, so each one plans
    // and has four requests refused: 4 + 4 * 4 = 20.
    EXPECT_EQ(r.chunks.failures, 20u);
    EXPECT_TRUE(r.chunks.interest.failed().empty());

    // Room for two: the two oldest cancels go, in order; no request while any cancel waits.
    r.queue.room = 2;
    // The plan is due again, since 1.2 + 0.2 = 1.4. Cancels take both free places, and the two
    // left over keep their order at the front of the queue.
    r.frame(1.5, Residency::at({3968, 0, 128}));
    EXPECT_EQ(r.queue.taken<Command::CancelChunk>(),
              (std::vector<ChunkRequest>{order[0], order[1]}));
    EXPECT_TRUE(r.queue.taken<Command::RequestChunk>().empty());
    EXPECT_EQ(r.chunks.cancel_queue, (std::deque<ChunkRequest>{order[2], order[3]}));
    r.queue.clear();

    // The queue frees: the rest of the cancels, then the nearest chunks.
    r.queue.room = 1000;
    r.frame(1.8, Residency::at({3968, 0, 128}));
    EXPECT_EQ(r.queue.taken<Command::CancelChunk>(),
              (std::vector<ChunkRequest>{order[2], order[3]}));
    const auto requests = r.queue.taken<Command::RequestChunk>();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests.front().id, "c_15_0");
    // Two cancels and four requests, with a cancel still in the second place.
    ASSERT_EQ(r.queue.sent.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<Command::CancelChunk>(r.queue.sent[1].kind));
    // Nothing has been delivered at the new position, so the four requests count as pending and
    // none as loaded.
    EXPECT_EQ(r.chunks.status, "Nearby metadata: 0 loaded / 4 pending");
}

TEST(ChunkResidency, EvictionsLeaveTheCity) {
    // The whole fixture is kept, not just its atlas, because its chunk documents are delivered
    // below as answers to the requests.
    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
    Residency r(world.atlas);
    r.frame(0.0, Residency::at({128, 0, 128}));
    // Stderr is captured around the deliveries so that a complaint from any of them fails the
    // test.
    testing::internal::CaptureStderr();
    for (const ChunkRequest& q : r.queue.taken<Command::RequestChunk>())
        r.chunks.apply(q,
                       std::make_shared<const kovali::world_contract::regions::WorldChunk>(
                           world.chunks.at(q.id)),
                       r.city, 0.1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.city.chunk_placements.size(), 4u);
    // A jump far past the 3 x 3 atlas puts the four resident chunks out of the keep radius. Their
    // placements must leave the city in the same frame as they leave the interest set.
    r.frame(0.2, Residency::at({9000, 0, 128}));
    EXPECT_TRUE(r.city.chunk_placements.empty());
    EXPECT_EQ(r.chunks.removed, 4u);
    EXPECT_TRUE(r.chunks.interest.resident().empty());
}

TEST(ChunkResidency, AChangeOfPlayerIdIsCounted) {
    Residency r(fixtures::atlas_3x3().atlas);
    r.frame(0.0, Residency::at({128, 0, 128}, 1));
    r.frame(0.1, Residency::at({128, 0, 128}, 1));
    EXPECT_EQ(r.chunks.identity_changes, 0u);
    // A focus without an id keeps the remembered one, so going from 1 to none to 2 counts as one
    // change. The first id seen was not counted either.
    r.frame(0.2, Focus{});
    EXPECT_EQ(r.chunks.last_player, 1u) << "no id: nothing changes";
    r.frame(0.3, Residency::at({128, 0, 128}, 2));
    EXPECT_EQ(r.chunks.identity_changes, 1u);
    EXPECT_EQ(r.chunks.last_player, 2u);
}

}  // namespace
