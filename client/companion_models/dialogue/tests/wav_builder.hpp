#pragma once

// Speech WAV files built in code for the tests: a RIFF header, then chunks in the order added.

#include <cstdint>
#include <string_view>
#include <vector>

namespace wav_test {

class WavBuilder {
  public:
    // The speech form: PCM, mono, 24 kHz, 48,000 bytes a second, block alignment 2, 16 bits.
    static std::vector<std::uint8_t> speech_format() {
        std::vector<std::uint8_t> f;
        put16(f, 1);
        put16(f, 1);
        put32(f, 24'000);
        put32(f, 48'000);
        put16(f, 2);
        put16(f, 16);
        return f;
    }
    static std::vector<std::uint8_t> samples(const std::vector<std::int16_t>& values) {
        std::vector<std::uint8_t> out;
        for (std::int16_t v : values) {
            put16(out, static_cast<std::uint16_t>(v));
        }
        return out;
    }

    WavBuilder& chunk(std::string_view id, const std::vector<std::uint8_t>& body) {
        return chunk_sized(id, static_cast<std::uint32_t>(body.size()), body);
    }
    // A chunk whose size field says `size`; an odd size gets its pad byte.
    WavBuilder& chunk_sized(std::string_view id, std::uint32_t size,
                            const std::vector<std::uint8_t>& body) {
        chunks_.insert(chunks_.end(), id.begin(), id.end());
        put32(chunks_, size);
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        if (size % 2 == 1) {
            chunks_.push_back(0);
        }
        return *this;
    }
    WavBuilder& format() { return chunk("fmt ", speech_format()); }
    WavBuilder& data(const std::vector<std::int16_t>& values) {
        return chunk("data", samples(values));
    }

    std::vector<std::uint8_t> build() const { return build_with_riff_size(size() - 8); }
    std::vector<std::uint8_t> build_with_riff_size(std::uint32_t riff_size) const {
        std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
        put32(out, riff_size);
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(12 + chunks_.size()); }

  private:
    static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> chunks_;
};

// A speech WAV of exactly `total` bytes (46 or more, even): the 44-byte header and silence.
inline std::vector<std::uint8_t> speech_wav_of_size(std::size_t total) {
    return WavBuilder().format().data(std::vector<std::int16_t>((total - 44) / 2, 0)).build();
}

// A speech WAV holding `values`.
inline std::vector<std::uint8_t> speech_wav(const std::vector<std::int16_t>& values) {
    return WavBuilder().format().data(values).build();
}

}  // namespace wav_test
