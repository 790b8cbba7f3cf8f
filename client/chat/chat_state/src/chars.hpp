#pragma once
// Character helpers of chat text that the text library leaves out: control characters and the
// white space that splits commands from their arguments.

#include <cstddef>
#include <string_view>

namespace kovali::chat_state::chars {

// U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);

// Where a white space character starts and the byte just past it.
struct Span {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    bool found() const { return begin != std::string_view::npos; }
};
// The first and the last Unicode white space character of UTF-8 text.
Span first_space(std::string_view text);
Span last_space(std::string_view text);

}  // namespace kovali::chat_state::chars
