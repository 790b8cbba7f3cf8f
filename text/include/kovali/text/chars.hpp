#pragma once
// Counting, cutting and trimming valid UTF-8 text by characters (code points), never by bytes,
// so a cut never splits a character.

#include <cstddef>
#include <string_view>

namespace kovali::text {

// The number of characters.
std::size_t char_count(std::string_view text);

// The first `count` characters (all of them when there are fewer).
std::string_view first_chars(std::string_view text, std::size_t count);

// The text without the Unicode white space (is_whitespace) at its start, end or both.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace kovali::text
