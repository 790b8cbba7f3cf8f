/*
 * Drives the HTTPS client against a local devserver and checks body budgets, deadlines, redirects,
 * connection reuse, certificate checks and PEM reading. Most network tests go through fetch, a
 * coroutine that run_async runs to its end and that gathers status, Location, body and admission
 * counts in one Outcome. Failures therefore show at two levels: the outer expected fails when no
 * response came, the inner body when a response came but its body could not be read. Tests on the
 * HTTPS fixture share one server per suite, so those that read its counters compare values before
 * and after.
 */
#include "http_client.hpp"

#include <gtest/gtest.h>

#include "devserver/server.hpp"
#include "run_async.hpp"
#include "tls_fixture.hpp"

namespace {

namespace asio = boost::asio;
using net_test::run_async;

// An empty identity leaves options.tls unset, which gives a server without TLS. A failed start is
// thrown, since the return type has no room for the error text.
std::unique_ptr<devserver::Server> start_server(std::optional<devserver::TlsIdentity> identity) {
    devserver::Options options;
    options.tls = std::move(identity);
    auto server = devserver::Server::start(std::move(options));
    if (!server) {
        throw std::runtime_error(server.error());
    }
    return std::move(*server);
}

// The body starts as a successful empty value until the read overwrites it. admitted sums the
// bytes the admission callback accepted, while asked counts its calls, refused ones included: two
// accepted chunks of 100 and a refused third give 200 and 3.
struct Outcome {
    unsigned status = 0;
    std::expected<http::Bytes, net::Error> body = http::Bytes{};
    std::optional<std::string> location;
    std::size_t admitted = 0;
    std::size_t asked = 0;
};

// GET `url`, then read its body within `limit`; `refuse_after` admission calls answer no.
asio::awaitable<std::expected<Outcome, net::Error>> fetch(http::Client client, std::string url,
                                                          std::size_t limit,
                                                          std::size_t refuse_after = SIZE_MAX) {
    // A named request: g++ 12 destroys temporaries inside co_await expressions twice.
    http::Request request{"GET", std::move(url), {}, {}};
    auto response = co_await client.send(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error());
    }
    Outcome outcome;
    // Status and Location are taken first because the read below moves the response away.
    outcome.status = response->status();
    outcome.location = response->header("Location");
    // The callback holds outcome by reference; that stays valid across suspensions because outcome
    // lives in this coroutine's frame.
    outcome.body = co_await http::read_budgeted(std::move(*response), limit, [&](std::size_t n) {
        // The count is raised before it is compared, so refuse_after is the number of calls that
        // may pass: 0 refuses the first one (1 > 0), and SIZE_MAX can never be exceeded.
        if (++outcome.asked > refuse_after) {
            return false;
        }
        outcome.admitted += n;
        return true;
    });
    co_return outcome;
}

