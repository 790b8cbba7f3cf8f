#pragma once
// The main HUD's node tree, built once at start-up: twelve region roots tagged with a Part, most
// texts with a Slot, every button with an Action; the minimap and heading arrow pictures.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ui/image.hpp>

#include "kovali/hud/hud_markers.hpp"

namespace kovali::game_hud {

struct PhoneTile {
    std::string_view label;
    std::string_view key;  // a label only: each panel's owner handles its key
    Action action;
    std::string_view description;
};

// The phone's tiles in display order, two per line.
inline constexpr std::array<PhoneTile, 9> phone_tiles{{
    {"MAP", "Tab", Action::OpenMap, "The city and fast travel"},
    {"AIR TAXI", "K", Action::CallAirTaxi, "Call one to where you stand"},
    {"CITY GAMES", "P", Action::OpenGames, "Events, joining, results"},
    {"HOMES", "F10", Action::OpenHomes, "Buy a home, go home"},
    {"RADIO", "F6", Action::OpenRadio, "Kovali Airwaves"},
    {"YUVO", "B", Action::OpenCompanion, "Talk to your companion"},
    {"HELP", "?", Action::ToggleHelp, "Every key, and how to play"},
    {"HIDE HUD", "H", Action::ToggleHud, "A clean screen"},
    {"JOBS", "O", Action::OpenJobs, "Work that keeps your visa"},
}};

inline constexpr std::uint32_t minimap_size = 176;
inline constexpr std::uint32_t arrow_size = 22;

// The heading arrow: a white arrowhead pointing up with a dark rim, RGBA rows top to bottom.
std::vector<std::uint8_t> arrow_picture();

// Start-up system: inserts MapImage, then spawns the twelve region roots.
void setup(engine::ecs::Commands commands, engine::ecs::ResMut<engine::ui::UiImages> images);

}  // namespace kovali::game_hud
