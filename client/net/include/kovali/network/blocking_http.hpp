#pragma once
// HTTP(S) for one background thread that may wait: each call runs a request to its end on a
// private event loop. One total deadline per request (connect, TLS, request and body), redirects
// never followed, peers verified against the built-in roots plus an optional PEM file of extra
// anchors. A connection whose response was read to its end is kept for the next request to the
// same origin, so a series of ranges costs one connection and one TLS handshake. The client and
// its copies share that connection: use them from one thread. Callers never see Asio or Beast.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/network/error.hpp"

namespace kovali::network {

// Why a client could not be built.
enum class BlockingSetupError {
    certificate,    // the extra anchors file cannot be read or holds no valid certificate
    configuration,  // the TLS configuration itself failed
};

struct BlockingResponse {
    unsigned status = 0;
    std::optional<std::string> content_range;
    // The body, or why reading it failed (an overflow when it is longer than the call's limit).
    std::expected<std::vector<std::uint8_t>, net::Error> body;
};

class BlockingHttp {
  public:
    static std::expected<BlockingHttp, BlockingSetupError> make(
        std::chrono::milliseconds timeout, const std::optional<std::filesystem::path>& anchors);

    // GET url, with the header Range: range when given; reads at most body_limit body bytes.
    // An error when no response arrived (connection, TLS, time-out, a bad URL).
    std::expected<BlockingResponse, net::Error> get(std::string_view url,
                                                    std::optional<std::string_view> range,
                                                    std::size_t body_limit) const;

    struct Impl;

  private:
    explicit BlockingHttp(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace kovali::network
