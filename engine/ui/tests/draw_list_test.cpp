/*
 * Checks the quads that build_draw_list makes from a world: their order, geometry, gradient
 * paints, turns and text glyphs, along with the rules of the picture store. The drawing tests
 * spawn nodes, run layout_ui and then build the list, in that order, because the quads take their
 * places from the computed layout. Quads come back to front, so the tests address them by index,
 * shadows before what casts them. The text tests share a fixture that supplies fonts and a glyph
 * atlas.
 */
#include <engine/ui/draw_list.hpp>

#include <gtest/gtest.h>

#include <numbers>

#include <glm/common.hpp>

#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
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
    // Two by two pixels of four bytes each make the 16 bytes that add() asks for.
    auto picture = images.add({2, 2}, std::vector<std::uint8_t>(16, 255));
    ASSERT_TRUE(picture);
    ecs::Entity panel = world.spawn(
        sized(200, 100), ui::BackgroundColor{ui::white}, ui::BorderRadius::px(500),
        ui::BoxShadow{
            {ui::ShadowStyle{ui::black, Val::Px(2), Val::Px(3), Val::Px(1), Val::Px(8)}}});
    ecs::Entity image = world.spawn(sized(20, 20), ui::ImageNode{*picture});
    ASSERT_TRUE(world.set_parent(image, panel));
    // Hidden, so its background must add no quad; the count of three below covers this node and
    // the empty one after it.
    world.spawn(sized(10, 10), ui::UiVisibility{ui::Visibility::hidden},
                ui::BackgroundColor{ui::black});
    world.spawn(sized(10, 10));  // nothing to draw
    ui::layout_ui(world);

    ui::UiDrawList list = ui::build_draw_list(world);
    ASSERT_EQ(list.quads.size(), 3u);
    const UiQuad& shadow = list.quads[0];
    EXPECT_EQ(shadow.kind, UiQuad::Kind::shadow);
    // The panel is at (0, 0). The offset (2, 3) less the spread of 1 gives (1, 2), and the spread
    // on both sides grows 200 x 100 to 202 x 102. The blur is handed on apart and does not enlarge
    // the quad.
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
    // The first stop is set at 10 percent and the last has no position, so it falls at the end:
    // start 0.1, end 1.0.
    auto gradient = [](float angle) {
        return ui::BackgroundGradient{{ui::LinearGradient{
            angle, {ui::ColorStop{ui::black, Val::Percent(10)}, ui::ColorStop{ui::white}}}}};
    };
    world.spawn(sized(10, 10), gradient(std::numbers::pi_v<float> / 2.0f));  // to the right
    ui::layout_ui(world);
    ui::UiDrawList list = ui::build_draw_list(world);
    ASSERT_EQ(list.quads.size(), 1u);
    const ui::Paint& p = list.quads[0].fill;
    // Near rather than equal, since pi / 2 has no exact float and the sine and cosine come out
    // slightly off 1 and 0.
    EXPECT_NEAR(p.direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.direction.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.start, 0.1f);
    EXPECT_FLOAT_EQ(p.end, 1.0f);
    EXPECT_EQ(p.from, ui::black);
    EXPECT_EQ(p.to, ui::white);
}

TEST(UiImagesStore, WritesBumpTheVersionAndCheckTheSize) {
    ui::UiImages images;
    // One byte short of the 16 that 2x2 needs.
    EXPECT_FALSE(images.add({2, 2}, std::vector<std::uint8_t>(15)));
    auto id = images.add({1, 1}, {1, 2, 3, 4});
    ASSERT_TRUE(id);
    // Copied out as a number, because write() changes the very picture that get() points to.
    const std::uint64_t before = images.get(*id)->version;
    ASSERT_TRUE(images.write(*id, {2, 1}, std::vector<std::uint8_t>(8, 9)));
    EXPECT_GT(images.get(*id)->version, before);
    EXPECT_EQ(images.get(*id)->size, glm::uvec2(2, 1));
    // The id is valid here, so only the size can fail: 2x2 needs 16 bytes and gets 8.
    EXPECT_FALSE(images.write(*id, {2, 2}, std::vector<std::uint8_t>(8)));
    images.remove(*id);
    // Now the byte count is right, so the failure comes from the removed id alone.
    EXPECT_FALSE(images.write(*id, {1, 1}, std::vector<std::uint8_t>(4)));
    EXPECT_EQ(images.get(*id), nullptr);
}

}  // namespace

