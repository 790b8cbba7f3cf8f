#pragma once

// Details shared by the URL parser's files.
#include <expected>
#include <string>
#include <string_view>

namespace kovali::url::detail {

using Failure = std::unexpected<std::string>;
inline Failure fail(std::string_view text) {
    return Failure(std::string(text));
}

inline bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int hex_value(char c) {
    if (is_digit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}
inline char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Percent-encode sets work on bytes: a byte above 0x7E is part of a non-ASCII code point.
inline bool c0_control_set(unsigned char c) {
    return c < 0x20 || c > 0x7E;
}
inline void append_encoded(std::string& out, std::string_view input,
                           bool (*in_set)(unsigned char)) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        if (in_set(c)) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += ch;
        }
    }
}

// Host parser: a bracketed IPv6 address, an opaque host (not special) or a domain, which goes
// through percent-decoding, domain to ASCII and the IPv4 parser when it ends in a number.
std::expected<std::string, std::string> parse_host(std::string_view input, bool special);

}  // namespace kovali::url::detail
