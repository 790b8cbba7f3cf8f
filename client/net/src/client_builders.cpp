#include "http_client.hpp"

#include "net/tls.hpp"

namespace http {

std::expected<Header, net::Error> bearer_header(std::string_view token) {
    std::string value = "Bearer ";
    value += token;
    for (unsigned char c : value) {
        if (!(c == '\t' || (c >= 32 && c <= 126))) {
            return std::unexpected(
                net::Error{net::ErrorKind::invalid, "Invalid character in authorization header"});
        }
    }
    return Header{"Authorization", std::move(value)};
}

std::expected<Client, net::Error> public_client() {
    auto trust = tls::client_trust(std::nullopt);
    if (!trust) {
        return std::unexpected(trust.error());
    }
    return Client(ClientSettings{std::chrono::seconds(15), std::nullopt, std::move(*trust)});
}

}  // namespace http

namespace portal_client {

std::expected<http::Client, net::Error> http(
    const std::optional<std::filesystem::path>& extra_anchors,
    const std::optional<std::string>& bearer) {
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
    return ::http::Client(
        ::http::ClientSettings{std::chrono::seconds(20), std::move(header), std::move(*trust)});
}

std::expected<std::shared_ptr<const tls::Trust>, net::Error> ws_tls(
    const std::optional<std::filesystem::path>& extra_anchors) {
    return tls::client_trust(extra_anchors);
}

}  // namespace portal_client
