#pragma once
// Character-level helpers for chat text: lengths, cuts and trimming count Unicode scalar values,
// not bytes. The texts are UTF-8; an invalid byte counts as one character of its own.

#include <cstddef>
#include <string_view>

namespace kovali::chat_state::chars {

// U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);
// The Unicode White_Space characters.
bool is_space(char32_t c);

std::size_t count(std::string_view text);
// The byte length of the first `n` characters (the whole text when it is shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t n);
// The text without white space at either end.
std::string_view trim(std::string_view text);

// Where a white space character starts and the byte just past it.
struct Span {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    bool found() const { return begin != std::string_view::npos; }
};
Span first_space(std::string_view text);
Span last_space(std::string_view text);

}  // namespace kovali::chat_state::chars
