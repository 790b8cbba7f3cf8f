#pragma once

// The account portal of the devserver: device start, poll and refresh. Tests queue the answers
// an endpoint gives next; an endpoint without queued answers behaves like an approving portal
// (a grant on start, tokens on the first poll, new tokens for a refresh token it issued, 401
// for any other). Thread-safe: tests script it while the server thread answers.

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
};

struct PortalRequest {
    std::string path;  // "/api/device/start", ...
    std::string body;
};

class Portal {
  public:
    // The origin that the default grant's verification link names.
    explicit Portal(std::string verification_origin);

    // Queues the next answer of "start", "poll" or "refresh".
    void script(std::string_view endpoint, PortalReply reply);
    std::vector<PortalRequest> requests() const;
    // A fresh pair of valid tokens, remembered as issued.
    std::string issue_tokens();

    // The answer to a POST of a "/api/device/..." path; nothing for other paths.
    std::optional<PortalReply> answer(std::string_view path, std::string_view body);

  private:
    std::string issue_locked();

    mutable std::mutex mutex_;
    std::string verification_origin_;
    std::vector<std::pair<std::string, PortalReply>> scripted_;
    std::vector<PortalRequest> requests_;
    std::set<std::string> issued_;
    std::size_t grants_ = 0;
};

}  // namespace devserver
