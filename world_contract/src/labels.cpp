// The two display-label rules: presentation labels count code points, region labels bytes.
#include <cstdint>
#include <string_view>

#include "kovali/text/utf8.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/presentation.hpp"

namespace kovali::world_contract {

namespace {

// The Unicode White_Space property.
bool white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

bool control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

struct LabelScan {
    std::size_t code_points = 0;
    bool has_control = false;
    bool has_non_space = false;
};

LabelScan scan(std::string_view text) {
    LabelScan s;
    std::size_t at = 0;
    while (at < text.size()) {
        // Label texts come from the JSON reader, which refuses invalid UTF-8.
        char32_t cp = kovali::text::next_code_point(text, at);
        ++s.code_points;
        if (control(cp))
            s.has_control = true;
        if (!white_space(cp))
            s.has_non_space = true;
    }
    return s;
}

}  // namespace

bool presentation::label(std::string_view text) {
    LabelScan s = scan(text);
    return s.has_non_space && s.code_points <= 160 && !s.has_control;
}

bool regions::label(std::string_view text) {
    if (text.size() > 256)
        return false;
    LabelScan s = scan(text);
    return s.has_non_space && !s.has_control;
}

}  // namespace kovali::world_contract
