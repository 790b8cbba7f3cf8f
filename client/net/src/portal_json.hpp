#pragma once

// The size-capped reader of portal and gateway replies: one JSON value of at most 128 KiB.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include "http_client.hpp"
#include "kovali/text/json_document.hpp"

namespace portal_client {

inline constexpr std::size_t kReplyLimit = 131072;

// A parsed reply that owns its bytes.
class JsonReply {
  public:
    JsonReply(std::unique_ptr<std::string> text, kovali::json::Document document)
        : text_(std::move(text)), document_(std::move(document)) {}
    kovali::json::Value root() const { return document_.root(); }

  private:
    std::unique_ptr<std::string> text_;  // on the heap: the document points into it
    kovali::json::Document document_;
};

// Reads the whole body (consuming the response) and parses it as exactly one JSON value.
// Errors: "Portal response too large", "Portal connection interrupted" or the parser's text.
// The status is not looked at.
boost::asio::awaitable<std::expected<JsonReply, std::string>> json(http::Response response);

}  // namespace portal_client
