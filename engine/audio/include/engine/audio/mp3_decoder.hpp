#pragma once
// Incremental MP3 decoding through libmpg123: bytes are fed in pieces of any size and 16-bit
// signed interleaved PCM comes out as soon as whole frames are in.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace engine::audio {

struct Mp3Format {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    friend bool operator==(const Mp3Format&, const Mp3Format&) = default;
};

class Mp3Decoder {
  public:
    static std::expected<Mp3Decoder, std::string> create();
    Mp3Decoder(Mp3Decoder&&) noexcept;
    Mp3Decoder& operator=(Mp3Decoder&&) noexcept;
    ~Mp3Decoder();

    std::expected<void, std::string> feed(std::span<const std::uint8_t> bytes);
    // Decodes into `out` and returns the samples written; 0 means more input is needed.
    std::expected<std::size_t, std::string> read(std::span<std::int16_t> out);
    // Known once the first frame has been decoded.
    std::optional<Mp3Format> format() const { return format_; }
    // Forgets all input, for decoding the same file again.
    std::expected<void, std::string> reset();

  private:
    struct Handle;
    explicit Mp3Decoder(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
    std::optional<Mp3Format> format_;
};

}  // namespace engine::audio
