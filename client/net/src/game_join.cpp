/*
 * Exchanges an account access token for a game session with a single POST and sorts the reply into
 * a checked record or a text for the player. Success needs a 2xx status, valid JSON, a successful
 * binding and a passed `accepted` check. Two known codes in a 403 body get their own text, and
 * other refusals share a general one.
 */
#include "game_join.hpp"

#include "portal_json.hpp"

namespace portal_client {

namespace asio = boost::asio;

asio::awaitable<std::expected<Joined, std::string>> join(const http::Client& client,
                                                         const std::string& origin,
                                                         const std::string& access_token) {
    auto bearer = http::bearer_header(access_token);
    if (!bearer)
        co_return std::unexpected(bearer.error().text);
    http::Request request;
    request.method = "POST";
    request.url = origin + "/api/game/join";
    request.headers.push_back(std::move(*bearer));
    auto response = co_await client.send(std::move(request));
    // The transport error's detail is dropped; the player sees only the gateway text.
    if (!response)
        co_return std::unexpected(std::string(kGatewayUnreachable));
    const unsigned status = response->status();
    if (status >= 200 && status < 300) {
        auto reply = co_await json(std::move(*response));
        if (!reply)
            co_return std::unexpected(std::move(reply.error()));
        auto joined = kovali::json::bind<Joined>(reply->root());
        if (!joined)
            co_return std::unexpected(joined.error().text());
        // A reply can bind to the right shape and still be refused on its contents.
        if (!accepted(*joined))
            co_return std::unexpected(std::string(kInvalidJoin));
        co_return std::move(*joined);
    }
    if (status == 403) {
        // A 403 body that is not JSON, not an object or has no string code is no error of its own:
        // it falls through to the general text, as a 500 does.
        auto reply = co_await json(std::move(*response));
        if (reply) {
            const auto root = reply->root();
            const auto code = root.is_object() ? root.find("code") : kovali::json::Value();
            if (code && code.kind() == kovali::json::Kind::string) {
                if (code.string() == "visa_revoked")
                    co_return std::unexpected(std::string(kVisaRevoked));
                if (code.string() == "pilot_approval_required")
                    co_return std::unexpected(std::string(kApprovalPending));
            }
        }
    }
    co_return std::unexpected(std::string(kGameUnavailable));
}

}  // namespace portal_client
