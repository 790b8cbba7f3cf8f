#pragma once
// The shows and arenas as other features read them: their visuals (shows, arenas, street
// fights), the show's heads-up display and the games' narration.

#include "kovali/shows/arena_visuals.hpp"
#include "kovali/shows/game_narration.hpp"
#include "kovali/shows/show_hud.hpp"
#include "kovali/shows/show_visuals.hpp"
#include "kovali/shows/street_fight_visuals.hpp"
