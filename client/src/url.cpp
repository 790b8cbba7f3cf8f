/*
 * Turns address text into a Url record and back. After trimming, parse reads the scheme and picks
 * a route: file, authority, plain path or opaque path. A Parser writes straight into the Url, and
 * authority returns the unread rest for path_start, which ends in the query and fragment. The host
 * has to be settled before the path, because path_state looks at it. Components are stored already
 * encoded, so serialize only joins them; errors come back as fixed texts in std::unexpected.
 */
#include "kovali/client/url.hpp"

#include <idn2.h>

#include <array>
#include <vector>

#include "kovali/text/utf8.hpp"

// The parts of the WHATWG URL Standard's basic URL parser (no base URL, no state override) that
// the client's server addresses need. Comments name the standard's states and steps.
namespace kovali::url {
namespace {

constexpr std::string_view relative_without_base = "relative URL without a base";
constexpr std::string_view empty_host = "empty host";
constexpr std::string_view invalid_port = "invalid port number";
constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
constexpr std::string_view invalid_idn = "invalid international domain name";
constexpr std::string_view invalid_domain_character = "invalid domain character";

using Failure = std::unexpected<std::string>;
// The result converts to std::expected with any value type, so the parsers for hosts, authorities
// and whole URLs share it.
Failure fail(std::string_view text) {
    return Failure(std::string(text));
}

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that passed is_hex. OR with 0x20 folds case: 'F' (0x46) becomes 'f' (0x66),
// which gives 15.
int hex_value(char c) {
    if (is_digit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Expects a lower-case scheme. Special schemes treat a backslash as a slash, run hosts through
// domain and IPv4 handling, and always get a path.
bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

// Without a default (file and unknown schemes) the result is empty and equals no port, so an
// explicit port is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// Percent-encode sets, on bytes: a byte above 0x7E is part of a non-ASCII code point.
bool c0_control_set(unsigned char c) {
    return c < 0x20 || c > 0x7E;
}
bool fragment_set(unsigned char c) {
    return c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
// '#' is encoded here because a raw one would start the fragment when the text is read again.
bool query_set(unsigned char c) {
    return c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool special_query_set(unsigned char c) {
    return query_set(c) || c == '\'';
}
bool path_set(unsigned char c) {
    return query_set(c) || c == '?' || c == '`' || c == '{' || c == '}';
}
// Also covers the marks that split an authority, so a '@' or ':' within a name cannot be taken for
// a delimiter. The range '[' to '^' holds the brackets, the backslash and the caret.
bool userinfo_set(unsigned char c) {
    return path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
           (c >= '[' && c <= '^') || c == '|';
}

// None of the sets contains '%', so existing escapes pass through and are not encoded twice. The
// cast to unsigned keeps bytes above 0x7F positive for the comparisons and the table index: 0xE9
// becomes "%E9".
void append_encoded(std::string& out, std::string_view input, bool (*in_set)(unsigned char)) {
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

// A '%' without two hex digits after it is copied as it is. One pass only: "%2541" gives "%41",
// not "A".
std::string percent_decode(std::string_view input) {
    std::string out;
    for (std::size_t i = 0; i < input.size(); ++i) {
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
    // The explicit length keeps the leading NUL in the set and drops the terminator; a view made
    // from the pointer alone would be empty.
    return std::string_view(forbidden, sizeof forbidden - 1).find(c) != std::string_view::npos;
}
// A '%' that is still there after decoding was not a valid escape, or was itself escaped, and is
// refused in a domain.
bool forbidden_domain(char c) {
    const auto u = static_cast<unsigned char>(c);
    return forbidden_host(c) || u < 0x20 || c == '%' || u == 0x7F;
}

// Returns at least one part, so callers may use back() unchecked. Empty parts are kept: "a..b"
// gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // With no separator left, end is npos and substr cuts the large count to the end of the
        // text.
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
    // "0x" alone leaves no digits and reads as 0. A single "0" is too short for either prefix and
    // stays decimal.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (radix == 16 && is_hex(c)) {
            // Digits must fit the radix: "010" is 8, but "08" is refused.
            digit = static_cast<unsigned>(hex_value(c));
        } else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        // Past 2^40 the value stops growing, so no length of input can overflow it, while the
        // remaining digits are still checked.
        value = value > (std::uint64_t{1} << 40) ? value : value * radix + digit;
    }
    return value;
}

// Decides whether a host must be an IPv4 address. One trailing dot is ignored.
bool ends_in_a_number(std::string_view domain) {
    auto parts = split(domain, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    // All-digit text counts even when it is no valid number, such as "09", so that parse_ipv4
    // refuses it and it does not pass as a domain.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return ipv4_number(last).has_value();
}

// Accepts one to four parts, where the last one fills all the bytes that remain: "127.1" is 127 <<
// 24 plus 1, written as 127.0.0.1.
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
    // The limit for the last part depends on the count: four parts leave it 2^8, two leave 2^24,
    // one leaves 2^32.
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

// Takes the text between the brackets and returns the address in its short form, with the brackets
// put back.
std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end gives NUL, so looking ahead needs no bounds check; done() tells the
    // real end from a NUL in the input.
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto done = [&] { return p >= input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return fail(invalid_ipv6);
        p += 2;
        // "::" stands for at least one zero piece, so piece moves on, and compress marks the index
        // just after it.
        compress = ++piece;
    }
    while (!done()) {
        if (piece == 8)
            return fail(invalid_ipv6);
        if (at(p) == ':') {
            // A second "::" would leave the lengths of both gaps open.
            if (compress)
                return fail(invalid_ipv6);
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four hex digits make a piece; a fifth is neither '.' nor ':' and fails below.
        while (length < 4 && !done() && is_hex(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && !done()) {
            // An IPv4 address in the last two pieces.
            if (length == 0)
                return fail(invalid_ipv6);
            // The digits were read as hex, so go back and read them as decimal.
            p -= length;
            // The IPv4 part fills two pieces, so it can start no later than piece 6.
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
                // Two numbers share a piece: 192 then 168 gives 192 * 256 + 168 = 0xc0a8. The
                // index moves on after the second and fourth.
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
            // A single colon at the end is refused. In "1::" the second colon is still unread
            // here, and the next turn takes it as the compression.
            if (done())
                return fail(invalid_ipv6);
        } else if (!done()) {
            return fail(invalid_ipv6);
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces read after "::" to the end, last one first, and leaves zeros in the
        // gap. For "::1", compress is 1 and piece is 2, so one swap takes the 1 from index 1 to
        // index 7.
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
    // Starting at 1 means a lone zero piece is not shortened, and the strict comparison below
    // keeps the first of two equally long runs.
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
            // After an earlier piece its own colon is already written, so one more completes the
            // "::".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Drops leading zeros but keeps the last digit: 0x00a0 gives "a0" and 0 gives "0".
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

    // On success libidn2 allocates the output, so it is copied and then released with idn2_free.
    char* output = nullptr;
    const int result =
        idn2_lookup_u8(reinterpret_cast<const uint8_t*>(lowered.c_str()),
                       reinterpret_cast<uint8_t**>(&output), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (result != IDN2_OK)
        return fail(invalid_idn);
    std::string converted(output);
    idn2_free(output);
    if (converted.empty())
        return fail(invalid_idn);
    return converted;
}

// Brackets mean IPv6 under any scheme. Other hosts of non-special schemes are neither decoded nor
// lower-cased, only checked and encoded.
std::expected<std::string, std::string> parse_host(std::string_view input, bool special) {
    if (input.starts_with('[')) {
        if (!input.ends_with(']'))
            return fail(invalid_ipv6);
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (!special) {
        // Opaque host.
        for (char c : input) {
            if (forbidden_host(c))
                return fail(invalid_domain_character);
        }
        std::string out;
        append_encoded(out, input, c0_control_set);
        return out;
    }
    // Decoding comes before the domain checks, so an escaped delimiter is caught too: "a%2Fb"
    // becomes "a/b" and is refused.
    const std::string domain = percent_decode(input);
    // Invalid UTF-8 decodes to U+FFFD, which domain to ASCII refuses.
    if (!text::is_valid_utf8(domain))
        return fail(invalid_idn);
    auto ascii = domain_to_ascii(domain);
    if (!ascii)
        return ascii;
    for (char c : *ascii) {
        if (forbidden_domain(c))
            return fail(invalid_domain_character);
    }
    // Runs on the converted name, so "0x7F.1" arrives as "0x7f.1" and becomes 127.0.0.1.
    if (ends_in_a_number(*ascii))
        return parse_ipv4(*ascii);
    return ascii;
}

// The '|' form is accepted as well; path_state rewrites it to ':'.
bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_single_dot(std::string_view segment) {
    return segment == "." || segment == "%2e" || segment == "%2E";
}

// Path segments are not decoded, so the escaped spellings of a dot are compared as text. The size
// check skips the copy for segments that cannot match.
bool is_double_dot(std::string_view segment) {
    if (segment.size() < 2 || segment.size() > 6)
        return false;
    std::string lowered;
    for (char c : segment)
        lowered += lower(c);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// Writes into the Url it was given, which must outlive it. special_ is fixed at construction, so
// the scheme has to be set before that.
class Parser {
  public:
    explicit Parser(Url& url) : url_(url), special_(is_special(url.scheme)) {}

    bool terminates_segment(char c) const { return c == '/' || (special_ && c == '\\'); }

    // Authority state, host state and port state.
    std::expected<std::string_view, std::string> authority(std::string_view rest) {
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != '?' && rest[end] != '#' &&
               !terminates_segment(rest[end])) {
            ++end;
        }
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end);

        // The last '@' ends the user info, and earlier ones are encoded: "a@b@host" gives the user
        // name "a%40b".
        const auto at = authority.rfind('@');
        if (at != std::string_view::npos) {
            const auto userinfo = authority.substr(0, at);
            // The first colon splits name from password; later colons belong to the password and
            // are encoded.
            const auto colon = userinfo.find(':');
            append_encoded(url_.username, userinfo.substr(0, colon), userinfo_set);
            if (colon != std::string_view::npos) {
                append_encoded(url_.password, userinfo.substr(colon + 1), userinfo_set);
            }
            authority.remove_prefix(at + 1);
            if (authority.empty())
                return fail(empty_host);
        }

        // Colons within brackets belong to an IPv6 address; the first one outside them starts the
        // port.
        bool inside_brackets = false;
        std::size_t colon = std::string_view::npos;
        for (std::size_t i = 0; i < authority.size(); ++i) {
            if (authority[i] == '[')
                inside_brackets = true;
            if (authority[i] == ']')
                inside_brackets = false;
            if (authority[i] == ':' && !inside_brackets) {
                colon = i;
                break;
            }
        }
        const auto host_text = authority.substr(0, colon);
        if (host_text.empty() && (special_ || colon != std::string_view::npos)) {
            return fail(empty_host);
        }
        auto host = parse_host(host_text, special_);
        if (!host)
            return std::unexpected(host.error());
        url_.host = std::move(*host);

        if (colon != std::string_view::npos) {
            const auto port_text = authority.substr(colon + 1);
            std::uint32_t port = 0;
            for (char c : port_text) {
                if (!is_digit(c))
                    return fail(invalid_port);
                port = port * 10 + static_cast<std::uint32_t>(c - '0');
                // Checked after each digit, so a long run of digits cannot overflow the sum.
                if (port > 65535)
                    return fail(invalid_port);
            }
            if (!port_text.empty() && default_port(url_.scheme) != port) {
                url_.port = static_cast<std::uint16_t>(port);
            }
        }
        return rest;
    }

    // Path start state: a special URL always has a path; another one only when something
    // other than a query or fragment follows.
    void path_start(std::string_view rest) {
        if (!special_ && (rest.empty() || rest[0] == '?' || rest[0] == '#')) {
            query_and_fragment(rest);
            return;
        }
        if (!rest.empty() && terminates_segment(rest[0]))
            rest.remove_prefix(1);
        path_state(rest);
    }

    // Path state, then the query and fragment states.
    void path_state(std::string_view rest) {
        // Collects the segments first, so that dot segments can remove earlier ones before
        // anything is written to the path.
        std::vector<std::string> segments;
        for (;;) {
            std::size_t end = 0;
            while (end < rest.size() && rest[end] != '?' && rest[end] != '#' &&
                   !terminates_segment(rest[end])) {
                ++end;
            }
            std::string segment;
            append_encoded(segment, rest.substr(0, end), path_set);
            const bool more = end < rest.size() && terminates_segment(rest[end]);
            if (is_double_dot(segment)) {
                shorten(segments);
                // A dot segment at the end leaves an empty segment, which keeps the closing slash:
                // "a/b/.." gives "/a/".
                if (!more)
                    segments.emplace_back();
            } else if (is_single_dot(segment)) {
                if (!more)
                    segments.emplace_back();
            } else {
                // Only the first segment of a file path can be a drive: "C|" is stored as "C:".
                if (url_.scheme == "file" && segments.empty() && is_windows_drive_letter(segment)) {
                    segment[1] = ':';
                }
                segments.push_back(std::move(segment));
            }
            // Skips the separator, but leaves a '?' or '#' in place for query_and_fragment.
            rest.remove_prefix(more ? end + 1 : end);
            if (!more)
                break;
        }
        // A path that would read as an authority without a host gets "/." in front.
        if (!url_.host && segments.size() > 1 && segments[0].empty())
            url_.path = "/.";
        for (const auto& segment : segments)
            url_.path += "/" + segment;
        query_and_fragment(rest);
    }

    // Opaque path state.
    void opaque_path(std::string_view rest) {
        const auto end = rest.find_first_of("?#");
        // An opaque path is not split, so dots and slashes stay, and of ASCII only control
        // characters are encoded.
        append_encoded(url_.path, rest.substr(0, end), c0_control_set);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        query_and_fragment(rest);
    }

  private:
    void shorten(std::vector<std::string>& segments) const {
        if (url_.scheme == "file" && segments.size() == 1 && segments[0].size() == 2 &&
            is_alpha(segments[0][0]) && segments[0][1] == ':') {
            return;
        }
        if (!segments.empty())
            segments.pop_back();
    }

    void query_and_fragment(std::string_view rest) {
        if (rest.starts_with('?')) {
            const auto end = rest.find('#');
            // Set even when nothing follows the '?', so that serialize can write an empty query
            // back.
            url_.query.emplace();
            // The count leaves out the '?': in "?a=1#f" the '#' is at 4, so three characters from
            // index 1 give "a=1".
            append_encoded(*url_.query,
                           rest.substr(1, end == std::string_view::npos ? end : end - 1),
                           special_ ? special_query_set : query_set);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        }
        if (rest.starts_with('#')) {
            url_.fragment.emplace();
            append_encoded(*url_.fragment, rest.substr(1), fragment_set);
        }
    }

    Url& url_;
    bool special_;
};

// Owns its Url copy, which the parser refers to until the return.
std::expected<Url, std::string> parse_file(Url url, std::string_view rest) {
    Parser parser(url);
    url.host = "";
    const auto slash = [](char c) { return c == '/' || c == '\\'; };
    if (rest.size() >= 2 && slash(rest[0]) && slash(rest[1])) {
        // File host state.
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/\\?#");
        const auto host_text = rest.substr(0, end);
        if (is_windows_drive_letter(host_text)) {
            // rest still begins with the host text here.
            parser.path_state(rest);  // the drive letter starts the path
            return url;
        }
        if (!host_text.empty()) {
            auto host = parse_host(host_text, true);
            if (!host)
                return std::unexpected(host.error());
            // "localhost" and an empty host are stored alike.
            url.host = *host == "localhost" ? "" : std::move(*host);
        }
        rest.remove_prefix(host_text.size());
        parser.path_start(rest);
        return url;
    }
    // File slash state, or straight to the path state.
    if (!rest.empty() && slash(rest[0]))
        rest.remove_prefix(1);
    parser.path_state(rest);
    return url;
}

}  // namespace

// The scheme decides the route. Only absolute addresses are accepted, since there is no base to
// resolve others against.
std::expected<Url, std::string> parse(std::string_view text) {
    // Leading and trailing C0 controls and spaces go, and so does every tab and newline.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    std::string input;
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            input += c;
    }

    // Scheme start state and scheme state.
    if (input.empty() || !is_alpha(input[0]))
        return fail(relative_without_base);
    std::size_t colon = 0;
    while (colon < input.size() &&
           (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
            input[colon] == '-' || input[colon] == '.')) {
        ++colon;
    }
    if (colon == input.size() || input[colon] != ':')
        return fail(relative_without_base);
    Url url;
    for (std::size_t i = 0; i < colon; ++i)
        url.scheme += lower(input[i]);
    // A view into input, which lives until the return.
    std::string_view rest = std::string_view(input).substr(colon + 1);

    if (url.scheme == "file")
        return parse_file(std::move(url), rest);
    Parser parser(url);
    if (is_special(url.scheme)) {
        // Special authority slashes and ignore slashes states: any number of "/" or "\".
        while (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
            rest.remove_prefix(1);
        auto after = parser.authority(rest);
        if (!after)
            return std::unexpected(after.error());
        parser.path_start(*after);
    } else if (rest.starts_with("//")) {
        auto after = parser.authority(rest.substr(2));
        if (!after)
            return std::unexpected(after.error());
        parser.path_start(*after);
    } else if (rest.starts_with('/')) {
        // No authority was given, so host stays unset and serialize writes no "//".
        parser.path_state(rest.substr(1));  // path or authority state, then path state
    } else {
        parser.opaque_path(rest);
    }
    return url;
}

// Expects a lower-case scheme. Each refusal returns before the first write, so on false the Url is
// unchanged.
bool set_scheme(Url& url, std::string_view scheme) {
    if (is_special(url.scheme) != is_special(scheme))
        return false;
    // A file URL can hold neither credentials nor a port.
    if ((!url.username.empty() || !url.password.empty() || url.port) && scheme == "file") {
        return false;
    }
    if (url.scheme == "file" && url.host && url.host->empty())
        return false;
    url.scheme = scheme;
    // The port may be the new scheme's default: https with port 80 becomes http without one.
    if (url.port && url.port == default_port(url.scheme))
        url.port.reset();
    return true;
}

std::string serialize(const Url& url) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            // A password without a user name still gets its colon, as in ":pw@".
            if (!url.password.empty())
                out += ":" + url.password;
            out += "@";
        }
        out += *url.host;
        if (url.port)
            out += ":" + std::to_string(*url.port);
    }
    out += url.path;
    // Tests presence, not content: a set but empty query still writes its '?', and the fragment
    // its '#'.
    if (url.query)
        out += "?" + *url.query;
    if (url.fragment)
        out += "#" + *url.fragment;
    return out;
}

}  // namespace kovali::url
