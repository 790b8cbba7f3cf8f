/*
 * Character-level checks for UTF-8 text, used to validate profiles. Control and white-space tests
 * work on decoded code points, while counting only looks at byte patterns.
 */
#include "text_rules.hpp"

#include <algorithm>

#include "kovali/text/utf8.hpp"

namespace kovali::muse {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t character_count(std::string_view text) {
    // Every character has exactly one byte that is not a continuation byte.
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool has_control(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Decoding matters: "É" is C3 89, and its second byte alone would fall in the 7F to 9F
        // range. The call also advances `at`. Tab and newline count as controls.
        const char32_t c = text::next_code_point(text, at);
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
            return true;
    }
    return false;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Decoding moves a copy, so `begin` passes a character only once it proves to be white
        // space.
        std::size_t next = begin;
        if (!is_white_space(text::next_code_point(text, next)))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Steps back to the character's first byte. For "a" followed by U+3000 (E3 80 80), `start`
        // goes from 3 to 1 and `end` becomes 1.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t probe = start;
        if (!is_white_space(text::next_code_point(text, probe)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace kovali::muse
