/*
 * Obtains a token record from the portal, either by trading in a known refresh token or by having
 * the player approve this computer in a browser. `run` drives the steps in order: check the
 * origin, take the refresh lock, load the stored token, refresh, link if that gave no tokens,
 * check the record, save it. The steps share `held_`, whose `memory_only` flag switches off use of
 * the store. Blocking work goes to the pool and is awaited, apart from the browser start.
 */
#include "portal_login.hpp"

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "kovali/platform/open_in_browser.hpp"
#include "kovali/portal/credentials.hpp"
#include "kovali/portal/link_timing.hpp"
#include "kovali/portal/origin_rules.hpp"
#include "portal_json.hpp"

namespace portal_client {
namespace {

namespace asio = boost::asio;
using Outcome = std::expected<Tokens, std::string>;

// Builds a one-member JSON object: "label" and "Kovali on linux" give {"label":"Kovali on linux"}.
// The `replace` handler swaps invalid UTF-8 for U+FFFD, where the default handler would throw from
// `dump`.
std::string body_of(std::string_view key, std::string_view value) {
    nlohmann::json object;
    object[std::string(key)] = value;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool success(unsigned status) {
    return status >= 200 && status < 300;
}

template <class T>
std::expected<T, std::string> read_as(const JsonReply& reply) {
    auto value = kovali::json::bind<T>(reply.root());
    if (!value)
        return std::unexpected(value.error().text());
    return std::move(*value);
}

// What the login holds while it runs; the refresh lock goes with it on every way out.
// Jobs for the blocking pool capture only `this`: its job wrapper must hold trivially
// destructible captures (g++ 12 destroys temporaries of a co_await expression twice).
struct Held {
    // Starts as the request's `session_only` and also becomes true when the lock cannot be had;
    // nothing sets it back. While true, the store is not read, written or cleared.
    bool memory_only = false;
    // Taken before the stored token is read and kept until after the new one is saved, so another
    // login using the same lock cannot read the token in between.
    std::optional<kovali::platform::FileLock> lock;
};

// The awaited pool jobs hold `this`, so the object must stay at one address until `run` has
// finished; `login` keeps it in its coroutine frame.
class Login {
  public:
    Login(asio::any_io_executor executor, const Portal& portal, LoginRequest request,
          LoginServices services)
        : executor_(std::move(executor)),
          portal_(portal),
          request_(std::move(request)),
          services_(std::move(services)) {}

    asio::awaitable<Outcome> run() {
        if (!validate_origin(request_.origin)) {
            co_return std::unexpected(fmt::format("Account portal must be an HTTPS {} or {} origin",
                                                  public_portal_host, development_portal_host));
        }
        std::optional<std::string> session_token;
        if (request_.session_copy) {
            if (auto copy = kovali::json::read<Tokens>(*request_.session_copy))
                session_token = copy->refresh_token;
        }

        std::optional<std::string> stored;
        held_.memory_only = request_.session_only;
        if (!held_.memory_only) {
            co_await take_lock();
        }
        // Checked again because `take_lock` may just have switched to memory-only; without the
        // lock the store is left alone.
        if (!held_.memory_only) {
            auto load = [this] { return load_key(services_.store, request_.origin); };
            auto loaded = co_await services_.pool.run(std::move(load));
            if (loaded) {
                stored = std::move(*loaded);
            } else {
                send("Secure storage unavailable: this login lasts for this session only.");
            }
        }

        auto token = refresh_credential(held_.memory_only, session_token, stored);
        std::optional<Tokens> tokens;
        if (token) {
            auto refreshed = co_await refresh(*token);
            if (!refreshed)
                co_return std::unexpected(std::move(refreshed.error()));
            tokens = std::move(*refreshed);
        }
        // Empty in two cases: there was no token to try, or the portal answered 401. Other refresh
        // failures have already returned, so an outage does not push the player into linking
        // again.
        if (!tokens) {
            auto linked = co_await link();
            if (!linked)
                co_return std::unexpected(std::move(linked.error()));
            tokens = std::move(*linked);
        }
        // Applies to refreshed and linked records alike, and comes before `save` so that a refused
        // record does not overwrite the stored token.
        if (!acceptable(*tokens))
            co_return std::unexpected(std::string("Invalid account credential response"));
        if (!held_.memory_only)
            co_await save(tokens->refresh_token);
        co_return std::move(*tokens);
    }

  private:
    void send(std::string line) {
        if (request_.status)
            request_.status(std::move(line));
    }

    // Having no path or no lock is not an error: the login goes on in memory-only mode, and no
    // status line is sent.
    asio::awaitable<void> take_lock() {
        auto path = refresh_lock_path(request_.origin);
        if (!path) {
            held_.memory_only = true;
            co_return;
        }
        lock_path_ = std::move(*path);
        auto acquire = [this] { return acquire_refresh_lock(lock_path_); };
        auto lock = co_await services_.pool.run(std::move(acquire));
        if (!lock) {
            held_.memory_only = true;
            co_return;
        }
        held_.lock.emplace(std::move(*lock));
    }

    asio::awaitable<bool> forget() {
        auto remove = [this] { return save_key(services_.store, request_.origin, std::nullopt); };
        const bool removed = co_await services_.pool.run(std::move(remove));
        co_return removed;
    }

    // `refresh_token` refers into the record held by `run`, which must not be moved until this
    // ends. A failed write does not fail the login: the old entry is cleared if possible, so that
    // a superseded token is not tried next time.
    asio::awaitable<void> save(const std::string& refresh_token) {
        auto write = [this, &refresh_token] {
            return save_key(services_.store, request_.origin, refresh_token);
        };
        const bool saved = co_await services_.pool.run(std::move(write));
        if (!saved) {
            co_await forget();
            send(
                "Login ready. Secure storage unavailable; credentials will stay in memory for "
                "this session.");
        }
    }

    // A refreshed record, nothing when the token was rejected, or the failure.
    asio::awaitable<std::expected<std::optional<Tokens>, std::string>> refresh(
        const std::string& token) {
        std::string body = body_of("refresh_token", token);
        auto reply = co_await portal_.post("/api/device/refresh", std::move(body));
        // No answer says nothing about the token, so the store stays untouched and a retry can use
        // it again.
        if (!reply) {
            co_return std::unexpected(
                std::string("Cannot reach account portal. Saved login is preserved; F5 retries."));
        }
        const unsigned status = reply->status();
        if (success(status)) {
            auto value = co_await json(std::move(*reply));
            if (!value)
                co_return std::unexpected(std::move(value.error()));
            auto tokens = read_as<Tokens>(*value);
            if (!tokens)
                co_return std::unexpected(std::move(tokens.error()));
            co_return std::optional<Tokens>(std::move(*tokens));
        }
        // Only 401 discards the token. The empty optional is a success value that sends `run` on
        // to linking, while a 503, for example, ends the login with an error and keeps the token.
        if (status == 401) {
            if (!held_.memory_only)
                co_await forget();
            send("Device login expired or revoked. Connect this computer again.");
            co_return std::optional<Tokens>();
        }
        co_return std::unexpected(
            std::string("Account service temporarily unavailable; F5 retries."));
    }

    asio::awaitable<Outcome> link() {
        std::string body = body_of("label", device_label());
        auto reply = co_await portal_.post("/api/device/start", std::move(body));
        if (!reply)
            co_return std::unexpected(std::string("Cannot reach account portal"));
        if (!success(reply->status()))
            co_return std::unexpected(std::string("Account linking unavailable"));
        auto value = co_await json(std::move(*reply));
        if (!value)
            co_return std::unexpected(std::move(value.error()));
        auto grant = read_as<Grant>(*value);
        if (!grant)
            co_return std::unexpected(std::move(grant.error()));
        // Checked before anything is shown or opened, so a link that fails the check reaches
        // neither the status line nor the browser.
        auto link = checked_verification_url(request_.origin, grant->verification_uri_complete);
        if (!link)
            co_return std::unexpected(std::string("Invalid account verification URL"));
        send(fmt::format("Connect your account: {} \u00b7 code {}",
                         grant->verification_uri_complete, grant->user_code));
        open_browser(*link);

        const auto deadline = services_.clock.now() + link_time(grant->expires_in);
        auto interval = first_poll_interval(grant->interval);
        for (;;) {
            co_await services_.clock.sleep(interval);
            // Tested after the wait, so no poll starts past the deadline. With 10 s allowed, a 4 s
            // interval and instant replies, polls go out at 4 and 8 s, and waking at 12 s ends in
            // the timeout.
            if (services_.clock.now() > deadline)
                co_return std::unexpected(
                    std::string("Computer linking timed out; F5 creates a new code"));
            std::string poll = body_of("device_code", grant->device_code);
            auto answer = co_await portal_.post("/api/device/poll", std::move(poll));
            if (!answer) {
                co_return std::unexpected(
                    std::string("Account linking connection interrupted; F5 retries"));
            }
            const unsigned status = answer->status();
            // Read whatever the status, because a reply that means "keep waiting" carries its
            // reason in the body. The status is taken first, as `json` consumes the response.
            auto body = co_await json(std::move(*answer));
            if (!body)
                co_return std::unexpected(std::move(body.error()));
            if (success(status))
                co_return read_as<Tokens>(*body);
            const auto root = body->root();
            const auto error = root.is_object() ? root.find("error") : kovali::json::Value();
            const bool text = error && error.kind() == kovali::json::Kind::string;
            // `slow_down` changes the interval for all later waits and `authorization_pending`
            // keeps it as it is. Anything else ends the linking, including a missing or non-string
            // error or a root that is not an object.
            if (text && error.string() == "slow_down") {
                interval = slowed_down(interval);
            } else if (!(text && error.string() == "authorization_pending")) {
                co_return std::unexpected(
                    std::string("Computer linking expired or unavailable; F5 retries"));
            }
        }
    }

    // Not awaited: the login goes on while the browser starts.
    void open_browser(const std::string& link) {
        if (!services_.open_browser)
            return;
        // The job owns its inputs through a plain pointer: the pool's job wrapper must only hold
        // trivially destructible captures (g++ 12 destroys temporaries of a co_await twice).
        struct Start {
            std::function<void(const std::string&)> open;
            std::string link;
        };
        // The job refers to neither `Login` nor its members, since it may still run after the
        // login has returned; it frees `Start` itself once the opener is done.
        auto* start = new Start{services_.open_browser, link};
        auto job = [start] {
            start->open(start->link);
            delete start;
            return true;
        };
        asio::co_spawn(executor_, services_.pool.run(std::move(job)), asio::detached);
    }

    asio::any_io_executor executor_;
    const Portal& portal_;
    LoginRequest request_;
    LoginServices services_;
    Held held_;
    std::filesystem::path lock_path_;
};

}  // namespace

asio::awaitable<std::expected<http::Response, net::Error>> HttpPortal::post(
    std::string_view path, std::string body) const {
    http::Request request;
    request.method = "POST";
    request.url = base_ + std::string(path);
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(body);
    co_return co_await client_.send(std::move(request));
}

asio::awaitable<void> SteadyLoginClock::sleep(std::chrono::seconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    // `as_tuple` turns a cancelled wait into an error code, ignored here, so the sleep then ends
    // early instead of throwing.
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

void open_verification_page(const std::string& link) {
    // Nothing waits for the browser, and the player still sees the link in the status line.
    (void)kovali::platform::open_in_browser(link);
}

std::string device_label() {
#ifdef _WIN32
    return "Kovali on windows";
#else
    return "Kovali on linux";
#endif
}

asio::awaitable<std::expected<Tokens, std::string>> login(const Portal& portal,
                                                          LoginRequest request,
                                                          LoginServices services) {
    // Destroyed when this coroutine ends, which releases the refresh lock after the save.
    Login one(co_await asio::this_coro::executor, portal, std::move(request), std::move(services));
    co_return co_await one.run();
}

asio::awaitable<std::expected<Tokens, std::string>> login(const http::Client& client,
                                                          LoginRequest request,
                                                          LoginServices services) {
    // Takes its own copy of the origin before `request` is moved on, and lives in this frame until
    // the inner login is done.
    const HttpPortal portal(client, request.origin);
    co_return co_await login(portal, std::move(request), std::move(services));
}

}  // namespace portal_client
