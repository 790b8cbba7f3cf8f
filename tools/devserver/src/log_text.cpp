/*
 * Cuts the text to a byte count, then masks characters one by one, so the length never grows; the
 * lowest character let through decides whether spaces survive.
 */
#include "log_text.hpp"

namespace devserver {
namespace {

std::string shown(std::string_view text, std::size_t most, char lowest) {
    std::string out(text.substr(0, most));
    for (char& c : out)
        if (c < lowest || c > '~' || c == '"')
            c = '?';
    return out;
}

}  // namespace

std::string log_quoted(std::string_view text, std::size_t most) {
    return shown(text, most, ' ');
}

std::string log_word(std::string_view text, std::size_t most) {
    return shown(text, most, '!');
}

}  // namespace devserver
