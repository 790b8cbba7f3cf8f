#pragma once
// The missions as other features read them: the jobs and the visuals of missions, city
// hacks and traversals.

#include "kovali/missions/city_hack_visuals.hpp"
#include "kovali/missions/jobs.hpp"
#include "kovali/missions/mission_visuals.hpp"
#include "kovali/missions/traversal_visuals.hpp"
