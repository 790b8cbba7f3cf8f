/*
 * Checks how a remote file is read in byte ranges of 64 KiB: parsing the Content-Range header,
 * building the Range header, and the reader that joins the two. The reader gets a fetch function,
 * so a fake server in memory can answer it, record each range asked for and swap in one prepared
 * response. A read fetches the next range when the bytes it holds run out, and a seek moves the
 * place the next request starts from. The reader also holds a sample buffer, whose cancel makes it
 * fail without another request.
 */
#include "kovali/radio/range_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kovali::radio {
namespace {

TEST(ParseContentRange, ReadsOrRefusesTheHeader) {
    struct Case {
        std::string value;
        std::optional<ContentRange> range;
        std::string error;
    };
    // The error column is compared only for refused values. The expected texts show the order of
    // the checks: a delete character or newline rejects the whole header first, then the shape is
    // checked, then the digits. A tab gets past the first check and fails as a digit. The long
    // total, about 10^20, does not fit in 64 bits.
    const Case cases[] = {
        {"bytes 0-65535/20000000", ContentRange{0, 65535, 20'000'000}, ""},
        {"bytes 5-5/6", ContentRange{5, 5, 6}, ""},
        {"bytes 0-9/*", std::nullopt, "invalid digit found in string"},
        {"bytes 0-9/99999999999999999999", std::nullopt, "number too large to fit in target type"},
        {"bytes  0-9/10", std::nullopt, "invalid digit found in string"},
        {"bytes 0-9/+10", std::nullopt, "invalid digit found in string"},
        {"Bytes 0-9/10", std::nullopt, "Invalid music range"},
        {"bytes 0-9", std::nullopt, "Invalid music range"},
        {"bytes 09/10", std::nullopt, "Invalid music range"},
        {"bytes 0-9/10\x7f", std::nullopt, "Missing music range"},
        {"bytes 0-9/10\n", std::nullopt, "Missing music range"},
        {"bytes 0-9/1\t0", std::nullopt, "invalid digit found in string"},
    };
    for (const Case& c : cases) {
        auto range = parse_content_range(c.value);
        ASSERT_EQ(range.has_value(), c.range.has_value()) << c.value;
        if (range)
            EXPECT_EQ(*range, *c.range);
        else
            EXPECT_EQ(range.error(), c.error) << c.value;
    }
}

TEST(RangeHeader, AsksForSixtyFourKibibytesWithoutOverflow) {
    EXPECT_EQ(range_header(0), "bytes=0-65535");
    EXPECT_EQ(range_header(131072), "bytes=131072-196607");
    // Both ends of a range are inclusive, so a start of 0 ends at 65535. Adding 65535 to max - 10
    // would wrap around, so the end stops at the largest value instead.
    const auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(range_header(max - 10),
              "bytes=" + std::to_string(max - 10) + "-" + std::to_string(max));
}

// A file served in ranges by a fake server, with one response replaced when asked.
struct FakeServer {
    std::vector<std::uint8_t> file;
    // Used for one request only; later requests are answered from the file again.
    std::optional<RangeResponse> next_answer{};
    std::vector<std::string> ranges{};

