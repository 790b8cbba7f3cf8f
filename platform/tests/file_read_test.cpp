/*
 * Checks reading a file into bytes with an optional cap on the length: short, empty and endless
 * files succeed, while a folder or a missing file gives an error.
 */
#include "kovali/platform/file_read.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::platform {
namespace {

class FileRead : public testing::Test {
  protected:
    std::filesystem::path write(const std::string& name, const std::string& content) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    ScratchFolder scratch_;
    // Refers into scratch_, so it must stay declared after it: members are initialized in
    // declaration order.
    const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(FileRead, ReadsWholeFileOrStopsAtTheCap) {
    const auto path = write("f", "abcdef");
    EXPECT_EQ(read_file(path).value(), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(read_file(path, 3).value(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // A cap of 0 is a valid request that yields no bytes, not an error.
    EXPECT_EQ(read_file(path, 0).value(), std::vector<std::uint8_t>{});
    EXPECT_EQ(read_file(write("empty", ""), 10).value(), std::vector<std::uint8_t>{});
}

TEST_F(FileRead, EndlessFileStopsAtTheCap) {
    // This device never reaches end of file, so only the cap can end the read.
    EXPECT_EQ(read_file("/dev/zero", 100000).value().size(), 100000u);
}

TEST_F(FileRead, FolderAndMissingFileAreErrors) {
    EXPECT_FALSE(read_file(folder_).has_value());
    const auto missing = read_file(folder_ / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kovali::platform
