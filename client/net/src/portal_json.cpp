/*
 * Reads a portal reply to its end under the size cap and parses it, turning each failure into text
 * for the caller.
 */
#include "portal_json.hpp"

namespace portal_client {

boost::asio::awaitable<std::expected<JsonReply, std::string>> json(http::Response response) {
    auto body = co_await http::read_limited(std::move(response), kReplyLimit);
    if (!body) {
        // Only the word "budget" in the reader's error text marks an oversized body; other read
        // failures are reported as an interruption.
        const bool too_large = body.error().text.find("budget") != std::string::npos;
        co_return std::unexpected(
            std::string(too_large ? "Portal response too large" : "Portal connection interrupted"));
    }
    auto text = std::make_unique<std::string>(body->begin(), body->end());
    auto document = kovali::json::parse(*text);
    if (!document)
        co_return std::unexpected(document.error().text());
    co_return JsonReply(std::move(text), std::move(*document));
}

}  // namespace portal_client
