/*
 * Checks text from bytes to boxes: UTF-8 decoding, font ids and loading, shaping with shape_text,
 * and the layout of text nodes in a world. Shaping tests call shape_text directly on the fixture's
 * fonts and compare sizes, glyph quads and atlas versions. Layout tests move those fonts into the
 * world as a resource first, then read ComputedNode and TextLayoutInfo after layout_ui. The exact
 * pixel sizes depend on the embedded faces, so changing a font file means measuring them again.
 */
#include <engine/ui/text_shaper.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <engine/ui/embedded_fonts.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

namespace {

using namespace engine;
using ui::Val;

// A box without text, used as the odd one out in the baseline test.
ui::Node sized_box(float w, float h) {
    ui::Node n;
    n.width = Val::Px(w);
    n.height = Val::Px(h);
    return n;
}

// Loads the embedded faces anew for each test, so a test may move fonts away without affecting the
// next one.
struct TextFixture : testing::Test {
    ui::Fonts fonts;
    void SetUp() override { ASSERT_TRUE(ui::insert_embedded_fonts(fonts)); }
};

// Pins the exact byte counts of the embedded files, so a replaced font shows up here as well as in
// the measured widths.
TEST_F(TextFixture, EmbeddedFacesAreTheChakraPetchFiles) {
    EXPECT_EQ(ui::chakra_petch_medium_ttf().size(), 71608u);
    EXPECT_EQ(ui::chakra_petch_bold_ttf().size(), 71436u);
    EXPECT_TRUE(fonts.contains(ui::default_font_id()));
    EXPECT_TRUE(fonts.contains(ui::bold_font_id()));
}

TEST_F(TextFixture, SymbolsTheHudFaceLacksComeFromTheFallbackFace) {
    ASSERT_TRUE(fonts.contains(ui::fallback_font_id()));
    ui::GlyphAtlas atlas;
    for (const char* symbol : {"\u232B", "\u21B5"}) {
        ui::TextLayoutInfo info = ui::shape_text(
            fonts, ui::Text::of(symbol, ui::TextFont::sized(20.0f)), std::nullopt, 1.0f, &atlas);
        // A drawn glyph with ink, not the empty box of a missing character.
        ASSERT_EQ(info.glyphs.size(), 1u) << symbol;
        // The lower bounds tell real ink from an empty quad without fixing the exact shape of the
        // symbol.
        EXPECT_GT(info.glyphs[0].size.x, 4.0f) << symbol;
        EXPECT_GT(info.glyphs[0].size.y, 4.0f) << symbol;
        EXPECT_GT(info.size.x, 8.0f) << symbol;
    }
    // Letters the HUD face has keep their own face: the same width as before.
    EXPECT_EQ(ui::shape_text(fonts, ui::Text::of("Kovali City 2026"), std::nullopt, 1.0f).size,
              glm::vec2(149.0f, 24.0f));
}

// A line is 1.2 times the font size high: 20 px gives 24, and a scale of 2 gives exactly 48. Width
// gets a tolerance because glyph advances are rounded separately at each scale.
TEST_F(TextFixture, KnownStringMeasuresToKnownSize) {
    ui::Text text = ui::Text::of("Kovali City 2026", ui::TextFont::sized(20.0f));
    ui::TextLayoutInfo info = ui::shape_text(fonts, text, std::nullopt, 1.0f);
    EXPECT_EQ(info.size, glm::vec2(149.0f, 24.0f));
    // Twice the scale, twice the pixels (up to rounding of hinted advances).
    ui::TextLayoutInfo big = ui::shape_text(fonts, text, std::nullopt, 2.0f);
    EXPECT_NEAR(big.size.x, 2.0f * info.size.x, 4.0f);
    EXPECT_EQ(big.size.y, 48.0f);
}

TEST_F(TextFixture, BoldIsWiderThanMedium) {
    ui::TextFont bold = ui::TextFont::face(ui::bold_font_id(), 20.0f);
    float medium = ui::shape_text(fonts, ui::Text::of("HELP PHONE"), std::nullopt, 1.0f).size.x;
    float wide = ui::shape_text(fonts, ui::Text::of("HELP PHONE", bold), std::nullopt, 1.0f).size.x;
    EXPECT_GT(wide, medium);
}

TEST_F(TextFixture, WordsWrapAtTheMaximumWidth) {
    ui::Text text = ui::Text::of("alpha beta gamma", ui::TextFont::sized(20.0f));
    float one_line = ui::shape_text(fonts, text, std::nullopt, 1.0f).size.x;
    // This text names no font, yet it must measure like the 20 px one above, because the wrapped
    // width is compared with it exactly.
    float alpha_beta = ui::shape_text(fonts, ui::Text::of("alpha beta"), std::nullopt, 1.0f).size.x;
    // One pixel of slack lets "alpha beta" fit while "gamma" moves to a second line, so the height
    // is 2 x 24 = 48. The space at the break does not count towards the width.
    ui::TextLayoutInfo wrapped = ui::shape_text(fonts, text, alpha_beta + 1.0f, 1.0f);
    EXPECT_EQ(wrapped.size.y, 48.0f);
    EXPECT_EQ(wrapped.size.x, alpha_beta);
    EXPECT_LT(wrapped.size.x, one_line);
    // With no_wrap the maximum width no longer breaks the line, so the height returns to 24.
    text.line_break = ui::LineBreak::no_wrap;
    EXPECT_EQ(ui::shape_text(fonts, text, alpha_beta + 1.0f, 1.0f).size.y, 24.0f);
}

TEST_F(TextFixture, NewLinesAndSpansOfDifferentSizes) {
    ui::Text text;
    text.spans.push_back({"small\n", ui::TextFont::sized(10.0f), ui::white});
    text.spans.push_back({"large", ui::TextFont::sized(30.0f), ui::black});
    ui::TextLayoutInfo info = ui::shape_text(fonts, text, std::nullopt, 1.0f);
    // Each line takes its height from its own span: 10 px gives 12 and 30 px gives 36. One shared
    // line height would not add up to 48.
    EXPECT_EQ(info.size.y, 12.0f + 36.0f);
}

TEST_F(TextFixture, GlyphsGoIntoTheAtlasWithTheirSpanColour) {
    ui::GlyphAtlas atlas(256);
    ui::Text text;
    text.spans.push_back({"A", ui::TextFont{}, ui::Color::srgb(1, 0, 0)});
    text.spans.push_back({" B", ui::TextFont{}, ui::Color::srgb(0, 0, 1)});
    // The version stands in for the atlas contents: it rises when new glyphs are packed and stays
    // put when the same text is shaped again.
    auto before = atlas.version();
    ui::TextLayoutInfo info = ui::shape_text(fonts, text, std::nullopt, 1.0f, &atlas);
    ASSERT_EQ(info.glyphs.size(), 2u);  // the space has no quad
    EXPECT_EQ(info.glyphs[0].color, ui::Color::srgb(1, 0, 0));
    EXPECT_EQ(info.glyphs[1].color, ui::Color::srgb(0, 0, 1));
    EXPECT_GT(info.glyphs[1].position.x, info.glyphs[0].position.x);
    EXPECT_GT(atlas.version(), before);
    // Shaping again reuses the packed glyphs.
    auto after = atlas.version();
    ui::shape_text(fonts, text, std::nullopt, 1.0f, &atlas);
    EXPECT_EQ(atlas.version(), after);
}

// Bytes are stored in the order of the text, so the first pair of digits is bytes[0] and the last
// is bytes[15]. The refused strings are one digit short, have a letter in place of a hyphen, and
// begin with a character that is not hexadecimal.
TEST(FontIdParse, AcceptsUuidsAndRefusesOthers) {
    auto id = ui::FontId::parse("97128bb1-2588-480b-bdc6-87b4adbec477");
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, ui::default_font_id());
    EXPECT_EQ(id->bytes[0], 0x97);
    EXPECT_EQ(id->bytes[15], 0x77);
    EXPECT_FALSE(ui::FontId::parse("97128bb1-2588-480b-bdc6-87b4adbec47"));
    EXPECT_FALSE(ui::FontId::parse("97128bb1x2588-480b-bdc6-87b4adbec477"));
    EXPECT_FALSE(ui::FontId::parse("g7128bb1-2588-480b-bdc6-87b4adbec477"));
}

