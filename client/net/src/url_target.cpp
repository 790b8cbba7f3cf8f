/*
 * Parses the URL with Boost.URL, accepts only the scheme pair that the websocket flag selects, and
 * copies the pieces into strings, so the result does not depend on the caller's text.
 */
#include "url_target.hpp"

#include <boost/url/parse.hpp>

namespace net {

std::expected<UrlTarget, Error> parse_target(std::string_view url, bool websocket) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed) {
        return std::unexpected(Error{ErrorKind::invalid, "Invalid URL"});
    }
    const auto& u = *parsed;
    std::string scheme(u.scheme());
    UrlTarget t;
    if (scheme == (websocket ? "wss" : "https")) {
        t.secure = true;
    } else if (scheme != (websocket ? "ws" : "http")) {
        return std::unexpected(Error{ErrorKind::invalid, "Unsupported URL scheme"});
    }
    if (u.has_userinfo() || u.encoded_host().empty()) {
        return std::unexpected(Error{ErrorKind::invalid, "Invalid URL"});
    }
    t.host = std::string(u.encoded_host_address());
    t.port = u.has_port() ? std::string(u.port()) : (t.secure ? "443" : "80");
    t.authority = std::string(u.encoded_host_and_port());
    t.target = std::string(u.encoded_target());
    // With an empty path and the query x=1 the target is "?x=1" and becomes "/?x=1"; a request
    // target must start with a slash.
    if (t.target.empty() || t.target.front() != '/') {
        t.target = "/" + t.target;
    }
    return t;
}

}  // namespace net
