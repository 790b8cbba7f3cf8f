#pragma once

// The account portal of the devserver: device start, poll and refresh, and the game join.
// Tests queue the answers an endpoint gives next; an endpoint without queued answers behaves
// like an approving portal (a grant on start, tokens on the first poll, new tokens for a
// refresh token it issued, 401 for any other; a join admits the bearer of an access token it
// issued, 401 for any other). Thread-safe: tests script it while the server thread answers.

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

struct PortalReply {
    unsigned status = 200;
    std::string body;
    bool hang_up = false;  // closes the connection instead of answering
};

struct PortalRequest {
    std::string path;  // "/api/device/start", ..., "/api/game/join"
    std::string body;
    std::string authorization;  // the Authorization header, empty when none
};

class Portal {
  public:
    // The origin that the default grant's verification link names.
    explicit Portal(std::string verification_origin);

    // Queues the next answer of "start", "poll", "refresh" or "join".
    void script(std::string_view endpoint, PortalReply reply);
    std::vector<PortalRequest> requests() const;
    // A fresh pair of valid tokens, remembered as issued.
    std::string issue_tokens();

    // The answer to a POST of a "/api/device/..." path or "/api/game/join"; nothing for
    // other paths.
    std::optional<PortalReply> answer(std::string_view path, std::string_view body,
                                      std::string_view authorization = {});

  private:
    std::string issue_locked();
    PortalReply join_locked(std::string_view authorization);

    mutable std::mutex mutex_;
    std::string verification_origin_;
    std::vector<std::pair<std::string, PortalReply>> scripted_;
    std::vector<PortalRequest> requests_;
    std::set<std::string> issued_;
    std::set<std::string> access_;  // access tokens issued, for the join
    std::size_t grants_ = 0;
};

}  // namespace devserver