namespace {

TEST(DrawList, EveryGradientStopIsDrawn) {
    ecs::World world;
    const ui::Color red = ui::Color::srgb(1, 0, 0);
    const ui::Color green = ui::Color::srgb(0, 1, 0);
    const ui::Color blue = ui::Color::srgb(0, 0, 1);
    // The angle points right, so the gradient runs along the 100 px width. Blue at 25 px lies at
    // 0.25, red defaults to 0, and green falls halfway between them at 0.125. White asks for 0.1,
    // which is before blue, and is raised to 0.25.
    world.spawn(sized(100, 10),
                ui::BackgroundGradient{{ui::LinearGradient{
                    std::numbers::pi_v<float> / 2.0f,
                    {ui::ColorStop{red}, ui::ColorStop{green}, ui::ColorStop{blue, Val::Px(25)},
                     ui::ColorStop{ui::white, Val::Percent(10)}}}}});
    ui::layout_ui(world);
    ui::UiDrawList list = ui::build_draw_list(world);
    // Four stops, three pieces: auto positions spread between their neighbours, and a stop
    // never lies before an earlier one.
    ASSERT_EQ(list.quads.size(), 3u);
    const ui::Paint& a = list.quads[0].fill;
    const ui::Paint& b = list.quads[1].fill;
    const ui::Paint& c = list.quads[2].fill;
    EXPECT_EQ(a.from, red);
    EXPECT_EQ(a.to, green);
    EXPECT_FLOAT_EQ(a.start, 0.0f);
    EXPECT_FLOAT_EQ(a.end, 0.125f);
    EXPECT_EQ(b.from, green);
    EXPECT_EQ(b.to, blue);
    EXPECT_FLOAT_EQ(b.start, 0.125f);
    EXPECT_FLOAT_EQ(b.end, 0.25f);
    EXPECT_EQ(c.from, blue);
    EXPECT_EQ(c.to, ui::white);
    // The last piece has no length: the colour jumps from blue to white at 0.25.
    EXPECT_FLOAT_EQ(c.start, 0.25f);
    EXPECT_FLOAT_EQ(c.end, 0.25f);
    // Only the outer ends are open: the first piece before its start, the last after its end. An
    // inner piece open at an end would reach into its neighbour's range.
    EXPECT_TRUE(a.open_before);
    EXPECT_FALSE(a.open_after);
    EXPECT_FALSE(b.open_before || b.open_after);
    EXPECT_FALSE(c.open_before);
    EXPECT_TRUE(c.open_after);
}

TEST(DrawList, ChildrenTurnWithTheirParent) {
    ecs::World world;
    ui::Node panel = sized(100, 100);
    panel.position_type = ui::PositionType::absolute;
    ecs::Entity parent = world.spawn(panel, ui::BackgroundColor{ui::white},
                                     ui::UiRotation{std::numbers::pi_v<float> / 2.0f});
    ecs::Entity child = world.spawn(sized(10, 10), ui::BackgroundColor{ui::black});
    ASSERT_TRUE(world.set_parent(child, parent));
    ui::layout_ui(world);
    ui::UiDrawList list = ui::build_draw_list(world);
    ASSERT_EQ(list.quads.size(), 2u);
    const UiQuad& inner = list.quads[1];
    // A quad's own rotation and the turns of its ancestors are kept apart. The child is not turned
    // itself, so the parent's quarter turn shows up only in inherited, about the centre of the 100
    // x 100 panel.
    EXPECT_EQ(inner.rotation, 0.0f);
    ASSERT_EQ(inner.inherited.size(), 1u);
    EXPECT_EQ(inner.inherited[0].pivot, glm::vec2(50, 50));
    // The child's top-left corner (0, 0) turns a quarter clockwise about the panel's centre.
    const glm::vec2 drawn = ui::turn(inner.inherited, glm::vec2(0, 0));
    // From the pivot (50, 50) the corner is at (-50, -50). With y pointing down, a clockwise
    // quarter turn takes (x, y) to (-y, x), here (50, -50), which is (100, 0) in the window.
    EXPECT_NEAR(drawn.x, 100.0f, 1e-4f);
    EXPECT_NEAR(drawn.y, 0.0f, 1e-4f);
    // turns_of reads the same turns from the world without a draw list, and unturn must bring the
    // drawn point back to where layout put it.
    const glm::vec2 back = ui::unturn(ui::turns_of(world, child), drawn);
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);
}

// A world with the embedded fonts and a glyph atlas, for the draw list of text nodes.
struct TextDrawList : testing::Test {
    ecs::World world;
    void SetUp() override {
        ui::Fonts fonts;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without fonts.
        ASSERT_TRUE(ui::insert_embedded_fonts(fonts));
        world.insert_resource(std::move(fonts));
        world.insert_resource(ui::GlyphAtlas{});
    }
    ui::UiDrawList laid_out() {
        ui::layout_ui(world);
        return ui::build_draw_list(world);
    }
};

TEST_F(TextDrawList, TextShadowsAreDrawnUnderTheirGlyphs) {
    const ui::Color shade = ui::Color::srgb(0, 0, 0, 0.5f);
    world.spawn(ui::Node{}, ui::Text::of("Hi"), ui::TextShadow{{3, 4}, shade});
    ui::UiDrawList list = laid_out();
    // Two glyphs with a shadow each: quads 0 and 1 are the shadows, 2 and 3 the glyphs. Quads 0
    // and 2 therefore belong to the same letter and differ by the shadow offset.
    ASSERT_EQ(list.quads.size(), 4u);
    EXPECT_EQ(list.quads[0].fill.from, shade);
    EXPECT_EQ(list.quads[0].position, list.quads[2].position + glm::vec2(3, 4));
    EXPECT_EQ(list.quads[2].fill.from, ui::white);
}

TEST_F(TextDrawList, GlyphsOfATextBetweenPixelsLandOnWholePixels) {
    ui::Node between;
    // The fractional margins and the 1.5 px shadow offset put both the glyphs and their shadows
    // between pixels unless they are rounded.
    between.margin = ui::UiRect::px(10.5f, 0, 3.25f, 0);
    world.spawn(between, ui::Text::of("Hi"), ui::TextShadow{{1.5f, 1.5f}});
    ui::UiDrawList list = laid_out();
    ASSERT_EQ(list.quads.size(), 4u);  // two shadow glyphs, two glyphs
    for (const UiQuad& q : list.quads) {
        EXPECT_EQ(q.position, glm::round(q.position));
    }
    // Makes sure the margin was applied; glyphs left at zero would pass the rounding check as
    // well.
    EXPECT_GT(list.quads[2].position.x, 10.0f);
}

}  // namespace
