/*
 * Parses the JSON of one chunk in a single forward pass and writes each value into the record as
 * it is met, without a tree between. The object and array walkers deal with the punctuation and
 * call back a lambda for each member or element, which picks the value reader. These share one
 * cursor, and a failure at any depth returns false through every level without rewinding it, so a
 * reader serves for one attempt. The half-filled chunk is then dropped and the caller gets none.
 */
#include "chunk_reader.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kovali/text/json_plain_run.hpp"

namespace kovali::world_contract::regions::detail {

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Indexed by the number of fraction digits. The table ends at 1e22 because that is the last power
// of ten a double holds exactly: 5^22 is below 2^53, 5^23 is not.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The float the strict binder gives a number literal whose nearest double is `nearest`: that
// double rounded to a float where this is exact, else the literal's own conversion. None where
// the binder maps a range error (never for the literals read here).
std::optional<float> nearest_float(double nearest, const char* begin, const char* end) {
    const double magnitude = std::fabs(nearest);
    // A double has 52 fraction bits and a float 23, so the cast drops the low 29. When those equal
    // 1 << 28 the double lies exactly midway between two floats. The literal may have been
    // slightly above or below before it was rounded to that midpoint, so the cast could pick the
    // wrong neighbour. Off the midpoint, literal and double lie on the same side and the cast is
    // exact.
    constexpr std::uint64_t low_bits = (std::uint64_t{1} << 29) - 1;
    if (magnitude >= 2.0 * std::numeric_limits<float>::min() &&
        magnitude <= 0.5 * std::numeric_limits<float>::max() &&
        (std::bit_cast<std::uint64_t>(nearest) & low_bits) != std::uint64_t{1} << 28) {
        return static_cast<float>(nearest);
    }
    // Zero, very small and very large values arrive here as well as midpoints, since the range
    // test above keeps only magnitudes well inside the normal floats.
    float result = 0;
    const auto [stop, ec] = std::from_chars(begin, end, result);
    if (ec != std::errc() || stop != end)
        return std::nullopt;
    return result;
}

// Borrows the bytes, which must outlive the reader. The string and number methods expect the
// cursor on the first byte of their value; object() and array() skip the white space before they
// call back.
class PlainReader {
  public:
    explicit PlainReader(std::string_view bytes)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool chunk(WorldChunk& out) {
        std::uint8_t seen = 0;
        const bool ok = object([&](std::string_view key) {
            if (key == "placements")
                return once(seen, 0) && placements(out.placements);
            if (key == "id")
                return once(seen, 1) && string(out.id);
            if (key == "key")
                return once(seen, 2) && chunk_key(out.key);
            if (key == "world_id")
                return once(seen, 3) && string(out.world_id);
            if (key == "revision")
                return once(seen, 4) && string(out.revision);
            if (key == "schema_version") {
                std::uint64_t v = 0;
                if (!once(seen, 5) || !unsigned_integer(UINT32_MAX, v))
                    return false;
                out.schema_version = static_cast<std::uint32_t>(v);
                return true;
            }
            return false;
        });
        // 0x3F is bits 0 to 5, one for each key above, so a missing key fails here while the order
        // of the keys is free.
        if (!ok || seen != 0x3F)
            return false;
        skip_space();
        // White space may follow the closing brace, but nothing else.
        return at_ == end_;
    }

  private:
    // Marks field `bit` read; false when it was read already.
    static bool once(std::uint8_t& seen, int bit) {
        // The mask has eight bits, so `bit` must be 0 to 7. With `seen` at 0b01, bit 1 makes it
        // 0b11, and a second bit 1 returns false.
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        if (seen & mask)
            return false;
        seen |= mask;
        return true;
    }

    void skip_space() {
        if (at_ == end_ || !space(*at_))
            return;
#if defined(__SSE2__)
        // Padding can be long: 16 bytes at a time.
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i newline = _mm_set1_epi8('\n');
        const __m128i ret = _mm_set1_epi8('\r');
        const __m128i tab = _mm_set1_epi8('\t');
        // Loads only while 16 bytes remain, so no load reads past the end; the byte loop below
        // takes the rest.
        while (end_ - at_ >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at_));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, newline)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, ret), _mm_cmpeq_epi8(bytes, tab)));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
            if (mask != 0xFFFFu) {
                // The lowest mask bit is the first byte, so the count of trailing ones is the
                // length of the blank run: three spaces and a quote give ...0111 and move the
                // cursor by 3.
                at_ += std::countr_one(mask);
                return;
            }
            at_ += 16;
        }
