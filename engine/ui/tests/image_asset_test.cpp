/*
 * Follows one image asset through a whole app: a node naming it gets an ImageNode with a picture
 * in UiImages, the picture tracks changes of the asset, and it is removed with the node.
 */
#include <engine/ui/image_asset.hpp>

#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_plugin.hpp>

namespace {

using namespace engine;

// Fills every byte with one value, so a test can tell by any byte which image it is looking at.
mesh::Image checker(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
    return mesh::Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, value)};
}

TEST(ImageAssets, ANodeShowsItsImageAssetAndFollowsIt) {
    app::App app;
    app.add_plugins(asset::AssetPlugin{}, mesh::MeshPlugin{}, ui::UiPlugin{});
    ecs::World& world = app.world();
    auto& images = world.resource_mut<asset::Assets<mesh::Image>>();
    asset::Handle<mesh::Image> handle = images.add(checker(3, 2, 10));
    // The first of the two flags is expected back as flip_x.
    ecs::Entity node = world.spawn(ui::Node{}, ui::ImageAsset{handle, ui::white, true, false});
    ASSERT_TRUE(app.update());

    const ui::ImageNode* shown = world.get<ui::ImageNode>(node);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->flip_x);
    // The id is copied, so it can still be looked up after the node is gone.
    const ui::UiImageId picture = std::get<ui::UiImageId>(shown->source);
    const ui::UiPicture* pixels = world.resource<ui::UiImages>().get(picture);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->size, glm::uvec2(3, 2));
    EXPECT_EQ(pixels->rgba[0], 10);
    // Without a size of its own the node takes the image's.
    EXPECT_EQ(world.get<ui::ComputedNode>(node)->size, glm::vec2(3, 2));

    // A change of the asset reaches the picture.
    *world.resource_mut<asset::Assets<mesh::Image>>().get_mut(handle.id()) = checker(4, 4, 99);
    ASSERT_TRUE(app.update());
    // Two frames are given for the change to get from the asset store to the picture.
    ASSERT_TRUE(app.update());
    // Looked up under the old id: the change is written into the same picture, so the node's
    // source stays valid.
    pixels = world.resource<ui::UiImages>().get(picture);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->size, glm::uvec2(4, 4));
    EXPECT_EQ(pixels->rgba[5], 99);

    // A node that goes gives its picture back.
    world.despawn(node);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(world.resource<ui::UiImages>().get(picture), nullptr);
}

}  // namespace
