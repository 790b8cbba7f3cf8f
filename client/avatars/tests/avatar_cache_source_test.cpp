/*
 * Checks that downloaded avatars are read from a cache folder belonging to the portal's origin.
 * Preparing the cache creates that folder under the local data folder and returns its path;
 * registering the asset sources then ties the user-avatar scheme to it, while plain paths go on
 * reading the asset root. A folder that can't be created ends the process. Each test redirects
 * LOCALAPPDATA into a scratch folder before it prepares a cache.
 */
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>

#include "kovali/app/game.hpp"
#include "kovali/portal/origin_folders.hpp"
#include "kovali/testing/scoped_env.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

namespace app = engine::app;
namespace asset = engine::asset;

struct Text {
    std::string value;
};

// Hands the file's bytes back as text under the vrm extension, so a test can tell by the content
// which folder a path was read from.
class TextLoader final : public asset::TypedAssetLoader<Text> {
  public:
    std::vector<std::string> extensions() const override { return {"vrm"}; }
    std::expected<Text, std::string> load(std::span<const std::uint8_t> bytes,
                                          asset::LoadContext&) const override {
        return Text{std::string(bytes.begin(), bytes.end())};
    }
};

void write(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << content;
}

// The local data folder points into the scratch folder, so the cache lands there.
class AvatarCacheSource : public ::testing::Test {
  protected:
    AvatarCacheSource() {
        env.set("LOCALAPPDATA", (scratch.path() / "local").string());
        asset_root = scratch.path() / "assets";
        std::filesystem::create_directories(asset_root);
    }

    ScratchFolder scratch;
    ScopedEnv env;
    std::filesystem::path asset_root;
};

TEST_F(AvatarCacheSource, CacheFolderOfTheOriginIsCreated) {
    const std::string origin = "http://127.0.0.1:3000";
    const auto expected = portal_client::cache_root_for_origin(origin);
    ASSERT_TRUE(expected);
    // Without this check, a folder left from before would let the test pass with nothing created.
    ASSERT_FALSE(std::filesystem::exists(*expected));
    EXPECT_EQ(kovali::game::prepare_avatar_cache(origin), *expected);
    EXPECT_TRUE(std::filesystem::is_directory(*expected));
    // A second run finds it in place.
    EXPECT_EQ(kovali::game::prepare_avatar_cache(origin), *expected);
}

TEST_F(AvatarCacheSource, UserAvatarPathsReadTheCacheFolderNotTheAssetRoot) {
    const std::filesystem::path cache = kovali::game::prepare_avatar_cache("http://127.0.0.1:3000");
    write(cache / "x.vrm", "from the avatar cache");
    write(asset_root / "x.vrm", "from the asset root");

    app::App app;
    kovali::game::register_asset_sources(app, cache);
    asset::AssetPlugin plugin;
    plugin.file_path = asset_root.string();
    app.add_plugins(plugin);
    asset::init_asset<Text>(app);
    asset::register_asset_loader(app, std::make_shared<TextLoader>());

    auto& server = app.world().resource_mut<asset::AssetServer>();
    auto cached = server.load<Text>("user-avatar://x.vrm");
    auto plain = server.load<Text>("x.vrm");
    // Loads finish on other threads. Only after that does one update bring the results into
    // `Assets`, where they are looked up below.
    while (server.loads_in_flight() > 0)
        std::this_thread::yield();
    ASSERT_TRUE(app.update());

    const auto& texts = app.world().resource<asset::Assets<Text>>();
    ASSERT_NE(texts.get(cached), nullptr) << server.load_error(cached.untyped_id()).value_or("");
    EXPECT_EQ(texts.get(cached)->value, "from the avatar cache");
    ASSERT_NE(texts.get(plain), nullptr);
    EXPECT_EQ(texts.get(plain)->value, "from the asset root");
}

TEST(AvatarCacheSourceDeathTest, FileInPlaceOfTheFolderIsFatal) {
    ScratchFolder scratch;
    ScopedEnv env;
    env.set("LOCALAPPDATA", scratch.path().string());
    // "kovali" must be a folder.
    write(scratch.path() / "kovali", "not a folder");
    // The call runs in a child process, so its exit with code 101 doesn't end the test program;
    // the pattern is matched against what the child wrote to stderr.
    EXPECT_EXIT(kovali::game::prepare_avatar_cache("http://127.0.0.1:3000"),
                testing::ExitedWithCode(101),
                "Cannot create private avatar cache: .+ \\(.+ error [0-9]+\\)");
}

}  // namespace
