/*
 * Turns the coroutine HTTP client into a plain blocking GET. make settles the trust roots once and
 * builds the client, and each get then spawns one fetch on the private event loop and runs that
 * loop on the calling thread until the result is in. The loop and the connection are shared by
 * consecutive calls, so two calls must not overlap on one Impl.
 */
#include "kovali/network/blocking_http.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "http_client.hpp"

namespace kovali::network {

// The event loop outlives each request, so that the connection it kept can serve the next.
struct BlockingHttp::Impl {
    explicit Impl(http::Client client) : connection(std::move(client)) {}
    boost::asio::io_context io{1};
    http::Connection connection;
};

std::expected<BlockingHttp, BlockingSetupError> BlockingHttp::make(
    std::chrono::milliseconds timeout, const std::optional<std::filesystem::path>& anchors) {
    auto trust = tls::client_trust(anchors);
    if (!trust) {
        // The same failure is named after its input: a caller who supplied an anchor file gets
        // certificate, one who relied on the default roots gets configuration.
        return std::unexpected(anchors ? BlockingSetupError::certificate
                                       : BlockingSetupError::configuration);
    }
    return BlockingHttp(std::make_shared<Impl>(
        http::Client(http::ClientSettings{timeout, std::nullopt, std::move(*trust)})));
}

namespace {

boost::asio::awaitable<std::expected<BlockingResponse, net::Error>> fetch(
    http::Connection& connection, http::Request request, std::size_t body_limit) {
    auto response = co_await connection.send(std::move(request));
    if (!response) {
        co_return std::unexpected(std::move(response.error()));
    }
    BlockingResponse out;
    // Status and header are read first because the response is moved into read_limited below. The
    // status is not judged here, so a 404 comes back as a successful result with status 404.
    out.status = response->status();
    out.content_range = response->header("Content-Range");
    // The outcome of the read is stored untested, so a body that fails still arrives together with
    // its status and range.
    out.body = co_await http::read_limited(std::move(*response), body_limit);
    co_return out;
}

}  // namespace

std::expected<BlockingResponse, net::Error> BlockingHttp::get(std::string_view url,
                                                              std::optional<std::string_view> range,
                                                              std::size_t body_limit) const {
    http::Request request;
    request.url = std::string(url);
    if (range) {
        request.headers.push_back(http::Header{"Range", std::string(*range)});
    }
    boost::asio::io_context& io = impl_->io;
    // An io_context whose run has returned stays stopped; without the restart the second call's
    // run would return at once with nothing done.
    io.restart();
    // This value survives when the coroutine ends by an exception, because the handler then leaves
    // result alone.
    std::expected<BlockingResponse, net::Error> result =
        std::unexpected(net::Error{net::ErrorKind::transfer, "Request did not finish"});
    boost::asio::co_spawn(io, fetch(impl_->connection, std::move(request), body_limit),
                          [&result](std::exception_ptr failed, auto done) {
                              if (!failed) {
                                  result = std::move(done);
                              }
                          });
    // The handler writes to result by reference, which holds because run executes it on this
    // thread before get returns.
    io.run();
    return result;
}

}  // namespace kovali::network
