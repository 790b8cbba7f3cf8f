/*
 * Counts, cuts and trims UTF-8 text by character; the cutting and trimming functions return views
 * into the caller's bytes, so nothing is copied.
 */
#include "kovali/text/chars.hpp"

#include "kovali/text/char_class.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::text {

namespace {

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text) {
        count += is_continuation(byte) ? 0 : 1;
    }
    return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        // Only lead bytes use up count, so the cut falls before a whole character. For "aéb" and
        // 2, 'a' and 'é' bring count to 0 and the loop stops at 'b', offset 3.
        if (!is_continuation(text[at]) && count-- == 0) {
            break;
        }
    }
    return text.substr(0, at);
}

std::string_view trim_start(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Decoding advances a copy, so `at` stays before the first character that is kept.
        std::size_t next = at;
        if (!is_whitespace(next_code_point(text, next))) {
            break;
        }
        at = next;
    }
    return text.substr(at);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Finds the last character's lead byte, since decoding only runs forwards.
        std::size_t start = end - 1;
        while (start > 0 && is_continuation(text[start])) {
            --start;
        }
        std::size_t at = start;
        if (!is_whitespace(next_code_point(text, at))) {
            break;
        }
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

}  // namespace kovali::text
