/*
 * Serves the client's HTTP requests on the loopback address, with or without TLS, passes WebSocket
 * upgrades on, and drives the world's tick. Each accepted connection runs serve(), which reads a
 * request, lets route() turn it into an Answer, and then sends that answer or acts out the
 * misbehaviour it names. Connections run on a pool of io threads, while the tick has a thread of
 * its own. Faults, script and observations are shared under one mutex, and every change to the
 * observations wakes those blocked in wait_until().
 */
#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "chat_replies.hpp"
#include "music.hpp"
#include "server_impl.hpp"

namespace devserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
// With this token an awaited operation returns its error code in a tuple instead of throwing, so a
// dropped connection is an ordinary branch in the coroutines below.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// How an answer goes out: a normal response, or one of the scripted misbehaviours.
struct Answer {
    // silent sends nothing and keeps the connection open, hang_up closes it without a byte,
    // stall_after_headers promises a body that never comes, and close_delimited sends a body whose
    // end is marked only by the close.
    enum class Shape {
        normal,
        stall_after_headers,
        close_delimited,
        silent,
        hang_up
    } shape = Shape::normal;
    unsigned status = 200;
    std::string content_type = "application/json";
    std::string location;
    std::string body;
    std::size_t declared = 0;  // Content-Length sent before stalling
    bool document = false;     // a stalled document, counted until its client hangs up
    bool audio = false;        // counted as an audio download while it is delayed
    std::optional<std::string> content_range;
};

Answer text(unsigned status, std::string body) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

std::size_t query_number(std::string_view target, std::string_view key) {
    // For "/test/bytes?n=12" the digits are read from just after "n=": 0 * 10 + 1 is 1, then 1 *
    // 10 + 2 is 12. A missing key, or one with no digits after it, gives 0.
    auto at = target.find(std::string(key) + "=");
    if (at == std::string_view::npos) {
        return 0;
    }
    std::size_t value = 0;
    for (std::size_t i = at + key.size() + 1;
         i < target.size() && std::isdigit(static_cast<unsigned char>(target[i])); ++i) {
        value = value * 10 + static_cast<std::size_t>(target[i] - '0');
    }
    return value;
}

std::string session_token() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 64; ++i) {
        token += "0123456789abcdef"[device() % 16];
    }
    return token;
}