class HttpsClient : public testing::Test {
  protected:
    // GoogleTest runs this once per suite, so HttpsClient and the derived HttpsBudget each get
    // their own server through the same static pointer. release() gives up the unique_ptr's
    // ownership, which leaves the delete to TearDownTestSuite.
    static void SetUpTestSuite() { server_ = start_server(net_test::pki().localhost).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static http::Client trusting_client() {
        auto client = portal_client::http(net_test::ca_file(), std::nullopt);
        EXPECT_TRUE(client.has_value());
        return std::move(*client);
    }
    // Another host name reaches the same server and port, so a test can vary only the name that
    // the certificate is checked against.
    static std::string url(const std::string& path, const std::string& host = "127.0.0.1") {
        return server_->origin(host) + path;
    }

    static devserver::Server* server_;
};
devserver::Server* HttpsClient::server_ = nullptr;

// One body read: limit is the budget in bytes and refuse_after goes to fetch, where SIZE_MAX keeps
// admission out of the case.
struct BudgetCase {
    std::string name;
    std::string path;
    std::size_t limit;
    std::size_t refuse_after;
    std::optional<std::size_t> size;  // none: "Response exceeds size budget"
};

class HttpsBudget : public HttpsClient, public testing::WithParamInterface<BudgetCase> {};

TEST_P(HttpsBudget, ReadsWithinLimit) {
    const auto& row = GetParam();
    auto outcome = run_async(fetch(trusting_client(), url(row.path), row.limit, row.refuse_after));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().text;
    EXPECT_EQ(outcome->status, 200u);
    if (row.size) {
        ASSERT_TRUE(outcome->body.has_value()) << outcome->body.error().text;
        EXPECT_EQ(outcome->body->size(), *row.size);
        // Admission was asked about exactly the bytes delivered, with nothing counted twice or
        // left out.
        EXPECT_EQ(outcome->admitted, *row.size);
    } else {
        ASSERT_FALSE(outcome->body.has_value());
        EXPECT_EQ(outcome->body.error().kind, net::ErrorKind::overflow);
        EXPECT_EQ(outcome->body.error().text, "Response exceeds size budget");
        // Admitted bytes all went into the buffer: the crossing chunk was never offered.
        EXPECT_LE(outcome->admitted, row.limit);
    }
}

constexpr std::size_t kMiB = 1024 * 1024;

// 8388609 is 8 MiB plus one, so the declared length alone breaks the limit. 65536 against 65536
// shows that the limit itself is allowed. The /test/stream rows declare no length, so 200001 bytes
// can only fail while they are being read. Refusing admission gives the same error as a broken
// limit, even for 10 bytes against 1 MiB. 9437184 is 9 MiB, above Beast's default of 8 MiB for
// response bodies but within the 10 MiB given here.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpsBudget,
    testing::Values(
        // The server sends only headers: reading any body would end in the deadline instead.
        BudgetCase{"declared_over_limit_fails_before_body", "/test/stall?n=8388609", 8 * kMiB,
                   SIZE_MAX, std::nullopt},
        BudgetCase{"declared_equal_to_limit_passes", "/test/bytes?n=65536", 65536, SIZE_MAX, 65536},
        BudgetCase{"undeclared_limit_plus_one_fails_streaming", "/test/stream?n=200001", 200000,
                   SIZE_MAX, std::nullopt},
        BudgetCase{"undeclared_within_limit_passes", "/test/stream?n=200000", 200000, SIZE_MAX,
                   200000},
        BudgetCase{"admission_refusing_first_chunk_fails", "/test/bytes?n=10", kMiB, 0,
                   std::nullopt},
        BudgetCase{"empty_body_is_empty", "/test/bytes?n=0", 16, SIZE_MAX, 0},
        BudgetCase{"above_beast_default_limit_passes", "/test/bytes?n=9437184", 10 * kMiB, SIZE_MAX,
                   9437184}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

TEST_F(HttpsClient, RedirectIsReturnedNotFollowed) {
    // Taken before the fetch because earlier tests may have used this server. A client that
    // followed the redirect would raise the count by two.
    auto before = server_->observations().requests;
    auto outcome = run_async(fetch(trusting_client(), url("/test/redirect"), 1024));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, 302u);
    EXPECT_EQ(outcome->location, "/test/bytes?n=1");
    ASSERT_TRUE(outcome->body.has_value());
    EXPECT_EQ(std::string(outcome->body->begin(), outcome->body->end()), "moved");
    EXPECT_EQ(server_->observations().requests, before + 1);
}

// One request on the kept connection: its body read to the end unless `read_body` is false.
asio::awaitable<std::expected<std::size_t, net::Error>> send_on(http::Connection& connection,
                                                                std::string url, bool read_body) {
    http::Request request{"GET", std::move(url), {}, {}};
    auto response = co_await connection.send(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error());
    }
    // Returning here destroys the response with its body unread, which spoils the connection for
    // the next request. The 0 only marks success and is no body size.
    if (!read_body) {
        co_return 0;
    }
    auto body = co_await http::read_limited(std::move(*response), kMiB);
    if (!body) {
        co_return std::unexpected(body.error());
    }
    co_return body->size();
}

