/*
 * Checks the exact text of the account file, the rules for reading an account from JSON, and how
 * saving treats files already on disk. The saving tests point the application-data folder at a
 * scratch folder and compare what lands there with the output of account_file_text. That text is
 * itself pinned byte by byte in the first test, so a change of format shows up there.
 */
#include "kovali/portal/account.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "kovali/platform/process_id.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace portal_client {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty
// text.
std::string contents(const std::filesystem::path& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

const std::string kAvatar(64, 'e');

TEST(AccountFile, ExactBytesOfAKnownRecord) {
    const Account account{"acc-7", "Mira \"M\" V\u00e9ga", kAvatar, std::nullopt};
    // The keys come out sorted, so "display_name" precedes "id" although the code sets "id" first.
    // The accented letter must appear as UTF-8, not as an escape; it sits in an ordinary literal
    // because a raw one would keep the backslash.
    EXPECT_EQ(
        account_file_text("https://kovali.city:8443", account),
        R"({"account":{"display_name":"Mira \"M\" V)"
        "\u00e9"
        R"(ga","id":"acc-7","player_asset":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee","yuvo_asset":null},)"
        R"("credential_reference":"84f165e7b2a1f098ad79fcaf54373cb5445d5cf8ee502e5984e29269312a9dc8",)"
        R"("credential_service":"kovali-account","origin":"https://kovali.city:8443","schema":1})");
}

TEST(AccountFile, WithoutAvatarsBothAreNull) {
    const auto text = account_file_text("https://kovali.city", Account{"a", "b", {}, {}});
    EXPECT_NE(text.find(R"("player_asset":null,"yuvo_asset":null)"), std::string::npos);
}

// One JSON text and whether it must be read as an account; the name becomes part of the test's
// name.
struct ReadCase {
    const char* name;
    const char* json;
    bool ok;
};

class AccountRead : public testing::TestWithParam<ReadCase> {};

TEST_P(AccountRead, FollowsTheRecordRules) {
    auto account = kovali::json::read<Account>(GetParam().json);
    EXPECT_EQ(account.has_value(), GetParam().ok);
}

// The array form is positional: in ["1","n",null,"x"] the null is player_asset and "x" is
// yuvo_asset. "x" is accepted because reading checks the type, not the digest form. Three elements
// are too few, although an object may leave out both avatars. A repeated key fails instead of
// letting one value win.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountRead,
    testing::Values(
        ReadCase{"without_assets", R"({"id":"1","display_name":"n"})", true},
        ReadCase{"null_assets",
                 R"({"id":"1","display_name":"n","player_asset":null,"yuvo_asset":null})", true},
        ReadCase{"unknown_key_ignored", R"({"id":"1","display_name":"n","x":[1]})", true},
        ReadCase{"missing_id", R"({"display_name":"n"})", false},
        ReadCase{"repeated_key", R"({"id":"1","id":"2","display_name":"n"})", false},
        ReadCase{"asset_not_text", R"({"id":"1","display_name":"n","yuvo_asset":5})", false},
        ReadCase{"array_of_four", R"(["1","n",null,"x"])", true},
        ReadCase{"array_of_three", R"(["1","n",null])", false}),
    [](const auto& info) { return std::string(info.param.name); });

class SavedAccount : public testing::Test {
  protected:
    // The variable is read anew at each folder lookup, so setting it here is enough to redirect
    // the saves. The last argument replaces a value that is already set.
    void SetUp() override { setenv("LOCALAPPDATA", scratch.path().c_str(), 1); }
    void TearDown() override { unsetenv("LOCALAPPDATA"); }
    std::filesystem::path temporary(const std::filesystem::path& folder) {
        // Must match the name save_account builds; otherwise the tests below would put their
        // obstacles where no save looks.
        return folder / ("account." + std::to_string(kovali::platform::process_id()) + ".tmp");
    }
    ScratchFolder scratch;
};

TEST_F(SavedAccount, PublicAndOtherOriginsHaveTheirOwnFolders) {
    const Account account{"a", "b", {}, {}};
    ASSERT_TRUE(save_account("https://kovali.city", account));
    const auto other = "https://playtest.kovali.dev";
    ASSERT_TRUE(save_account(other, account));
    EXPECT_EQ(contents(scratch.path() / "kovali" / "account.dat"),
              account_file_text("https://kovali.city", account));
    EXPECT_EQ(contents(scratch.path() / "kovali" / "origins" / hash_bytes(other) / "account.dat"),
              account_file_text(other, account));
}

TEST_F(SavedAccount, ALeftoverTemporaryFileIsTruncatedAndReused) {
    const auto folder = scratch.path() / "kovali";
    std::filesystem::create_directories(folder);
    // 5000 bytes are more than the new text needs, so without truncation some 'x' would remain
    // after the JSON. The unnamed stream closes at the end of this statement, before the save
    // begins.
    std::ofstream(temporary(folder)) << std::string(5000, 'x');
    const Account account{"a", "b", {}, {}};
    ASSERT_TRUE(save_account("https://kovali.city", account));
    EXPECT_EQ(contents(folder / "account.dat"), account_file_text("https://kovali.city", account));
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(temporary(folder)));
}

TEST_F(SavedAccount, AFailedWriteLeavesTheOldFile) {
    const auto folder = scratch.path() / "kovali";
    ASSERT_TRUE(save_account("https://kovali.city", Account{"old", "Old", {}, {}}));
    const auto before = contents(folder / "account.dat");
    // A folder where the temporary file must go makes the write fail.
    std::filesystem::create_directories(temporary(folder));
    // The new account differs from the old one, so a write that got through would change the bytes
    // compared below.
    auto saved = save_account("https://kovali.city", Account{"new", "New", {}, {}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(contents(folder / "account.dat"), before);
}

}  // namespace
}  // namespace portal_client
