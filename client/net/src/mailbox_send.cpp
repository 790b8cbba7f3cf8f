#include "mailbox_send.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kovali::network {
namespace {

namespace asio = boost::asio;
using Place = snapshot_mailbox::Place<Event>;

// One waiting send: woken on the network thread when the mailbox hands it a place.
struct Waiter {
    explicit Waiter(asio::any_io_executor ex) : timer(ex, asio::steady_timer::time_point::max()) {}
    asio::steady_timer timer;
    bool woken = false;
    std::optional<Place> place;
};

}  // namespace

asio::awaitable<std::expected<void, Event>> send_event(const EventSender& sender, Event event) {
    auto prepared = sender.prepare(std::move(event));
    using Kind = snapshot_mailbox::Prepared<Event>::Kind;
    if (prepared.kind == Kind::done) {
        co_return std::expected<void, Event>{};
    }
    if (prepared.kind == Kind::closed) {
        co_return std::unexpected(std::move(*prepared.item));
    }
    if (auto place = sender.try_reserve()) {
        co_return sender.publish_reliable(std::move(*place), std::move(*prepared.item));
    }
    auto ex = co_await asio::this_coro::executor;
    auto waiter = std::make_shared<Waiter>(ex);
    // The mailbox may run this on the game's thread: hand over to ours.
    auto ticket = sender.reserve([waiter, ex](std::optional<Place> place) {
        asio::post(ex, [waiter, place = std::move(place)]() mutable {
            waiter->place = std::move(place);
            waiter->woken = true;
            waiter->timer.cancel();
        });
    });
    while (!waiter->woken) {
        co_await waiter->timer.async_wait(asio::as_tuple(asio::use_awaitable));
        auto cancelled = (co_await asio::this_coro::cancellation_state).cancelled();
        if (!waiter->woken && cancelled != asio::cancellation_type::none) {
            // Aborted while waiting: withdraw, or give back a place already on its way.
            sender.cancel(ticket);
            co_return std::unexpected(std::move(*prepared.item));
        }
    }
    if (!waiter->place) {
        co_return std::unexpected(std::move(*prepared.item));
    }
    auto place = std::move(*waiter->place);
    waiter->place.reset();
    co_return sender.publish_reliable(std::move(place), std::move(*prepared.item));
}

}  // namespace kovali::network
