// Chunk downloads against the devserver: which requests are tracked, how each way a download
// fails reads, and the four permits that hold while a cancelled download unwinds.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <filesystem>
#include <fstream>
#include <functional>

#include "chunk_downloads.hpp"
#include "devserver/server.hpp"
#include "fixtures.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "kovali/world_contract/sha256.hpp"
#include "run_async.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using kovali::ChunkRequest;
using kovali::network::ChunkDownloads;
using kovali::network::ChunkResult;
using kovali::world_contract::AssetCatalog;
using kovali::world_contract::regions::WorldAtlas;

// c_2_2 padded to the largest chunk a descriptor may name.
constexpr const char* kLargest = "c_2_2";
// c_1_2 is listed in the atlas but not served.
constexpr const char* kUnserved = "c_1_2";
// c_0_1's descriptor names 5 bytes: the size of the devserver's redirect body.
constexpr const char* kFiveBytes = "c_0_1";

// The request is kept beside its result because downloads may finish in any order, so a test can
// tell which one it is looking at.
struct Delivered {
    ChunkRequest request;
    ChunkResult result;
};

// Each test gets its own generated 3x3 atlas, edited to hold its edge cases, a devserver serving
// it and a list of collected results. Members are destroyed in reverse order, so the server goes
// before the folder it serves.
class ChunkDownloadTest : public testing::Test {
  protected:
    // The order matters: bodies are padded before their descriptors are updated, files are written
    // from the padded bodies, and only then is the atlas copied into its shared constant form and
    // the server started. An edit to `world` after that would reach neither.
    void SetUp() override {
        fixtures::GeneratedAtlas& w = world;
        std::string& largest = w.bodies.at(kLargest);
        // JSON allows trailing blanks, so the padded chunk still decodes while its length becomes
        // exactly kMaxChunkBytes. The generated body must be shorter than that, since the
        // subtraction is unsigned.
        largest.append(kovali::world_contract::regions::kMaxChunkBytes - largest.size(), ' ');
        for (auto& d : w.atlas.chunks) {
            if (d.id == kLargest) {
                d.bytes = static_cast<std::uint32_t>(largest.size());
                // Padding changes the content, so size and hash are both renewed; with the old
                // hash the largest chunk would fail its check instead of decoding.
                d.sha256 = kovali::world_contract::sha256_hex(largest);
            }
            // Only the size changes and the hash stays that of the real body, so a 5-byte answer
            // passes the count check and is stopped by the hash.
            if (d.id == kFiveBytes)
                d.bytes = 5;
        }
        // Files are written in binary mode because a translated line ending would change both byte
        // count and hash. The atlas still lists kUnserved, so asking for it is accepted locally
        // and answered with 404.
        for (const auto& [id, body] : w.bodies) {
            if (id != kUnserved)
                std::ofstream(content.path() / ("chunk_" + id + ".json"), std::ios::binary) << body;
        }
        atlas = std::make_shared<const WorldAtlas>(w.atlas);
        catalog = std::make_shared<const AssetCatalog>(fixtures::catalog());
        devserver::Options options;
        options.content = content.path();
        server = std::move(*devserver::Server::start(std::move(options)));
    }

    // Requests made here differ only in id and sequence. Cancelling works with the sequence alone,
    // so two requests with the same sequence share one key whatever chunk they name.
    ChunkRequest request(const std::string& id, std::uint64_t sequence) const {
        return ChunkRequest{id, atlas->revision, 7, sequence};
    }

    // Runs `body` with a download set whose results are collected as the network task does.
    void run(std::function<asio::awaitable<void>(ChunkDownloads&)> body) {
        net_test::run_async([&]() -> asio::awaitable<bool> {
            // The callback has to reach the set it is being passed to, which does not exist yet.
            // The pointer is filled right after construction and before `body` can start a
            // download, so no result finds it null.
            ChunkDownloads* self = nullptr;
            ChunkDownloads downloads(
                co_await asio::this_coro::executor, http::Client(http::ClientSettings{}),
                [&](ChunkRequest r, ChunkResult result) -> asio::awaitable<void> {
                    // Collecting a result releases its key. This comes before the move below,
                    // which would leave `r` without its id, and before the push, so a test that
                    // sees the entry also sees the key freed.
                    self->finished(r);
                    delivered.push_back({std::move(r), std::move(result)});
                    co_return;
                });
            self = &downloads;
            // The set lives in this coroutine's frame and goes away when `body` returns, so a body
            // has to wait for the results it wants to check.
            co_await body(downloads);
            co_return true;
        }());
    }

