#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::url {

// An absolute URL as the WHATWG URL Standard's basic parser leaves it, for what the client
// needs of it: special schemes with their hosts (domains, IPv4, IPv6) and ports, paths, the
// scheme setter and serialization. Fields hold their serialized forms.
struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host;  // serialized; IPv6 in brackets; empty for some file URLs
    std::optional<std::uint16_t> port;
    std::string path;  // serialized, "/a/b" or an opaque path
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Parses text without a base URL. The error texts:
// "relative URL without a base", "empty host", "invalid port number", "invalid IPv4 address",
// "invalid IPv6 address", "invalid international domain name", "invalid domain character".
std::expected<Url, std::string> parse(std::string_view text);

// The scheme setter: a special scheme may only replace a special scheme, and a file URL with an
// empty host keeps its scheme. A port equal to the new scheme's default port is dropped.
// Returns false when the scheme stays.
bool set_scheme(Url& url, std::string_view scheme);

std::string serialize(const Url& url);

}  // namespace kovali::url
