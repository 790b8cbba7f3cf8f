// A text item of a row shrinks no narrower than its widest word: it wraps between words, and
// a word wider than the room runs past its container instead of breaking.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include <engine/ui/embedded_fonts.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/text_shaper.hpp>

namespace {

using namespace engine;
using ui::Val;

constexpr float line_height = 24.0f;  // of a 20 px font

struct MinWidthCase {
    std::string name;
    float row_width;
    std::string label;
    std::optional<ui::Val> min_width;  // the label's own minimum, if any
    ui::Overflow overflow = ui::Overflow::visible;
    // The label's width: this text's on one line, or none for the row's width.
    std::optional<std::string> width_of;
    // Its lines; none: more than its three words, broken inside them.
    std::optional<int> lines;
};

std::ostream& operator<<(std::ostream& os, const MinWidthCase& c) {
    return os << c.name;
}

class TextMinWidth : public testing::TestWithParam<MinWidthCase> {
  protected:
    void SetUp() override { ASSERT_TRUE(ui::insert_embedded_fonts(fonts_)); }
    float one_line(const std::string& text) {
        return ui::shape_text(fonts_, ui::Text::of(text, ui::TextFont::sized(20)), std::nullopt,
                              1.0f)
            .size.x;
    }
    ui::Fonts fonts_;
};

TEST_P(TextMinWidth, LabelKeepsItsWordsWhole) {
    const MinWidthCase& c = GetParam();
    const float expected_width = c.width_of ? one_line(*c.width_of) : c.row_width;
    ecs::World world;
    world.insert_resource(std::move(fonts_));
    ui::Node row;
    row.width = Val::Px(c.row_width);
    row.align_items = ui::AlignItems::flex_start;
    const ecs::Entity parent = world.spawn(row);
    ui::Node label_node;
    label_node.min_width = c.min_width.value_or(Val::Auto());
    label_node.overflow_x = c.overflow;
    const ecs::Entity label =
        world.spawn(label_node, ui::Text::of(c.label, ui::TextFont::sized(20)));
    ASSERT_TRUE(world.set_parent(label, parent));
    ui::layout_ui(world);

    const ui::ComputedNode& box = *world.get<ui::ComputedNode>(label);
    EXPECT_EQ(box.size.x, expected_width);
    if (c.lines) {
        EXPECT_EQ(box.size.y, static_cast<float>(*c.lines) * line_height);
    } else {
        EXPECT_GT(box.size.y, 3.0f * line_height);
    }
    EXPECT_EQ(world.get<ui::TextLayoutInfo>(label)->size.y, box.size.y);
}

INSTANTIATE_TEST_SUITE_P(
    Row, TextMinWidth,
    testing::Values(
        MinWidthCase{"ShortLabelKeepsItsWidth", 300, "Go", {}, {}, "Go", 1},
        MinWidthCase{"LongWordRunsPastTheRow",
                     60,
                     "Superextraordinarily",
                     {},
                     {},
                     "Superextraordinarily",
                     1},
        MinWidthCase{"SeveralWordsWrapBetweenWords", 100, "Free the pointer", {}, {}, {}, 2},
        MinWidthCase{"RowNarrowerThanTheLongestWord", 30, "Free the pointer", {}, {}, "pointer", 3},
        MinWidthCase{"ItsOwnMinimumLetsItShrink", 30, "Free the pointer", Val::Px(0), {}, {}, {}},
        MinWidthCase{"ClippingLabelShrinksToTheRow",
                     30,
                     "Free the pointer",
                     {},
                     ui::Overflow::clip,
                     {},
                     {}}),
    [](const testing::TestParamInfo<MinWidthCase>& info) { return info.param.name; });

// A chip (a row with padding, a key cap and a label) in a row too narrow for two chips keeps
// room for its cap and its label's widest word; both chips stay side by side.
TEST(TextMinWidthChips, ChipsKeepTheirCapAndLongestWord) {
    ui::Fonts fonts;
    ASSERT_TRUE(ui::insert_embedded_fonts(fonts));
    const float pointer =
        ui::shape_text(fonts, ui::Text::of("pointer", ui::TextFont::sized(20)), std::nullopt, 1.0f)
            .size.x;
    ecs::World world;
    world.insert_resource(std::move(fonts));
    ui::Node row;
    row.width = Val::Px(160);
    row.column_gap = Val::Px(18);
    row.align_items = ui::AlignItems::center;
    const ecs::Entity parent = world.spawn(row);

    struct Chip {
        ecs::Entity frame;
        ecs::Entity cap;
        ecs::Entity label;
    };
    auto chip = [&](const char* key, const char* label) {
        ui::Node frame;
        frame.padding = ui::UiRect::px(11, 11, 7, 7);
        frame.border = ui::UiRect::all(Val::Px(1));
        frame.column_gap = Val::Px(9);
        frame.align_items = ui::AlignItems::center;
        ui::Node cap;
        cap.padding = ui::UiRect::px(8, 8, 2, 2);
        Chip c{world.spawn(frame), world.spawn(cap), world.spawn(ui::Node{})};
        const ecs::Entity key_text =
            world.spawn(ui::Node{}, ui::Text::of(key, ui::TextFont::sized(20)));
        world.insert(c.label, ui::Text::of(label, ui::TextFont::sized(20)));
        EXPECT_TRUE(world.set_parent(key_text, c.cap));
        EXPECT_TRUE(world.set_parent(c.cap, c.frame));
        EXPECT_TRUE(world.set_parent(c.label, c.frame));
        EXPECT_TRUE(world.set_parent(c.frame, parent));
        return c;
    };
    const Chip first = chip("Esc", "Free the pointer");
    const Chip second = chip("Y", "Ask along");
    ui::layout_ui(world);

    auto box = [&](ecs::Entity e) { return *world.get<ui::ComputedNode>(e); };
    for (const Chip& c : {first, second}) {
        const ui::ComputedNode frame = box(c.frame);
        const ui::ComputedNode cap = box(c.cap);
        const ui::ComputedNode label = box(c.label);
        // The label sits after the cap, inside the chip's padding.
        EXPECT_EQ(label.position.x, cap.position.x + cap.size.x + 9.0f);
        EXPECT_LE(label.position.x + label.size.x, frame.position.x + frame.size.x - 12.0f);
        EXPECT_GT(cap.size.x, 16.0f);
    }
    EXPECT_EQ(box(first.label).size.x, pointer);
    EXPECT_EQ(box(first.label).size.y, 3.0f * line_height);  // "Free", "the", "pointer"
    const ui::ComputedNode a = box(first.frame);
    const ui::ComputedNode b = box(second.frame);
    EXPECT_EQ(b.position.x, a.position.x + a.size.x + 18.0f);
    EXPECT_EQ(a.position.y + a.size.y / 2.0f, b.position.y + b.size.y / 2.0f);
}

}  // namespace
