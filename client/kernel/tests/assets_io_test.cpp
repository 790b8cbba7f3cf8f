/*
 * Checks reading files under an asset root, both plainly and confined to it, in a scratch tree
 * that holds one catalog inside the root and one file just outside.
 */
#include "kovali/kernel/assets_io.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::assets_io {
namespace {

class AssetsIo : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "vehicles");
        std::ofstream(root_ / "vehicles" / "catalog.v1.json") << "{}";
        std::ofstream(root_.parent_path() / "secret.txt") << "outside";
    }
    ScratchFolder scratch_;
    // Must stay declared after scratch_, from which it is initialised. Being a subfolder, it
    // leaves room for secret.txt beside it within the scratch folder.
    const std::filesystem::path root_ = scratch_.path() / "assets";
};

TEST_F(AssetsIo, ReadsFilesUnderTheRoot) {
    EXPECT_EQ(read(root_, "vehicles/catalog.v1.json").value(),
              (std::vector<std::uint8_t>{'{', '}'}));
    EXPECT_EQ(read(root_, "missing.json").error(), std::errc::no_such_file_or_directory);
}

TEST_F(AssetsIo, PlainReadLetsAnAbsolutePathReplaceTheRoot) {
    // The / of std::filesystem::path drops its left operand when the right one is absolute.
    EXPECT_TRUE(read(root_, root_.parent_path() / "secret.txt").has_value());
}

TEST_F(AssetsIo, ConfinedReadRefusesPathsLeavingTheRoot) {
    EXPECT_TRUE(read_confined(root_, "vehicles/catalog.v1.json").has_value());
    // The file exists, so invalid_argument means the path itself was refused. The forms are an
    // absolute path, a leading .. and a .. that climbs out only after entering vehicles.
    for (const auto& escaping :
         {root_.parent_path() / "secret.txt", std::filesystem::path("../secret.txt"),
          std::filesystem::path("vehicles/../../secret.txt")}) {
        const auto result = read_confined(root_, escaping);
        ASSERT_FALSE(result.has_value()) << escaping;
        EXPECT_EQ(result.error(), std::errc::invalid_argument) << escaping;
    }
}

TEST_F(AssetsIo, ExistsForFilesAndFoldersOnly) {
    EXPECT_TRUE(exists(root_, "vehicles"));
    EXPECT_TRUE(exists(root_, "vehicles/catalog.v1.json"));
    EXPECT_FALSE(exists(root_, "missing"));
}

}  // namespace
}  // namespace kovali::assets_io
