#pragma once
// The start-up system that spawns the main 3D camera, the status line and the movement-pause
// hint, and the markers by which the per-frame systems find the two texts.

#include <string>

#include <engine/ecs/ecs.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ui/text.hpp>

namespace kovali {

// The status line; the hud system writes its text every frame.
struct Hud {};
// The movement-pause hint; the controls system writes its text.
struct MovementPauseHint {};

inline constexpr const char* status_line_initial_text = "Connecting...";

void setup(engine::ecs::Commands commands);

// Rewrites one of the two texts as a single span that keeps its font and colour; a text that
// already reads so is left alone, so that it is not laid out again.
void rewrite_text(engine::ecs::Mut<engine::ui::Text>& text, const std::string& value);

}  // namespace kovali
