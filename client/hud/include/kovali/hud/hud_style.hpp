#pragma once
// The HUD's look: its palette, the neon frame, bold texts and key caps. The HUD layout, the
// keys-and-help page and the vitals HUD build their cards with these.

#include <string_view>

#include <engine/ecs/commands.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

namespace kovali::game_hud {

namespace palette {
using engine::ui::Color;
inline constexpr Color cyan = Color::srgb(0.24F, 0.94F, 1.0F, 1.0F);
inline constexpr Color pink = Color::srgb(1.0F, 0.34F, 0.72F, 1.0F);
inline constexpr Color violet = Color::srgb(0.58F, 0.42F, 1.0F, 1.0F);
inline constexpr Color gold = Color::srgb(1.0F, 0.87F, 0.3F, 1.0F);
inline constexpr Color white = Color::srgb(0.97F, 0.98F, 1.0F, 1.0F);
inline constexpr Color mist = Color::srgb(0.7F, 0.76F, 0.94F, 1.0F);  // secondary text
inline constexpr Color ink = Color::srgb(0.05F, 0.04F, 0.16F, 1.0F);  // text on a key cap
inline constexpr Color panel = Color::srgb(0.075F, 0.05F, 0.17F, 0.88F);
inline constexpr Color tile = Color::srgb(0.115F, 0.08F, 0.26F, 1.0F);
}  // namespace palette

// A neon frame: a 135 degree border gradient from the first colour to the second and a soft
// glow in the first colour at the glow opacity.
struct Neon {
    engine::ui::BorderGradient border;
    engine::ui::BoxShadow shadow;
};
Neon neon(engine::ui::Color first, engine::ui::Color second, float glow);

// A bold text at `size` logical pixels.
engine::ui::Text heading(std::string_view text, float size, engine::ui::Color color);

// A pointer-transparent cyan cap with the key's name in bold ink, added under `parent`.
void key_cap(engine::ecs::EntityCommands& parent, std::string_view name);

}  // namespace kovali::game_hud
