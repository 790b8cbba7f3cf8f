#pragma once

// Splits an absolute URL into what a connection needs. Shared by the HTTP and WebSocket units.

#include <expected>
#include <string>
#include <string_view>

#include "kovali/network/error.hpp"

namespace net {

struct UrlTarget {
    bool secure = false;    // https or wss
    std::string host;       // name or address literal, without IPv6 brackets
    std::string port;       // explicit or the scheme's default
    std::string authority;  // the Host header value
    std::string target;     // path and query, at least "/"
};

// `http`/`https` when `websocket` is false, `ws`/`wss` otherwise.
std::expected<UrlTarget, Error> parse_target(std::string_view url, bool websocket);

}  // namespace net
