/*
 * Checks that a given asset folder wins and that otherwise "assets" beside the program is used.
 */
#include "client_core/asset_root.hpp"

#include <gtest/gtest.h>

namespace client_core {
namespace {

TEST(AssetRoot, OptionIsTakenUnchanged) {
    EXPECT_EQ(asset_root("/opt/kovali/kovali", std::filesystem::path("my/assets")), "my/assets");
}

TEST(AssetRoot, DefaultsToTheFolderBesideTheExecutable) {
    EXPECT_EQ(asset_root("/opt/kovali/kovali", std::nullopt), "/opt/kovali/assets");
    // A bare program name has no folder, so "." stands in.
    EXPECT_EQ(asset_root("kovali", std::nullopt), std::filesystem::path("./assets"));
}

}  // namespace
}  // namespace client_core
