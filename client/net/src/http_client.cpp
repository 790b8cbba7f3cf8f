/*
 * Sends HTTP/1.1 requests over plain TCP or TLS and hands back a response whose body is still
 * unread. A send checks the URL, resolves, connects, completes the handshake where needed, writes
 * the request and reads the headers; the body follows in `read_budgeted`. One deadline, fixed when
 * the send begins, covers all of it. `Client` opens a link for each request, while `Connection`
 * keeps its last link and uses it again only if the previous body was read to the end. The
 * response shares ownership of its link, which stays open while the body is read.
 */
#include "http_client.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <array>
#include <limits>
#include <variant>

#include "tls_context.hpp"
#include "url_target.hpp"

namespace http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// Makes operations return their error code in a tuple, so failures are handled as values and no
// exception leaves the coroutine for them.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Bytes read from the socket per step; the most a body ever holds beyond its limit.
constexpr std::size_t kChunk = 64 * 1024;

// Sorts stream errors into three kinds: timeout, closed by the peer, and other transfer failures.
// The timeout code comes from the `expires_at` deadlines set on the TCP stream. A TLS stream cut
// off without a proper shutdown counts as closed.
net::Error transfer_error(const boost::system::error_code& ec) {
    if (ec == beast::error::timeout) {
        return net::Error{net::ErrorKind::timeout, "Request timed out"};
    }
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated ||
        ec == bhttp::error::partial_message || ec == asio::error::connection_reset) {
        return net::Error{net::ErrorKind::closed, "Connection closed: " + ec.message()};
    }
    return net::Error{net::ErrorKind::transfer, ec.message()};
}

}  // namespace

// One open connection to an origin. It serves another request only after a response on it was
// read to its end and the server said it stays open.
struct Link {
    std::shared_ptr<const tls::Trust> trust;  // outlives the stream that uses its context
    // The index matters: 0 is plain TCP, 1 is TLS, and `open_link` fetches the TLS stream by
    // index. Declared after `trust`, so the stream is destroyed first.
    std::variant<beast::tcp_stream, beast::ssl_stream<beast::tcp_stream>> stream;
    // Belongs to the link and not to a response: a read may take in bytes beyond the current
    // message, and the next parser on this link must see them.
    beast::flat_buffer buffer;
    std::string origin;  // scheme and authority
    // Cleared by `exchange` before writing and set again only at the end of `read_budgeted`.
    bool reusable = false;

    // Begins as a plain stream and is replaced for TLS. `trust` must not be null when `secure` is
    // true; `checked_target` ensures that before a link is made.
    Link(asio::any_io_executor ex, std::shared_ptr<const tls::Trust> t, bool secure)
        : trust(std::move(t)), stream(std::in_place_index<0>, ex) {
        if (secure) {
            stream.emplace<1>(ex, trust->context());
        }
    }

    // Deadlines live on the TCP stream, also beneath TLS, so both kinds of link are timed through
    // this one accessor.
    beast::tcp_stream& lowest() {
        return std::visit([](auto& s) -> beast::tcp_stream& { return beast::get_lowest_layer(s); },
                          stream);
    }
};

struct Response::Impl {
    std::shared_ptr<Link> link;
    // With a `buffer_body` the parser stores no body itself; the reader supplies the memory for
    // each step.
    bhttp::response_parser<bhttp::buffer_body> parser;
    // Kept from the send, so reading the body uses up what is left of the same time and gets no
    // fresh timeout.
    Clock::time_point deadline;