TEST_F(HttpsClient, AKeptConnectionServesRequestsAfterBodiesReadToTheirEnd) {
    // new_connections shows what the row before it left behind. Row 3 still reuses the connection,
    // since row 2 was read to its end, but leaves its own body unread, so row 4 opens a new one.
    // Row 5 reuses that, and its stream ends by closing, so row 6 opens another.
    struct Step {
        const char* path;
        bool read_body;
        std::size_t new_connections;  // opened for this request
    };
    // A body left unread or ended by closing the connection leaves nothing to reuse.
    static constexpr Step steps[] = {
        {"/test/bytes?n=10", true, 1},  {"/test/bytes?n=70000", true, 0},
        {"/test/bytes?n=10", false, 0}, {"/test/bytes?n=10", true, 1},
        {"/test/stream?n=5", true, 0},  {"/test/bytes?n=10", true, 1},
    };
    // The connection belongs to one event loop: every step runs on the same one.
    auto opened = run_async([]() -> asio::awaitable<std::vector<std::size_t>> {
        // The lambda needs no captures, since steps and the fixture helpers are static; the
        // connection lives in the coroutine frame and is kept across all steps.
        http::Connection connection(trusting_client());
        std::vector<std::size_t> out;
        for (const Step& step : steps) {
            const std::size_t before = server_->observations().connections;
            auto got = co_await send_on(connection, url(step.path), step.read_body);
            // EXPECT and not ASSERT: a failing ASSERT uses a plain return, which a coroutine does
            // not allow.
            EXPECT_TRUE(got.has_value()) << step.path << ": " << got.error().text;
            out.push_back(server_->observations().connections - before);
        }
        co_return out;
    }());
    ASSERT_EQ(opened.size(), std::size(steps));
    for (std::size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i], steps[i].new_connections)
            << steps[i].path << (steps[i].read_body ? "" : " (body unread)");
    }
}

TEST_F(HttpsClient, SilentServerHitsTheDeadline) {
    auto trust = tls::client_trust(net_test::ca_file());
    ASSERT_TRUE(trust.has_value());
    // Built from ClientSettings directly to set a deadline of 300 ms, so the test ends quickly.
    http::Client client(http::ClientSettings{std::chrono::milliseconds(300), std::nullopt, *trust});
    auto outcome = run_async(fetch(client, url("/test/silent"), 1024));
    // The outer result fails here: the deadline passed before there was any response to hand out.
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, net::ErrorKind::timeout);
}

TEST_F(HttpsClient, DeadlineCoversTheBody) {
    auto trust = tls::client_trust(net_test::ca_file());
    ASSERT_TRUE(trust.has_value());
    http::Client client(http::ClientSettings{std::chrono::milliseconds(300), std::nullopt, *trust});
    auto outcome = run_async(fetch(client, url("/test/stall?n=100"), 1024));
    // The response itself arrives in time, so the outer result holds and the timeout shows in the
    // body. The 100 declared bytes fit the limit of 1024, which rules out a budget error.
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->body.has_value());
    EXPECT_EQ(outcome->body.error().kind, net::ErrorKind::timeout);
}

TEST_F(HttpsClient, HostNameAndAddressBothVerified) {
    // One certificate has to cover both the IP address and the DNS name, as the same server
    // answers for each.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto outcome = run_async(fetch(trusting_client(), url("/test/bytes?n=3", host), 16));
        ASSERT_TRUE(outcome.has_value()) << host << ": " << outcome.error().text;
        EXPECT_EQ(outcome->status, 200u);
    }
}

TEST_F(HttpsClient, TestCaUntrustedWithoutCaFile) {
    // Without a CA file the client still builds; the refusal comes only at the handshake, as a tls
    // error.
    auto client = portal_client::http(std::nullopt, std::nullopt);
    ASSERT_TRUE(client.has_value());
    auto outcome = run_async(fetch(*client, url("/test/bytes?n=3"), 16));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, net::ErrorKind::tls);
}

