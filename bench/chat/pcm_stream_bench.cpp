// The audio thread's cost per sample, and a producer's cost per pushed second of speech.
#include <benchmark/benchmark.h>

#include "kovali/companion/pcm_reader.hpp"
#include "wav_builder.hpp"

namespace {

using kovali::pcm_stream::Bytes;
using kovali::pcm_stream::PcmReader;
using kovali::pcm_stream::PcmStream;

Bytes one_second() {
    std::vector<std::int16_t> values(24'000);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
    }
    return std::make_shared<const std::vector<std::uint8_t>>(wav_test::speech_wav(values));
}

// A stream of 8 one-second blocks read to its end; counted per sample.
void reader_next(benchmark::State& state) {
    Bytes file = one_second();
    std::int64_t samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PcmStream stream;
        for (int i = 0; i < 8; ++i) {
            (void)stream.push_wav(file);
        }
        stream.finish();
        PcmReader reader = stream.reader();
        state.ResumeTiming();
        float sum = 0.0f;
        while (auto sample = reader.next()) {
            sum += *sample;
        }
        benchmark::DoNotOptimize(sum);
        samples += 8 * 24'000;
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(reader_next)->Unit(benchmark::kMillisecond);

// Silence while the queue is empty: most samples skip the queue.
void reader_underrun(benchmark::State& state) {
    PcmStream stream;
    PcmReader reader = stream.reader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.next());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(reader_underrun);

// Checking and queueing one second of speech (48 kB), without copying it.
void push_wav(benchmark::State& state) {
    Bytes file = one_second();
    for (auto _ : state) {
        state.PauseTiming();
        PcmStream stream;
        state.ResumeTiming();
        benchmark::DoNotOptimize(stream.push_wav(file));
    }
}
BENCHMARK(push_wav);

}  // namespace
