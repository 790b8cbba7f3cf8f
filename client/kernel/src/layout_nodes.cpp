/*
 * Small builders for layout nodes: each returns a fresh node by value, and the larger ones start
 * from the smaller, backdrop from fill_screen and modal_card from column.
 */
#include "kovali/kernel/layout_nodes.hpp"

#include <utility>

namespace kovali::layout {

namespace ui = engine::ui;
using ui::Val;

ui::Node column(float gap) {
    ui::Node node;
    node.flex_direction = ui::FlexDirection::column;
    node.row_gap = Val::Px(gap);
    return node;
}

// Only a positive row_gap turns wrapping on: row(8, 0) leaves flex_wrap and the row gap at the
// node's defaults.
ui::Node row(float column_gap, float row_gap) {
    ui::Node node;
    node.column_gap = Val::Px(column_gap);
    if (row_gap > 0.0F) {
        node.flex_wrap = ui::FlexWrap::wrap;
        node.row_gap = Val::Px(row_gap);
    }
    return node;
}

ui::Node fill_screen() {
    ui::Node node;
    node.position_type = ui::PositionType::absolute;
    node.left = Val::Px(0.0F);
    node.top = Val::Px(0.0F);
    node.width = Val::Percent(100.0F);
    node.height = Val::Percent(100.0F);
    return node;
}

// The bottom padding keeps a strip of hint_band pixels out of the area in which children are
// centred.
ui::Node backdrop() {
    ui::Node node = fill_screen();
    node.justify_content = ui::JustifyContent::center;
    node.align_items = ui::AlignItems::center;
    node.padding.bottom = Val::Px(hint_band);
    return node;
}

// The percentages cap the pixel width and the height the content asks for; content taller than the
// cap scrolls.
ui::Node modal_card(float width, float max_width_percent, float max_height_percent) {
    ui::Node node = column(10.0F);
    node.width = Val::Px(width);
    node.max_width = Val::Percent(max_width_percent);
    node.max_height = Val::Percent(max_height_percent);
    node.padding = ui::UiRect::all(Val::Px(22.0F));
    node.border = ui::UiRect::all(Val::Px(1.0F));
    node.overflow_y = ui::Overflow::scroll;
    return node;
}

ui::Node header_row() {
    ui::Node node;
    node.justify_content = ui::JustifyContent::space_between;
    node.align_items = ui::AlignItems::center;
    return node;
}

ui::Text text(std::string content, float size, ui::Color colour) {
    return ui::Text::of(std::move(content), ui::TextFont::sized(size), colour);
}

}  // namespace kovali::layout
