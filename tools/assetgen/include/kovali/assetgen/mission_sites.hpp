#pragma once
// The demo city's mission sites: a door on a building's street face with a terminal on a pad on
// the pavement in front of it, and "missions.json", which tells the devserver which mission each
// site starts, the course of the open-city missions and where job tasks lead.

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "kovali/assetgen/world_files.hpp"

namespace kovali::assetgen {

struct DemoSite {
    const char* mission_id;
    glm::vec3 door;
    glm::vec3 terminal;
};

// Every mission has a site, on both sides of the main street: six room missions and three in
// the open city. The terminals stand at least 8 m apart, clear of the lamps and trees, and none
// within 9 m of the spawn, where the game would word its hint.
inline constexpr std::array<DemoSite, 9> demo_sites{{
    {"drone_nest", {7.9f, 0.0f, 8.5f}, {6.3f, 0.0f, 8.5f}},
    {"ghost_grid", {-7.9f, 0.0f, -14.0f}, {-6.3f, 0.0f, -14.0f}},
    {"rooftop_run", {7.9f, 0.0f, -24.0f}, {6.3f, 0.0f, -24.0f}},
    {"hot_delivery", {-7.9f, 0.0f, 24.0f}, {-6.3f, 0.0f, 24.0f}},
    {"skyline_courier", {7.9f, 0.0f, -16.0f}, {6.3f, 0.0f, -16.0f}},
    {"blackout_run", {7.9f, 0.0f, 33.0f}, {6.3f, 0.0f, 33.0f}},
    {"signal_theft", {-7.9f, 0.0f, 8.0f}, {-6.3f, 0.0f, 8.0f}},
    {"street_race", {-7.9f, 0.0f, -30.0f}, {-6.3f, 0.0f, -30.0f}},
    {"road_swarm", {-7.9f, 0.0f, 33.0f}, {-6.3f, 0.0f, 33.0f}},
}};

// The module ids of a site's door and of the pad its terminal stands on (the game draws the
// glowing terminal post itself), and their sizes (x, y, z) before turning.
inline constexpr const char* site_door_module = "site_door";
inline constexpr const char* site_terminal_module = "site_pad";
inline constexpr glm::vec3 site_door_size{2.2f, 3.0f, 0.3f};
inline constexpr glm::vec3 site_terminal_size{1.8f, 0.1f, 1.8f};

// "missions.json" of the demo city.
[[nodiscard]] File demo_missions_document();

}  // namespace kovali::assetgen
