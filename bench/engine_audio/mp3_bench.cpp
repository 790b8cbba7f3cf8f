// MP3 decoding: the engine's frame-by-frame stream over a seekable source against libmpg123
// alone (its own reader over the same bytes), on ten seconds of stereo audio made by sox and
// lame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <mpg123.h>

#include <engine/audio/mp3_stream.hpp>

namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The static is filled on the first call, which runs sox and lame; later calls return the same
// bytes, so both benchmarks decode identical input.
const Bytes& file() {
    static const Bytes bytes = [] {
        const std::string dir = "/tmp/kovali-mp3-bench";
        const std::string make = "mkdir -p " + dir + " && cd " + dir +
                                 " && sox -n -r 44100 -c 2 s.wav synth 10 sine 200-2000 && "
                                 "lame --quiet -V 2 s.wav s.mp3";
        // A failed command gives an empty vector rather than a null pointer, so callers can
        // dereference the result.
        if (std::system(make.c_str()) != 0) {
            return std::make_shared<const std::vector<std::uint8_t>>();
        }
        std::ifstream in(dir + "/s.mp3", std::ios::binary);
        return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void BM_Mp3Stream(benchmark::State& state) {
    std::size_t samples = 0;
    for (auto _ : state) {
        // Opening is timed too: each iteration starts a new stream at the first byte.
        auto stream = engine::audio::Mp3Stream::open(
            std::make_unique<engine::audio::MemoryByteSource>(file()));
        if (!stream) {
            state.SkipWithError(stream.error().c_str());
            return;
        }
        samples = 0;
        // There are two levels to test: the loop ends when the result itself is false, and the
        // inner check ends it when the result holds no block.
        while (auto block = stream->next_block()) {
            if (!*block) {
                break;
            }
            samples += (*block)->samples.size();
        }
        benchmark::DoNotOptimize(samples);
    }
    // These are compressed bytes, counted alike in both benchmarks, so their rates compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file()->size()));
}
BENCHMARK(BM_Mp3Stream)->Unit(benchmark::kMillisecond);

void BM_Mpg123Alone(benchmark::State& state) {
    for (auto _ : state) {
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted output formats before allowing a single one; in the opposite order
        // the allowed format would be wiped as well.
        mpg123_format_none(mh);
        mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // Feed mode has to be opened before any bytes are fed. The whole file goes in at once, so
        // the decoder asking for more means the end.
        mpg123_open_feed(mh);
        mpg123_feed(mh, file()->data(), file()->size());
        std::size_t samples = 0;
        while (true) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            std::size_t bytes = 0;
            const int status = mpg123_decode_frame(mh, &frame, &audio, &bytes);
            // MPG123_NEW_FORMAT announces the stream's format and is no failure, so decoding goes
            // on. Any other status, including the request for more input, ends the loop.
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
                break;
            }
            // Output is 16-bit, two bytes per sample, with left and right counted separately:
            // 4,608 bytes are 2,304 samples.
            samples += bytes / 2;
        }
        benchmark::DoNotOptimize(samples);
        mpg123_delete(mh);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file()->size()));
}
BENCHMARK(BM_Mpg123Alone)->Unit(benchmark::kMillisecond);

}  // namespace
