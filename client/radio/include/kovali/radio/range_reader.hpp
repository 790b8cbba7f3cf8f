#pragma once
// The track's audio file as a seekable byte source, fetched from the server in ranges of at most
// 64 KiB as the decoder reads past the one it holds. Every response is checked before its bytes
// are used: status 206, a well-formed Content-Range that starts where asked, stays within 64 KiB
// and names a file of at most 20,000,000 bytes, and a body of exactly the announced length.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/radio/radio_pcm.hpp"

namespace kovali::radio {

inline constexpr std::uint64_t kRangeSize = 65'536;
inline constexpr std::uint64_t kMaxAudioBytes = 20'000'000;
// Read one byte past the largest range to tell a long body from an exact one.
inline constexpr std::size_t kRangeBodyLimit = 65'537;

struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t total = 0;
    friend bool operator==(const ContentRange&, const ContentRange&) = default;
};

// "bytes A-B/T" with three unsigned decimal numbers. Errors: "Missing music range" (not
// visible ASCII and tabs only), "Invalid music range" (no prefix, "/" or "-"), or the number's.
std::expected<ContentRange, std::string> parse_content_range(std::string_view value);

// The Range header's value for the range that starts at `position`: "bytes=P-E".
std::string range_header(std::uint64_t position);

// One answer to a ranged GET: the status, the Content-Range value if any and the body, read up
// to the limit that was asked for.
struct RangeResponse {
    unsigned status = 0;
    std::optional<std::string> content_range;
    std::vector<std::uint8_t> body;
};

// GET url with the header Range: range, reading at most body_limit body bytes. An error is the
// transport's reason (no response, time-out, broken transfer).
using RangeFetch = std::function<std::expected<RangeResponse, std::string>(
    std::string_view url, std::string_view range, std::size_t body_limit)>;

inline constexpr std::string_view kRangeCancelled = "Radio playback cancelled";

class RangeReader {
  public:
    RangeReader(std::string url, RangeFetch fetch, RadioPcm pcm);

    // Fetches the range that starts at the current position.
    std::expected<void, std::string> fill();
    // Copies bytes from the current position, fetching as needed; 0 only at the end of the file.
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out);
    // Moves to an offset from the start; past the end of the file is an error.
    std::expected<void, std::string> seek(std::uint64_t offset);

    std::uint64_t position() const { return position_; }
    std::uint64_t length() const { return length_; }
    std::size_t requests() const { return requests_; }

  private:
    std::string url_;
    RangeFetch fetch_;
    RadioPcm pcm_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t position_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t buffer_start_ = 0;
    std::size_t requests_ = 0;
};

}  // namespace kovali::radio
