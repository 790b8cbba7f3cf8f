/*
 * Parses Joined records from JSON text and judges them with accepted(). Reading settles the shape:
 * key names, array positions, missing and repeated keys. The form of tokens and assets is tested
 * through accepted(), which the last test calls on records built by hand, without JSON.
 */
#include "kovali/portal/joined.hpp"

#include <gtest/gtest.h>

namespace portal_client {
namespace {

// Three different letters, so a value that lands in the wrong field fails the comparison.
const std::string kA(64, 'a');
const std::string kB(64, 'b');
const std::string kC(64, 'c');

TEST(JoinedRecord, ReadsObjectAndArrayFormsSkippingUnknownKeys) {
    auto object = kovali::json::read<Joined>(
        R"({"gameAccess":")" + kB + R"(","sessionToken":")" + kA +
        R"(","account":{"id":"acct","display_name":"Ana","player_asset":")" + kC +
        R"("},"motd":"hi"})");
    ASSERT_TRUE(object) << object.error().text();
    EXPECT_EQ(object->session_token, kA);
    EXPECT_EQ(object->game_access, kB);
    EXPECT_EQ(object->account.player_asset, kC);
    EXPECT_FALSE(object->account.yuvo_asset);
    // Without keys the position decides: session token, game access, then the account as a nested
    // array whose two assets are null.
    auto array =
        kovali::json::read<Joined>(R"([")" + kA + R"(",")" + kB + R"(",["acct","Ana",null,null]])");
    ASSERT_TRUE(array) << array.error().text();
    EXPECT_TRUE(accepted(*array));
}

TEST(JoinedRecord, RefusesMissingAccountAndRepeatedKeys) {
    EXPECT_FALSE(kovali::json::read<Joined>(R"({"sessionToken":")" + kA + R"(","gameAccess":")" +
                                            kB + R"("})"));
    // Both copies hold the same value, so the repetition alone is enough for a refusal.
    EXPECT_FALSE(kovali::json::read<Joined>(R"({"sessionToken":")" + kA + R"(","sessionToken":")" +
                                            kA + R"(","gameAccess":")" + kB +
                                            R"(","account":{"id":"a","display_name":"b"}})"));
}

TEST(JoinedRecord, AcceptsOnlyLowerCaseHexTokensAndAssets) {
    const Account plain{"acct", "Ana", std::nullopt, std::nullopt};
    EXPECT_TRUE(accepted(Joined{kA, kB, plain}));
    EXPECT_FALSE(accepted(Joined{std::string(64, 'A'), kB, plain}));
    EXPECT_FALSE(accepted(Joined{kA, std::string(63, 'b'), plain}));
    EXPECT_TRUE(accepted(Joined{kA, kB, Account{"acct", "Ana", kC, kC}}));
    // One valid asset does not make up for the other: each is spoiled in turn.
    EXPECT_FALSE(accepted(Joined{kA, kB, Account{"acct", "Ana", std::string(64, 'C'), kC}}));
    EXPECT_FALSE(accepted(Joined{kA, kB, Account{"acct", "Ana", kC, "portal-vrm:x"}}));
}

}  // namespace
}  // namespace portal_client
