/*
 * Covers the records used while linking a device and the timing rules around them. Tokens and
 * Grant are read from JSON objects or arrays, Tokens is also written back, and acceptable() judges
 * the token text apart from reading. The timing functions turn the server's numbers of seconds
 * into bounded durations.
 */
#include <gtest/gtest.h>

#include "kovali/portal/link_timing.hpp"
#include "kovali/portal/tokens.hpp"

namespace portal_client {
namespace {

using namespace std::chrono_literals;

const std::string kA(64, 'a');
const std::string kB(64, 'b');

TEST(TokensRecord, ReadsObjectAndArrayAndWritesInOrder) {
    auto object = kovali::json::read<Tokens>(R"({"expires_in":7,"refresh_token":")" + kB +
                                             R"(","extra":{},"access_token":")" + kA + R"("})");
    ASSERT_TRUE(object) << object.error().text();
    EXPECT_EQ(object->access_token, kA);
    EXPECT_EQ(object->refresh_token, kB);
    EXPECT_EQ(object->expires_in, 7u);
    // Keys come out in a fixed order whatever the order of the input, and the unknown "extra" is
    // not carried over.
    EXPECT_EQ(write_tokens(*object),
              R"({"access_token":")" + kA + R"(","refresh_token":")" + kB + R"(","expires_in":7})");
    auto array = kovali::json::read<Tokens>(R"([")" + kA + R"(",")" + kB + R"(",7])");
    ASSERT_TRUE(array);
    EXPECT_TRUE(acceptable(*array));
}

TEST(TokensRecord, RefusesRepeatedMissingAndMistypedKeys) {
    // Tokens as short as "a" serve here because each refusal is about the shape: a repeated key, a
    // missing one, a negative number, a short array.
    EXPECT_FALSE(kovali::json::read<Tokens>(
        R"({"access_token":"a","access_token":"a","refresh_token":"b","expires_in":1})"));
    EXPECT_FALSE(kovali::json::read<Tokens>(R"({"access_token":"a","refresh_token":"b"})"));
    EXPECT_FALSE(
        kovali::json::read<Tokens>(R"({"access_token":"a","refresh_token":"b","expires_in":-1})"));
    EXPECT_FALSE(kovali::json::read<Tokens>(R"(["a","b"])"));
}

TEST(TokensRecord, OnlyLowerCaseHexTokensAreAcceptable) {
    // A lifetime of 0 does not make the tokens unacceptable.
    EXPECT_TRUE(acceptable(Tokens{kA, kB, 0}));
    EXPECT_FALSE(acceptable(Tokens{std::string(64, 'A'), kB, 0}));
    EXPECT_FALSE(acceptable(Tokens{kA, std::string(63, 'b'), 0}));
}

TEST(GrantRecord, ReadsTheFiveValues) {
    auto grant = kovali::json::read<Grant>(
        R"({"device_code":"d","user_code":"u","expires_in":600,"interval":5,)"
        R"("verification_uri_complete":"https://kovali.city/connect","more":1})");
    ASSERT_TRUE(grant) << grant.error().text();
    EXPECT_EQ(grant->user_code, "u");
    EXPECT_EQ(grant->interval, 5u);
    // The array order differs from the object text above: both codes, the two numbers, then the
    // address. Dropping the last value refuses the record.
    EXPECT_TRUE(kovali::json::read<Grant>(R"(["d","u",600,5,"https://kovali.city/connect"])"));
    EXPECT_FALSE(kovali::json::read<Grant>(R"(["d","u",600,5])"));
}

TEST(LinkTiming, IntervalAndDeadlineRules) {
    // The first interval is held between 5 and 30 s. Each slow-down adds 5 s up to a ceiling of
    // 60, so 58 s gives 60 and not 63.
    EXPECT_EQ(first_poll_interval(0), 5s);
    EXPECT_EQ(first_poll_interval(5), 5s);
    EXPECT_EQ(first_poll_interval(6), 6s);
    EXPECT_EQ(first_poll_interval(29), 29s);
    EXPECT_EQ(first_poll_interval(45), 30s);
    EXPECT_EQ(slowed_down(30s), 35s);
    EXPECT_EQ(slowed_down(58s), 60s);
    EXPECT_EQ(slowed_down(60s), 60s);
    EXPECT_EQ(link_time(3600), 600s);
    EXPECT_EQ(link_time(120), 120s);
    // The cap must hold for the largest input too; converted to signed 64-bit seconds before
    // capping, this value would turn negative.
    EXPECT_EQ(link_time(UINT64_MAX), 600s);
}

}  // namespace
}  // namespace portal_client
