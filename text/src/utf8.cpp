#include "kovali/text/utf8.hpp"

#include <cstdint>

namespace kovali::text {
namespace {

bool is_continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// What a lead byte allows: the sequence length and the range of the second byte, which
// excludes overlong forms, surrogates and values above U+10FFFF (Unicode table 3-7); later
// bytes are always 80..BF. Length 0 for a byte that cannot start a sequence.
struct LeadRule {
    std::size_t length;
    std::uint8_t low;
    std::uint8_t high;
};

LeadRule lead_rule(std::uint8_t lead) {
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, static_cast<std::uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<std::uint8_t>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, static_cast<std::uint8_t>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<std::uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {0, 0, 0};
}

// How many bytes from position form a valid sequence (0 when invalid) or, for an invalid one,
// its maximal valid prefix (at least 1).
std::size_t scan(std::string_view text, std::size_t position, bool& valid) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const LeadRule rule = lead_rule(at(position));
    valid = false;
    if (rule.length == 1) {
        valid = true;
        return 1;
    }
    if (rule.length == 0)
        return 1;
    if (position + 1 >= text.size() || at(position + 1) < rule.low ||
        at(position + 1) > rule.high) {
        return 1;
    }
    std::size_t run = 2;
    while (run < rule.length && position + run < text.size() &&
           is_continuation(at(position + run))) {
        ++run;
    }
    valid = run == rule.length;
    return run;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool valid;
        i += scan(bytes, i, valid);
        if (!valid)
            return false;
    }
    return true;
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool valid;
        const std::size_t n = scan(bytes, i, valid);
        if (valid) {
            out.append(bytes.substr(i, n));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += n;
    }
    return out;
}

std::size_t floor_char_boundary(std::string_view text, std::size_t limit) {
    if (limit >= text.size())
        return text.size();
    std::size_t at = limit;
    while (at > 0 && is_continuation(static_cast<std::uint8_t>(text[at])))
        --at;
    return at;
}

std::size_t ceil_char_boundary(std::string_view text, std::size_t position) {
    std::size_t at = position;
    while (at < text.size() && is_continuation(static_cast<std::uint8_t>(text[at])))
        ++at;
    return at;
}

char32_t next_code_point(std::string_view text, std::size_t& position) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = at(position);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (position + length > text.size())
        length = text.size() - position;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (at(position + i) & 0x3F);
    position += length;
    return value;
}

}  // namespace kovali::text
