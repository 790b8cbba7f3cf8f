/*
 * Finds character boundaries in UTF-8 text and decodes it, either a whole byte string with
 * replacements or one code point at a time. decode_lossy asks valid_sequence_length whether the
 * bytes at an index can be copied, and only when that returns 0 does it ask invalid_run how many
 * bytes one U+FFFD stands for. The boundary functions and next_code_point do not validate; they go
 * by the bit patterns of lead and continuation bytes.
 */
#include "kovali/text/utf8_boundary.hpp"

namespace kovali::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid sequence starting at position, or 0 when it is invalid. The second
// byte's range rules out overlong forms, surrogates and code points above U+10FFFF.
std::size_t valid_sequence_length(std::string_view text, std::size_t position) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(position);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The bounds test comes first, so a sequence cut off by the end of the view is refused before
    // its second byte is read.
    if (position + 1 >= text.size() || at(position + 1) < low || at(position + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (position + i >= text.size() || !is_continuation(at(position + i))) return 0;
    }
    return length;
}

// How many bytes from position form the maximal prefix of a valid sequence (at least 1).
std::size_t invalid_run(std::string_view text, std::size_t position) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(position);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    // The lead byte counts even if nothing after it fits, so decode_lossy moves forward. E2 8C 41
    // gives 2 and leaves 41 to be decoded as a letter; ED A0 80 gives 1, because A0 is above the
    // 9F limit.
    std::size_t run = 1;
    if (position + 1 < text.size() && at(position + 1) >= low && at(position + 1) <= high) {
        run = 2;
        while (run < length && position + run < text.size() && is_continuation(at(position + run))) {
            ++run;
        }
    }
    return run;
}

}  // namespace

std::size_t floor_char_boundary(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    // In the bytes 61 C3 9F a limit of 2 lands on 9F and steps back to 1.
    std::size_t at = limit;
    while (at > 0 && is_continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

std::size_t ceil_char_boundary(std::string_view text, std::size_t position) {
    std::size_t at = position;
    while (at < text.size() && is_continuation(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    // A first estimate, not a cap: one invalid byte becomes three bytes of output.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (const std::size_t n = valid_sequence_length(bytes, i); n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += invalid_run(bytes, i);
        }
    }
    return out;
}

// The position must be below text.size(), because the lead byte is read without a check.
char32_t next_code_point(std::string_view text, std::size_t& position) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(position);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (position + length > text.size()) length = text.size() - position;
    // The shift leaves the payload bits of the lead byte: 1F for two bytes, 0F for three, 07 for
    // four. E2 8C AB starts as 2 and grows to 8C, then to 232B.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (at(position + i) & 0x3F);
    position += length;
    return value;
}

}  // namespace kovali::text
