/*
 * Recognizes control characters and finds the first or last white space of UTF-8 text. Both
 * searches share one forward walk over code points, and the visitor's return value decides whether
 * it stops.
 */
#include "chars.hpp"

#include "kovali/text/char_class.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::chat_state::chars {
namespace {

// Calls `visit(span)` for each white space character, in order, until it returns true.
template <class Visit>
void each_space(std::string_view text, Visit visit) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        if (text::is_whitespace(text::next_code_point(text, at)) && visit(Span{start, at}))
            return;
    }
}

}  // namespace

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

Span first_space(std::string_view text) {
    Span found;
    each_space(text, [&](Span s) {
        found = s;
        return true;
    });
    return found;
}

Span last_space(std::string_view text) {
    Span found;
    each_space(text, [&](Span s) {
        found = s;
        // Going on lets each hit overwrite the one before: "a b c" ends with the span 3 to 4.
        return false;
    });
    return found;
}

}  // namespace kovali::chat_state::chars
