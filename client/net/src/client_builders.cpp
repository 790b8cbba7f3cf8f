/*
 * Turns an optional bearer token and optional extra trust anchors into a ready HTTP client, or the
 * anchors alone into TLS trust for a socket. The token is checked and becomes the client's default
 * header, sent with its requests; a bad token or a failed trust set-up yields an error instead of
 * a client.
 */
#include "http_client.hpp"

#include "kovali/network/tls.hpp"

namespace http {

std::expected<Header, net::Error> bearer_header(std::string_view token) {
    std::string value = "Bearer ";
    value += token;
    for (unsigned char c : value) {
        // Tab and printable ASCII pass. A CR or LF in the token would end the header line early
        // and turn the rest into a header of its own.
        if (!(c == '\t' || (c >= 32 && c <= 126))) {
            return std::unexpected(
                net::Error{net::ErrorKind::invalid, "Invalid character in authorization header"});
        }
    }
    return Header{"Authorization", std::move(value)};
}

}  // namespace http

namespace portal_client {

std::expected<http::Client, net::Error> http(
    const std::optional<std::filesystem::path>& extra_anchors,
    const std::optional<std::string>& bearer, std::chrono::milliseconds deadline) {
    std::optional<::http::Header> header;
    if (bearer) {
        auto made = ::http::bearer_header(*bearer);
        if (!made) {
            return std::unexpected(made.error());
        }
        header = std::move(*made);
    }
    auto trust = tls::client_trust(extra_anchors);
    if (!trust) {
        return std::unexpected(trust.error());
    }
    return ::http::Client(::http::ClientSettings{deadline, std::move(header), std::move(*trust)});
}

std::expected<std::shared_ptr<const tls::Trust>, net::Error> ws_tls(
    const std::optional<std::filesystem::path>& extra_anchors) {
    return tls::client_trust(extra_anchors);
}

}  // namespace portal_client
