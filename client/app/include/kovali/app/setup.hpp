#pragma once
// The start-up system that spawns the main 3D camera, the status line and the movement-pause
// hint (kovali/kernel/screen_texts.hpp has the markers by which the per-frame systems find the
// two texts).

#include <engine/ecs/ecs.hpp>

#include "kovali/kernel/screen_texts.hpp"

namespace kovali {

void setup(engine::ecs::Commands commands);

}  // namespace kovali
