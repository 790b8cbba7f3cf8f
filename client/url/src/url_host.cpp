/*
 * Turns the host text of a URL into its serialized form or an error text. parse_host() chooses the
 * route: bracketed text goes to parse_ipv6(), hosts of schemes that are not special are just
 * checked and encoded, and the rest is percent-decoded, converted to ASCII and checked again. A
 * domain whose last label looks like a number must then be an IPv4 address. The helpers share no
 * state and pass strings along.
 */
#include <idn2.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovali/text/utf8.hpp"
#include "url_parts.hpp"

// The URL Standard's host parsing: IPv4 and IPv6 addresses, domains and opaque hosts.
namespace kovali::url::detail {
namespace {

constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
constexpr std::string_view invalid_idn = "invalid international domain name";
constexpr std::string_view invalid_domain_character = "invalid domain character";

std::string percent_decode(std::string_view input) {
    std::string out;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The bounds test makes sure both digits exist: "%41" gives 4 * 16 + 1 = 65, an 'A', while
        // "%zz" or a '%' near the end stays as written.
        if (input[i] == '%' && i + 2 < input.size() && is_hex(input[i + 1]) &&
            is_hex(input[i + 2])) {
            out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

bool forbidden_host(char c) {
    static constexpr char forbidden[] = "\0\t\n\r #/:<>?@[\\]^|";
    // The length is given explicitly because the list starts with a NUL; a plain C string would
    // end there and be empty. The subtraction drops the terminator.
    return std::string_view(forbidden, sizeof forbidden - 1).find(c) != std::string_view::npos;
}
// A '%' still present after decoding is refused, so "%2541", which decodes to "%41", is not
// decoded a second time.
bool forbidden_domain(char c) {
    const auto u = static_cast<unsigned char>(c);
    return forbidden_host(c) || u < 0x20 || c == '%' || u == 0x7F;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    // There is at least one part, even for empty text, so callers may use back(). Empty parts are
    // kept: "a..b" gives three.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// IPv4 number parser: decimal, "0x" hexadecimal or "0" octal; saturates far above 2^32.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    unsigned radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        // A bare "0x" leaves no digits and counts as 0.
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        // "010" is 8, while "08" is no number, as 8 is not an octal digit.
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (radix == 16 && is_hex(c)) {
            digit = static_cast<unsigned>(hex_value(c));
        } else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        // Growth stops above 2^40, so a long text cannot wrap round to a small, valid-looking
        // value. Later digits are still checked.
        value = value > (std::uint64_t{1} << 40) ? value : value * radix + digit;
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    auto parts = split(domain, '.');
    // One trailing dot is ignored, so "1.2.3.4." still counts as an address.
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    // Digits alone are enough: "09" is not a valid octal number, yet it has to reach parse_ipv4()
    // and fail there instead of passing as a domain.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_ipv4(std::string_view input) {
    auto parts = split(input, '.');
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return fail(invalid_ipv4);
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = ipv4_number(part);
        if (!number)
            return fail(invalid_ipv4);
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return fail(invalid_ipv4);
    }
    // The last number fills all the bytes the others leave: below 2^32 when alone, below 2^24
    // after one other, below 2^8 as the fourth. "127.1" is 127 * 2^24 + 1, which is written as
    // 127.0.0.1.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
        return fail(invalid_ipv4);
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    // The index just after the "::"; a second "::" fails because this is already set. The "::"
    // itself takes one piece.
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Past the end this gives a NUL, which could also be a real character, so done() tells the two
    // apart.
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto done = [&] { return p >= input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return fail(invalid_ipv6);
        p += 2;
        compress = ++piece;
    }
    while (!done()) {
        if (piece == 8)
            return fail(invalid_ipv6);
        // The colon after a piece is consumed further down, so one met here is the second of a
        // "::".
        if (at(p) == ':') {
            if (compress)
                return fail(invalid_ipv6);
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four digits keep the value within 16 bits; a fifth one fails below as an
        // unexpected character.
        while (length < 4 && !done() && is_hex(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && !done()) {
            // An IPv4 address in the last two pieces.
            if (length == 0)
                return fail(invalid_ipv6);
            // The digits were read as hexadecimal, so step back and read them again as decimal.
            p -= length;
            if (piece > 6)
                return fail(invalid_ipv6);
            int numbers_seen = 0;
            while (!done()) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail(invalid_ipv6);
                    }
                }
                if (done() || !is_digit(at(p)))
                    return fail(invalid_ipv6);
                while (!done() && is_digit(at(p))) {
                    const unsigned number = static_cast<unsigned>(at(p) - '0');
                    if (!ipv4_piece) {
                        // A piece that began with 0 may not go on, so "01" fails.
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return fail(invalid_ipv6);
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255)
                        return fail(invalid_ipv6);
                    ++p;
                }
                // Two numbers share a piece: 192 and then 168 give 192 * 256 + 168 = 0xc0a8. That
                // is why the piece moves on after the second and the fourth.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece;
            }
            if (numbers_seen != 4)
                return fail(invalid_ipv6);
            break;
        } else if (at(p) == ':' && !done()) {
            ++p;
            if (done())
                return fail(invalid_ipv6);
        } else if (!done()) {
            return fail(invalid_ipv6);
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces after the "::" to the end and leaves zeros in the gap. For "::1", piece
        // is 2 and compress is 1, so one swap takes the 1 from index 1 to index 7.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail(invalid_ipv6);
    }

    // Serialization: the first longest run of two or more zero pieces becomes "::".
    std::optional<std::size_t> zeros_start;
    // Starting at 1 keeps a single zero from being shortened, and the strict comparison below
    // keeps the first of two equal runs.
    std::size_t zeros_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        if (j - i > zeros_length) {
            zeros_start = i;
            zeros_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0)
            continue;
        ignore_zero = false;
        if (zeros_start == i) {
            // Past index 0 the piece before has already written its colon, so one more makes the
            // "::". The pieces 1:0:0:2:0:0:0:3 come out as "1:0:0:2::3".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Leading zeros are left out, but the last digit is kept, so a zero piece prints "0".
            if (leading && digit == 0 && shift != 0)
                continue;
            leading = false;
            out += digits[digit];
        }
        if (i != 7)
            out += ':';
    }
    return out + "]";
}

// Domain to ASCII. Plain ASCII labels need only lower-casing; anything else (non-ASCII text and
// "xn--" labels, whose Punycode must be checked) goes through libidn2's UTS #46 processing.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
    std::string lowered;
    bool ascii = true;
    for (char c : domain) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        lowered += lower(c);
    }
    bool punycode = false;
    for (auto label : split(lowered, '.'))
        punycode = punycode || label.starts_with("xn--");
    if (ascii && !punycode)
        return lowered;

