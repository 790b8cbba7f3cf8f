// The capture's cost on the audio callback thread (48 kHz stereo, in blocks of 480 frames as a
// 10 ms callback delivers them), counted per sample, with its share of real time and the heap
// allocations it takes; and the encoding's resampler over a whole 15 s recording at 44.1 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../support/allocation_count.hpp"
#include "kovali/chat/capture.hpp"

namespace {

using kovali::mic_audio::Capture;

constexpr std::uint32_t kRate = 48'000;
constexpr std::size_t kBlockFrames = 480;

std::vector<float> block(std::size_t samples) {
    std::vector<float> out(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = 0.5f * std::sin(static_cast<float>(i) * 0.03f);
    return out;
}

// `filled`: whether the capture already holds its 15 seconds (pushes then only assemble
// frames), or is empty (pushes append, into the capacity reserved at creation; a new capture
// is made every 15 s of audio, and its one reservation shows in "allocs").
void push(benchmark::State& state, bool filled) {
    const std::vector<float> samples = block(kBlockFrames * 2);
    std::optional<Capture> capture = Capture::create(kRate, 2);
    if (filled) {
        while (capture->mono().size() < capture->max())
            capture->push(samples);
    }
    std::uint64_t pushed = 0;
    const std::uint64_t before = allocation_count();
    for (auto _ : state) {
        if (!filled && capture->mono().size() >= capture->max()) {
            state.PauseTiming();
            capture = Capture::create(kRate, 2);
            state.ResumeTiming();
        }
        capture->push(samples);
        benchmark::ClobberMemory();
        pushed += samples.size();
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(pushed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of work per second of stereo audio pushed.
    state.counters["real_time_share"] =
        benchmark::Counter(static_cast<double>(pushed) / (2.0 * kRate),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(pushed));
}

void capture_push_recording(benchmark::State& state) {
    push(state, false);
}
BENCHMARK(capture_push_recording);

void capture_push_at_cap(benchmark::State& state) {
    push(state, true);
}
BENCHMARK(capture_push_at_cap);

void resample_15s_44k1(benchmark::State& state) {
    const std::vector<float> recording = block(44'100 * 15);
    for (auto _ : state) {
        auto out = kovali::mic_audio::resample(recording, 44'100);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * recording.size()));
}
BENCHMARK(resample_15s_44k1)->Unit(benchmark::kMillisecond);

}  // namespace
