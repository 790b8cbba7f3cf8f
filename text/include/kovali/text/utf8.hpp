#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovali::text {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end.
bool is_valid_utf8(std::string_view bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD (one per maximal invalid
// subpart, as the Unicode standard recommends).
std::string decode_lossy(std::string_view bytes);

// The largest character boundary at or below limit bytes: a multi-byte character that would
// straddle the limit is left out whole.
std::size_t floor_char_boundary(std::string_view text, std::size_t limit);

// The first character boundary at or after position.
std::size_t ceil_char_boundary(std::string_view text, std::size_t position);

// Decodes the character at position of valid UTF-8 text and advances position past it.
char32_t next_code_point(std::string_view text, std::size_t& position);

}  // namespace kovali::text
