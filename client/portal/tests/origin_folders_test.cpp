/*
 * Maps portal origins to folders below LOCALAPPDATA and compares them with expected paths. The
 * public origin gets the plain avatars folder, while another origin gets one named by the digest
 * of its text. Both tests set the variable through ScopedEnv before asking for a folder, because
 * the answer depends on it.
 */
#include "kovali/portal/origin_folders.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "kovali/portal/digest.hpp"
#include "kovali/portal/origin_rules.hpp"
#include "kovali/testing/scoped_env.hpp"

namespace portal_client {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
    const char* label;
    std::string origin;
    bool public_folder;
};

class OriginFolders : public testing::TestWithParam<FolderCase> {
  protected:
    // GoogleTest builds the fixture anew for each row, so the variable is set before the test body
    // runs.
    OriginFolders() { env.set("LOCALAPPDATA", "/data"); }
    ScopedEnv env;
};

TEST_P(OriginFolders, PublicOriginWithTrailingSlashesSharesTheCacheRoot) {
    const FolderCase& c = GetParam();
    const auto folder = cache_root_for_origin(c.origin);
    ASSERT_TRUE(folder);
    if (c.public_folder)
        EXPECT_EQ(*folder, fs::path("/data/kovali/avatars"));
    else
        EXPECT_EQ(*folder, fs::path("/data/kovali/origins") / hash_bytes(c.origin) / "avatars");
}

// Labels become part of the test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OriginFolders,
    testing::Values(FolderCase{"public", std::string(public_portal_origin), true},
                    FolderCase{"public_slash", std::string(public_portal_origin) + "/", true},
                    FolderCase{"public_slashes", std::string(public_portal_origin) + "///", true},
                    FolderCase{"other", "http://127.0.0.1:3000", false},
                    // The digest covers the slash: with and without it are two folders.
                    FolderCase{"other_slash", "http://127.0.0.1:3000/", false},
                    FolderCase{"public_with_path", std::string(public_portal_origin) + "/x",
                               false}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.label); });

TEST(OriginFolderBase, AnEmptyLocalAppDataIsUsedAsItStands) {
    ScopedEnv env;
    env.set("LOCALAPPDATA", "");
    const auto folder = cache_root_for_origin(public_portal_origin);
    ASSERT_TRUE(folder);
    // A relative path: no other base folder takes the place of the variable's value.
    EXPECT_EQ(*folder, fs::path("kovali/avatars"));
    // For such an origin this is the parent of its avatars folder.
    EXPECT_EQ(origin_data_folder("http://a.example").value(),
              fs::path("kovali/origins") / hash_bytes("http://a.example"));
}

}  // namespace
}  // namespace portal_client