// Document names are one path segment of letters, digits, "_" and "-".
bool plain_name(std::string_view name) {
    // Without this an empty name would pass the loop below. Dots and slashes are refused too, so a
    // name that passes cannot point outside the folder it is joined to.
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        // The cast matters: isalnum is undefined for a negative char, which bytes above 127 can
        // be.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

// An audio file of the content folder's "audio" subfolder.
Answer audio_answer(Server::Impl& server, const std::string& name,
                    const bhttp::request<bhttp::string_body>& request) {
    // Counted before the lookup, so requests that end in 404 show up in the observations as well.
    server.observe([&](Observations& seen) {
        ++seen.audio_requests;
        seen.audio_authorizations.emplace_back(request[bhttp::field::authorization]);
    });
    // Three sources are tried in order: the voice chunks, then the clips of what players said that
    // the world keeps, then files on disk. The first two are looked up by the full name, before
    // the file name rules apply.
    std::optional<std::vector<std::uint8_t>> chunk = voice_chunk(name);
    if (!chunk)
        chunk = server.world->clip(name);
    if (chunk) {
        Answer a = text(200, std::string(chunk->begin(), chunk->end()));
        a.content_type = "audio/wav";
        a.audio = true;
        return a;
    }
    // "hello.wav" gives the stem "hello". A name with a second dot, such as "a.b.wav", leaves
    // "a.b", which plain_name() refuses.
    std::string stem = name.substr(0, name.rfind('.'));
    if (!plain_name(stem) || !name.ends_with(".wav")) {
        return text(404, R"({"error":"not found"})");
    }
    // The content's own audio, else the city games' spoken winners.
    std::ifstream in(server.options.content / "audio" / name, std::ios::binary);
    if (!in && server.options.games && server.options.games->voices) {
        in.open(*server.options.games->voices / name, std::ios::binary);
    }
    if (!in) {
        return text(404, R"({"error":"not found"})");
    }
    std::ostringstream body;
    body << in.rdbuf();
    Answer a = text(200, body.str());
    a.content_type = "audio/wav";
    a.audio = true;
    return a;
}

// A custom avatar file of the avatars folder.
Answer avatar_answer(Server::Impl& server, const std::string& name,
                     const bhttp::request<bhttp::string_body>& request, unsigned status) {
    server.observe([&](Observations& seen) {
        ++seen.avatar_requests;
        seen.avatar_authorizations.emplace_back(request[bhttp::field::authorization]);
    });
    std::string stem = name.substr(0, name.rfind('.'));
    std::ifstream in(server.options.avatars / name, std::ios::binary);
    // An empty avatars setting means there are no avatars to serve. The name must be a plain stem
    // plus ".vrm", and the file must have opened, before anything is read from it.
    if (server.options.avatars.empty() || !plain_name(stem) || !name.ends_with(".vrm") || !in) {
        return text(404, R"({"error":"not found"})");
    }
    std::ostringstream body;
    body << in.rdbuf();
    // Zero means that no status is scripted. Any other value replaces the 200 while the file's
    // bytes are still sent.
    Answer a = text(status == 0 ? 200 : status, body.str());
    a.content_type = "model/gltf-binary";
    return a;
}

// A chunk document on its way out: the scripted bad chunk is spoiled once, and the log line.
void serve_chunk(Server::Impl& server, const std::string& id, std::string& body) {
    bool intact = true;
    {
        // The flag is tested and set under one lock, so of several connections asking for the bad
        // chunk at once exactly one gets the spoiled copy. An empty body is passed over without
        // using up the flag, since it has no last byte to change.
        std::lock_guard lock(server.mutex);
        if (!body.empty() && id == server.options.bad_chunk && !server.bad_chunk_served) {
            server.bad_chunk_served = true;
            intact = false;
        }
    }
    if (!intact) {
        // Same size, other bytes: the digest check is what fails.
        body.back() = body.back() == ' ' ? '\n' : ' ';
    }
    // The time is in seconds since the server's state was created. The flush makes the line
    // visible at once to a reader on a pipe, where stdout is otherwise buffered.
    if (server.options.log_chunks) {
        const std::chrono::duration<double> at = std::chrono::steady_clock::now() - server.started;
        std::printf("CHUNK id=%s at=%.3f intact=%s\n", id.c_str(), at.count(),
                    intact ? "true" : "false");
        std::fflush(stdout);
    }
}

// Picks the answer for one request, with the first matching branch winning, so the order of the
// branches is part of the behaviour. It never touches the connection: misbehaviour is only
// described in the Answer, and serve() carries it out. It runs on several io threads at once, so
// shared state is reached only through calls that lock.
Answer route(Server::Impl& server, const bhttp::request<bhttp::string_body>& request) {
    std::string target(request.target());
    std::string path = target.substr(0, target.find('?'));
    // One copy is taken for the whole request, so a set_faults() call in the middle cannot mix old
    // and new faults in one answer.
    Faults faults = server.current_faults();

    // Fixed test shapes.
    if (path == "/test/bytes") {
        return text(200, std::string(query_number(target, "n"), 'x'));
    }
    if (path == "/test/stall") {
        Answer a;
        a.shape = Answer::Shape::stall_after_headers;
        a.declared = query_number(target, "n");
        return a;
    }
    if (path == "/test/stream") {
        Answer a;
        a.shape = Answer::Shape::close_delimited;
        a.body = std::string(query_number(target, "n"), 'y');
        return a;
    }
    if (path == "/test/redirect") {
        Answer a = text(302, "moved");
        a.location = "/test/bytes?n=1";
        return a;
    }
    if (path == "/test/silent") {
        Answer a;
        a.shape = Answer::Shape::silent;
        return a;
    }

    // The portal gets the first look at every POST that is not a test path. For a path it does not
    // know it returns nothing, and the request falls through to the routes below.
    if (server.options.portal && request.method() == bhttp::verb::post) {
        const auto authorization = request[bhttp::field::authorization];
        if (auto reply = server.options.portal->answer(
                path, request.body(),
                std::string_view(authorization.data(), authorization.size()))) {
            Answer a = text(reply->status, std::move(reply->body));
            if (reply->hang_up) {
                a.shape = Answer::Shape::hang_up;
            }
            return a;
        }
    }
    if (path == "/api/auth/test" && request.method() == bhttp::verb::post) {
        // The body is recorded before the refusal is decided, so refused logins can be observed
        // too.
        server.observe([&](Observations& seen) { seen.login_bodies.push_back(request.body()); });
        if (faults.refuse_login) {
            return text(401, R"({"error":"login refused"})");
        }
        std::string token = session_token();
        // The token is published before the reply leaves, so whoever watches the observations
        // knows it by the time the client can use it.
        server.observe([&](Observations& seen) { seen.issued_tokens.push_back(token); });
        return text(200, fmt::format(R"({{"sessionToken":"{}"}})", token));
    }

    constexpr std::string_view avatars = "/api/avatars/content/";
    if (path.starts_with(avatars) && request.method() == bhttp::verb::get) {
        return avatar_answer(server, path.substr(avatars.size()), request, faults.avatar_status);
    }
    constexpr std::string_view audio = "/public/audio/";
    if (path.starts_with(audio) && request.method() == bhttp::verb::get) {
        return audio_answer(server, path.substr(audio.size()), request);
    }

    // This must stand before the general music branch, which would otherwise answer the catalog.
    if (path == "/music/catalog" && faults.music.silent_catalog) {
        server.observe([](Observations& seen) { ++seen.catalog_requests; });
        Answer a;
        a.shape = Answer::Shape::silent;
        return a;
    }
    if (path.starts_with("/music/") && request.method() == bhttp::verb::get) {
        const auto range = request[bhttp::field::range];
        // When music_reply() has no answer, nothing is counted and the request ends in the 404 at
        // the bottom.
        if (auto reply = music_reply(server.options.music, faults.music, path,
                                     std::string_view(range.data(), range.size()))) {
            server.observe([&](Observations& seen) {
                if (path == "/music/catalog") {
                    ++seen.catalog_requests;
                } else {
                    // A request without a Range header adds an empty entry, so the list has one
                    // entry for each answered request other than the catalog.
                    seen.music_ranges.emplace_back(range);
                }
            });
            Answer a = text(reply->status, std::move(reply->body));
            a.content_type = std::move(reply->content_type);
            a.content_range = std::move(reply->content_range);
            return a;
        }
    }

    constexpr std::string_view documents = "/api/mvp/";
    if (path.starts_with(documents) && request.method() == bhttp::verb::get) {
        // Counted ahead of the faults, so redirected, stalled and missing documents are hits as
        // well. If several faults are set, the redirect wins over the stall, and both win over the
        // faults for a single document.
        server.observe([](Observations& seen) { ++seen.document_hits; });
        if (faults.redirect_documents) {
            Answer a = text(302, "moved");
            a.location = "/";
            return a;
        }
        if (faults.stall_documents) {
            Answer a;
            a.shape = Answer::Shape::stall_after_headers;
            a.declared = faults.stall_length;
            a.document = true;
            return a;
        }
        std::string rest = path.substr(documents.size());
        if (rest == "presentation" && faults.presentation_status != 0) {
            return text(faults.presentation_status, R"({"error":"scripted"})");
        }
        if (rest == "status" && faults.status_not_json) {
            Answer a = text(200, "all systems nominal");
            a.content_type = "text/plain";
            return a;
        }
        std::string file = rest;
        // A chunk's path maps to a flat file name: "chunks/a1" becomes "chunk_a1" and is read from
        // "chunk_a1.json". The 7 is the length of "chunks/". The name check comes after this
        // rewriting, so a further slash in the id is refused.
        const bool chunk = rest.starts_with("chunks/");
        if (chunk) {
            file = "chunk_" + rest.substr(7);
        }
        if (!plain_name(file)) {
            return text(404, R"({"error":"not found"})");
        }
        std::ifstream in(server.options.content / (file + ".json"), std::ios::binary);
        if (!in) {
            return text(404, R"({"error":"not found"})");
        }
        std::ostringstream body;
        body << in.rdbuf();
        Answer a = text(200, body.str());
        // The padding is trailing spaces, which JSON allows, so the document still parses and only
        // its size changes. A body of 300 bytes with a setting of 1000 gets 700 spaces. A setting
        // no larger than the body changes nothing.
        if (faults.oversize_documents > a.body.size()) {
            a.body.append(faults.oversize_documents - a.body.size(), ' ');
        }
        // Spoiling comes after the padding, because it changes the last byte of what is really
        // sent.
        if (chunk) {
            serve_chunk(server, rest.substr(7), a.body);
        }
        return a;
    }
    return text(404, R"({"error":"not found"})");
}

asio::awaitable<void> wait_forever() {
    // The timer only keeps the coroutine, and with it the open connection, alive. A day outlasts
    // any ordinary run, and stopping the io context ends the wait sooner.
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(24));
    co_await timer.async_wait(use_tuple);
}

