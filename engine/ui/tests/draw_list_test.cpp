#include <engine/ui/draw_list.hpp>

#include <gtest/gtest.h>

#include <numbers>

#include <engine/ui/image.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>

namespace {

using namespace engine;
using ui::UiQuad;
using ui::Val;

ui::Node sized(float w, float h) {
    ui::Node n;
    n.width = Val::Px(w);
    n.height = Val::Px(h);
    return n;
}

TEST(DrawList, ShadowThenBoxThenImageInStackOrder) {
    ecs::World world;
    ui::UiImages& images = world.insert_resource(ui::UiImages{});
    auto picture = images.add({2, 2}, std::vector<std::uint8_t>(16, 255));
    ASSERT_TRUE(picture);
    ecs::Entity panel = world.spawn(
        sized(200, 100), ui::BackgroundColor{ui::white}, ui::BorderRadius::px(500),
        ui::BoxShadow{
            {ui::ShadowStyle{ui::black, Val::Px(2), Val::Px(3), Val::Px(1), Val::Px(8)}}});
    ecs::Entity image = world.spawn(sized(20, 20), ui::ImageNode{*picture});
    ASSERT_TRUE(world.set_parent(image, panel));
    world.spawn(sized(10, 10), ui::UiVisibility{ui::Visibility::hidden},
                ui::BackgroundColor{ui::black});
    world.spawn(sized(10, 10));  // nothing to draw
    ui::layout_ui(world);

    ui::UiDrawList list = ui::build_draw_list(world);
    ASSERT_EQ(list.quads.size(), 3u);
    const UiQuad& shadow = list.quads[0];
    EXPECT_EQ(shadow.kind, UiQuad::Kind::shadow);
    EXPECT_EQ(shadow.position, glm::vec2(1, 2));
    EXPECT_EQ(shadow.size, glm::vec2(202, 102));
    EXPECT_EQ(shadow.blur, 8.0f);
    const UiQuad& box = list.quads[1];
    EXPECT_EQ(box.kind, UiQuad::Kind::box);
    EXPECT_EQ(box.radius, glm::vec4(50.0f));  // clamped to half the short side
    EXPECT_EQ(list.quads[2].kind, UiQuad::Kind::image);
    EXPECT_EQ(std::get<ui::UiImageId>(list.quads[2].texture), *picture);
}

TEST(DrawList, GradientAnglesFollowCss) {
    ecs::World world;
    auto gradient = [](float angle) {
        return ui::BackgroundGradient{{ui::LinearGradient{
            angle, {ui::ColorStop{ui::black, Val::Percent(10)}, ui::ColorStop{ui::white}}}}};
    };
    world.spawn(sized(10, 10), gradient(std::numbers::pi_v<float> / 2.0f));  // to the right
    ui::layout_ui(world);
    ui::UiDrawList list = ui::build_draw_list(world);
    ASSERT_EQ(list.quads.size(), 1u);
    const ui::Paint& p = list.quads[0].fill;
    EXPECT_NEAR(p.direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.direction.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.start, 0.1f);
    EXPECT_FLOAT_EQ(p.end, 1.0f);
    EXPECT_EQ(p.from, ui::black);
    EXPECT_EQ(p.to, ui::white);
}

TEST(UiImagesStore, WritesBumpTheVersionAndCheckTheSize) {
    ui::UiImages images;
    EXPECT_FALSE(images.add({2, 2}, std::vector<std::uint8_t>(15)));
    auto id = images.add({1, 1}, {1, 2, 3, 4});
    ASSERT_TRUE(id);
    const std::uint64_t before = images.get(*id)->version;
    ASSERT_TRUE(images.write(*id, {2, 1}, std::vector<std::uint8_t>(8, 9)));
    EXPECT_GT(images.get(*id)->version, before);
    EXPECT_EQ(images.get(*id)->size, glm::uvec2(2, 1));
    EXPECT_FALSE(images.write(*id, {2, 2}, std::vector<std::uint8_t>(8)));
    images.remove(*id);
    EXPECT_FALSE(images.write(*id, {1, 1}, std::vector<std::uint8_t>(4)));
    EXPECT_EQ(images.get(*id), nullptr);
}

}  // namespace
