/*
 * Turns text into a Url and back. parse() cleans the input, splits off the scheme and picks a
 * route by it: file URLs go to parse_file(), URLs with an authority through Parser::authority()
 * and path_start(), the others straight to the path or opaque path. Parser writes into the
 * caller's Url as it goes, and each step hands on the text it has not read, until
 * query_and_fragment() takes the end. Failures travel back as error texts. set_scheme() and
 * serialize() work on the finished fields.
 */
#include "kovali/url/url.hpp"

#include <array>
#include <vector>

#include "url_parts.hpp"

// The parts of the WHATWG URL Standard's basic URL parser (no base URL, no state override) that
// the client's server addresses need. Comments name the standard's states and steps.
namespace kovali::url {
namespace {

using namespace detail;

constexpr std::string_view relative_without_base = "relative URL without a base";
constexpr std::string_view empty_host = "empty host";
constexpr std::string_view invalid_port = "invalid port number";

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

// Schemes without a default, "file" among them, give an empty optional, which compares unequal to
// any real port, so such a port is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// The percent-encode sets that grow from the C0 control set.
bool fragment_set(unsigned char c) {
    return c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool query_set(unsigned char c) {
    return c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
// The apostrophe is encoded just in the queries of special schemes; query_and_fragment() picks the
// set.
bool special_query_set(unsigned char c) {
    return query_set(c) || c == '\'';
}
bool path_set(unsigned char c) {
    return query_set(c) || c == '?' || c == '`' || c == '{' || c == '}';
}
// The range from '[' to '^' covers the two square brackets, the backslash and the caret. None of
// the sets in this group adds '%', so escapes already in the text are not encoded twice.
bool userinfo_set(unsigned char c) {
    return path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
           (c >= '[' && c <= '^') || c == '|';
}

// The '|' form is accepted too; path_state() turns it into ':' when it opens a file path.
bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_single_dot(std::string_view segment) {
    return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot(std::string_view segment) {
    // The shortest form, "..", has two characters and the longest, "%2e%2e", has six, so other
    // lengths need no lower-casing.
    if (segment.size() < 2 || segment.size() > 6)
        return false;
    std::string lowered;
    for (char c : segment)
        lowered += lower(c);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

class Parser {
  public:
    // The scheme must already be in the Url, since special_ is worked out once here. The parser
    // keeps a reference, so the Url has to outlive it.
    explicit Parser(Url& url) : url_(url), special_(is_special(url.scheme)) {}

    bool terminates_segment(char c) const { return c == '/' || (special_ && c == '\\'); }

    // Authority state, host state and port state.
    std::expected<std::string_view, std::string> authority(std::string_view rest) {
        // Reads up to the first separator, '?' or '#' and returns the text from there on.
        // "user:pw@host:8080/a?b" fills in the user, password, host and port, and returns "/a?b".
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != '?' && rest[end] != '#' &&
               !terminates_segment(rest[end])) {
            ++end;
        }
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end);

        // The last '@' ends the credentials, so an earlier one belongs to them and is encoded:
        // "a@b@host" gives the username "a%40b".
        const auto at = authority.rfind('@');
        if (at != std::string_view::npos) {
            const auto userinfo = authority.substr(0, at);
            // The first colon splits name from password, and later ones are encoded into the
            // password. Without a colon the whole text is the username.
            const auto colon = userinfo.find(':');
            append_encoded(url_.username, userinfo.substr(0, colon), userinfo_set);
            if (colon != std::string_view::npos) {
                append_encoded(url_.password, userinfo.substr(colon + 1), userinfo_set);
            }
            authority.remove_prefix(at + 1);
            if (authority.empty())
                return fail(empty_host);
        }

        bool inside_brackets = false;
        std::size_t colon = std::string_view::npos;
        // Colons inside brackets belong to an IPv6 address: in "[::1]:80" the port's colon is the
        // one at index 5.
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
                // Checking after each digit keeps the number small: it is at most 65535 before the
                // next step, so the product cannot overflow 32 bits however long the text is.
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
        // One leading separator goes, because path_state() writes a "/" before every segment.
        if (!rest.empty() && terminates_segment(rest[0]))
            rest.remove_prefix(1);
        path_state(rest);
    }

    // Path state, then the query and fragment states.
    void path_state(std::string_view rest) {
        // Segments are collected first and joined at the end, so ".." can drop the one before it:
        // "a/b/../c" becomes "/a/c". The last round leaves at least one segment, possibly empty,
        // so the path is at least "/".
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
                // A dot segment at the end leaves an empty segment, which keeps the trailing
                // slash: "a/b/.." becomes "/a/".
                if (!more)
                    segments.emplace_back();
            } else if (is_single_dot(segment)) {
                if (!more)
                    segments.emplace_back();
            } else {
                // Just the first segment of a file path can be a drive, so "C|/x" becomes "/C:/x"
                // while a later "C|" is left alone.
                if (url_.scheme == "file" && segments.empty() && is_windows_drive_letter(segment)) {
                    segment[1] = ':';
                }
                segments.push_back(std::move(segment));
            }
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
        // No splitting happens here, so slashes and dots stay as written: "mailto:a/../b" keeps
        // the path "a/../b".
        const auto end = rest.find_first_of("?#");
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
        // The text is empty or starts with '?' or '#' here. For "?a=1#x" the '#' is at 4, so three
        // characters from index 1 make the query. A lone "?" gives a query that is present but
        // empty, and serialize() writes it back.
        if (rest.starts_with('?')) {
            const auto end = rest.find('#');
            url_.query.emplace();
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
            parser.path_state(rest);  // the drive letter starts the path
            return url;
        }
        if (!host_text.empty()) {
            auto host = parse_host(host_text, true);
            if (!host)
                return std::unexpected(host.error());
            // "localhost" means the same as no host in a file URL, so both spellings give one
            // result.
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
    // Letters, digits and dots all fit a scheme, so "localhost:8080" without "//" parses as the
    // scheme "localhost" with the opaque path "8080".
    while (colon < input.size() &&
           (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
            input[colon] == '-' || input[colon] == '.')) {
        ++colon;
    }
    if (colon == input.size() || input[colon] != ':')
        return fail(relative_without_base);
    Url url;
    // The scheme comparisons are exact and expect lower case.
    for (std::size_t i = 0; i < colon; ++i)
        url.scheme += lower(input[i]);
    // A view into the local input string, which lives until the return; the Url's fields are
    // strings of their own.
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
        // One slash means there is no host. The slash goes, since path_state() puts it back.
        parser.path_state(rest.substr(1));  // path or authority state, then path state
    } else {
        parser.opaque_path(rest);
    }
    return url;
}

// All refusals come before the first change, so a false result leaves the Url untouched. The new
// scheme is compared and stored as given, without lower-casing.
bool set_scheme(Url& url, std::string_view scheme) {
    if (is_special(url.scheme) != is_special(scheme))
        return false;
    // A file URL has no place for credentials or a port.
    if ((!url.username.empty() || !url.password.empty() || url.port) && scheme == "file") {
        return false;
    }
    if (url.scheme == "file" && url.host && url.host->empty())
        return false;
    url.scheme = scheme;
    // The port is compared with the new scheme's default: 443 on a "ws" URL is dropped when the
    // scheme becomes "wss".
    if (url.port && url.port == default_port(url.scheme))
        url.port.reset();
    return true;
}

// The fields are already encoded, so they are joined as they are; encoding here would change them
// on each round trip.
std::string serialize(const Url& url) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty())
                out += ":" + url.password;
            out += "@";
        }
        out += *url.host;
        if (url.port)
            out += ":" + std::to_string(*url.port);
    }
    out += url.path;
    if (url.query)
        out += "?" + *url.query;
    if (url.fragment)
        out += "#" + *url.fragment;
    return out;
}

}  // namespace kovali::url