// Holds an audio answer back for the configured delay, counting the answers held at once.
asio::awaitable<void> delay_audio(Server::Impl& server) {
    // The peak is updated in the same locked step as the count, so no overlap between two answers
    // is missed.
    server.observe([](Observations& seen) {
        ++seen.audio_in_flight;
        seen.audio_most_in_flight = std::max(seen.audio_most_in_flight, seen.audio_in_flight);
    });
    asio::steady_timer timer(co_await asio::this_coro::executor, server.options.audio_delay);
    co_await timer.async_wait(use_tuple);
    // The answer stops counting when the delay ends, before its bytes are written.
    server.observe([](Observations& seen) { --seen.audio_in_flight; });
}

// Ends a close-delimited body: TLS needs its close_notify, or the client sees a truncation.
asio::awaitable<void> finish(beast::tcp_stream& stream) {
    // Closing only the sending side tells the client that the body is complete. The co_return
    // makes this a coroutine like the TLS overload, so serve() can await either one.
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    co_return;
}

asio::awaitable<void> finish(beast::ssl_stream<beast::tcp_stream>& stream) {
    // The TLS shutdown waits for the peer's own close_notify, and the five seconds bound that wait
    // if none comes.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
    co_await stream.async_shutdown(use_tuple);
}

// Handles one connection from its first request to its close, for plain and TLS streams alike.
// Requests are answered strictly one after another, and the loop goes round only after a normal
// answer on a connection that is kept alive. Every co_return destroys the stream and so closes the
// socket.
template <class Stream>
asio::awaitable<void> serve(Server::Impl& server, Stream stream) {
    // The buffer lives outside the loop because a read may take in the start of the next request,
    // and those bytes must still be there on the next round. The parser is made anew each time,
    // since one parser handles one message.
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        // A body over 1 MiB makes the read fail, which ends the connection without a response.
        parser.body_limit(1024 * 1024);
        auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, use_tuple);
        if (ec) {
            co_return;
        }
        auto request = parser.release();
        // The stream is moved into the WebSocket session, so nothing here may use it afterwards.
        // Upgrades are not counted among the requests.
        if (beast::websocket::is_upgrade(request)) {
            co_await run_websocket(server, std::move(stream), std::move(request));
            co_return;
        }
        server.observe([](Observations& seen) { ++seen.requests; });
        Answer answer = route(server, request);
        switch (answer.shape) {
            case Answer::Shape::silent:
                co_await wait_forever();
                co_return;
            case Answer::Shape::hang_up:
                co_return;
            case Answer::Shape::stall_after_headers: {
                // The head is written by hand because the response type would send a body matching
                // its length. Here the client is told of "declared" bytes and gets none of them.
                std::string head = fmt::format(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: {}\r\n\r\n",
                    answer.declared);
                co_await asio::async_write(stream, asio::buffer(head), use_tuple);
                // The plain test stall is just held open. A document stall has to notice the
                // client giving up, so that the count of stalled documents goes down again.
                if (!answer.document) {
                    co_await wait_forever();
                    co_return;
                }
                // The client sends nothing more: the read ends when it hangs up.
                server.observe([](Observations& seen) {
                    ++seen.documents_stalled;
                    seen.documents_most_stalled =
                        std::max(seen.documents_most_stalled, seen.documents_stalled);
                });
                char byte = 0;
                co_await stream.async_read_some(asio::buffer(&byte, 1), use_tuple);
                server.observe([](Observations& seen) { --seen.documents_stalled; });
                co_return;
            }
            case Answer::Shape::close_delimited: {
                // With no Content-Length the end of the connection is the end of the body, hence
                // the finish() before returning. The string is a local of the coroutine, so it
                // outlives the asynchronous write.
                std::string whole =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Connection: close\r\n\r\n" +
                    answer.body;
                co_await asio::async_write(stream, asio::buffer(whole), use_tuple);
                co_await finish(stream);
                co_return;
            }
            case Answer::Shape::normal:
                break;
        }
        // Only this coroutine waits during the delay, so other connections on the same thread go
        // on being served.
        if (answer.audio) {
            co_await delay_audio(server);
        }
        bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(answer.status),
                                                     request.version()};
        response.set(bhttp::field::content_type, answer.content_type);
        if (!answer.location.empty()) {
            response.set(bhttp::field::location, answer.location);
        }
        if (answer.content_range) {
            response.set(bhttp::field::content_range, *answer.content_range);
        }
        response.keep_alive(request.keep_alive());
        response.body() = std::move(answer.body);
        // This derives Content-Length from the body, so it has to come after the body is set.
        response.prepare_payload();
        auto [write_ec, written] = co_await bhttp::async_write(stream, response, use_tuple);
        if (write_ec || !response.keep_alive()) {
            co_return;
        }
    }
}

