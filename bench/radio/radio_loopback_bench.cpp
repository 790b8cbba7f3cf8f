// The radio worker streaming a 20 MB track from a local server over HTTPS: the time from a job
// that starts 200 s into the track to its first decoded sample ("time to sound", the benchmark's
// time), the range requests that took, and the heap the client process held at its peak while
// the buffer filled. The server runs in a child process forked before any thread exists, so the
// heap figure is the client's alone and the server's whole-file reads do not count.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "devserver/server.hpp"
#include "devserver/test_pki.hpp"
#include "kovali/radio/worker.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kHash(64, 'b');
constexpr double kTrackSeconds = 495.0;  // 320 kbit/s: 19.8 MB, under the 20,000,000-byte limit
constexpr double kStartSeconds = 200.0;

struct Setup {
    std::filesystem::path folder;
    std::filesystem::path ca;
    std::string origin;
    int ask = -1;     // one byte asks the server for its range count
    int answer = -1;  // the count, as text ending in a newline
};
Setup setup;

bool make_track(const std::filesystem::path& folder) {
    const auto wav = folder / "track.wav";
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth " +
                                std::to_string(kTrackSeconds) +
                                " sine 300-900 sine 440 && lame --quiet --cbr -b 320 '" +
                                wav.string() + "' '" + (folder / kHash).string() + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::filesystem::remove(wav);
    std::ofstream(folder / "catalog.json")
        << R"({"tracks":[{"id":"long","title":"Long","station_id":"trap","sha256":")" << kHash
        << R"(","duration_seconds":)" << kTrackSeconds << "}]}";
    return true;
}

// The child: serves the folder, answers range counts, ends when the parent closes its pipe.
[[noreturn]] void serve(const devserver::TestPki& pki, int ask, int answer, int ready) {
    devserver::Options options;
    options.tls = pki.localhost;
    options.music = setup.folder;
    auto server = devserver::Server::start(options);
    const std::string origin = server ? (*server)->origin("localhost") + "\n" : std::string("\n");
    (void)!::write(ready, origin.data(), origin.size());
    char byte = 0;
    while (server && ::read(ask, &byte, 1) == 1) {
        const std::string count =
            std::to_string((*server)->observations().music_ranges.size()) + "\n";
        (void)!::write(answer, count.data(), count.size());
    }
    std::_Exit(0);
}

std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::size_t ranges_served() {
    (void)!::write(setup.ask, "?", 1);
    return std::stoul(read_line(setup.answer));
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

void time_to_sound_after_seek(benchmark::State& state) {
    kovali::radio::Worker worker = kovali::radio::start_worker(
        {setup.origin + "/", setup.ca, 15s},
        [&](const std::string& reason) { state.SkipWithError(reason.c_str()); });
    std::uint64_t generation = 0;
    std::size_t requests = 0;
    std::size_t peak_heap = 0;
    for (auto _ : state) {
        const std::size_t ranges_before = ranges_served();
        const std::size_t heap_before = heap_in_use();
        kovali::radio::Job job{"trap", kovali::radio::RadioPcm(), ++generation, 0, kStartSeconds};
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard guard(worker.jobs->lock);
            worker.jobs->job = job;
        }
        while (job.pcm.queued() == 0 && std::chrono::steady_clock::now() - start < 60s)
            std::this_thread::sleep_for(100us);
        const auto sounding = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(sounding - start).count());
        if (job.pcm.queued() == 0) {
            state.SkipWithError("no sound within a minute");
            break;
        }
        requests = ranges_served() - ranges_before;
        // Then the buffer fills (the worker waits once it is full): the heap at its peak.
        std::size_t peak = 0;
        std::uint64_t last = 0;
        for (auto quiet = sounding; std::chrono::steady_clock::now() - quiet < 300ms;) {
            peak = std::max(peak, heap_in_use());
            if (const std::uint64_t queued = job.pcm.queued(); queued != last) {
                last = queued;
                quiet = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(1ms);
        }
        peak_heap = std::max(peak_heap, peak > heap_before ? peak - heap_before : 0);
        job.pcm.cancel();
    }
    (void)kovali::radio::stop_worker(worker, 2s);
    state.counters["range_requests_to_sound"] = static_cast<double>(requests);
    state.counters["peak_heap_growth_MiB"] = static_cast<double>(peak_heap) / (1024.0 * 1024.0);
}
BENCHMARK(time_to_sound_after_seek)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    setup.folder = std::filesystem::temp_directory_path() /
                   ("kovali-radio-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(setup.folder);
    auto pki = devserver::make_test_pki();
    if (!pki || !make_track(setup.folder)) {
        std::fprintf(stderr, "radio_loopback_bench: cannot make the test track or certificates\n");
        return 1;
    }
    setup.ca = setup.folder / "ca.pem";
    std::ofstream(setup.ca) << pki->ca_pem;

    int ask[2], answer[2], ready[2];
    if (::pipe(ask) != 0 || ::pipe(answer) != 0 || ::pipe(ready) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ask[1]);
        ::close(answer[0]);
        ::close(ready[0]);
        serve(*pki, ask[0], answer[1], ready[1]);
    }
    ::close(ask[0]);
    ::close(answer[1]);
    ::close(ready[1]);
    setup.ask = ask[1];
    setup.answer = answer[0];
    setup.origin = read_line(ready[0]);
    int code = 1;
    if (setup.origin.empty()) {
        std::fprintf(stderr, "radio_loopback_bench: the server did not start\n");
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        code = 0;
    }
    ::close(setup.ask);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(setup.folder);
    return code;
}
