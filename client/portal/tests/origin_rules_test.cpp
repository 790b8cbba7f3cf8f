/*
 * Runs two tables of URLs through the portal's origin and link rules. The first asks
 * validate_origin for a plain yes or no. The second checks a verification link against a fixed
 * origin and compares the text that would be opened, which can differ from the text that came in.
 * A last test shows that the link rule also applies the origin rule.
 */
#include "kovali/portal/origin_rules.hpp"

#include <gtest/gtest.h>

namespace portal_client {
namespace {

struct OriginCase {
    const char* name;
    const char* origin;
    bool ok;
};

class ValidateOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(ValidateOrigin, AcceptsOnlyThePortalHostsOverHttps) {
    EXPECT_EQ(validate_origin(GetParam().origin), GetParam().ok);
}

// Hosts are compared without regard to case and as a whole, so a name that merely begins with the
// portal's host is refused. A port or a single trailing slash is allowed, but a bare "?" or "#" is
// refused even with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateOrigin,
    testing::Values(OriginCase{"public", "https://kovali.city", true},
                    OriginCase{"trailing_slash", "https://kovali.city/", true},
                    OriginCase{"explicit_port", "https://kovali.city:8443", true},
                    OriginCase{"development", "https://playtest.kovali.dev", true},
                    OriginCase{"upper_case_host", "https://KOVALI.city", true},
                    OriginCase{"plain_http", "http://kovali.city", false},
                    OriginCase{"other_host", "https://kovali.city.evil.example", false},
                    OriginCase{"address_literal", "https://127.0.0.1", false},
                    OriginCase{"user_name", "https://me@kovali.city", false},
                    OriginCase{"path", "https://kovali.city/api", false},
                    OriginCase{"lone_query", "https://kovali.city?", false},
                    OriginCase{"lone_fragment", "https://kovali.city#", false},
                    OriginCase{"not_a_url", "kovali.city", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    const char* url;
    const char* opened;  // nullptr: refused
};

class VerificationUrl : public testing::TestWithParam<LinkCase> {};

TEST_P(VerificationUrl, OpensOnlyTheSerializationOfTheCheckedLink) {
    const auto& c = GetParam();
    const auto link = checked_verification_url("https://kovali.city", c.url);
    // The yes-or-no function must agree with the one that returns the link, for refused rows as
    // well.
    EXPECT_EQ(valid_verification_url("https://kovali.city", c.url), c.opened != nullptr);
    if (c.opened == nullptr) {
        EXPECT_FALSE(link);
    } else {
        // An empty result compares unequal to a string, so a wrongly refused link fails here too.
        EXPECT_EQ(link, std::string(c.opened));
    }
}

// Accepted links come back normalised: ":443" is dropped as the https default, the leading space
// and the tab vanish, the space inside the query becomes %20 and the quote %22. Port 8443 and the
// playtest host pass as origins in the table above, yet are refused here because the link must
// match the given origin.
INSTANTIATE_TEST_SUITE_P(
    Table, VerificationUrl,
    testing::Values(LinkCase{"with_query", "https://kovali.city/connect?code=AB-12",
                             "https://kovali.city/connect?code=AB-12"},
                    LinkCase{"default_port_written", "https://kovali.city:443/connect",
                             "https://kovali.city/connect"},
                    LinkCase{"spaces_and_controls_cleaned",
                             " https://kovali.city/con\tnect?code=a b\"c",
                             "https://kovali.city/connect?code=a%20b%22c"},
                    LinkCase{"backslash_is_a_slash", "https:\\\\kovali.city\\connect",
                             "https://kovali.city/connect"},
                    LinkCase{"trailing_slash", "https://kovali.city/connect/", nullptr},
                    LinkCase{"other_port", "https://kovali.city:8443/connect", nullptr},
                    LinkCase{"other_host", "https://playtest.kovali.dev/connect", nullptr},
                    LinkCase{"plain_http", "http://kovali.city/connect", nullptr},
                    LinkCase{"fragment", "https://kovali.city/connect#top", nullptr},
                    LinkCase{"user_name", "https://a@kovali.city/connect", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Link and origin match each other here, so the refusal comes from the origin, which is not a
// portal host.
TEST(VerificationUrlOrigin, TheOriginMustPassItsOwnRule) {
    EXPECT_FALSE(valid_verification_url("https://example.com", "https://example.com/connect"));
}

}  // namespace
}  // namespace portal_client
