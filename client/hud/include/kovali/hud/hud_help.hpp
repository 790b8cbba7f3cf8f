#pragma once
// The keys-and-help page: how to play in four paragraphs and every key of the client in eight
// sections over four columns. Built once, hidden; the phone system shows it while help is open.

#include <array>
#include <span>
#include <string_view>

#include <engine/ecs/commands.hpp>

namespace kovali::game_hud {

struct HelpParagraph {
    std::string_view title;
    std::string_view text;
};

struct KeyRow {
    std::string_view key;  // a label only: the features named handle the keys
    std::string_view description;
};

struct KeySection {
    std::string_view title;
    std::span<const KeyRow> rows;
};

std::span<const HelpParagraph> how_to_play();
std::span<const KeySection> key_sections();
// The section numbers of each of the four columns, top to bottom.
std::span<const std::span<const int>> help_columns();

// Start-up system: the page's root (ControlsPage, display none) and its children.
void help_setup(engine::ecs::Commands commands);

}  // namespace kovali::game_hud
