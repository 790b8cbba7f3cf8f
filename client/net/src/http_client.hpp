#pragma once

// HTTP(S) client of the network thread: one total deadline per request (resolve, connect, TLS,
// request and body), redirects never followed, peers verified with SNI and host-name checks.
// Bodies are read by `read_budgeted`/`read_limited`/`read_all` within a limit chosen per call.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/network/error.hpp"
#include "kovali/network/tls.hpp"

namespace http {

using Bytes = std::vector<std::uint8_t>;

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";
    std::string url;  // absolute http:// or https:// URL
    std::vector<Header> headers;
    std::string body;
};

// A response whose status line and headers have been read; the body is still on the wire and
// is read by one of the readers below, which consume the response.
class Response {
  public:
    struct Impl;
    explicit Response(std::unique_ptr<Impl> impl);
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;
    ~Response();

    unsigned status() const;
    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::uint64_t> content_length() const;

    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

struct ClientSettings {
    std::chrono::milliseconds timeout{std::chrono::seconds(20)};
    std::optional<Header> default_header;  // sent with every request (the bearer token)
    std::shared_ptr<const tls::Trust> trust;
};

class Client {
  public:
    explicit Client(ClientSettings settings);

    boost::asio::awaitable<std::expected<Response, net::Error>> send(Request request) const;

    const ClientSettings& settings() const { return *settings_; }

  private:
    std::shared_ptr<const ClientSettings> settings_;
};

// One kept connection for a series of requests from one thread (the radio's catalogue and the
// ranges of its tracks): a request goes on the connection of the one before when that response
// was read to its end, the server keeps the connection open and the origin is the same;
// otherwise, or when the kept connection turns out closed, on a new one. The client gives the
// settings; each request has its own deadline. The kept connection is bound to the event loop of
// the request that opened it: use a Connection on one event loop only.
class Connection {
  public:
    explicit Connection(Client client);

    boost::asio::awaitable<std::expected<Response, net::Error>> send(Request request);

  private:
    struct State;
    Client client_;
    std::shared_ptr<State> state_;
};

// Asked with each arriving chunk's length; true means the bytes have been accounted for.
using Admission = std::function<bool(std::size_t)>;

boost::asio::awaitable<std::expected<Bytes, net::Error>> read_budgeted(Response response,
                                                                       std::size_t limit,
                                                                       Admission admit);
boost::asio::awaitable<std::expected<Bytes, net::Error>> read_limited(Response response,
                                                                      std::size_t limit);

// "Bearer " + token, refused unless every byte is visible ASCII or a tab.
std::expected<Header, net::Error> bearer_header(std::string_view token);

}  // namespace http

namespace portal_client {

// The client for the portal and the game gateway: 20 s per request (`deadline`, which tests
// shorten), the built-in roots plus the certificates of `extra_anchors`, and the bearer token as
// a default header when given.
std::expected<http::Client, net::Error> http(
    const std::optional<std::filesystem::path>& extra_anchors,
    const std::optional<std::string>& bearer,
    std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The TLS configuration of the secure WebSocket session, from the same trust rules.
std::expected<std::shared_ptr<const tls::Trust>, net::Error> ws_tls(
    const std::optional<std::filesystem::path>& extra_anchors);

}  // namespace portal_client
