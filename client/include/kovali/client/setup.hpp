#pragma once
// The start-up system that spawns the main 3D camera, the status line and the movement-pause
// hint, and the markers by which the per-frame systems find the two texts.

#include <engine/ecs/ecs.hpp>

namespace kovali {

// The status line; the hud system writes its text every frame.
struct Hud {};
// The movement-pause hint; the controls system writes its text.
struct MovementPauseHint {};

inline constexpr const char* status_line_initial_text = "Connecting...";

void setup(engine::ecs::Commands commands);

}  // namespace kovali