    char* output = nullptr;
    const int result =
        idn2_lookup_u8(reinterpret_cast<const uint8_t*>(lowered.c_str()),
                       reinterpret_cast<uint8_t**>(&output), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (result != IDN2_OK)
        return fail(invalid_idn);
    // The library allocated the buffer, so the text is copied before idn2_free() releases it.
    std::string converted(output);
    idn2_free(output);
    if (converted.empty())
        return fail(invalid_idn);
    return converted;
}

}  // namespace

std::expected<std::string, std::string> parse_host(std::string_view input, bool special) {
    if (input.starts_with('[')) {
        if (!input.ends_with(']'))
            return fail(invalid_ipv6);
        // Empty brackets fail there too, since no piece is read.
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (!special) {
        // Opaque host.
        for (char c : input) {
            // Escapes stay encoded on this route, and numbers are not read as IPv4.
            if (forbidden_host(c))
                return fail(invalid_domain_character);
        }
        std::string out;
        append_encoded(out, input, c0_control_set);
        return out;
    }
    const std::string domain = percent_decode(input);
    // Invalid UTF-8 decodes to U+FFFD, which domain to ASCII refuses.
    if (!text::is_valid_utf8(domain))
        return fail(invalid_idn);
    auto ascii = domain_to_ascii(domain);
    if (!ascii)
        return ascii;
    // Decoding and conversion can both bring in new characters, so the check runs on the final
    // text.
    for (char c : *ascii) {
        if (forbidden_domain(c))
            return fail(invalid_domain_character);
    }
    if (ends_in_a_number(*ascii))
        return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace kovali::url::detail