// Wraps the socket in the stream type that fits the server's mode and hands it to serve(). With
// TLS the handshake comes first, and a failed one ends the connection before any request is
// counted, although the connection itself already was.
asio::awaitable<void> serve_socket(Server::Impl& server, tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    if (!server.tls) {
        co_await serve(server, std::move(stream));
        co_return;
    }
    beast::ssl_stream<beast::tcp_stream> tls_stream(std::move(stream), *server.tls);
    auto [ec] = co_await tls_stream.async_handshake(asio::ssl::stream_base::server, use_tuple);
    if (ec) {
        co_return;  // e.g. a client that refused our certificate
    }
    co_await serve(server, std::move(tls_stream));
}

asio::awaitable<void> accept_loop(Server::Impl& server) {
    for (;;) {
        // Each connection on a strand of its own: its reader and sender never run at once.
        auto [ec, socket] =
            co_await server.acceptor.async_accept(asio::make_strand(server.io), use_tuple);
        if (ec) {
            co_return;
        }
        server.observe([](Observations& seen) { ++seen.connections; });
        // The executor is fetched before the socket is moved into the coroutine. It is the
        // connection's strand, so the coroutine runs where its socket's operations complete.
        auto executor = socket.get_executor();
        asio::co_spawn(executor, serve_socket(server, std::move(socket)), asio::detached);
    }
}

