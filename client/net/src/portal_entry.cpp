#include "portal_entry.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdio>
#include <deque>
#include <memory>
#include <variant>

#include <fmt/core.h>

#include "game_join.hpp"
#include "kovali/portal/account.hpp"
#include "kovali/portal/tokens.hpp"
#include "mailbox_send.hpp"
#include "rt.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;
using LoginOutcome = std::expected<portal_client::Tokens, std::string>;

// What a running login has said so far, in order: prompts, and last its outcome.
struct LoginNews {
    explicit LoginNews(asio::any_io_executor ex) : wake(ex) {}
    void push(std::variant<std::string, LoginOutcome> item) {
        items.push_back(std::move(item));
        wake.cancel();
    }
    std::deque<std::variant<std::string, LoginOutcome>> items;
    asio::steady_timer wake;
};

// The login as a task of its own, so that its prompts are forwarded while it waits. The client
// is a copy in this frame: the task may outlive the caller's objects only until it is aborted.
asio::awaitable<bool> run_login(http::Client client, portal_client::LoginRequest request,
                                portal_client::LoginServices services,
                                std::shared_ptr<LoginNews> news) {
    request.status = [news](std::string line) { news->push(std::move(line)); };
    LoginOutcome outcome =
        co_await portal_client::login(client, std::move(request), std::move(services));
    news->push(std::move(outcome));
    co_return true;
}

// The login's tokens, each prompt sent to the game as a status line on its way.
asio::awaitable<std::expected<portal_client::Tokens, std::string>> forwarded_login(
    const EventSender& events, const http::Client& plain, portal_client::LoginRequest request,
    portal_client::LoginServices services, const char* closed_text) {
    auto news = std::make_shared<LoginNews>(co_await asio::this_coro::executor);
    // Leaving this frame aborts the login.
    rt::TaskSet<bool> task(co_await asio::this_coro::executor);
    task.spawn(run_login(plain, std::move(request), std::move(services), news));
    for (;;) {
        while (!news->items.empty()) {
            auto item = std::move(news->items.front());
            news->items.pop_front();
            if (auto* outcome = std::get_if<LoginOutcome>(&item)) {
                co_return std::move(*outcome);
            }
            Event prompt = Event::Status{std::move(std::get<std::string>(item))};
            if (!co_await send_event(events, std::move(prompt))) {
                co_return std::unexpected(std::string(closed_text));
            }
        }
        news->wake.expires_at(rt::SteadyTime::max());
        co_await news->wake.async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

}  // namespace

asio::awaitable<std::expected<PortalEntry, std::string>> enter_portal(
    const EventSender& events, const http::Client& plain, portal_client::LoginRequest request,
    portal_client::LoginServices services, std::optional<std::string>& slot,
    const char* closed_text) {
    const std::string origin = request.origin;
    request.session_copy = slot;
    auto tokens = co_await forwarded_login(events, plain, std::move(request), std::move(services),
                                           closed_text);
    if (!tokens) {
        co_return std::unexpected(std::move(tokens.error()));
    }
    slot = portal_client::write_tokens(*tokens);

    auto joined = co_await portal_client::join(plain, origin, tokens->access_token);
    if (!joined) {
        co_return std::unexpected(std::move(joined.error()));
    }
    if (!portal_client::save_account(origin, joined->account)) {
        fmt::print("{}\n", kAccountNotSaved);
        std::fflush(stdout);
    }
    PortalEntry entry{std::move(joined->session_token), std::move(joined->game_access), {}};
    for (auto* asset : {&joined->account.player_asset, &joined->account.yuvo_asset}) {
        if (*asset) {
            entry.avatar_hashes.push_back(std::move(**asset));
        }
    }
    co_return entry;
}

}  // namespace kovali::network
