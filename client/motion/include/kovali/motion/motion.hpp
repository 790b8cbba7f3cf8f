#pragma once
// The motion as other features read it: the interpolation of the world's moving entities.

#include "kovali/motion/world_interpolate.hpp"