// The world's tick, at the snapshot period, on a thread of its own; it sends nothing itself.
void run_ticks(Server::Impl& server) {
    const auto period = server.options.snapshot_period;
    // Each tick advances the world by this fixed step, even when the tick itself ran late.
    const float step = std::chrono::duration<float>(period).count();
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(server.ticker_mutex);
    // The wait returns true as soon as stopping is set, which ends the loop, and false when the
    // next tick is due.
    while (!server.ticker_stop.wait_until(lock, next, [&] { return server.stopping; })) {
        // The mutex is free during the tick, so the destructor can set the stop flag without
        // waiting for the world.
        lock.unlock();
        server.world->tick(step, server.current_script());
        lock.lock();
        // With a period of 50 ms, a tick due at 100 that ends at 180 would leave the next one due
        // at 150. The line below moves it to 180, so it runs at once and the one after is due at
        // 230; the lost time is not made up.
        next += period;
        // A tick that ran late does not make the next ones crowd in behind it.
        next = std::max(next, std::chrono::steady_clock::now());
    }
}

}  // namespace

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Shuts down in an order that leaves no thread using the state: first the ticker, then the io
// threads, and only then is impl_ destroyed.
Server::~Server() {
    {
        // Setting the flag under the ticker's mutex keeps the notification from falling between
        // the ticker's check of the flag and its wait, where it would be lost until the next tick
        // is due.
        std::lock_guard lock(impl_->ticker_mutex);
        impl_->stopping = true;
    }
    impl_->ticker_stop.notify_all();
    if (impl_->ticker.joinable())
        impl_->ticker.join();
    impl_->io.stop();
    for (std::thread& thread : impl_->threads)
        thread.join();
}