#endif
        while (at_ < end_ && space(*at_))
            ++at_;
    }

    bool take(char c) {
        skip_space();
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    // "{" then members, each read by `member(key)` with the reader at its value, then "}".
    template <class Member>
    bool object(Member&& member) {
        if (!take('{'))
            return false;
        skip_space();
        if (at_ < end_ && *at_ == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            std::string_view key;
            if (!plain_string(key) || !take(':'))
                return false;
            skip_space();
            // The callback must consume the whole value, because the next byte after white space
            // has to be a comma or the closing brace.
            if (!member(key))
                return false;
            skip_space();
            if (at_ == end_)
                return false;
            const char c = *at_++;
            if (c == '}')
                return true;
            // After a comma the loop demands another key, so {"x":1,} fails when plain_string()
            // meets the brace.
            if (c != ',')
                return false;
        }
    }

    // "[" then elements, each read by `element()`, then "]".
    template <class Element>
    bool array(Element&& element) {
        if (!take('['))
            return false;
        skip_space();
        if (at_ < end_ && *at_ == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            // An element is required after each comma, so a trailing comma fails here on the "]".
            if (!element())
                return false;
            skip_space();
            if (at_ == end_)
                return false;
            const char c = *at_++;
            if (c == ']')
                return true;
            if (c != ',')
                return false;
        }
    }

    // A string of printable ASCII without escapes, at the reader.
    bool plain_string(std::string_view& out) {
        if (at_ == end_ || *at_ != '"')
            return false;
        const char* body = at_ + 1;
        const char* p = json::plain_run(body, end_);
        // The run has to stop at the closing quote; stopping at any other byte, or at the end of
        // the input, gives up.
        if (p == end_ || *p != '"')
            return false;
        // A view into the input, not a copy. That is enough for comparing keys; string() copies
        // the text for values the chunk keeps.
        out = std::string_view(body, static_cast<std::size_t>(p - body));
        at_ = p + 1;
        return true;
    }

    bool string(std::string& out) {
        std::string_view text;
        if (!plain_string(text))
            return false;
        out.assign(text);
        return true;
    }

    // Digits of an integer part: "0" or a non-zero digit and up to 17 more. The count of
    // digits read, 0 when there are none or too many.
    int integer_part(std::uint64_t& value) {
        if (at_ == end_ || !digit(*at_))
            return 0;
        value = static_cast<std::uint64_t>(*at_++ - '0');
        int digits = 1;
        // JSON allows no leading zeros: "0" counts as one digit, while "07" returns 0, which
        // callers take as failure.
        if (value == 0)
            return at_ < end_ && digit(*at_) ? 0 : 1;
        while (at_ < end_ && digit(*at_)) {
            // At most 18 digits keeps the value below 10^18, so callers can cast it to a signed
            // 64-bit integer and negate it without overflow.
            if (++digits > 18)
                return 0;
            value = value * 10 + static_cast<std::uint64_t>(*at_++ - '0');
        }
        return digits;
    }

    // Neither a fraction nor an exponent follows.
    bool integer_ends() const {
        return at_ == end_ || (*at_ != '.' && *at_ != 'e' && *at_ != 'E');
    }

    bool unsigned_integer(std::uint64_t max, std::uint64_t& out) {
        std::uint64_t value = 0;
        if (integer_part(value) == 0 || !integer_ends() || value > max)
            return false;
        out = value;
        return true;
    }

    bool signed_integer(std::int64_t min, std::int64_t max, std::int64_t& out) {
        const bool negative = at_ < end_ && *at_ == '-';
        if (negative)
            ++at_;
        std::uint64_t magnitude = 0;
        if (integer_part(magnitude) == 0 || !integer_ends())
            return false;
        const auto value = static_cast<std::int64_t>(magnitude);
        out = negative ? -value : value;
        // `out` is already written when the range test fails, so callers may use it only after
        // true.
        return out >= min && out <= max;
    }

    // A number without an exponent, converted the way the strict reader and its binder do:
    // the nearest double of the literal, then the float.
    bool float_number(float& out) {
        // Kept at the sign, since the from_chars calls below convert the literal from its start.
        const char* start = at_;
        const bool negative = at_ < end_ && *at_ == '-';
        if (negative)
            ++at_;
        std::uint64_t mantissa = 0;
        const int integer_digits = integer_part(mantissa);
        if (integer_digits == 0)
            return false;
        double nearest = 0;
        if (at_ < end_ && *at_ == '.') {
            ++at_;
            // JSON needs a digit after the point, so "1." is refused.
            if (at_ == end_ || !digit(*at_))
                return false;
            int digits = integer_digits;
            int power = 0;
            while (at_ < end_ && digit(*at_)) {
                // Nineteen digits still fit in 64 bits. Later ones are counted and skipped but not
                // stored, and a count above 19 sends the literal to from_chars instead of using
                // the shortened mantissa.
                if (++digits <= 19) {
                    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at_ - '0');
                    --power;
                }
                ++at_;
            }
            if (at_ < end_ && (*at_ == 'e' || *at_ == 'E'))
                return false;
            // For "12.75" the mantissa is 1275 and the power -2, so 1275 / 100 gives 12.75. Above
            // 2^53 the mantissa might not be an exact double, and the division would then be a
            // second rounding.
            if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && power >= -22) {
                // Both operands are exact doubles, so one rounding gives the nearest double.
                const double d = static_cast<double>(mantissa) / kPowersOfTen[-power];
                nearest = negative ? -d : d;
            } else {
                const auto [stop, ec] = std::from_chars(start, at_, nearest);
                if (ec != std::errc() || stop != at_)
                    return false;
            }
        } else {
            // The point was handled above, so only an exponent can fail this.
            if (!integer_ends())
                return false;
            // Integers keep their kind, and their nearest double is the integer's.
            const auto value = static_cast<std::int64_t>(mantissa);
            nearest = negative ? static_cast<double>(-value) : static_cast<double>(mantissa);
        }
        const std::optional<float> f = nearest_float(nearest, start, at_);
        if (!f)
            return false;
        out = *f;
        return true;
    }

    bool chunk_key(ChunkKey& out) {
        std::uint8_t seen = 0;
        const bool ok = object([&](std::string_view key) {
            std::int64_t v = 0;
            const int bit = key == "x" ? 0 : key == "z" ? 1 : -1;
            // The test for -1 must come before once(), which would otherwise shift by a negative
            // count.
            if (bit < 0 || !once(seen, bit) || !signed_integer(INT32_MIN, INT32_MAX, v))
                return false;
            (bit == 0 ? out.x : out.z) = static_cast<std::int32_t>(v);
            return true;
        });
        return ok && seen == 0x3;
    }

    bool translation(Vec3& out) {
        float xyz[3] = {};
        int count = 0;
        // The count is tested before it is used as an index, so a fourth number fails without
        // being written past the array. Fewer than three pass here and fail on the count below.
        const bool ok = array([&] { return count < 3 && float_number(xyz[count++]); });
        if (!ok || count != 3)
            return false;
        out = {xyz[0], xyz[1], xyz[2]};
        return true;
    }

    bool placement(Placement& out) {
        std::uint8_t seen = 0;
        const bool ok = object([&](std::string_view key) {
            if (key == "asset_id")
                return once(seen, 0) && string(out.asset_id);
            if (key == "translation")
                return once(seen, 1) && translation(out.translation);
            std::uint64_t v = 0;
            if (key == "id") {
                if (!once(seen, 2) || !unsigned_integer(UINT32_MAX, v))
                    return false;
                out.id = static_cast<std::uint32_t>(v);
                return true;
            }
            if (key == "yaw_quarters") {
                // Takes whatever fits the field, such as 200; the limit of 0..3 is not tested
                // here.
                if (!once(seen, 3) || !unsigned_integer(UINT8_MAX, v))
                    return false;
                out.yaw_quarters = static_cast<std::uint8_t>(v);
                return true;
            }
            return false;
        });
        return ok && seen == 0xF;
    }

    bool placements(std::vector<Placement>& out) {
        out.clear();
        // The reference from emplace_back is used up before the next element is added, so growth
        // of the vector cannot leave it dangling.
        return array([&] { return placement(out.emplace_back()); });
    }

    // Next unread byte. It never passes `end_`, and each read through it must first be tested
    // against that end.
    const char* at_;
    const char* end_;
};

}  // namespace

// Tests form and integer width only: a schema_version of 9 or an empty id is returned as read, so
// the values still need validating.
std::optional<WorldChunk> read_plain_chunk(std::string_view bytes) {
    WorldChunk chunk;
    PlainReader reader(bytes);
    if (!reader.chunk(chunk))
        return std::nullopt;
    return chunk;
}

}  // namespace kovali::world_contract::regions::detail
