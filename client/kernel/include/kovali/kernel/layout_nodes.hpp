#pragma once
// Node shapes that the client's panel layouts share.

#include <string>

#include <engine/ui/color.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

namespace kovali::layout {

// Children one under another, `gap` apart.
engine::ui::Node column(float gap);

// Children side by side, `column_gap` apart; with a row gap they wrap onto more lines.
engine::ui::Node row(float column_gap, float row_gap = 0.0F);

// An absolutely placed node over the whole screen.
engine::ui::Node fill_screen();

// The band along the bottom of the window that the movement-pause hint holds while a panel is
// open (its line of 15 px text 18 px above the edge, with room to spare).
inline constexpr float hint_band = 44.0F;

// The dimmed backdrop of a modal panel: the whole screen, its card centred on the screen above
// the hint's band, so that the hint drawn over it never covers the card's last lines.
engine::ui::Node backdrop();

// A modal panel's card: a scrolling column, `width` wide within the given shares of the screen.
engine::ui::Node modal_card(float width, float max_width_percent, float max_height_percent);

// A header row: its first child at the start, its last at the end, all centred across.
engine::ui::Node header_row();

// A text in the regular face.
engine::ui::Text text(std::string content, float size,
                      engine::ui::Color colour = engine::ui::white);

}  // namespace kovali::layout