// Sets up TLS and the listening socket before starting any thread. A bad certificate or a port
// already in use therefore comes back as an error string, with nothing to join.
std::expected<std::unique_ptr<Server>, std::string> Server::start(Options options) {
    auto impl = std::make_unique<Impl>(std::move(options));
    try {
        if (impl->options.tls) {
            impl->tls.emplace(asio::ssl::context::tls_server);
            const auto& identity = *impl->options.tls;
            impl->tls->use_certificate_chain(asio::buffer(identity.certificate_pem));
            impl->tls->use_private_key(asio::buffer(identity.private_key_pem),
                                       asio::ssl::context::pem);
        }
        // Port 0 lets the system choose a free port, which port() then reports.
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), impl->options.port);
        impl->acceptor.open(endpoint.protocol());
        impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
        impl->acceptor.bind(endpoint);
        impl->acceptor.listen();
    } catch (const boost::system::system_error& error) {
        return std::unexpected(std::string("devserver: ") + error.what());
    }
    // The accept loop is queued before the threads start, because io.run() returns at once when
    // there is no work.
    asio::co_spawn(impl->io, accept_loop(*impl), asio::detached);
    // The threads keep a plain pointer. It stays good when the unique_ptr moves into the Server,
    // since the Impl itself does not move.
    Impl* raw = impl.get();
    for (int i = 0; i < io_threads(); ++i)
        impl->threads.emplace_back([raw] { raw->io.run(); });
    impl->ticker = std::thread([raw] { run_ticks(*raw); });
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

std::uint16_t Server::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string Server::origin(const std::string& host) const {
    return fmt::format("{}://{}:{}", impl_->tls ? "https" : "http", host, port());
}

void Server::set_faults(const Faults& faults) {
    // Takes effect from the next request that is routed. Answers already being sent or held back
    // keep the faults they were made with.
    std::lock_guard lock(impl_->mutex);
    impl_->faults = faults;
}

void Server::set_script(const WorldScript& script) {
    std::lock_guard lock(impl_->mutex);
    impl_->script = script;
}

Observations Server::observations() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

bool Server::wait_until(const std::function<bool(const Observations&)>& ready,
                        std::chrono::milliseconds limit) const {
    // The condition is tested at once, after each change to the observations, and a last time at
    // the limit, and that result is returned. It runs with the mutex held, so it must not call
    // observations() or another member that locks it.
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return ready(impl_->seen); });
}

}  // namespace devserver
