/*
 * Settles which server a Config talks to: development mode fixes the portal and finds a
 * certificate, origin picks and trims the base address, and websocket_url turns it into a socket
 * address.
 */
#include <fmt/format.h>

#include "kovali/kernel/config.hpp"
#include "kovali/url/url.hpp"

namespace kovali {
namespace {

constexpr std::string_view development_ca_name = "kovali-dev-ca.pem";

}  // namespace

std::expected<Config, std::string> Config::resolve_for_executable(
    Config config, const std::filesystem::path& executable) {
    if (!config.dev_mode)
        return config;
    // Replaces a portal given earlier, and does so before the return below, so an explicit CA does
    // not skip it.
    config.portal = std::string(development_playtest_origin);
    if (config.ca)
        return config;

    auto candidate = executable;
    candidate.replace_filename(development_ca_name);
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
        config.ca = std::move(candidate);
        return config;
    }
    // u8string yields UTF-8 in char8_t units; the message views them as char, so display must
    // outlive the format call.
    const auto display = candidate.u8string();
    return std::unexpected(fmt::format(
        "Development mode requires a trusted CA for verified HTTPS/WSS. Place {} beside the "
        "executable ({}) or pass --ca /path/to/trusted-dev-ca.pem. Trust the same development CA "
        "in your browser.",
        development_ca_name,
        std::string_view(reinterpret_cast<const char*>(display.data()), display.size())));
}

std::string_view Config::origin() const {
    // The view points into portal or server and is valid only while that string is. Trimming final
    // slashes keeps websocket_url from building //ws.
    std::string_view origin = portal ? *portal : server;
    while (origin.ends_with('/'))
        origin.remove_suffix(1);
    return origin;
}

std::expected<std::string, std::string> Config::websocket_url() const {
    auto url = url::parse(fmt::format("{}/ws", origin()));
    if (!url)
        return std::unexpected(url.error());
    // A secure origin keeps a secure socket: the session token must not travel in clear.
    const bool secure = url->scheme == "https" || url->scheme == "wss";
    if (!url::set_scheme(*url, secure ? "wss" : "ws")) {
        return std::unexpected("Invalid server scheme");
    }
    return url::serialize(*url);
}

std::string Config::avatar_path() const {
    // Avatar 0 gives default_female.vrm, any other value default_female1.vrm.
    return fmt::format("/assets/vrms/default_female{}.vrm", avatar != 0 ? "1" : "");
}

}  // namespace kovali
