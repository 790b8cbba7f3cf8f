// The network thread keeps its 60 Hz input ticks while four chunk downloads of the largest size
// (512 KiB, 2,048 placements each) are read and decoded on it. Reports the longest gap between
// two ticks while the downloads run, against the 16.7 ms tick.

#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "chunk_downloads.hpp"
#include "devserver/server.hpp"
#include "fixtures.hpp"
#include "kovali/world_contract/sha256.hpp"
#include "rt.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Four chunks of the 3 x 3 world, each filled with 2,048 lamps and padded to 524,288 bytes.
fixtures::GeneratedAtlas largest_chunks(const std::filesystem::path& folder) {
    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
    // The id runs on across all four chunks, from 5,000,000 to 5,008,191, so no two of these lamps
    // share one.
    std::uint32_t id = 5'000'000;
    for (auto& d : world.atlas.chunks) {
        // Keeps the keys 0 and 1 on both axes, the four chunks requested by name below. The others
        // get no file in the folder.
        if (d.key.x > 1 || d.key.z > 1)
            continue;
        auto& chunk = world.chunks.at(d.id);
        chunk.placements.clear();
        // Lays out 64 columns by 32 rows inside the 256 wide chunk: offsets reach 224.5 in x and
        // 221 in z. Lamp 130 is in column 2, row 2, at offsets 11 and 18.
        for (int i = 0; i < 2048; ++i) {
            const float x = d.key.x * 256.0f + 4.0f + static_cast<float>(i % 64) * 3.5f;
            const float z = d.key.z * 256.0f + 4.0f + static_cast<float>(i / 64) * 7.0f;
            chunk.placements.push_back({id++, "lamp", {x, 0, z}, 0});
        }
        std::string body = fixtures::to_json(chunk);
        // JSON allows whitespace after the value, so the spaces bring the body to full size
        // without changing what it says.
        body.append(kovali::world_contract::regions::kMaxChunkBytes - body.size(), ' ');
        // Size and hash describe the padded body, so they must be taken after the padding and from
        // the very bytes that are written. Binary mode keeps those bytes as they are.
        d.placement_count = 2048;
        d.bytes = static_cast<std::uint32_t>(body.size());
        d.sha256 = kovali::world_contract::sha256_hex(body);
        std::ofstream(folder / ("chunk_" + d.id + ".json"), std::ios::binary) << body;
    }
    return world;
}

// A folder of its own for the served documents, removed with it.
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kovali-chunk-gap-" + std::to_string(::getpid()));
    // The process id in the name keeps two runs at the same time apart. Removal uses the error
    // code form, so a failure does not throw from the destructor.
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void input_ticks_while_decoding(benchmark::State& state) {
    // Declared before the server, so it is destroyed after it and the files outlast their user.
    Folder content;
    const fixtures::GeneratedAtlas world = largest_chunks(content.path);
    auto atlas = std::make_shared<const kovali::world_contract::regions::WorldAtlas>(world.atlas);
    auto catalog =
        std::make_shared<const kovali::world_contract::AssetCatalog>(fixtures::catalog());
    devserver::Options options;
    options.content = content.path;
    auto server = std::move(*devserver::Server::start(std::move(options)));
    const std::string origin = server->origin();
    double worst_ms = 0.0;
    std::uint64_t sequence = 0;
    for (auto _ : state) {
        // Downloads and ticks share this one context, run by a single thread, so a decode that
        // holds the thread delays the next tick. The counters need no lock for the same reason.
        asio::io_context io(1);
        rt::SystemClock clock;
        std::size_t delivered = 0;
        std::size_t failed = 0;
        double gap_ms = 0.0;
        kovali::network::ChunkDownloads downloads(
            io.get_executor(), http::Client(http::ClientSettings{}),
            [&](kovali::ChunkRequest,
                kovali::network::ChunkResult result) -> asio::awaitable<void> {
                // A failed chunk counts as delivered too, so the tick loop still ends and the
                // failure is reported after the run.
                ++delivered;
                failed += result ? 0 : 1;
                co_return;
            });
        for (const char* id : {"c_0_0", "c_1_0", "c_0_1", "c_1_1"})
            (void)downloads.start(origin, {id, atlas->revision, 1, ++sequence}, atlas, catalog);
        // The input sender's ticks, as the session loop runs them, until all four are in.
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                rt::Ticker ticker(co_await asio::this_coro::executor, clock);
                auto last = std::chrono::steady_clock::now();
                // The count is tested before each wait, so the tick that follows the last delivery
                // is still measured and a delay from the last decode is included.
                while (delivered < 4 && co_await ticker.tick()) {
                    const auto now = std::chrono::steady_clock::now();
                    // This is the full time between ticks, not the lateness: an undisturbed run
                    // gives about 16.7 ms, and a tick held up by 5 ms about 21.7.
                    gap_ms = std::max(
                        gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
                    last = now;
                }
            },
            asio::detached);
        // Returns when no work is left or after 30 seconds; a run cut short shows up as fewer than
        // four deliveries.
        io.run_for(30s);
        if (delivered != 4 || failed != 0) {
            state.SkipWithError("the chunks did not all decode");
            return;
        }
        worst_ms = std::max(worst_ms, gap_ms);
        // The time reported for a pass is its longest gap, in seconds as the library expects: 20
        // ms is passed as 0.02. The counter below keeps the worst pass, which the mean would hide.
        state.SetIterationTime(gap_ms / 1000.0);
    }
    state.counters["largest_gap_ms"] = worst_ms;
}
// The count is fixed because a pass reports only its gap, far less than it may take to run, and
// the library would otherwise choose the count from those small times.
BENCHMARK(input_ticks_while_decoding)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
