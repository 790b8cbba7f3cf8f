#pragma once
// Four tileable maps that give untextured building materials panel seams, brushed streaks, grain
// and lit window bands, generated from one height field. Each map is n x n pixels, rows from the
// top, RGBA bytes; the same n gives the same bytes on every machine.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovali::surface_detail {

// About -1 at a seam centre, 0 to 0.08 on a panel. Panels are 2 columns by 4 rows per tile.
float height(float u, float v);

// Grey base-colour tone (gamma-encoded, for an sRGB texture).
std::vector<std::uint8_t> panel_tone(std::size_t n);
// Tangent-space normals (linear).
std::vector<std::uint8_t> panel_normal(std::size_t n);
// Metallic-roughness: G roughness, B metalness (linear).
std::vector<std::uint8_t> panel_finish(std::size_t n);
// Window glass with bands, lit patches and a faint tint (gamma-encoded, for an sRGB texture).
std::vector<std::uint8_t> glass_tone(std::size_t n);

}  // namespace kovali::surface_detail
