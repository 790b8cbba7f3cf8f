/*
 * Tests how temporary names are formed and how write_atomically replaces a file through such a
 * temporary. The fixture gives each test a scratch folder, and the tests compare file contents
 * before and after good and failing writes. The failures are provoked with real files and folders
 * placed in the way, so no mocks are needed.
 */
#include "kovali/platform/atomic_write.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kovali/platform/process_id.hpp"

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::platform {
namespace {

struct SiblingCase {
    const char* label;
    const char* target;
    const char* sibling;
};

// Names the case in test listings (the default prints raw bytes).
void PrintTo(const SiblingCase& c, std::ostream* os) {
    *os << c.label;
}

class TemporarySibling : public testing::TestWithParam<SiblingCase> {};

// The id is a parameter, so the expected names can be fixed text.
TEST_P(TemporarySibling, ReplacesTheLastExtension) {
    EXPECT_EQ(temporary_sibling(GetParam().target, 1234),
              std::filesystem::path(GetParam().sibling));
}

// Only the last extension goes: a.b.json becomes a.b.tmp-1234. The dot that starts .hidden does
// not begin an extension, so the whole name stays and the suffix is added.
INSTANTIATE_TEST_SUITE_P(
    Table, TemporarySibling,
    testing::Values(SiblingCase{"one_extension", "d/hud-preferences.json",
                                "d/hud-preferences.tmp-1234"},
                    SiblingCase{"two_dots", "a.b.json", "a.b.tmp-1234"},
                    SiblingCase{"leading_dot_only", ".hidden", ".hidden.tmp-1234"},
                    SiblingCase{"no_extension", "noext", "noext.tmp-1234"}),
    [](const testing::TestParamInfo<SiblingCase>& info) { return std::string(info.param.label); });

// The span only borrows the text, which must outlive it; the string literals passed in these tests
// do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string content_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class WriteAtomically : public testing::Test {
  protected:
    // Must stay ahead of folder_, which is initialised from it; members are set up in declaration
    // order.
    ScratchFolder scratch_;
    const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(WriteAtomically, CreatesMissingParentsAndLeavesNoTemporaryFile) {
    const auto target = folder_ / "one" / "two" / "prefs.json";
    ASSERT_TRUE(write_atomically(target, bytes_of("{\"a\":1}")).has_value());
    EXPECT_EQ(content_of(target), "{\"a\":1}");
    EXPECT_FALSE(std::filesystem::exists(temporary_sibling(target, process_id())));
}

// The first content has 20 bytes and the second 5, so writing over it without truncating would
// leave 15 old bytes behind.
TEST_F(WriteAtomically, ShorterContentLeavesNoTail) {
    const auto target = folder_ / "prefs.json";
    ASSERT_TRUE(write_atomically(target, bytes_of("a long first content")).has_value());
    ASSERT_TRUE(write_atomically(target, bytes_of("short")).has_value());
    EXPECT_EQ(content_of(target), "short");
}

TEST_F(WriteAtomically, FailedWriteKeepsTheOldContent) {
    const auto target = folder_ / "prefs.json";
    ASSERT_TRUE(write_atomically(target, bytes_of("old")).has_value());
    // A folder where the temporary file must go makes its creation fail.
    std::filesystem::create_directory(temporary_sibling(target, process_id()));
    EXPECT_FALSE(write_atomically(target, bytes_of("new")).has_value());
    EXPECT_EQ(content_of(target), "old");
}

// Covers both ways to treat a temporary file that already exists. With Leftover::refuse the write
// fails and neither file changes; without that argument the same call overwrites the leftover, and
// the temporary is gone afterwards.
TEST_F(WriteAtomically, ALeftoverTemporaryIsReusedOrRefused) {
    const auto target = folder_ / "avatar.vrm";
    const auto temporary = folder_ / "avatar.77.tmp";
    ASSERT_TRUE(write_atomically(target, bytes_of("old")).has_value());
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the next call.
    std::ofstream(temporary) << "leftover";
    const auto refused = write_atomically(target, temporary, bytes_of("new"), Leftover::refuse);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), std::errc::file_exists);
    EXPECT_EQ(content_of(target), "old");
    EXPECT_EQ(content_of(temporary), "leftover");
    ASSERT_TRUE(write_atomically(target, temporary, bytes_of("new")).has_value());
    EXPECT_EQ(content_of(target), "new");
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // Without a leftover the refusing write goes through.
    ASSERT_TRUE(
        write_atomically(target, temporary, bytes_of("newer"), Leftover::refuse).has_value());
    EXPECT_EQ(content_of(target), "newer");
}

TEST_F(WriteAtomically, ParentThatIsAFileIsAnError) {
    std::ofstream(folder_ / "file") << "x";
    const auto result = write_atomically(folder_ / "file" / "prefs.json", bytes_of("new"));
    ASSERT_FALSE(result.has_value());
    // Comparing with std::errc matches the portable condition, whatever native code the system
    // reports.
    EXPECT_EQ(result.error(), std::errc::not_a_directory);
}

}  // namespace
}  // namespace kovali::platform
