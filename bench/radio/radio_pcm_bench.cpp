// The audio thread's cost per radio sample. The "real_time_fraction" counter is the share of a
// second that 88,200 samples (one second of 44.1 kHz stereo) take to read; "allocations" counts
// the heap allocations made while reading (there should be none).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "../support/allocation_count.hpp"
#include "kovali/radio/radio_pcm.hpp"

namespace {

using kovali::radio::RadioPcm;
using kovali::radio::SampleBlock;

// Eight seconds queued as decoded MP3 frames (1152 stereo frames each), read to the end.
void reader_next(benchmark::State& state) {
    std::int64_t samples = 0;
    std::uint64_t allocated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RadioPcm pcm;
        std::uint64_t pushed = 0;
        while (pushed + 2304 <= kovali::radio::kPcmCapacity) {
            (void)pcm.push(SampleBlock(2304, static_cast<std::int16_t>(pushed % 20000)));
            pushed += 2304;
        }
        pcm.finish();
        kovali::radio::RadioPcmReader reader = pcm.reader();
        const std::uint64_t before = allocation_count();
        state.ResumeTiming();
        float sum = 0.0f;
        while (auto sample = reader.next())
            sum += *sample;
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        allocated += allocation_count() - before;
        samples += static_cast<std::int64_t>(pushed);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(samples);
    state.counters["real_time_fraction"] =
        benchmark::Counter(static_cast<double>(samples) / kovali::radio::kSamplesPerSecond,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(reader_next)->Unit(benchmark::kMillisecond);

// An underrun: zeros without touching the queue.
void reader_underrun(benchmark::State& state) {
    RadioPcm pcm;
    kovali::radio::RadioPcmReader reader = pcm.reader();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(reader_underrun);

}  // namespace
