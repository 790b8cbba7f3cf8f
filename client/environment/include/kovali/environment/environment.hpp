#pragma once
// The environment as other features read it: the developer's debug-hour override, the
// environment model, the world environment plugin, the sky, the weather visuals and the city
// effects.

#include "kovali/environment/city_fx.hpp"
#include "kovali/environment/debug_hour.hpp"
#include "kovali/environment/environment_model.hpp"
#include "kovali/environment/sky.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/environment/world_environment.hpp"
