#pragma once
// The city games as other features read them: the round mirror (arcade and its state), the
// announcements, the arena guidance, the games' plugin, the invitation and the screens' nodes.

#include "kovali/games/announcements.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/games/arcade_screens.hpp"
#include "kovali/games/arcade_state.hpp"
#include "kovali/games/arena_guidance.hpp"
#include "kovali/games/city_games.hpp"
#include "kovali/games/game_invitation.hpp"
