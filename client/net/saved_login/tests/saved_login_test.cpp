// Saved test logins: the file key, where the file lives, what loads and what is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kovali/network/saved_login.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

const std::string kToken(64, 'a');

// Server and name are fixed, so tests differ only by folder. Setting `login_dir` keeps
// LOCALAPPDATA out of the result.
login::Place place_in(const std::filesystem::path& dir) {
    login::Place place;
    place.server = "http://127.0.0.1:4000";
    place.name = "Player";
    place.login_dir = dir;
    return place;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The literal pins the hash, the separators and their order, since a change in any of them would
// lose the files players already have. Slashes at the end of the server do not count, but the case
// of the name does.
TEST(SavedLogin, FileKeyIsSipHash13OfServerAndName) {
    EXPECT_EQ(login::file_key("abc", "Player"), 0xd1b29087827d6e2cULL);
    EXPECT_EQ(login::file_key("abc/", "Player"), login::file_key("abc", "Player"));
    EXPECT_EQ(login::file_key("abc//", "Player"), login::file_key("abc", "Player"));
    EXPECT_NE(login::file_key("abc", "player"), login::file_key("abc", "Player"));
}

TEST(SavedLogin, PathUnderLoginDirOrNone) {
    ScratchFolder dir;
    login::Place place = place_in(dir.path());
    place.server = "abc/";
    // The file name is the key pinned in the test above, because "abc/" is hashed as "abc".
    EXPECT_EQ(login::path(place), dir.path() / "kovali/logins" / "d1b29087827d6e2c.json");
    place.fresh_login = true;
    EXPECT_FALSE(login::path(place));
    place.fresh_login = false;
    place.session_given = true;
    EXPECT_FALSE(login::path(place));

    login::Place nowhere = place_in(dir.path());
    nowhere.login_dir.reset();
    const char* saved = std::getenv("LOCALAPPDATA");
    // Copied because changing the environment may invalidate the pointer from `getenv`.
    std::string keep = saved ? saved : "";
    ::unsetenv("LOCALAPPDATA");
    EXPECT_FALSE(login::path(nowhere));
    // Without a folder, loading finds nothing and saving succeeds without writing.
    EXPECT_EQ(login::load(nowhere).value(), std::optional<std::string>{});
    EXPECT_TRUE(login::save(nowhere, kToken));
    ::setenv("LOCALAPPDATA", dir.path().c_str(), 1);
    EXPECT_EQ(login::path(nowhere)->parent_path(), dir.path() / "kovali/logins");
    // The environment belongs to the whole process, so later tests need it as it was. A variable
    // that was absent is removed, because an empty one would still count as set.
    if (saved) {
        ::setenv("LOCALAPPDATA", keep.c_str(), 1);
    } else {
        ::unsetenv("LOCALAPPDATA");
    }
}

TEST(SavedLogin, SaveWritesCompactPrivateFileThatLoads) {
    ScratchFolder dir;
    // Neither folder exists yet, so `save` has to create the whole chain.
    auto place = place_in(dir.path() / "new" / "deeper");
    EXPECT_EQ(login::load(place).value(), std::optional<std::string>{});  // nothing saved yet
    ASSERT_TRUE(login::save(place, kToken));
    auto file = *login::path(place);
    // Comparing the exact text also rules out added spaces or a final newline.
    EXPECT_EQ(read_file(file), R"({"sessionToken":")" + kToken + R"("})");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask leaves only the permission bits; `st_mode` also holds the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(login::load(place).value(), std::optional<std::string>(kToken));
    // Only the login file is left: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(SavedLogin, SaveRefusesTokenThatCouldNotLoadAndKeepsOldFile) {
    ScratchFolder dir;
    auto place = place_in(dir.path());
    ASSERT_TRUE(login::save(place, kToken));
    // A valid login is already on disk, so the load below shows that the refusal left it alone.
    auto refused = login::save(place, "not-a-token");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the session token is not 64 hexadecimal digits");
    EXPECT_EQ(login::load(place).value(), std::optional<std::string>(kToken));
}

TEST(SavedLogin, SessionOrFreshLoginNeverTouchesDisk) {
    ScratchFolder dir;
    auto place = place_in(dir.path());
    place.session_given = true;
    EXPECT_TRUE(login::save(place, kToken));
    // The options are tried one at a time, as each must be enough by itself.
    place.session_given = false;
    place.fresh_login = true;
    EXPECT_TRUE(login::save(place, kToken));
    // Looks for the top folder, so even an empty directory left behind would fail the test.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "kovali"));
}

// `name` becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct LoadCase {
    const char* name;
    std::string content;
    bool loads;
};

class SavedLoginLoad : public testing::TestWithParam<LoadCase> {};

// Writes the content directly, because `save` produces only valid files. The folder is therefore
// made by hand, at the place where `load` will look.
TEST_P(SavedLoginLoad, AcceptsOnlyObjectWithHexToken) {
    ScratchFolder dir;
    auto place = place_in(dir.path());
    auto file = *login::path(place);
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before `load` opens it.
    std::ofstream(file, std::ios::binary) << GetParam().content;
    auto loaded = login::load(place);
    if (GetParam().loads) {
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(loaded->value().size(), 64u);
    } else {
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), "Saved login at " + file.string() +
                                      " cannot be read. Restore its backup, fix file access, or "
                                      "use --fresh-login for a new account.");
    }
}

// Most refused cases break a single rule: 63 digits fail on length alone, and 64 times "g" on the
// alphabet alone. The byte-order mark stands before an otherwise valid document, so only the mark
// can cause the refusal. The extra keys show that unknown members are ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, SavedLoginLoad,
    testing::Values(
        LoadCase{"upper_case", R"({"sessionToken":")" + std::string(64, 'F') + R"("})", true},
        LoadCase{"extra_keys", R"({"x":1,"sessionToken":")" + std::string(64, '0') + R"(","y":2})",
                 true},
        LoadCase{"digits_63", R"({"sessionToken":")" + std::string(63, 'a') + R"("})", false},
        LoadCase{"not_hex", R"({"sessionToken":")" + std::string(64, 'g') + R"("})", false},
        LoadCase{"empty", "", false},
        LoadCase{"array", R"([")" + std::string(64, 'a') + R"("])", false},
        LoadCase{"number", R"({"sessionToken":5})", false},
        LoadCase{"byte_order_mark",
                 "\xEF\xBB\xBF{\"sessionToken\":\"" + std::string(64, 'a') + "\"}", false}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
