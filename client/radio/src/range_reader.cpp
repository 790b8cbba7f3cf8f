/*
 * Presents a remote music file as a readable, seekable byte stream, fetched in bounded ranges.
 * read() serves bytes from one buffer and calls fill() when the position lies outside it; fill()
 * accepts a response only if it matches the request exactly. Cancelling the shared RadioPcm makes
 * further reads that would return data fail.
 */
#include "kovali/radio/range_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace kovali::radio {
namespace {

std::expected<std::uint64_t, std::string> parse_number(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "12x" stops before the end and is refused, as are signs and
    // spaces. An overlong number made only of digits reaches the end and gets the range error
    // below.
    if (text.empty() || error == std::errc::invalid_argument || at != end)
        return std::unexpected(std::string("invalid digit found in string"));
    if (error == std::errc::result_out_of_range)
        return std::unexpected(std::string("number too large to fit in target type"));
    return value;
}

}  // namespace

std::expected<ContentRange, std::string> parse_content_range(std::string_view value) {
    const bool visible = std::ranges::all_of(value, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u < 0x7f);
    });
    if (!visible)
        return std::unexpected(std::string("Missing music range"));
    constexpr std::string_view prefix = "bytes ";
    if (!value.starts_with(prefix))
        return std::unexpected(std::string("Invalid music range"));
    value.remove_prefix(prefix.size());
    const auto slash = value.find('/');
    if (slash == std::string_view::npos)
        return std::unexpected(std::string("Invalid music range"));
    const std::string_view span = value.substr(0, slash);
    const auto dash = span.find('-');
    if (dash == std::string_view::npos)
        return std::unexpected(std::string("Invalid music range"));
    auto first = parse_number(span.substr(0, dash));
    if (!first)
        return std::unexpected(first.error());
    auto last = parse_number(span.substr(dash + 1));
    if (!last)
        return std::unexpected(last.error());
    auto total = parse_number(value.substr(slash + 1));
    if (!total)
        return std::unexpected(total.error());
    return ContentRange{*first, *last, *total};
}

std::string range_header(std::uint64_t position) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Both ends are inclusive, hence the - 1. Near the top of the type the end is held at the
    // maximum instead of wrapping to a small number.
    const std::uint64_t end = position > max - (kRangeSize - 1) ? max : position + kRangeSize - 1;
    return "bytes=" + std::to_string(position) + "-" + std::to_string(end);
}

RangeReader::RangeReader(std::string url, RangeFetch fetch, RadioPcm pcm)
    : url_(std::move(url)), fetch_(std::move(fetch)), pcm_(std::move(pcm)) {}

std::expected<void, std::string> RangeReader::fill() {
    if (pcm_.cancelled())
        return std::unexpected(std::string(kRangeCancelled));
    ++requests_;
    auto response = fetch_(url_, range_header(position_), kRangeBodyLimit);
    if (!response)
        return std::unexpected(response.error());
    if (response->status != 206)
        return std::unexpected(std::string("Radio server did not honor byte range"));
    if (!response->content_range)
        return std::unexpected(std::string("Missing music range"));
    auto range = parse_content_range(*response->content_range);
    if (!range)
        return std::unexpected(range.error());
    const ContentRange r = *range;
    // The order matters: last < first is ruled out before the unsigned subtraction, which would
    // otherwise wrap. A range must also begin exactly at position_, or read() would return bytes
    // from the wrong place.
    if (r.last < r.first || r.first != position_ || r.last >= r.total ||
        r.last - r.first > kRangeSize - 1 || r.total > kMaxAudioBytes)
        return std::unexpected(std::string("Unbounded music response"));
    length_ = r.total;
    buffer_start_ = r.first;
    buffer_ = std::move(response->body);
    // For 0-99 the body must hold 100 bytes. Clearing a mismatched buffer makes the next read()
    // fetch again, not serve part of it.
    if (buffer_.size() != r.last - r.first + 1) {
        buffer_.clear();
        return std::unexpected(std::string("Truncated music range"));
    }
    return {};
}

// Copies at most what the buffer still holds, so a short count is normal and 0 means the end or an
// empty span. With 500 bytes buffered from 1000 and position 1400, a request for 300 returns 100;
// the next call fetches from 1500.
std::expected<std::size_t, std::string> RangeReader::read(std::span<std::uint8_t> out) {
    if (out.empty() || position_ >= length_)
        return 0;
    if (pcm_.cancelled())
        return std::unexpected(std::string(kRangeCancelled));
    if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_.size()) {
        if (auto filled = fill(); !filled)
            return std::unexpected(filled.error());
    }
    // At least 1: a successful fill() starts at position_ and holds one byte or more.
    const std::uint64_t available = buffer_start_ + buffer_.size() - position_;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), available));
    std::memcpy(out.data(), buffer_.data() + (position_ - buffer_start_), count);
    position_ += count;
    return count;
}

std::expected<void, std::string> RangeReader::seek(std::uint64_t offset) {
    // The end itself is allowed, and read() then returns 0. Nothing is fetched here, and a move
    // within the buffer needs no new request.
    if (offset > length_)
        return std::unexpected(std::string("Invalid argument: seek past the end of the music"));
    position_ = offset;
    return {};
}

}  // namespace kovali::radio