    // The returned function holds a pointer to this object, so the server must outlive the reader
    // and must not be moved meanwhile.
    RangeFetch fetch() {
        return [this](std::string_view, std::string_view range,
                      std::size_t limit) -> std::expected<RangeResponse, std::string> {
            ranges.emplace_back(range);
            if (next_answer) {
                RangeResponse answer = std::move(*next_answer);
                next_answer.reset();
                return answer;
            }
            // Skips the six characters of "bytes="; the number parser then stops at the dash by
            // itself.
            std::uint64_t first = std::stoull(std::string(range.substr(6)));
            // A range past the end is cut to the last byte, as a real server does. For 150,000
            // bytes, 131072-196607 is answered as 131072-149999.
            std::uint64_t last = std::min<std::uint64_t>(
                std::stoull(std::string(range.substr(range.find('-') + 1))), file.size() - 1);
            RangeResponse r{206,
                            "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                std::to_string(file.size()),
                            {}};
            r.body.assign(file.begin() + static_cast<std::ptrdiff_t>(first),
                          file.begin() + static_cast<std::ptrdiff_t>(last + 1));
            // The header is already written, so a body cut here is shorter than its range claims.
            if (r.body.size() > limit)
                r.body.resize(limit);
            return r;
        };
    }
};

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    // The first term alone repeats every 256 bytes, and 65,536 is a multiple of 256, so each range
    // would look the same. The second term sets them apart: byte 0 is 0 but byte 65536 is 5, and
    // data from the wrong range is noticed.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(RangeReader, ReadsAFileAcrossRangesAndEndsAtItsLength) {
    FakeServer server{pattern(150'000)};
    RangeReader reader("https://h/a", server.fetch(), RadioPcm());
    ASSERT_TRUE(reader.fill());
    EXPECT_EQ(reader.length(), 150'000u);
    std::vector<std::uint8_t> all;
    // 65,536 is not a multiple of 40,000, so the chunks do not line up with the ranges. The loop
    // accepts reads of any length and takes 0 as the end.
    std::vector<std::uint8_t> chunk(40'000);
    while (true) {
        auto n = reader.read(chunk);
        ASSERT_TRUE(n) << n.error();
        if (*n == 0)
            break;
        all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*n));
    }
    EXPECT_EQ(all, server.file);
    // The first range comes from the explicit fill and is not asked for again by the reads.
    // Reaching the end costs no fourth request, because the length is known from the first
    // response.
    EXPECT_EQ(server.ranges, (std::vector<std::string>{"bytes=0-65535", "bytes=65536-131071",
                                                       "bytes=131072-196607"}));
    // Seeking back refetches; seeking to the end is allowed, past it is not.
    ASSERT_TRUE(reader.seek(10));
    std::uint8_t one = 0;
    ASSERT_EQ(reader.read({&one, 1}), 1u);
    EXPECT_EQ(one, server.file[10]);
    // A range starts exactly at the sought byte, not at a multiple of 64 KiB: 10 + 65535 = 65545.
    EXPECT_EQ(server.ranges.back(), "bytes=10-65545");
    EXPECT_TRUE(reader.seek(150'000));
    EXPECT_EQ(reader.read({&one, 1}), 0u);
    EXPECT_FALSE(reader.seek(150'001));
    // The refused seek left the position where the previous one had put it.
    EXPECT_EQ(reader.position(), 150'000u);
}

TEST(RangeReader, RefusesResponsesThatBreakTheRangeRules) {
    auto body = [](std::size_t n) { return std::vector<std::uint8_t>(n, 1); };
    struct Case {
        const char* name;
        RangeResponse answer;
        std::string error;  // empty: accepted
    };
    // Each answer breaks one rule for a request starting at byte 0, and the accepted ones sit
    // right on a limit: a file of 20,000,000 bytes passes and one more byte does not. "Truncated
    // music range" stands for any body whose length differs from its header, so 101 bytes for a
    // range of 100 gives it too.
    const Case cases[] = {
        {"whole file", {200, std::nullopt, body(300)}, "Radio server did not honor byte range"},
        {"no header", {206, std::nullopt, body(10)}, "Missing music range"},
        {"star total", {206, "bytes 0-9/*", body(10)}, "invalid digit found in string"},
        {"too long a file", {206, "bytes 0-9/20000001", body(10)}, "Unbounded music response"},
        {"longest file", {206, "bytes 0-9/20000000", body(10)}, ""},
        {"elsewhere", {206, "bytes 1-10/300", body(10)}, "Unbounded music response"},
        {"backwards", {206, "bytes 9-0/300", body(10)}, "Unbounded music response"},
        {"past the end", {206, "bytes 0-300/300", body(301)}, "Unbounded music response"},
        {"over 64 KiB", {206, "bytes 0-65536/99999", body(65537)}, "Unbounded music response"},
        {"short body", {206, "bytes 0-199/300", body(100)}, "Truncated music range"},
        {"long body", {206, "bytes 0-99/300", body(101)}, "Truncated music range"},
        {"last range", {206, "bytes 0-299/300", body(300)}, ""},
    };
    for (const Case& c : cases) {
        // A new server and reader for each case, so the prepared answer always meets the first
        // request.
        FakeServer server{pattern(300), c.answer};
        RangeReader reader("u", server.fetch(), RadioPcm());
        auto filled = reader.fill();
        if (c.error.empty())
            EXPECT_TRUE(filled) << c.name << ": " << filled.error();
        else
            EXPECT_EQ(filled ? std::string("accepted") : filled.error(), c.error) << c.name;
    }
}

TEST(RangeReader, CancelledBufferFailsBeforeAnyRequest) {
    FakeServer server{pattern(1000)};
    RadioPcm pcm;
    RangeReader reader("u", server.fetch(), pcm);
    ASSERT_TRUE(reader.fill());
    // The reader was given a copy of this buffer, and copies share their state, so cancelling here
    // reaches it.
    pcm.cancel();
    std::vector<std::uint8_t> out(10);
    // Fails although the first fill left 1000 unread bytes: the cancel is checked before held
    // bytes are handed out.
    EXPECT_EQ(reader.read(out).error(), kRangeCancelled);
    EXPECT_EQ(reader.fill().error(), kRangeCancelled);
    EXPECT_EQ(server.ranges.size(), 1u);
}

TEST(RangeReader, TransportErrorsPassThrough) {
    RangeReader reader(
        "u",
        [](std::string_view, std::string_view,
           std::size_t) -> std::expected<RangeResponse, std::string> {
            return std::unexpected(std::string("Timed out"));
        },
        RadioPcm());
    // The text of a failed fetch arrives unchanged, not replaced by one of the reader's own
    // messages.
    EXPECT_EQ(reader.fill().error(), "Timed out");
}

}  // namespace
}  // namespace kovali::radio
