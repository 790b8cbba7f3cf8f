/*
 * Runs the mip system inside a real app, with PNG files written to a scratch folder, and judges it
 * by what it logs, by the stored images and by the events it raises. Each test loads or inserts
 * images, steps the app one frame at a time and compares the captured log. Removing images and
 * announcing them by hand reaches the states that a plain load does not: waiting, built again and
 * refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <stb_image_write.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/message.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <kovali/testing/scratch_folder.hpp>

#include "kovali/city/city_mips.hpp"

namespace {

using engine::asset::AssetEvent;
using engine::asset::AssetEventKind;
using engine::mesh::Image;
using kovali::city_textures::CityMipState;
using kovali::city_textures::is_city_texture_path;

// Each rejected path breaks a rule of its own where possible: letter case, dot components, a
// doubled slash, a backslash, the extension or the folder.
TEST(CityTexturePath, Table) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"city/parts/textures/brick.png", true},
        {"city/buildings/textures/a/b_2.png", true},
        {"city/streetscape/textures/kerb.png", true},
        {"city/parts/textures/Brick.png", false},
        {"city/parts/textures/brick.PNG", false},
        {"city/parts/textures/../brick.png", false},
        {"city/parts/textures/./brick.png", false},
        {"city/parts/textures//brick.png", false},
        {"city/parts/textures/a\\brick.png", false},
        {"city/parts/textures/shop.glb", false},  // the path part of an embedded image
        {"city/props/textures/brick.png", false},
        {"textures/brick.png", false},
        {"city/parts/textures/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_city_texture_path(c.path), c.accepted) << c.path;
    }
}

using ImageEvent = AssetEvent<Image>;

// A fresh app and asset folder for each test, with helpers that write files, step frames and count
// events.
class CityMips : public testing::Test {
  protected:
    CityMips() {
        engine::asset::AssetPlugin assets;
        // The asset root must be set before the plugin is added; paths given to the server are
        // relative to it.
        assets.file_path = (scratch.path() / "assets").string();
        app.add_plugins(assets);
        app.add_plugins(engine::mesh::MeshPlugin{});
        app.add_plugins(kovali::city_textures::CityTextureMipPlugin{});
    }
    // Returns void because ASSERT_NE leaves the function with a plain return. All four channels
    // are 200, as the tests look at sizes and not at colours.
    void write_png(const std::string& name, int size) {
        const auto path = scratch.path() / "assets" / name;
        std::filesystem::create_directories(path.parent_path());
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 200);
        ASSERT_NE(stbi_write_png(path.string().c_str(), size, size, 4, rgba.data(), size * 4), 0);
    }
    engine::asset::AssetServer& server() {
        return app.world().resource_mut<engine::asset::AssetServer>();
    }
    engine::asset::Assets<Image>& images() {
        return app.world().resource_mut<engine::asset::Assets<Image>>();
    }
    // One frame after every load in flight has finished; returns what it logged.
    std::string frame() {
        // The wait is bounded so that a stuck load makes the expectations fail instead of hanging
        // the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server().loads_in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // Capture starts after the wait, so the returned text covers the update alone. Comparing
        // it with "" therefore demands a frame that logs nothing at all.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(app.update().has_value());
        return testing::internal::GetCapturedStderr();
    }
    // Modified events of an image written since the last call.
    int modified(engine::asset::AssetId<Image> id) {
        const auto& events = app.world().resource<engine::ecs::Messages<ImageEvent>>();
        int count = 0;
        // Keeps its own read position, apart from the system's, and skips messages that are no
        // longer held.
        for (std::uint64_t n = std::max(read, events.oldest()); n < events.total(); ++n) {
            count += events.at(n).kind == AssetEventKind::Modified && events.at(n).id == id;
        }
        read = events.total();
        return count;
    }
    // Writes an Added event by hand, whether or not the image is in the store.
    void announce(engine::asset::AssetId<Image> id) {
        app.world().resource_mut<engine::ecs::Messages<ImageEvent>>().write(
            {AssetEventKind::Added, id});
    }

    // Declared before app, so it is constructed first and destroyed last: the folder outlives the
    // app that reads from it.
    ScratchFolder scratch;
    engine::app::App app;
    std::uint64_t read = 0;
};

TEST_F(CityMips, CityTextureGetsItsChainOnceAndIsAnnouncedOnce) {
    write_png("city/parts/textures/brick.png", 8);
    write_png("city/parts/textures/Brick.png", 8);
    const auto brick = server().load<Image>("city/parts/textures/brick.png");
    const auto upper = server().load<Image>("city/parts/textures/Brick.png");
    const std::string log = frame();
    // 8 x 8 halves to 4, 2 and 1, which makes 4 levels and 256 + 64 + 16 + 4 = 340 bytes.
    EXPECT_NE(log.find("CITY_TEXTURE_MIPS path=city/parts/textures/brick.png levels=4 bytes=340 "
                       "elapsed_ms="),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Brick.png"), std::string::npos) << log;
    ASSERT_NE(images().get(brick), nullptr);
    EXPECT_EQ(images().get(brick)->mip_levels, 4U);
    ASSERT_NE(images().get(upper), nullptr);
    // The upper-case name loads as an ordinary image but is not queued, so it keeps its single
    // level.
    EXPECT_EQ(images().get(upper)->mip_levels, 1U);
    EXPECT_EQ(modified(brick.id()), 1);
    EXPECT_EQ(modified(upper.id()), 0);

    // A second added event for a handled image does nothing.
    announce(brick.id());
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(modified(brick.id()), 0);
}

TEST_F(CityMips, PendingUntilInTheStoreAndBuiltAgainAfterRemoval) {
    write_png("city/streetscape/textures/kerb.png", 4);
    const auto kerb = server().load<Image>("city/streetscape/textures/kerb.png");
    ASSERT_NE(frame().find("levels=3"), std::string::npos);
    std::optional<Image> taken = images().remove(kerb.id());
    ASSERT_TRUE(taken.has_value());
    // This frame lets the system read the Removed event and forget the id; otherwise the
    // announcement below would be ignored as already handled.
    EXPECT_EQ(frame(), "");

    // Announced while it is not in the store: it waits.
    announce(kerb.id());
    EXPECT_EQ(frame(), "");
    // The second frame has no new announcement, so the entry checked next survives by staying in
    // the queue.
    EXPECT_EQ(frame(), "");
    EXPECT_TRUE(app.world().resource<CityMipState>().pending.contains(kerb.id().index));

    // Back in the store as one level: built and logged again.
    Image plain{4, 4, std::vector<std::uint8_t>(64, 9)};
    images().insert(kerb.id(), plain);
    const std::string log = frame();
    EXPECT_NE(log.find("CITY_TEXTURE_MIPS path=city/streetscape/textures/kerb.png levels=3"),
              std::string::npos)
        << log;
    EXPECT_EQ(images().get(kerb)->mip_levels, 3U);
    EXPECT_TRUE(app.world().resource<CityMipState>().pending.empty());
}

TEST_F(CityMips, RefusedImageIsLoggedOnceAndNotRetried) {
    write_png("city/buildings/textures/wall.png", 4);
    const auto wall = server().load<Image>("city/buildings/textures/wall.png");
    frame();
    images().remove(wall.id());
    frame();
    // Called for its side effect: it moves the read position past the events of the first build,
    // so the later count covers the refused image alone.
    modified(wall.id());
    // Three bytes where 4 x 4 needs 64, which the size check refuses.
    images().insert(wall.id(), Image{4, 4, {1, 2, 3}});
    const std::string log = frame();
    EXPECT_NE(log.find("CITY_TEXTURE_MIPS_SKIPPED path=city/buildings/textures/wall.png "
                       "reason=base-level byte length does not match RGBA8 dimensions"),
              std::string::npos)
        << log;
    // The refusal is decided through read access, so it must not show up as a change.
    EXPECT_EQ(modified(wall.id()), 0);
    // The id is handled although no chain was built, so a new announcement brings neither a retry
    // nor a second warning.
    announce(wall.id());
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(images().get(wall)->mip_levels, 1U);
}

}  // namespace
