#include <boost/asio/this_coro.hpp>

#include <cstdlib>

#include "bootstrap.hpp"
#include "connector.hpp"
#include "kovali/network/game_connection.hpp"
#include "mailbox_send.hpp"
#include "net/tls.hpp"
#include "session_loop.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;
using Outcome = std::expected<void, std::string>;

constexpr const char* kMailboxClosed = "the game has closed its event mailbox";

// application/x-www-form-urlencoded, as a query value.
std::string form_encoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class GameConnector final : public Connector {
  public:
    explicit GameConnector(GameConnection settings)
        : settings_(std::move(settings)),
          clock_(settings_.clock ? settings_.clock : std::make_shared<rt::SystemClock>()),
          pool_(std::make_unique<rt::BlockingPool>()) {}

    asio::awaitable<Outcome> connect(Attempt attempt) override {
        auto events = attempt.events.new_generation();
        {
            Event session = Event::Session{events.generation()};
            if (!co_await send_event(events, std::move(session))) {
                co_return std::unexpected(std::string(kMailboxClosed));
            }
        }
        auto trust = tls::client_trust(settings_.ca);
        if (!trust) {
            co_return std::unexpected(trust.error().text);
        }
        http::Client plain(http::ClientSettings{settings_.request_deadline, std::nullopt, *trust});
        const std::string& origin = settings_.origin;

        auto documents = co_await fetch_bootstrap(origin, plain);
        if (!documents) {
            co_return std::unexpected(documents.error());
        }
        if (auto mode = co_await fetch_dialogue_mode(origin, plain)) {
            Event dialogue = Event::DialogueMode{std::move(*mode)};
            co_await send_event(events, std::move(dialogue));  // a refusal is not fatal here
        }

        std::string token;
        if (attempt.session) {
            token = *attempt.session;
        } else {
            auto saved = login::load(settings_.login);
            if (!saved) {
                co_return std::unexpected(saved.error());
            }
            TestLogin request{settings_.access_code, settings_.avatar_path, settings_.name,
                              std::move(*saved)};
            auto made = co_await test_login(origin, plain, request);
            if (!made) {
                co_return std::unexpected(made.error());
            }
            token = std::move(*made);
        }
        attempt.session = token;
        if (auto saved = login::save(settings_.login, token); !saved) {
            co_return std::unexpected("Login cannot be saved: " + saved.error() +
                                      ". Use a writable --login-dir, or --fresh-login for a "
                                      "temporary account.");
        }

        auto catalog = std::make_shared<const world::AssetCatalog>(std::move(documents->catalog));
        std::shared_ptr<const world::presentation::CityPresentation> presentation;
        if (documents->presentation) {
            presentation = std::make_shared<const world::presentation::CityPresentation>(
                std::move(*documents->presentation));
        }
        {
            Event world = documents->atlas
                              ? Event(Event::Atlas{presentation, catalog, documents->atlas})
                              : Event(Event::Bootstrap{catalog,
                                                       std::make_shared<const world::CityManifest>(
                                                           std::move(documents->manifest)),
                                                       presentation});
            if (!co_await send_event(events, std::move(world))) {
                co_return std::unexpected(std::string(kMailboxClosed));
            }
        }

        std::shared_ptr<const tls::Trust> socket_trust = *trust;
        // The URL carries the token: it never goes into a text.
        std::string url =
            settings_.websocket_url + "?world=mvp-city&session=" + form_encoded(token);
        auto socket =
            co_await ws::Socket::connect(std::move(url), socket_trust, settings_.request_deadline);
        if (!socket) {
            // The next attempt logs in again, offering the saved token as the resume token.
            if (!settings_.login.session_given) {
                attempt.session.reset();
            }
            co_return std::unexpected(socket.error().text);
        }
        {
            Event connected = Event::Status{"Connected - waiting for world"};
            if (!co_await send_event(events, std::move(connected))) {
                co_return std::unexpected(std::string(kMailboxClosed));
            }
        }
        // g++ 12 mishandles a co_await inside an aggregate initialiser: take it first.
        auto executor = co_await asio::this_coro::executor;
        // Only its presence counts; read once per connection.
        const bool test_avatars = std::getenv("KOVALI_TEST_AVATARS") != nullptr;
        SessionSetup session{executor,
                             events,
                             attempt.input,
                             attempt.commands,
                             std::move(*socket),
                             origin,
                             token,
                             plain,
                             catalog,
                             documents->atlas,
                             settings_.send_deadline,
                             settings_.snapshot_timeout,
                             *clock_,
                             *pool_,
                             test_avatars};
        std::string end = co_await session_loop(session);
        co_return std::unexpected(std::move(end));
    }

  private:
    GameConnection settings_;
    std::shared_ptr<const rt::Clock> clock_;
    std::unique_ptr<rt::BlockingPool> pool_;
};

}  // namespace

std::shared_ptr<Connector> game_connector(GameConnection settings) {
    return std::make_shared<GameConnector>(std::move(settings));
}

}  // namespace kovali::network
