/*
 * Cuts text by characters after making it valid UTF-8, so a multi-byte character is not split. One
 * of the two cuts also leaves out control characters.
 */
#include "texts.hpp"

#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::arcade_texts {

namespace {

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string first_chars(std::string_view text, std::size_t count) {
    if (text::is_valid_utf8(text))
        return std::string(text::first_chars(text, count));
    const std::string repaired = text::decode_lossy(text);
    return std::string(text::first_chars(repaired, count));
}

std::string printable_prefix(std::string_view text, std::size_t count) {
    std::string repaired;
    if (!text::is_valid_utf8(text)) {
        repaired = text::decode_lossy(text);
        // The view now points into repaired, which is declared outside the block so that it
        // outlives the loop.
        text = repaired;
    }
    std::string out;
    std::size_t kept = 0;
    std::size_t position = 0;
    while (position < text.size() && kept < count) {
        const std::size_t start = position;
        // position moves on even when the character is dropped, and a dropped one does not use up
        // count: a, newline, b, c with count 2 gives ab.
        if (is_control(text::next_code_point(text, position)))
            continue;
        out.append(text.substr(start, position - start));
        ++kept;
    }
    return out;
}

}  // namespace kovali::arcade_texts
