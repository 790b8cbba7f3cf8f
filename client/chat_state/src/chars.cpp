/*
 * Walks UTF-8 text one character at a time to measure it, cut it and find white space in it. The
 * forward walks all go through decode, so count, prefix_bytes and the two space searches agree on
 * where characters begin, even in malformed text. trim also steps backwards, and decodes forwards
 * again to confirm each step.
 */
#include "chars.hpp"

#include "kovali/text/utf8.hpp"

namespace kovali::chat_state::chars {
namespace {

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The start of the character that ends at `end`: back over continuation bytes, at most three.
std::size_t previous_start(std::string_view text, std::size_t end) {
    // Needs `end` above zero, or the subtraction wraps; trim calls it only while end > begin.
    std::size_t at = end - 1;
    while (at > 0 && end - at < 4 && is_continuation(text[at]))
        --at;
    return at;
}

// Decodes the character at position (advancing it); a malformed sequence yields U+FFFD.
char32_t decode(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    char32_t c = text::next_code_point(text, position);
    // A rejected sequence gives up just its first byte, however far next_code_point moved, so the
    // walk resumes at the very next byte.
    if (!text::is_valid_utf8(text.substr(start, position - start))) {
        position = start + 1;
        return U'\uFFFD';
    }
    return c;
}

}  // namespace

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::size_t count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); ++n)
        decode(text, at);
    return n;
}

std::size_t prefix_bytes(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n && at < text.size(); ++i)
        decode(text, at);
    return at;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_space(decode(text, next)))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_start(text, end);
        std::size_t next = start;
        // The decode must land exactly on `end`. With a space followed by a stray 0x80, the
        // backward step reaches the space but the decode stops one byte short, so the stray byte
        // stays in the text.
        if (start < begin || !is_space(decode(text, next)) || next != end)
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

Span first_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = at;
        if (is_space(decode(text, next)))
            return {at, next};
        at = next;
    }
    return {};
}

Span last_space(std::string_view text) {
    Span found;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = at;
        if (is_space(decode(text, next)))
            found = {at, next};
        at = next;
    }
    return found;
}

}  // namespace kovali::chat_state::chars
