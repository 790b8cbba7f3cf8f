#pragma once

// Device linking and token refresh with the account portal: one login per connection attempt,
// run by the connection task on the network thread.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http_client.hpp"
#include "kovali/platform/credential_store.hpp"
#include "kovali/portal/tokens.hpp"
#include "rt.hpp"

namespace portal_client {

// Where the portal's requests go: POSTs of a JSON body to a path of the portal.
class Portal {
  public:
    virtual ~Portal() = default;
    virtual boost::asio::awaitable<std::expected<http::Response, net::Error>> post(
        std::string_view path, std::string body) const = 0;
};

// The portal at `base` (an origin) through an HTTP client.
class HttpPortal final : public Portal {
  public:
    HttpPortal(const http::Client& client, std::string base)
        : client_(client), base_(std::move(base)) {}
    boost::asio::awaitable<std::expected<http::Response, net::Error>> post(
        std::string_view path, std::string body) const override;

  private:
    const http::Client& client_;
    std::string base_;
};

// Time as the login sees it: the deadline's clock and the waits between polls.
class LoginClock {
  public:
    virtual ~LoginClock() = default;
    virtual rt::SteadyTime now() const = 0;
    virtual boost::asio::awaitable<void> sleep(std::chrono::seconds duration) = 0;
};

class SteadyLoginClock final : public LoginClock {
  public:
    rt::SteadyTime now() const override { return std::chrono::steady_clock::now(); }
    boost::asio::awaitable<void> sleep(std::chrono::seconds duration) override;
};

// Starts the desktop's browser on a checked verification link; a failure is ignored.
void open_verification_page(const std::string& link);

// What a login uses of the computer.
struct LoginServices {
    rt::BlockingPool& pool;  // the refresh lock, the store and the browser start run here
    LoginClock& clock;
    kovali::platform::CredentialStore& store;
    // Opens a checked verification link; empty: no browser is started.
    std::function<void(const std::string&)> open_browser = open_verification_page;
};

struct LoginRequest {
    std::string origin;                       // the portal origin, without a trailing "/"
    std::function<void(std::string)> status;  // receives each status line, in order
    std::optional<std::string> session_copy;  // JSON of the tokens of this process's last login
    bool session_only = false;                // --session-only or --fresh-login
};

// The device label sent with a device start.
std::string device_label();

// One login: refreshes the stored (or remembered) refresh token, or links this computer through
// the browser, and stores the new refresh token. Requests go to `portal`; the error is the text
// shown to the player.
boost::asio::awaitable<std::expected<Tokens, std::string>> login(const Portal& portal,
                                                                 LoginRequest request,
                                                                 LoginServices services);

// The same with the portal reached at the request's origin through the portal HTTP client.
boost::asio::awaitable<std::expected<Tokens, std::string>> login(const http::Client& client,
                                                                 LoginRequest request,
                                                                 LoginServices services);

}  // namespace portal_client