TEST(HttpsHostName, CertificateForAnotherHostIsRefused) {
    auto server = start_server(net_test::pki().other_host);
    // The test CA is loaded here, so the refusal has to come from the certificate's name and not
    // from a missing root.
    auto client = portal_client::http(net_test::ca_file(), std::nullopt);
    ASSERT_TRUE(client.has_value());
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto outcome = run_async(fetch(*client, server->origin(host) + "/test/bytes?n=3", 16));
        ASSERT_FALSE(outcome.has_value()) << host;
        EXPECT_EQ(outcome.error().kind, net::ErrorKind::tls) << outcome.error().text;
    }
}

TEST(PlainHttp, GetsFromPlainServer) {
    auto server = start_server(std::nullopt);
    // A configured bearer token does not stop the client from using a plain HTTP origin.
    auto client = portal_client::http(std::nullopt, std::string("token"));
    ASSERT_TRUE(client.has_value());
    auto outcome = run_async(fetch(*client, server->origin() + "/test/bytes?n=7", 16));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().text;
    ASSERT_TRUE(outcome->body.has_value());
    EXPECT_EQ(outcome->body->size(), 7u);
}

TEST(BearerHeader, OnlyVisibleAsciiAndTab) {
    EXPECT_TRUE(http::bearer_header("abc\tdef").has_value());
    EXPECT_EQ(http::bearer_header("abc")->value, "Bearer abc");
    // A line feed and the two UTF-8 bytes of an accented letter are both outside the allowed set.
    // In a header, CR LF would end the line, so building a client with such a token fails before
    // any request.
    EXPECT_FALSE(http::bearer_header("abc\ndef").has_value());
    EXPECT_FALSE(http::bearer_header("caf\xc3\xa9").has_value());
    EXPECT_FALSE(portal_client::http(std::nullopt, std::string("a\r\nb")).has_value());
}

TEST(PemLoader, SkipsKeysAndTakesEveryCertificate) {
    const auto& pki = net_test::pki();
    // The private key comes first to show that other PEM blocks are passed over: three blocks go
    // in and two certificates come out.
    auto certs = tls::pem_certificates(pki.localhost.private_key_pem + pki.ca_pem +
                                       pki.localhost.certificate_pem);
    ASSERT_TRUE(certs.has_value());
    EXPECT_EQ(certs->size(), 2u);
    EXPECT_FALSE(tls::pem_certificates("garbage").has_value());
    // Text without a single certificate is an error and not an empty list, and so is a certificate
    // block whose content is not base64.
    EXPECT_FALSE(tls::pem_certificates(pki.localhost.private_key_pem).has_value());
    EXPECT_FALSE(
        tls::pem_certificates("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n")
            .has_value());
}

TEST(PemLoader, UnreadableBuiltInRootsAreSaidPlainly) {
    const auto& pki = net_test::pki();
    // nullopt means the roots can be read. For the broken text only the start and end of the
    // message are fixed; the reason in the parentheses is left open.
    EXPECT_EQ(tls::builtin_roots_failure(pki.ca_pem), std::nullopt);
    const auto said = tls::builtin_roots_failure("-----BEGIN CERTIFICATE-----\n!!!!\n");
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->starts_with("TLS_ROOTS_UNREADABLE The built-in trust roots cannot be read ("))
        << *said;
    EXPECT_TRUE(said->ends_with("); every secure connection will fail its certificate check"))
        << *said;
}

TEST(PemLoader, MissingCaFileFailsTheBuild) {
    // A CA file that cannot be read fails while the client is built, with kind invalid, instead of
    // showing up later as a tls error.
    auto client = portal_client::http(std::filesystem::path("/nonexistent/ca.pem"), std::nullopt);
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().kind, net::ErrorKind::invalid);
}

}  // namespace
