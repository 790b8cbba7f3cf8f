/*
 * Carries out one whole connection attempt, from announcing a new event generation to the end of
 * the session. The order is fixed: check the settings, fetch the world documents, log in through
 * the portal or the test login, build a client with the resulting token, publish the world, open
 * the WebSocket and run the session loop. The caller's session slot carries login state from one
 * attempt to the next, while settings, clock and blocking pool belong to the connector and serve
 * all its attempts. A required step that fails ends the attempt with its error text.
 */
#include <boost/asio/this_coro.hpp>

#include <cstdlib>
#include <vector>

#include "bootstrap.hpp"
#include "connector.hpp"
#include "kovali/network/game_connection.hpp"
#include "kovali/network/tls.hpp"
#include "kovali/platform/credential_store.hpp"
#include "kovali/portal/origin_rules.hpp"
#include "mailbox_send.hpp"
#include "portal_entry.hpp"
#include "session_loop.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;
using Outcome = std::expected<void, std::string>;

// The error text of an attempt that ends because a required event could not be delivered; the
// portal login is handed the same text.
constexpr const char* kMailboxClosed = "the game has closed its event mailbox";

// application/x-www-form-urlencoded, as a query value.
std::string form_encoded(std::string_view text) {
    // Works on unsigned bytes, because `isalnum` is undefined for negative values and the shift
    // needs 0 to 15. "a b/" becomes "a+b%2F": the slash is 0x2F, which gives digits 2 and 15.
    // UTF-8 text is escaped byte by byte.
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

// How the attempt entered the game: the WebSocket's session token, the bearer of the game
// server's downloads, and the account's avatars.
struct Entry {
    // Goes into the WebSocket URL, and also serves as the download bearer when there is no game
    // access token.
    std::string session_token;
    std::optional<std::string> game_access;  // the portal path only
    std::vector<std::string> avatar_hashes;
};

class GameConnector final : public Connector {
  public:
    // Fills in whatever the caller left unset. The credential store, login clock and browser
    // opener get defaults in portal mode only, where `through_portal` dereferences the first two;
    // in test-login mode they may stay null.
    explicit GameConnector(GameConnection settings)
        : settings_(std::move(settings)),
          clock_(settings_.clock ? settings_.clock : std::make_shared<rt::SystemClock>()),
          pool_(std::make_unique<rt::BlockingPool>()) {
        if (settings_.portal) {
            if (!settings_.credentials) {
                settings_.credentials = platform::system_credential_store();
            }
            if (!settings_.login_clock) {
                settings_.login_clock = std::make_shared<portal_client::SteadyLoginClock>();
            }
            if (!settings_.open_browser) {
                settings_.open_browser = portal_client::open_verification_page;
            }
        }
    }

    // Never completes with success: even a session that ran normally ends as an unexpected value
    // holding the reason. The coroutine uses the connector's members across suspensions, so the
    // connector must outlive it.
    asio::awaitable<Outcome> connect(Attempt attempt) override {
        // Everything this attempt sends goes through the new sender, and the first event announces
        // its generation number, ahead of any other event of the attempt.
        auto events = attempt.events.new_generation();
        {
            Event session = Event::Session{events.generation()};
            if (!co_await send_event(events, std::move(session))) {
                co_return std::unexpected(std::string(kMailboxClosed));
            }
        }
        // A malformed origin fails every attempt, before any request is made on it.
        if (!settings_.websocket_url) {
            co_return std::unexpected(settings_.websocket_url.error());
        }
        const std::string& origin = settings_.origin;
        const bool portal = settings_.portal;
        // Only its presence counts; read once per connection, and never in portal mode.
        const bool test_avatars = !portal && std::getenv("KOVALI_TEST_AVATARS") != nullptr;

        // Carries no bearer. It fetches the public documents and performs the login, since no
        // token exists before that.
        auto unauthenticated =
            portal_client::http(settings_.ca, std::nullopt, settings_.request_deadline);
        if (!unauthenticated) {
            co_return std::unexpected(unauthenticated.error().text);
        }
        const http::Client plain = std::move(*unauthenticated);
        if (portal && !portal_client::validate_origin(origin)) {
            co_return std::unexpected(std::string("Invalid HTTPS account portal"));
        }

        // Comes before the login, so an attempt that cannot get the world documents ends without
        // touching the account or the session slot.
        auto documents = co_await fetch_bootstrap(origin, plain);
        if (!documents) {
            co_return std::unexpected(documents.error());
        }
        // Optional: if the mode cannot be fetched, no event is sent and the attempt goes on.
        if (auto mode = co_await fetch_dialogue_mode(origin, plain)) {
            Event dialogue = Event::DialogueMode{std::move(*mode)};
            co_await send_event(events, std::move(dialogue));  // a refusal is not fatal here
        }

        // Starts out holding an empty entry; both branches below overwrite it before it is tested.
        std::expected<Entry, std::string> entered;
        if (portal) {
            // What the slot holds depends on the mode: account tokens as JSON here, the bare
            // session token in the test login. The two must not share a slot.
            entered = co_await through_portal(events, plain, attempt.session);
        } else {
            entered = co_await test_login_path(plain, attempt.session);
        }
        if (!entered) {
            co_return std::unexpected(std::move(entered.error()));
        }
        Entry entry = std::move(*entered);

        // The game server's downloads carry the game access token; the test login gives none.
        auto with_access =
            portal_client::http(settings_.ca, entry.game_access, settings_.request_deadline);
        if (!with_access) {
            co_return std::unexpected(with_access.error().text);
        }
        http::Client account = std::move(*with_access);

        // Shared and immutable, because the world event and the session set-up below both hold the
        // same catalog.
        auto catalog =
            std::make_shared<const world_contract::AssetCatalog>(std::move(documents->catalog));
        // Stays null when the server gave no presentation; the event is sent with the null
        // pointer.
        std::shared_ptr<const world_contract::presentation::CityPresentation> presentation;
        if (documents->presentation) {
            presentation = std::make_shared<const world_contract::presentation::CityPresentation>(
                std::move(*documents->presentation));
        }
        {
            // An atlas takes precedence, and the manifest is then not sent. Only the other branch
            // moves the manifest out; the atlas is copied, as the session set-up needs it again.
            Event world =
                documents->atlas
                    ? Event(Event::Atlas{presentation, catalog, documents->atlas})
                    : Event(Event::Bootstrap{catalog,
                                             std::make_shared<const world_contract::CityManifest>(
                                                 std::move(documents->manifest)),
                                             presentation});
            if (!co_await send_event(events, std::move(world))) {
                co_return std::unexpected(std::string(kMailboxClosed));
            }
        }

        auto secure_socket = portal_client::ws_tls(settings_.ca);
        if (!secure_socket) {
            co_return std::unexpected(secure_socket.error().text);
        }
        std::shared_ptr<const tls::Trust> socket_trust = std::move(*secure_socket);
        // The URL carries the token: it never goes into a text.
        std::string url = *settings_.websocket_url +
                          "?world=mvp-city&session=" + form_encoded(entry.session_token);
        auto socket =
            co_await ws::Socket::connect(std::move(url), socket_trust, settings_.request_deadline);
        if (!socket) {
            // The next attempt logs in again, offering the saved token as the resume token.
            if (!portal && !settings_.login.session_given) {
                // Emptying the slot makes `test_login_path` load the saved token and log in
                // afresh, where a filled slot would reuse the same token. A session given by the
                // caller is kept, and so are the portal's account tokens.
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
        // Portal sessions download with the game access token. The test login has none, so the
        // session token takes its place. Must be read before the entry's remaining fields are
        // moved away.
        std::string download_bearer = entry.game_access.value_or(entry.session_token);
        // Filled by position, so the arguments must follow the member order of `SessionSetup`. The
        // socket, bearer, client and avatar hashes are moved in and must not be used here
        // afterwards.
        SessionSetup session{executor,
                             events,
                             attempt.input,
                             attempt.commands,
                             std::move(*socket),
                             origin,
                             std::move(download_bearer),
                             std::move(account),
                             catalog,
                             documents->atlas,
                             settings_.send_deadline,
                             settings_.snapshot_timeout,
                             *clock_,
                             *pool_,
                             portal || test_avatars,
                             std::move(entry.avatar_hashes)};
        // Runs for as long as the session lasts and returns the reason it ended, which is passed
        // on unchanged so that the caller can recognise `kConnectionRestarted`.
        std::string end = co_await session_loop(session);
        co_return std::unexpected(std::move(end));
    }

  private:
    // Device linking, then the game join; the slot keeps the account tokens as JSON.
    asio::awaitable<std::expected<Entry, std::string>> through_portal(
        const EventSender& events, const http::Client& plain, std::optional<std::string>& slot) {
        portal_client::LoginRequest request{
            settings_.origin, {}, std::nullopt, settings_.session_only};
        portal_client::LoginServices services{*pool_, *settings_.login_clock,
                                              *settings_.credentials, settings_.open_browser};
        // The slot is passed by reference, so the login can read earlier account tokens and leave
        // new ones for the next attempt.
        auto entered = co_await enter_portal(events, plain, std::move(request), std::move(services),
                                             slot, kMailboxClosed);
        if (!entered) {
            co_return std::unexpected(std::move(entered.error()));
        }
        co_return Entry{std::move(entered->session_token), std::move(entered->game_access),
                        std::move(entered->avatar_hashes)};
    }

    // The slot's token, or a new one from the test login; kept in the slot and saved.
    asio::awaitable<std::expected<Entry, std::string>> test_login_path(
        const http::Client& plain, std::optional<std::string>& slot) {
        std::string token;
        // A token in the slot skips both the login files and the login request. That is the usual
        // case on a reconnect within one run.
        if (slot) {
            token = *slot;
        } else {
            auto saved = login::load(settings_.login);
            if (!saved) {
                co_return std::unexpected(saved.error());
            }
            // The saved token goes along with the request as the resume token.
            TestLogin request{settings_.access_code, settings_.avatar_path, settings_.name,
                              std::move(*saved)};
            auto made = co_await test_login(settings_.origin, plain, request);
            if (!made) {
                co_return std::unexpected(made.error());
            }
            token = std::move(*made);
        }
        // Set before saving. If the save fails, this attempt fails too, but the next one finds the
        // token in the slot, skips the login and only tries to save again.
        slot = token;
        if (auto saved = login::save(settings_.login, token); !saved) {
            co_return std::unexpected("Login cannot be saved: " + saved.error() +
                                      ". Use a writable --login-dir, or --fresh-login for a "
                                      "temporary account.");
        }
        // No game access and no avatars: `connect` then builds its account client without a bearer
        // header.
        co_return Entry{std::move(token), std::nullopt, {}};
    }

    // Must be declared before `clock_`, whose initialiser reads it; members are initialised in
    // declaration order.
    GameConnection settings_;
    std::shared_ptr<const rt::Clock> clock_;
    std::unique_ptr<rt::BlockingPool> pool_;
};

}  // namespace

std::shared_ptr<Connector> game_connector(GameConnection settings) {
    return std::make_shared<GameConnector>(std::move(settings));
}

}  // namespace kovali::network