    explicit Impl(std::shared_ptr<Link> l) : link(std::move(l)) {
        // Limits are the readers' business; Beast's 8 MiB default must not apply.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    beast::tcp_stream& lowest() { return link->lowest(); }
};

namespace {

template <class Stream>
asio::awaitable<boost::system::error_code> write_request(
    Stream& stream, bhttp::request<bhttp::string_body>& request) {
    auto [ec, n] = co_await bhttp::async_write(stream, request, use_tuple);
    co_return ec;
}

template <class Stream>
asio::awaitable<boost::system::error_code> read_header(Stream& stream, Response::Impl& impl) {
    auto [ec, n] =
        co_await bhttp::async_read_header(stream, impl.link->buffer, impl.parser, use_tuple);
    co_return ec;
}

// Ends with `need_buffer` once the supplied memory is full; the caller treats that as progress.
template <class Stream>
asio::awaitable<boost::system::error_code> read_some_body(Stream& stream, Response::Impl& impl) {
    auto [ec, n] = co_await bhttp::async_read(stream, impl.link->buffer, impl.parser, use_tuple);
    co_return ec;
}

asio::awaitable<std::expected<tcp::resolver::results_type, net::Error>> resolve(
    const net::UrlTarget& target, Clock::time_point deadline) {
    using namespace asio::experimental::awaitable_operators;
    auto ex = co_await asio::this_coro::executor;
    tcp::resolver resolver(ex);
    asio::steady_timer timer(ex, deadline);
    // The resolver has no `expires_at`, so it races against a timer. The first to finish cancels
    // the other, and index 1 means the timer won.
    auto outcome = co_await (resolver.async_resolve(target.host, target.port, use_tuple) ||
                             timer.async_wait(use_tuple));
    if (outcome.index() == 1) {
        co_return std::unexpected(net::Error{net::ErrorKind::timeout, "Request timed out"});
    }
    auto [ec, results] = std::get<0>(std::move(outcome));
    if (ec) {
        co_return std::unexpected(
            net::Error{net::ErrorKind::transfer, "Cannot resolve host: " + ec.message()});
    }
    co_return results;
}

}  // namespace

Response::Response(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moves and destructor are defined here because `unique_ptr` needs the complete `Impl`. A
// moved-from response has none, so its accessors must not be called.
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

unsigned Response::status() const {
    return impl_->parser.get().result_int();
}

// Names match without regard to case; if a field is repeated, the first one is returned.
std::optional<std::string> Response::header(std::string_view name) const {
    const auto& fields = impl_->parser.get();
    auto it = fields.find(beast::string_view(name.data(), name.size()));
    if (it == fields.end()) {
        return std::nullopt;
    }
    return std::string(it->value());
}

// Empty when the server declares no length, as with a chunked body, so callers cannot rely on it
// as the only size check.
std::optional<std::uint64_t> Response::content_length() const {
    auto length = impl_->parser.content_length();
    if (!length) {
        return std::nullopt;
    }
    return *length;
}

Client::Client(ClientSettings settings)
    : settings_(std::make_shared<const ClientSettings>(std::move(settings))) {}

namespace {

// Includes the scheme, so a plain link is never reused for a TLS request to the same authority.
std::string origin_of(const net::UrlTarget& target) {
    return (target.secure ? "https://" : "http://") + target.authority;
}

// Resolves, connects and, for https, completes the TLS handshake.
asio::awaitable<std::expected<std::shared_ptr<Link>, net::Error>> open_link(
    const ClientSettings& settings, const net::UrlTarget& target, Clock::time_point deadline) {
    auto ex = co_await asio::this_coro::executor;
    auto endpoints = co_await resolve(target, deadline);
    if (!endpoints) {
        co_return std::unexpected(endpoints.error());
    }
    auto link = std::make_shared<Link>(ex, settings.trust, target.secure);
    link->origin = origin_of(target);
    // Must be set before the operation it is to limit, and is set again before each later stage
    // with the same point in time.
    link->lowest().expires_at(deadline);
    if (auto [ec, ep] = co_await link->lowest().async_connect(*endpoints, use_tuple); ec) {
        co_return std::unexpected(transfer_error(ec));
    }
    if (target.secure) {
        auto& tls_stream = std::get<1>(link->stream);
        // Prepares the TLS handle for this host, which has to happen before the handshake starts.
        if (auto prepared = tls::prepare_client(tls_stream.native_handle(), target.host);
            !prepared) {
            co_return std::unexpected(prepared.error());
        }
        link->lowest().expires_at(deadline);
        auto [ec] = co_await tls_stream.async_handshake(asio::ssl::stream_base::client, use_tuple);
        if (ec) {
            // A timeout keeps its own error kind; other failures are described from the TLS
            // handle, which knows more than the bare error code.
            if (ec == beast::error::timeout) {
                co_return std::unexpected(transfer_error(ec));
            }
            co_return std::unexpected(
                tls::handshake_error(tls_stream.native_handle(), ec.message()));
        }
    }
    co_return link;
}

// Writes the request on the link and reads the response's status line and headers.
asio::awaitable<std::expected<Response, net::Error>> exchange(const ClientSettings& settings,
                                                              std::shared_ptr<Link> link,
                                                              const net::UrlTarget& target,
                                                              const Request& request,
                                                              Clock::time_point deadline) {
    // Stays false until the new response has been read to its end. Otherwise leftover body bytes
    // could be taken for the start of the next response.
    link->reusable = false;
    bhttp::request<bhttp::string_body> message;
    message.method_string(request.method);
    message.target(target.target);
    message.version(11);
    message.set(bhttp::field::host, target.authority);
    // `set` replaces a field of the same name. The default header goes in first, so a header of
    // the request overrides it, and the last of several equal names wins.
    if (settings.default_header) {
        message.set(settings.default_header->name, settings.default_header->value);
    }
    for (const auto& header : request.headers) {
        message.set(header.name, header.value);
    }
    // A POST or PUT gets its length header even without a body: an empty POST, such as the game
    // join, sends Content-Length 0. A GET without a body skips this step.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        message.body() = request.body;
        message.prepare_payload();
    }
    auto impl = std::make_unique<Response::Impl>(std::move(link));
    impl->deadline = deadline;
    impl->lowest().expires_at(deadline);
    auto written = co_await std::visit([&](auto& stream) { return write_request(stream, message); },
                                       impl->link->stream);
    if (written) {
        co_return std::unexpected(transfer_error(written));
    }
    impl->lowest().expires_at(deadline);
    auto header = co_await std::visit([&](auto& stream) { return read_header(stream, *impl); },
                                      impl->link->stream);
    if (header) {
        co_return std::unexpected(transfer_error(header));
    }
    // Only the headers have been read by now; the status can be examined before deciding whether
    // to read the body.
    co_return Response(std::move(impl));
}

asio::awaitable<std::expected<net::UrlTarget, net::Error>> checked_target(
    const ClientSettings& settings, const Request& request) {
    auto target = net::parse_target(request.url, false);
    if (!target) {
        co_return std::unexpected(target.error());
    }
    // Refuses an https request without trust settings here, before any network traffic and before
    // `Link` would dereference the null pointer.
    if (target->secure && !settings.trust) {
        co_return std::unexpected(net::Error{net::ErrorKind::tls, "No TLS configuration"});
    }
    co_return std::move(*target);
}

}  // namespace

asio::awaitable<std::expected<Response, net::Error>> Client::send(Request request) const {
    // Holds its own reference to the settings, so they stay alive while the coroutine is
    // suspended.
    auto settings = settings_;
    auto target = co_await checked_target(*settings, request);
    if (!target) {
        co_return std::unexpected(target.error());
    }
    const auto deadline = Clock::now() + settings->timeout;
    auto link = co_await open_link(*settings, *target, deadline);
    if (!link) {
        co_return std::unexpected(link.error());
    }
    co_return co_await exchange(*settings, std::move(*link), *target, request, deadline);
}

struct Connection::State {
    std::shared_ptr<Link> link;
};

Connection::Connection(Client client)
    : client_(std::move(client)), state_(std::make_shared<State>()) {}

asio::awaitable<std::expected<Response, net::Error>> Connection::send(Request request) {
    const ClientSettings& settings = client_.settings();
    auto target = co_await checked_target(settings, request);
    if (!target) {
        co_return std::unexpected(target.error());
    }
    // Taken once for both tries below: a request that moves to a new link gets only the time that
    // remains.
    const auto deadline = Clock::now() + settings.timeout;
    // Takes the link out of the state while it is in use. If the exchange on it fails, it is not
    // put back and the new link takes its place.
    std::shared_ptr<Link> kept = std::exchange(state_->link, nullptr);
    if (kept && kept->reusable && kept->origin == origin_of(*target)) {
        auto response = co_await exchange(settings, kept, *target, request, deadline);
        if (response) {
            // Put back although `reusable` is still false. It turns true when the caller has read
            // the body; if the caller drops the response, the next send opens a new link.
            state_->link = std::move(kept);
            co_return response;
        }
        // The server may close a kept connection at any time: the request goes on a new one.
    }
    auto link = co_await open_link(settings, *target, deadline);
    if (!link) {
        co_return std::unexpected(link.error());
    }
    // Stored before the exchange. Should that fail, the link remains marked as not reusable, and
    // the next send passes over it.
    state_->link = *link;
    co_return co_await exchange(settings, std::move(*link), *target, request, deadline);
}

// Reads the body in chunks under two limits: the fixed one of this response and `admit`, which is
// asked with the size of each chunk that passes the first. The response is taken by value, so its
// link lives until the read ends.
asio::awaitable<std::expected<Bytes, net::Error>> read_budgeted(Response response,
                                                                std::size_t limit,
                                                                Admission admit) {
    auto& impl = response.impl();
    // A declared length over the limit fails before any of the body is read from the socket; an
    // undeclared one is caught chunk by chunk in the loop.
    if (auto declared = response.content_length(); declared && *declared > limit) {
        co_return std::unexpected(net::overflow_error());
    }
    Bytes body;
    std::array<std::uint8_t, kChunk> chunk;
    while (!impl.parser.is_done()) {
        // Pointer and size must be set anew in each round, as the parser advances both while it
        // fills the chunk.
        impl.parser.get().body().data = chunk.data();
        impl.parser.get().body().size = chunk.size();
        impl.lowest().expires_at(impl.deadline);
        auto ec = co_await std::visit([&](auto& stream) { return read_some_body(stream, impl); },
                                      impl.link->stream);
        // The chunk is full and more body follows, which is not a failure.
        if (ec == bhttp::error::need_buffer) {
            ec = {};
        }
        if (ec) {
            co_return std::unexpected(transfer_error(ec));
        }
        // The parser leaves the unused size behind: of 65536 bytes with 65036 left, 500 were
        // filled. Zero is possible when a step yields no body bytes, and the loop then simply
        // reads on.
        std::size_t n = chunk.size() - impl.parser.get().body().size;
        if (n == 0) {
            continue;
        }
        // The per-response limit first: a chunk that breaks it is never offered to `admit`.
        if (body.size() + n > limit || !admit(n)) {
            co_return std::unexpected(net::overflow_error());
        }
        // Reached only after both limits agreed, so `body` never grows past `limit`. With a limit
        // of 100000, a first full chunk of 65536 is kept, and a second would make 131072 and ends
        // the read with an overflow error.
        body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Early returns above skip this line, so a link with a failed or partly read body is not used
    // again.
    impl.link->reusable = impl.parser.keep_alive();
    co_return body;
}

asio::awaitable<std::expected<Bytes, net::Error>> read_limited(Response response,
                                                               std::size_t limit) {
    return read_budgeted(std::move(response), limit, [](std::size_t) { return true; });
}

}  // namespace http
