// WAV files come from the network: parsing any bytes must stay inside the buffer, and every
// sample of an accepted file must be readable.
#include <cstddef>
#include <cstdint>
#include <span>

#include <engine/audio/wav.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    auto info = engine::audio::parse_wav(file);
    if (info) {
        std::size_t samples = info->frames() * info->channels;
        volatile float sink = 0.0f;
        for (std::size_t i = 0; i < samples; ++i) {
            sink = sink + engine::audio::wav_sample(*info, file, i);
        }
    }
    return 0;
}