    // Waits on the io_context until `ready` holds or `limit` passes; `each` runs every poll.
    static asio::awaitable<bool> until(std::function<bool()> ready,
                                       std::chrono::milliseconds limit = 10s,
                                       std::function<void()> each = {}) {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        auto end = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the first wait, so one that already holds returns true at
        // once without running `each`. The time limit is tested only after the condition has
        // failed.
        while (!ready()) {
            if (each)
                each();
            if (std::chrono::steady_clock::now() > end)
                co_return false;
            // Awaiting the timer gives the executor back to the downloads that share it; a
            // blocking sleep here would hold up the very work being waited for.
            timer.expires_after(2ms);
            co_await timer.async_wait(asio::use_awaitable);
        }
        co_return true;
    }

    // An empty origin stands for the fixture's own server. The result tells whether the set took
    // the request, not whether the download succeeded.
    bool start(ChunkDownloads& downloads, ChunkRequest r, const std::string& origin = {}) {
        return downloads.start(origin.empty() ? server->origin() : origin, std::move(r), atlas,
                               catalog);
    }

    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
    ScratchFolder content;
    std::shared_ptr<const WorldAtlas> atlas;
    std::shared_ptr<const AssetCatalog> catalog;
    std::unique_ptr<devserver::Server> server;
    std::vector<Delivered> delivered;
};

// The starts run without a suspension between them, so no result can be collected and free a place
// before the count of four is checked.
TEST_F(ChunkDownloadTest, TracksFourKeysOfThisRevision) {
    run([&](ChunkDownloads& d) -> asio::awaitable<void> {
        EXPECT_TRUE(start(d, request("c_0_0", 1)));
        EXPECT_FALSE(start(d, request("c_1_0", 1))) << "the same key";
        EXPECT_TRUE(start(d, request("c_0_0", 2))) << "one chunk, another sequence";
        // The refused requests must leave nothing behind: sequence 3 is turned down twice, for its
        // revision and for its id, and is then accepted for c_1_0.
        ChunkRequest other = request("c_1_0", 3);
        other.revision = "rev-6";
        EXPECT_FALSE(start(d, other)) << "another revision";
        EXPECT_FALSE(start(d, request("c_9_9", 3))) << "not in the atlas";
        EXPECT_TRUE(start(d, request("c_1_0", 3)));
        EXPECT_TRUE(start(d, request("c_2_0", 4)));
        EXPECT_FALSE(start(d, request("c_2_1", 5))) << "a fifth";
        EXPECT_EQ(d.tracked(), 4u);
        // Once a result is collected its place is free.
        EXPECT_TRUE(co_await until([&] { return !delivered.empty(); }));
        EXPECT_TRUE(start(d, request("c_2_1", 5)));
        EXPECT_TRUE(co_await until([&] { return delivered.size() == 5; }));
        // The callback frees a key before it records the result, so with five entries recorded no
        // key can be left.
        EXPECT_EQ(d.tracked(), 0u);
    });
    ASSERT_EQ(delivered.size(), 5u);
    for (const Delivered& one : delivered) {
        // Results arrive in whatever order the downloads end, so each is compared with its own
        // request rather than with a position.
        ASSERT_TRUE(one.result) << one.request.id << ": " << one.result.error();
        EXPECT_EQ((*one.result)->id, one.request.id);
    }
    EXPECT_STREQ(kovali::network::kChunkRefused,
                 "Chunk request unavailable or download queue full");
}

// Every row gets a fresh download set from run() and sets its own server faults, so no row
// inherits state from the one before.
TEST_F(ChunkDownloadTest, EachWayADownloadEnds) {
    struct Row {
        const char* name;
        std::string id;
        std::string origin_suffix;
        devserver::Faults faults;
        std::optional<std::string> error;  // none: the chunk decodes
    };
    devserver::Faults oversize;
    oversize.stall_documents = true;
    // This is 512 × 1024 + 1. The row using it asks for the largest chunk, so the announced length
    // alone has to end the download; the body never comes.
    oversize.stall_length = 524289;
    devserver::Faults over_entry;
    over_entry.stall_documents = true;  // 1024 bytes announced: more than c_0_0 holds
    devserver::Faults redirect;
    redirect.redirect_documents = true;
    // A redirect is not followed: its own 5-byte body is checked as if it were the chunk. For
    // c_0_1, whose entry says 5, the count fits and the hash fails; for c_1_1, whose entry keeps
    // its real size, the count already fails.
    const std::vector<Row> rows = {
        {"slashes_after_the_origin", "c_0_0", "///", {}, std::nullopt},
        {"exactly_the_entry_size", kLargest, "", {}, std::nullopt},
        {"announced_over_the_cap", kLargest, "", oversize,
         "Chunk response exceeds descriptor byte budget"},
        {"announced_over_the_entry", "c_0_0", "", over_entry,
         "Chunk response exceeds descriptor byte budget"},
        {"not_found", kUnserved, "", {}, "HTTP status 404 from the server"},
        {"redirect_decoded", kFiveBytes, "", redirect, "Chunk content hash mismatch"},
        {"entry_size_differs", "c_1_1", "", redirect, "Chunk response byte budget/count mismatch"},
    };
    std::uint64_t sequence = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server->set_faults(row.faults);
        // The list belongs to the fixture and outlives each run, so without this the wait below
        // would be satisfied by the previous row's result.
        delivered.clear();
        run([&](ChunkDownloads& d) -> asio::awaitable<void> {
            EXPECT_TRUE(
                start(d, request(row.id, ++sequence), server->origin() + row.origin_suffix));
            EXPECT_TRUE(co_await until([&] { return !delivered.empty(); }));
        });
        ASSERT_EQ(delivered.size(), 1u);
        const ChunkResult& result = delivered.front().result;
        if (row.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *row.error);
        } else {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ((*result)->id, row.id);
        }
    }
}

