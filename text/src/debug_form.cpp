#include "kovali/text/debug_form.hpp"

#include <fmt/format.h>

#include "kovali/text/utf8.hpp"

namespace kovali::text {

namespace {

bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    return !(c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
             (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF);
}

}  // namespace

std::string debug_form(std::string_view raw) {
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

}  // namespace kovali::text
