#pragma once
// RIFF/WAVE header parsing: where the samples are and how they are encoded.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace engine::audio {

enum class WavEncoding : std::uint8_t { U8, S16, S24, S32, F32 };

struct WavInfo {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    WavEncoding encoding = WavEncoding::S16;
    // The sample bytes: offset into the file and length, cut to whole frames and to the file.
    std::size_t data_offset = 0;
    std::size_t data_size = 0;

    std::size_t bytes_per_sample() const;
    std::size_t frames() const { return data_size / (bytes_per_sample() * channels); }
};

std::expected<WavInfo, std::string> parse_wav(std::span<const std::uint8_t> file);

// Sample `index` (counted over all channels) of the data as a float in [-1, 1).
float wav_sample(const WavInfo& info, std::span<const std::uint8_t> file, std::size_t index);

}  // namespace engine::audio
