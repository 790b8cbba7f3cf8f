/*
 * Checks where the asset root is placed, with and without an explicit option; the first test finds
 * its own executable through Linux's /proc.
 */
#include "kovali/kernel/core.hpp"

#include <gtest/gtest.h>

namespace kovali::core {
namespace {

TEST(CurrentAssetRoot, IsBesideTheExecutableWhateverTheWorkingFolder) {
    const auto executable = std::filesystem::read_symlink("/proc/self/exe");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path("/");
    const auto root = current_asset_root(std::nullopt);
    // Restored before the assertions, so a failed ASSERT cannot leave later tests running in /.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(root.has_value()) << root.error();
    EXPECT_EQ(*root, executable.parent_path() / "assets");
}

TEST(CurrentAssetRoot, RelativeOptionStaysRelative) {
    EXPECT_EQ(current_asset_root(std::filesystem::path("rel/assets")),
              std::filesystem::path("rel/assets"));
}

}  // namespace
}  // namespace kovali::core