// A failed insert must also leave the id unregistered, so later lookups do not find a broken face.
TEST(FontsInsert, RefusesBytesThatAreNoFont) {
    ui::Fonts fonts;
    std::vector<std::uint8_t> junk(100, 7);
    EXPECT_FALSE(fonts.insert(ui::default_font_id(), junk));
    EXPECT_FALSE(fonts.contains(ui::default_font_id()));
}

struct Utf8Case {
    std::string name;
    std::string bytes;
    std::u32string expected;
};
std::ostream& operator<<(std::ostream& os, const Utf8Case& c) {
    return os << c.name;
}

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, GivesCodepointsOrReplacement) {
    EXPECT_EQ(ui::decode_utf8(GetParam().bytes), GetParam().expected);
}

// Malformed input yields one U+FFFD per bad byte, not one per sequence. The truncated case keeps
// its "a" and replaces two bytes, and the encoded surrogate gives three. C0 AF would decode to a
// slash if overlong forms were accepted.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decode,
    testing::Values(Utf8Case{"Ascii", "Ab", U"Ab"},
                    Utf8Case{"TwoAndThreeBytes", "\xc3\xa9\xe2\x82\xac", U"\u00e9\u20ac"},
                    Utf8Case{"FourBytes", "\xf0\x9f\x99\x82", U"\U0001F642"},
                    Utf8Case{"Truncated", "a\xe2\x82", U"a\uFFFD\uFFFD"},
                    Utf8Case{"Overlong", "\xc0\xaf", U"\uFFFD\uFFFD"},
                    Utf8Case{"Surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"StrayContinuation", "\x80z", U"\uFFFDz"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

}  // namespace

namespace {

TEST_F(TextFixture, TextNodesWrapInsideTheirParentsWidth) {
    engine::ecs::World world;
    // Layout takes the fonts from the world's resources. The fixture's copy is moved from here on
    // and must not be used again in this test.
    world.insert_resource(std::move(fonts));
    ui::Node column;
    column.width = ui::Val::Px(120);
    column.flex_direction = ui::FlexDirection::column;
    engine::ecs::Entity root = world.spawn(column);
    engine::ecs::Entity label =
        world.spawn(ui::Node{}, ui::Text::of("alpha beta gamma", ui::TextFont::sized(20)));
    ASSERT_TRUE(world.set_parent(label, root));
    ui::layout_ui(world);
    const ui::ComputedNode& c = *world.get<ui::ComputedNode>(label);
    EXPECT_EQ(c.size.x, 120.0f);  // stretched across the column
    EXPECT_EQ(c.size.y, 48.0f);   // two lines
    // The column has no height of its own, so it must pick up the wrapped height of its label and
    // not that of a single line.
    EXPECT_EQ(world.get<ui::ComputedNode>(root)->size.y, 48.0f);
}

}  // namespace

namespace {

// Three items of different kinds share one baseline in a row: small text, large text with padding
// on top, and a box without text.
TEST_F(TextFixture, BaselineAlignmentLinesUpTheFirstBaselines) {
    ecs::World world;
    world.insert_resource(std::move(fonts));
    ui::Node row;
    row.align_items = ui::AlignItems::baseline;
    ecs::Entity parent = world.spawn(row);
    ui::Node padded;
    padded.padding.top = Val::Px(7);
    ecs::Entity small = world.spawn(ui::Node{}, ui::Text::of("small", ui::TextFont::sized(14)));
    ecs::Entity big = world.spawn(padded, ui::Text::of("BIG", ui::TextFont::sized(40)));
    ecs::Entity plain = world.spawn(sized_box(10, 12));
    for (ecs::Entity e : {small, big, plain}) {
        ASSERT_TRUE(world.set_parent(e, parent));
    }
    ui::layout_ui(world);
    auto top = [&](ecs::Entity e) { return world.get<ui::ComputedNode>(e)->position.y; };
    // The baseline in TextLayoutInfo counts from the top of the text, so the content position is
    // added. That position already lies below the 7 px of padding.
    auto text_baseline = [&](ecs::Entity e) {
        return world.get<ui::ComputedNode>(e)->content_position().y +
               world.get<ui::TextLayoutInfo>(e)->baseline;
    };
    const float line = text_baseline(big);
    // Guards the comparisons that follow: if baselines were reported as zero, items lined up by
    // their tops could pass them.
    EXPECT_GT(world.get<ui::TextLayoutInfo>(big)->baseline, 20.0f);
    EXPECT_EQ(text_baseline(small), line);
    EXPECT_GT(top(small), top(big));
    // A box without text sits on the baseline with its bottom edge.
    EXPECT_EQ(top(plain) + 12.0f, line);
}

}  // namespace
