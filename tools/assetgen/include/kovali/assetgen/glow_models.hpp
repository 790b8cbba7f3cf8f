#pragma once
// Models with glowing parts: boxes with named emissive materials (signs, screens, LED bands,
// lit windows) and meshes textured from the shared palette sheet ("NK_pal") with neon tubes and
// fountain water, for the demo city and for test fixtures.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "kovali/assetgen/glb_builder.hpp"

namespace kovali::assetgen {

// A box from `lo` to `hi` with a material of its own named `material`: base colour `colour`,
// emissive `emissive` (linear, any size: values above 1 go through the emissive strength).
struct GlowBox {
    std::string material;
    glm::vec3 lo{-0.5f};
    glm::vec3 hi{0.5f};
    glm::vec3 colour{0.5f};
    glm::vec3 emissive{0.0f};
};

// One node, mesh and material per box, in order.
[[nodiscard]] Bytes glow_boxes_model(const std::vector<GlowBox>& boxes);

// A quad whose four corners sample one point of the 2048-pixel palette sheet: corner, then
// the two edges from it (the normal is their cross product).
struct PaletteQuad {
    glm::vec3 corner{0.0f};
    glm::vec3 edge_a{1.0f, 0.0f, 0.0f};
    glm::vec3 edge_b{0.0f, 0.0f, -1.0f};
    glm::vec2 uv{0.0f};
};

// The sheet point at the middle of a swatch cell (16 cells to a row of the top-left 512 px).
glm::vec2 palette_cell_uv(int cell);
// Points inside the pool-water and falling-water blocks of the sheet.
inline constexpr glm::vec2 palette_pool_uv{1088.0f / 2048.0f, 448.0f / 2048.0f};
inline constexpr glm::vec2 palette_falling_uv{1600.0f / 2048.0f, 64.0f / 2048.0f};
// The plain neon cell and a coloured one.
inline constexpr int palette_plain_neon_cell = 39;
inline constexpr int palette_neon_cell = 40;

// The quads of one palette mesh under "NK_pal" glowing `emissive`, in boxes `extra` beside it.
[[nodiscard]] Bytes palette_model(const std::vector<PaletteQuad>& quads, glm::vec3 emissive,
                                  const std::vector<GlowBox>& extra = {});

// The demo city's kiosk: a small pavilion with an advertising screen ("NK_ads"), a scrolling
// LED band ("NK_fac_led"), a neon sign and a fountain with neon tubes on the palette sheet.
[[nodiscard]] Bytes kiosk_model(glm::vec3 size);

// A building module of size (x, y, z) in the colour, standing on the origin: walls with rows of
// windows that light up after dark and, when tall enough, a shop sign band at street level.
[[nodiscard]] Bytes building_model(glm::vec3 size, glm::vec3 colour);

}  // namespace kovali::assetgen
