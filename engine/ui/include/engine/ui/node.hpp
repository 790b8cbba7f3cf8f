#pragma once
// A UI node is an entity with a Node: its style for the flexbox layout. The layout writes the
// resolved box into ComputedNode. Children of a node are its ecs children that have a Node.

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <engine/ui/val.hpp>

namespace engine::ui {

enum class Display : unsigned char { flex, none };
// Hidden nodes keep their space but are neither drawn nor hit; children inherit it.
enum class Visibility : unsigned char { inherited, visible, hidden };
enum class PositionType : unsigned char { relative, absolute };
enum class FlexDirection : unsigned char { row, column, row_reverse, column_reverse };
enum class FlexWrap : unsigned char { no_wrap, wrap, wrap_reverse };
enum class JustifyContent : unsigned char {
    flex_start,
    flex_end,
    center,
    space_between,
    space_around,
    space_evenly
};
// baseline lines up the first text baselines of a row's items (a box without text offers its
// bottom edge); in a column it acts as flex_start.
enum class AlignItems : unsigned char { stretch, flex_start, flex_end, center, baseline };
enum class AlignSelf : unsigned char { automatic, stretch, flex_start, flex_end, center, baseline };
enum class AlignContent : unsigned char {
    stretch,
    flex_start,
    flex_end,
    center,
    space_between,
    space_around
};
// scroll clips like clip and shifts the content by the node's ScrollPosition.
enum class Overflow : unsigned char { visible, clip, scroll };

struct Node {
    Display display = Display::flex;
    PositionType position_type = PositionType::relative;
    FlexDirection flex_direction = FlexDirection::row;
    FlexWrap flex_wrap = FlexWrap::no_wrap;
    JustifyContent justify_content = JustifyContent::flex_start;
    AlignItems align_items = AlignItems::stretch;
    AlignSelf align_self = AlignSelf::automatic;
    AlignContent align_content = AlignContent::stretch;

    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Val flex_basis;

    Val width;
    Val height;
    Val min_width;
    Val min_height;
    Val max_width;
    Val max_height;
    // Width divided by height, used when one side is auto.
    std::optional<float> aspect_ratio;

    // Offsets of an absolute node inside its parent's padding box; a relative node is shifted
    // by them after layout.
    Val left;
    Val right;
    Val top;
    Val bottom;

    UiRect margin;
    UiRect padding;
    UiRect border;
    Val row_gap;
    Val column_gap;

    Overflow overflow_x = Overflow::visible;
    Overflow overflow_y = Overflow::visible;
};

// Component of a node whose overflow scrolls: how far its content is moved up and left, in
// physical pixels. The layout keeps it within 0 and max_offset, the extent of the content
// beyond the content box; the pointer wheel over the node changes it (see interaction.hpp).
struct ScrollPosition {
    glm::vec2 offset{0.0f};
    glm::vec2 max_offset{0.0f};  // written by the layout
};

// Component: hides the node while keeping its space.
struct UiVisibility {
    Visibility value = Visibility::inherited;
};

// Order among siblings: higher draws on top and is hit first.
struct ZIndex {
    std::int32_t value = 0;
};
// Lifts a node (with its subtree) out of the tree order into a global layer.
struct GlobalZIndex {
    std::int32_t value = 0;
};

// Where a node ended up, in physical pixels of the window (origin top left, y down).
struct ComputedNode {
    glm::vec2 position{0.0f};  // top-left of the border box
    glm::vec2 size{0.0f};      // border box
    Edges border;
    Edges padding;
    // Clip rectangle inherited from clipping ancestors (min, max); none when unclipped.
    std::optional<glm::vec4> clip;
    // Draw order over all nodes (higher on top).
    std::uint32_t stack_index = 0;
    // False when the node or an ancestor is display none or hidden.
    bool visible = true;
    float scale = 1.0f;

    glm::vec2 content_position() const {
        return position + glm::vec2(border.left + padding.left, border.top + padding.top);
    }
    glm::vec2 content_size() const {
        return size - glm::vec2(border.horizontal() + padding.horizontal(),
                                border.vertical() + padding.vertical());
    }
    bool contains(glm::vec2 point) const;
};

}  // namespace engine::ui
