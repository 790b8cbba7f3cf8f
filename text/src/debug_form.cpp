/*
 * Renders strings, optionals and floats in an unambiguous, quoted and escaped form for display.
 * The optional and position forms are built on the string and float ones.
 */
#include "kovali/text/debug_form.hpp"

#include <cmath>

#include <fmt/format.h>

#include "kovali/text/utf8.hpp"

namespace kovali::text {

namespace {

// Refuses control characters and invisible ones such as the soft hyphen, zero-width characters,
// direction marks and the byte order mark, which a reader could not see in the output.
bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    return !(c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
             (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF);
}

}  // namespace

std::string debug_form(std::string_view raw) {
    // Decoding needs valid UTF-8, so malformed bytes show up as U+FFFD.
    const std::string valid = decode_lossy(raw);
    const std::string_view text = valid;
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t c = next_code_point(text, at);
        switch (c) {
            case U'"':
                out += "\\\"";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\0':
                out += "\\0";
                break;
            default:
                if (printable(c))
                    out.append(text.substr(start, at - start));
                else
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
    out += '"';
    return out;
}

// The inner quotes keep a present text "None", shown as Some("None"), apart from an absent one.
std::string debug_optional(std::optional<std::string_view> text) {
    return text ? "Some(" + debug_form(*text) + ")" : std::string("None");
}

std::string debug_optional(std::optional<std::uint32_t> number) {
    return number ? fmt::format("Some({})", *number) : std::string("None");
}

std::string debug_float(float number) {
    // NaN and infinity are handled first, because their text has neither '.' nor 'e' and would get
    // ".0" appended below.
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number < 0 ? "-inf" : "inf";
    std::string out = fmt::format("{}", number);
    // Keeps whole numbers recognisable as floats: 1 becomes 1.0, while 1e+20 already has an
    // exponent and stays.
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

std::string debug_position(float x, float y, float z) {
    return fmt::format("[{}, {}, {}]", debug_float(x), debug_float(y), debug_float(z));
}

}  // namespace kovali::text