TEST_F(ChunkDownloadTest, ACancelledDownloadGivesNothing) {
    devserver::Faults stall;
    stall.stall_documents = true;
    stall.stall_length = 10;  // within every entry's budget: the body is awaited
    server->set_faults(stall);
    run([&](ChunkDownloads& d) -> asio::awaitable<void> {
        EXPECT_TRUE(start(d, request("c_0_0", 1)));
        EXPECT_TRUE(start(d, request("c_1_0", 2)));
        // Waiting until the server holds both requests makes sure the cancel hits a download that
        // is in flight and not one still queued.
        EXPECT_TRUE(co_await until([&] { return server->observations().documents_stalled == 2; }));
        d.cancel(request("c_0_0", 1));
        d.cancel(request("c_0_0", 9));  // no such key: nothing changes
        // The key is gone as soon as cancel returns, though the download itself is still
        // unwinding; admitted() is what tells when that has ended.
        EXPECT_EQ(d.tracked(), 1u);
        // The cancelled download hangs up; the other still waits for its body.
        EXPECT_TRUE(co_await until([&] { return server->observations().documents_stalled == 1; }));
        d.cancel(request("c_1_0", 2));
        // Once nothing is admitted, no download is left that could still deliver, which gives the
        // check for an empty list its meaning.
        EXPECT_TRUE(co_await until([&] { return d.admitted() == 0; }));
    });
    EXPECT_TRUE(delivered.empty());
}

// The number admitted is sampled at every poll, and the server keeps its own maximum, which also
// covers moments between two polls.
TEST_F(ChunkDownloadTest, NeverFiveAtOnceWhileACancelUnwinds) {
    devserver::Faults stall;
    stall.stall_documents = true;
    stall.stall_length = 10;  // within every entry's budget: the body is awaited
    server->set_faults(stall);
    std::size_t most_admitted = 0;
    run([&](ChunkDownloads& d) -> asio::awaitable<void> {
        const auto watch = [&] { most_admitted = std::max(most_admitted, d.admitted()); };
        const char* ids[] = {"c_1_0", "c_1_1", "c_2_0", "c_2_1"};
        for (std::uint64_t s = 1; s <= 4; ++s)
            EXPECT_TRUE(start(d, request(ids[s - 1], s)));
        EXPECT_TRUE(co_await until([&] { return server->observations().documents_stalled == 4; },
                                   10s, watch));
        // The cancel frees a key at once, but the new download waits for the permit.
        d.cancel(request("c_1_0", 1));
        EXPECT_TRUE(start(d, request("c_0_0", 5)));
        EXPECT_EQ(d.tracked(), 4u);
        // Nothing has suspended since the cancel, so this samples the moment when the old download
        // still holds its permit and the new one already has a key.
        watch();
        EXPECT_LE(d.admitted(), 4u);
        EXPECT_TRUE(co_await until(
            [&] {
                // Five hits with four stalled means that the fifth request has arrived and the
                // cancelled one has hung up.
                auto seen = server->observations();
                return seen.document_hits == 5 && seen.documents_stalled == 4;
            },
            10s, watch));
        for (std::uint64_t s = 2; s <= 5; ++s)
            d.cancel(request("", s));
        EXPECT_TRUE(co_await until([&] { return d.admitted() == 0; }));
    });
    // Equality checks both sides: the limit was reached, so downloads did run in parallel, and it
    // was never seen exceeded.
    EXPECT_EQ(most_admitted, 4u);
    EXPECT_EQ(server->observations().documents_most_stalled, 4u);
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
