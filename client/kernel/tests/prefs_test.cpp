/*
 * Exercises the capped UTF-8 read and the atomic write on real files in a scratch folder, reading
 * written files back through read_small.
 */
#include "kovali/kernel/prefs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kovali/platform/atomic_write.hpp"
#include "kovali/platform/process_id.hpp"

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::prefs {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SmallFiles : public testing::Test {
  protected:
    std::filesystem::path put(const std::string& name, const std::string& content) {
        const auto path = folder_ / name;
        // The unnamed stream closes at the end of the statement, so the content is flushed before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    ScratchFolder scratch_;
    const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(SmallFiles, CapAcceptsExactlyTheLimit) {
    const std::string text = "\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}\r\n";  // BOM and CRLF stay
    // The text is 15 bytes, so the limit is 15; the next file has 16 and is refused.
    EXPECT_EQ(read_small(put("exact", text), text.size()), text);
    EXPECT_EQ(read_small(put("longer", text + "x"), text.size()), std::nullopt);
    EXPECT_EQ(read_small(put("empty", ""), 0), std::string());
}

TEST_F(SmallFiles, CapCuttingACharacterStillRefusesTheLongFile) {
    // Limit 2 allows a read of 3 bytes: a, b and the first half of the last character. The size
    // alone refuses it.
    EXPECT_EQ(read_small(put("cut", "ab\xC3\xA9"), 2), std::nullopt);
}

TEST_F(SmallFiles, NothingForInvalidUtf8MissingFileOrFolder) {
    // The literal is split because \xFFb would be read as one hex escape.
    EXPECT_EQ(read_small(put("bad",
                             "a\xFF"
                             "b"),
                         1024),
              std::nullopt);
    EXPECT_EQ(read_small(folder_ / "missing.json", 1024), std::nullopt);
    EXPECT_EQ(read_small(folder_, 1024), std::nullopt);
}

TEST_F(SmallFiles, EndlessFileCostsOnlyTheCap) {
    // The device never ends, so the test finishes only if the read stops at its bound.
    EXPECT_EQ(read_small("/dev/zero", 4096), std::nullopt);
}

TEST_F(SmallFiles, WriteThenReadRoundTrips) {
    // The two folders do not exist yet, so the write has to create them.
    const auto target = folder_ / "cache" / "server" / "hud-preferences.json";
    ASSERT_TRUE(write_small(target, bytes_of("{\"visible\":true}")).has_value());
    EXPECT_EQ(read_small(target, 1024), "{\"visible\":true}");
    ASSERT_TRUE(write_small(target, bytes_of("{}")).has_value());
    EXPECT_EQ(read_small(target, 1024), "{}");
    EXPECT_FALSE(
        std::filesystem::exists(platform::temporary_sibling(target, platform::process_id())));
}

TEST_F(SmallFiles, FailedWriteKeepsTheOldFile) {
    const auto target = put("hud-preferences.json", "old");
    // A folder under the temporary name makes the write fail before the target is replaced.
    std::filesystem::create_directory(platform::temporary_sibling(target, platform::process_id()));
    EXPECT_FALSE(write_small(target, bytes_of("new")).has_value());
    EXPECT_EQ(read_small(target, 1024), "old");
}

}  // namespace
}  // namespace kovali::prefs
