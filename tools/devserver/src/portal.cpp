/*
 * Plays the account service for the client: it hands out device codes, token pairs and game
 * sessions as JSON replies. Every request on a portal path goes through answer(), which records
 * it, then gives a scripted reply if one is waiting for that endpoint and otherwise builds a
 * default one. Tokens handed out earlier are remembered, and the refresh and join replies depend
 * on them. One mutex guards all of this, and the functions ending in _locked expect the caller to
 * hold it.
 */
#include "devserver/portal.hpp"

#include <fmt/format.h>

#include <random>

namespace devserver {
namespace {

std::string random_hex() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 64; ++i)
        token += "0123456789abcdef"[device() % 16];
    return token;
}

// The value of a one-member JSON body {"key":"value"} as the client writes it.
std::string member(std::string_view body, std::string_view key) {
    // The match covers the exact text "key":" with no space after the colon. A missing key or an
    // unclosed value gives an empty string.
    const std::string head = fmt::format(R"("{}":")", key);
    const auto at = body.find(head);
    if (at == std::string_view::npos)
        return {};
    const auto start = at + head.size();
    const auto end = body.find('"', start);
    return std::string(body.substr(start, end == std::string_view::npos ? 0 : end - start));
}

}  // namespace

Portal::Portal(std::string verification_origin)
    : verification_origin_(std::move(verification_origin)) {}

void Portal::script(std::string_view endpoint, PortalReply reply) {
    // Replies for one endpoint are used in the order they were scripted, each once.
    std::lock_guard lock(mutex_);
    scripted_.emplace_back(std::string(endpoint), std::move(reply));
}

std::vector<PortalRequest> Portal::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string Portal::issue_tokens() {
    std::lock_guard lock(mutex_);
    return issue_locked();
}

std::string Portal::issue_locked() {
    const std::string refresh = random_hex();
    const std::string access = random_hex();
    // Both tokens are stored before the reply is built, so a client can use them as soon as it
    // reads them.
    issued_.insert(refresh);
    access_.insert(access);
    return fmt::format(R"({{"access_token":"{}","refresh_token":"{}","expires_in":3600}})", access,
                       refresh);
}

PortalReply Portal::join_locked(std::string_view authorization) {
    constexpr std::string_view bearer = "Bearer ";
    if (!authorization.starts_with(bearer) ||
        !access_.contains(std::string(authorization.substr(bearer.size())))) {
        return PortalReply{401, R"({"error":"unauthorized"})"};
    }
    return PortalReply{200,
                       fmt::format(R"({{"sessionToken":"{}","gameAccess":"{}",)"
                                   R"("account":{{"id":"dev-account","display_name":"Dev"}}}})",
                                   random_hex(), random_hex())};
}

std::optional<PortalReply> Portal::answer(std::string_view path, std::string_view body,
                                          std::string_view authorization) {
    constexpr std::string_view prefix = "/api/device/";
    std::string endpoint;
    if (path == "/api/game/join")
        endpoint = "join";
    else if (path.starts_with(prefix))
        endpoint = path.substr(prefix.size());
    else
        return std::nullopt;
    // Paths outside the portal have already returned nullopt without being recorded.
    std::lock_guard lock(mutex_);
    requests_.push_back({std::string(path), std::string(body), std::string(authorization)});
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (it->first == endpoint) {
            // The reply is moved out first because erase destroys the entry.
            PortalReply reply = std::move(it->second);
            scripted_.erase(it);
            return reply;
        }
    }
    if (endpoint == "start") {
        // When grants_ reaches 7, the user code is DEV-0007 and the device code device-7.
        const std::string code = fmt::format("DEV-{:04}", ++grants_);
        return PortalReply{
            200, fmt::format(R"({{"device_code":"device-{}","user_code":"{}","expires_in":600,)"
                             R"("interval":5,"verification_uri_complete":"{}/connect?code={}"}})",
                             grants_, code, verification_origin_, code)};
    }
    if (endpoint == "poll")
        return PortalReply{200, issue_locked()};
    if (endpoint == "join")
        return join_locked(authorization);
    if (endpoint == "refresh") {
        // Erasing is the check: a refresh token works once, and a second use or a missing token
        // erases nothing and gets 401.
        if (issued_.erase(member(body, "refresh_token")) == 1)
            return PortalReply{200, issue_locked()};
        return PortalReply{401, R"({"error":"invalid_grant"})"};
    }
    return PortalReply{404, R"({"error":"not found"})"};
}

}  // namespace devserver
