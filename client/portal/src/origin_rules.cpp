/*
 * Decides which origins count as a portal and which links may go to the browser. Both checks work
 * on parsed URLs, not on raw text, and a link is measured against an origin that has itself passed
 * the origin rules.
 */
#include "kovali/portal/origin_rules.hpp"

#include <cstdint>

#include "kovali/url/url.hpp"

namespace portal_client {
namespace {

std::optional<kovali::url::Url> parsed_origin(std::string_view origin) {
    auto url = kovali::url::parse(origin);
    if (!url || url->scheme != "https" || !url->host)
        return std::nullopt;
    if (*url->host != public_portal_host && *url->host != development_portal_host)
        return std::nullopt;
    if (!url->username.empty() || !url->password.empty())
        return std::nullopt;
    if (url->path != "/" || url->query || url->fragment)
        return std::nullopt;
    return std::move(*url);
}

// The parser drops a port equal to the scheme's default, so the port it keeps is effective.
std::uint16_t effective_port(const kovali::url::Url& url) {
    return url.port.value_or(443);
}

}  // namespace

bool validate_origin(std::string_view origin) {
    return parsed_origin(origin).has_value();
}

std::optional<std::string> checked_verification_url(std::string_view origin, std::string_view url) {
    auto link = kovali::url::parse(url);
    if (!link)
        return std::nullopt;
    auto portal = parsed_origin(origin);
    if (!portal)
        return std::nullopt;
    if (link->scheme != portal->scheme || link->host != portal->host ||
        effective_port(*link) != effective_port(*portal)) {
        return std::nullopt;
    }
    // The query is left out of this test because a link may carry one.
    if (link->path != "/connect" || !link->username.empty() || !link->password.empty() ||
        link->fragment) {
        return std::nullopt;
    }
    return kovali::url::serialize(*link);
}

bool valid_verification_url(std::string_view origin, std::string_view url) {
    return checked_verification_url(origin, url).has_value();
}

}  // namespace portal_client
