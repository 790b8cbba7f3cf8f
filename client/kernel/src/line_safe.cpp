#include "kovali/kernel/line_safe.hpp"

#include "kovali/text/debug_form.hpp"

namespace kovali::mission_visuals {

std::string line_safe(std::string_view text) {
    // The debug form without its quotes: ordinary ids come out unchanged.
    const std::string quoted = text::debug_form(text);
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace kovali::mission_visuals
