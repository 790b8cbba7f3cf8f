#pragma once
// The two texts of the start-up scene that other features write: the status line, which the HUD
// rewrites every frame, and the movement-pause hint, which the controls write. Start-up spawns
// both; the markers let the per-frame systems find them.

#include <string>

#include <engine/ecs/tick.hpp>
#include <engine/ui/text.hpp>

namespace kovali {

// The status line; the hud system writes its text every frame.
struct Hud {};
// The movement-pause hint; the controls system writes its text.
struct MovementPauseHint {};

inline constexpr const char* status_line_initial_text = "Connecting...";

// Rewrites one of the two texts as a single span that keeps its font and colour; a text that
// already reads so is left alone, so that it is not laid out again.
void rewrite_text(engine::ecs::Mut<engine::ui::Text>& text, const std::string& value);

}  // namespace kovali
