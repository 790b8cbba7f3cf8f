// Mixing 32 looping voices into one second of 48 kHz stereo, in 1024-frame device blocks.
// The "realtime" counter is the share of one second the mixing took.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <engine/audio/audio_clip.hpp>
#include <engine/audio/mixer.hpp>

namespace {

using namespace engine::audio;

// Appends the low bytes of v, lowest first, as WAV stores its numbers: put(b, 300, 2) adds 44 and
// 1.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Two seconds of a 16-bit tone.
AudioClip tone_clip(std::uint16_t channels, std::uint32_t rate) {
    // Counts the samples of all channels together: 48,000 for mono at 24 kHz, 176,400 for stereo
    // at 44.1 kHz.
    std::uint32_t samples = 2 * rate * channels;
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 36 more of header plus 2 bytes per sample.
    put(b, 36 + 2 * samples, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, channels, 2);
    put(b, rate, 4);
    put(b, rate * channels * 2, 4);
    put(b, channels * 2u, 2);
    put(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(b, 2 * samples, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // The integer division gives the frame number, so both channels of a stereo frame get the
        // same value.
        double t = static_cast<double>(i / channels) / rate;
        auto v = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 220.0 * t));
        put(b, static_cast<std::uint16_t>(v), 2);
    }
    return *AudioClip::from_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(b)));
}

void mix_32_voices(benchmark::State& state, std::uint16_t channels, std::uint32_t rate) {
    AudioClip clip = tone_clip(channels, rate);
    Mixer mixer(48000);
    std::vector<std::shared_ptr<SinkControl>> controls;
    for (int i = 0; i < 32; ++i) {
        auto control = std::make_shared<SinkControl>();
        // The clip lasts two seconds, so without looping the voices would run out during the
        // benchmark.
        control->looping.store(true);
        control->volume.store(0.05f);
        // Speeds run from 0.8 to 1.42, so the voices move through the clip at different rates.
        control->speed.store(0.8f + 0.02f * static_cast<float>(i));
        control->left_gain.store(0.5f + 0.01f * static_cast<float>(i));
        mixer.play(clip.open(), control);
        controls.push_back(std::move(control));
    }
    std::vector<float> block(2 * 1024);
    for (auto _ : state) {
        // Whole blocks overshoot the second slightly: 47 of them make 48,128 frames.
        for (std::size_t frames = 0; frames < 48000; frames += 1024) {
            mixer.mix(block);
        }
        benchmark::DoNotOptimize(block.data());
    }
    // The inverted rate is seconds per iteration: 12 ms of mixing shows as 0.012.
    state.counters["realtime"] = benchmark::Counter(
        1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(mix_32_voices, speech_24k_mono, 1, 24000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mix_32_voices, music_44k_stereo, 2, 44100)->Unit(benchmark::kMillisecond);

}  // namespace
