/*
 * Checks how a Config turns a server or portal address into an origin and a websocket URL, and how
 * its settings are completed for an executable at a given path. The address checks run from one
 * table of cases, each giving the input, the expected origin and either the expected URL or the
 * expected error. The checks on the executable's path work in a scratch folder, where a test puts
 * the CA file, a folder of the same name, or nothing. Errors are compared as whole texts, so
 * rewording one in Config needs the same change here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kovali/kernel/config.hpp"

#include "kovali/testing/scratch_folder.hpp"

namespace kovali {
namespace {

// Leaves every other field at its default, so a case depends on the server text alone and no
// portal can take precedence over it.
Config with_server(std::string server) {
    Config config;
    config.server = std::move(server);
    return config;
}

// One row of the table. The fields are plain pointers, which works because the rows are built from
// string literals that live as long as the program.
struct UrlCase {
    const char* label;
    const char* server;
    const char* origin;
    const char* websocket;  // the URL, or the error text
    bool ok;
};

// Names the case in test listings (the default prints raw bytes).
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.label;
}

class WebsocketUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(WebsocketUrl, FollowsTheUrlStandard) {
    const UrlCase& c = GetParam();
    const Config config = with_server(c.server);
    EXPECT_EQ(config.origin(), c.origin);
    const auto url = config.websocket_url();
    if (c.ok) {
        // A result that holds an error never equals a plain string, so an unexpected error fails
        // here and is printed, without the missing value being read.
        EXPECT_EQ(url, std::string(c.websocket)) << (url ? "" : url.error());
    } else {
        // ASSERT rather than EXPECT, because the next line reads the error, which exists only when
        // there is no value.
        ASSERT_FALSE(url.has_value()) << *url;
        EXPECT_EQ(url.error(), c.websocket);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebsocketUrl,
    testing::Values(
        UrlCase{"http_port", "http://host:3000/", "http://host:3000", "ws://host:3000/ws", true},
        UrlCase{"every_trailing_slash", "http://host:3000///", "http://host:3000",
                "ws://host:3000/ws", true},
        UrlCase{"https_gives_wss", "https://host", "https://host", "wss://host/ws", true},
        UrlCase{"https_default_port_dropped", "https://host:443", "https://host:443",
                "wss://host/ws", true},
        UrlCase{"http_443_kept", "http://host:443", "http://host:443", "ws://host:443/ws", true},
        UrlCase{"http_80_dropped", "http://host:80", "http://host:80", "ws://host/ws", true},
        UrlCase{"wss_stays_wss", "wss://host:8443", "wss://host:8443", "wss://host:8443/ws", true},
        UrlCase{"ws_stays_ws", "ws://host", "ws://host", "ws://host/ws", true},
        UrlCase{"ftp_gives_ws", "ftp://host", "ftp://host", "ws://host/ws", true},
        UrlCase{"path_kept", "http://host/base", "http://host/base", "ws://host/base/ws", true},
        UrlCase{"upper_case_scheme_and_host", "HTTP://Host.Example", "HTTP://Host.Example",
                "ws://host.example/ws", true},
        UrlCase{"credentials_kept", "https://u:p@host", "https://u:p@host", "wss://u:p@host/ws",
                true},
        UrlCase{"dot_segments", "http://host/a/../b/.", "http://host/a/../b/.", "ws://host/b/ws",
                true},
        UrlCase{"backslash_and_spaces", "  http:\\\\host\\a\t", "  http:\\\\host\\a\t",
                "ws://host/a/ws", true},
        UrlCase{"ipv4", "http://127.0.0.1:3000", "http://127.0.0.1:3000", "ws://127.0.0.1:3000/ws",
                true},
        UrlCase{"ipv4_number_forms", "http://0x7f.1", "http://0x7f.1", "ws://127.0.0.1/ws", true},
        UrlCase{"ipv4_one_number", "http://2130706433", "http://2130706433", "ws://127.0.0.1/ws",
                true},
        UrlCase{"ipv6_loopback", "http://[::1]:3000", "http://[::1]:3000", "ws://[::1]:3000/ws",
                true},
        UrlCase{"ipv6_compressed", "http://[2001:DB8:0:0:1:0:0:1]", "http://[2001:DB8:0:0:1:0:0:1]",
                "ws://[2001:db8::1:0:0:1]/ws", true},
        UrlCase{"ipv6_with_ipv4", "http://[::ffff:192.168.0.1]", "http://[::ffff:192.168.0.1]",
                "ws://[::ffff:c0a8:1]/ws", true},
        UrlCase{"idn_host", "https://Bücher.example", "https://Bücher.example",
                "wss://xn--bcher-kva.example/ws", true},
        UrlCase{"percent_encoded_idn", "https://b%C3%BCcher.example", "https://b%C3%BCcher.example",
                "wss://xn--bcher-kva.example/ws", true},
        UrlCase{"file_with_host", "file://host", "file://host", "ws://host/ws", true},
        UrlCase{"no_scheme", "host:3000", "host:3000", "Invalid server scheme", false},
        UrlCase{"empty", "", "", "relative URL without a base", false},
        UrlCase{"only_slashes", "///", "", "relative URL without a base", false},
        UrlCase{"ip_without_scheme", "127.0.0.1:3000", "127.0.0.1:3000",
                "relative URL without a base", false},
        UrlCase{"non_special_scheme", "foo://host", "foo://host", "Invalid server scheme", false},
        UrlCase{"file_without_host", "file:///srv", "file:///srv", "Invalid server scheme", false},
        UrlCase{"scheme_and_slashes_only", "http://", "http:", "ws://ws/", true},
        UrlCase{"empty_host", "http://?q", "http://?q", "empty host", false},
        UrlCase{"empty_host_with_port", "http://:80", "http://:80", "empty host", false},
        UrlCase{"empty_host_after_credentials", "http://user@", "http://user@", "empty host",
                false},
        UrlCase{"port_too_big", "http://host:65536", "http://host:65536", "invalid port number",
                false},
        UrlCase{"port_not_a_number", "http://host:3k", "http://host:3k", "invalid port number",
                false},
        UrlCase{"ipv4_out_of_range", "http://1.2.3.256", "http://1.2.3.256", "invalid IPv4 address",
                false},
        UrlCase{"ipv4_too_many_parts", "http://1.2.3.4.5", "http://1.2.3.4.5",
                "invalid IPv4 address", false},
        UrlCase{"last_label_not_a_number", "http://foo.0x1g", "http://foo.0x1g", "ws://foo.0x1g/ws",
                true},
        UrlCase{"ends_in_number_not_ipv4", "http://foo.09", "http://foo.09", "invalid IPv4 address",
                false},
        UrlCase{"ipv6_unclosed", "http://[::1", "http://[::1", "invalid IPv6 address", false},
        UrlCase{"ipv6_two_compressions", "http://[1::2::3]", "http://[1::2::3]",
                "invalid IPv6 address", false},
        UrlCase{"ipv6_too_many_pieces", "http://[1:2:3:4:5:6:7:8:9]", "http://[1:2:3:4:5:6:7:8:9]",
                "invalid IPv6 address", false},
        UrlCase{"idn_disallowed",
                "http://a\xE2\x80\xAE"
                "b.example",
                "http://a\xE2\x80\xAE"
                "b.example",
                "invalid international domain name", false},
        UrlCase{"bad_punycode", "http://xn--zz.example", "http://xn--zz.example",
                "invalid international domain name", false},
        UrlCase{"space_in_host", "http://ho st", "http://ho st", "invalid domain character", false},
        UrlCase{"caret_in_host", "http://a^b", "http://a^b", "invalid domain character", false},
        UrlCase{"percent_in_host", "http://a%25b", "http://a%25b", "invalid domain character",
                false}),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.label); });

// Both addresses are set, and both results must come from the portal, whose trailing slash is
// trimmed just as a server's is.
TEST(ServerOrigin, PortalWinsOverServer) {
    Config config = with_server("http://server:3000");
    config.portal = "https://portal.example/";
    EXPECT_EQ(config.origin(), "https://portal.example");
    EXPECT_EQ(config.websocket_url(), std::string("wss://portal.example/ws"));
}

// The file name carries no number for the default avatar, while avatar 1 appends its number
// directly before the extension.
TEST(AvatarPath, NamesTheBuiltInAvatar) {
    Config config;
    EXPECT_EQ(config.avatar_path(), "/assets/vrms/default_female.vrm");
    config.avatar = 1;
    EXPECT_EQ(config.avatar_path(), "/assets/vrms/default_female1.vrm");
}

// Each test gets a new fixture and so a scratch folder of its own, which keeps a CA file made by
// one test from being found by another. The executable is only a path: no such file is created, so
// resolving must not depend on it being there.
class ResolveForExecutable : public testing::Test {
  protected:
    void SetUp() override { executable_ = folder_ / "kovali"; }
    ScratchFolder scratch_;
    // Refers into `scratch_`, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const std::filesystem::path& folder_ = scratch_.path();
    std::filesystem::path executable_;
};

// Neither a CA nor a portal may be filled in here, and the absence of a CA file beside the
// executable must not be an error.
TEST_F(ResolveForExecutable, WithoutDevModeNothingChanges) {
    Config config = with_server("http://s");
    config.portal = "https://p";
    const auto resolved = Config::resolve_for_executable(config, executable_);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->portal, "https://p");
    EXPECT_FALSE(resolved->ca);
}

// The two settings are treated in opposite ways: a portal given by the user is overwritten,
// whereas a CA path given by the user is kept as it is. Since "missing.pem" is never created, this
// also pins that resolving succeeds without opening the file.
TEST_F(ResolveForExecutable, DevModeReplacesThePortalAndKeepsAGivenCa) {
    Config config;
    config.dev_mode = true;
    config.portal = "https://p";
    config.ca = folder_ / "missing.pem";  // not examined here
    const auto resolved = Config::resolve_for_executable(config, executable_);
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    EXPECT_EQ(resolved->portal, std::string(development_playtest_origin));
    EXPECT_EQ(resolved->ca, folder_ / "missing.pem");
    EXPECT_EQ(resolved->origin(), "https://playtest.kovali.dev");
}

TEST_F(ResolveForExecutable, DevModeFindsTheCaBesideTheExecutable) {
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before resolving looks for it.
    std::ofstream(folder_ / "kovali-dev-ca.pem") << "pem";
    Config config;
    config.dev_mode = true;
    const auto resolved = Config::resolve_for_executable(config, executable_);
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    EXPECT_EQ(resolved->ca, folder_ / "kovali-dev-ca.pem");
}

TEST_F(ResolveForExecutable, DevModeRefusesAFolderOrNothingBesideTheExecutable) {
    // The message contains the full path that was tried, so the expected text has to be built at
    // run time from the scratch folder.
    const std::string expected =
        "Development mode requires a trusted CA for verified HTTPS/WSS. Place kovali-dev-ca.pem "
        "beside the executable (" +
        (folder_ / "kovali-dev-ca.pem").string() +
        ") or pass --ca /path/to/trusted-dev-ca.pem. Trust the same development CA in your "
        "browser.";
    Config config;
    config.dev_mode = true;
    EXPECT_EQ(Config::resolve_for_executable(config, executable_).error(), expected);
    // Something with the right name now exists but is a folder, so a plain test for existence
    // would accept it. The same error as before is expected.
    std::filesystem::create_directory(folder_ / "kovali-dev-ca.pem");
    EXPECT_EQ(Config::resolve_for_executable(config, executable_).error(), expected);
}

}  // namespace
}  // namespace kovali
