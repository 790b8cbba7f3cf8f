#pragma once
// The street cars and the air taxi as other features read them: the cars' state, their
// systems and plugin, and the car sounds.

#include "kovali/vehicles/vehicle_audio.hpp"
#include "kovali/vehicles/vehicles_plugin.hpp"
#include "kovali/vehicles/vehicles_state.hpp"
#include "kovali/vehicles/vehicles_systems.hpp"
