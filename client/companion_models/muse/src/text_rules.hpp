#pragma once
// Character rules of the companion's texts, on valid UTF-8 (the JSON reader guarantees it).

#include <cstddef>
#include <string_view>

namespace kovali::muse {

// Unicode scalar values in the text.
std::size_t character_count(std::string_view text);

// Whether the text holds a control character: U+0000 to U+001F or U+007F to U+009F.
bool has_control(std::string_view text);

// The text without Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace kovali::muse
