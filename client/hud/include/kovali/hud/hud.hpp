#pragma once
// The heads-up display as other features read it: its state, style, visibility and panels,
// the markers and labels, the status line, the city map and navigation, the games' display, and
// the rule by which panels of a shared corner clear each other.

#include "kovali/hud/city_map.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/game_hud.hpp"
#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/hud_style.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/hud/labels.hpp"
#include "kovali/hud/panel_clearance.hpp"
#include "kovali/hud/status_line.hpp"
