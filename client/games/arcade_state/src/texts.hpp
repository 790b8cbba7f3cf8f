#pragma once
// Texts from the server shaped for the screen: cut by characters, never inside one.

#include <cstddef>
#include <string>
#include <string_view>

namespace kovali::arcade_texts {

// The first `count` characters; invalid UTF-8 is repaired first.
std::string first_chars(std::string_view text, std::size_t count);

// The text without control characters (U+0000 to U+001F, U+007F to U+009F), then cut to its
// first `count` characters; invalid UTF-8 is repaired first.
std::string printable_prefix(std::string_view text, std::size_t count);

}  // namespace kovali::arcade_texts
