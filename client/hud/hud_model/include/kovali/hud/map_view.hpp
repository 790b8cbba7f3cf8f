#pragma once
// The minimap's view of the ground: the world point at its centre, the world direction drawn up
// and the range to its rim; where a world point or direction lands on the map; the top-down
// picture of footprints under the map; and the footprints of a show stage's solid boxes.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "kovali/city/footprint.hpp"

namespace hud_model {

// A place on the map in range units: x to the right, y up, 1 on the rim.
struct Marker {
    float x = 0.0f;
    float y = 0.0f;
    bool clamped = false;  // pulled in to the limit
    friend bool operator==(const Marker&, const Marker&) = default;
};

struct View {
    float center_x = 0.0f;
    float center_z = 0.0f;
    float forward_x = 0.0f;  // need not be unit length
    float forward_z = 0.0f;
    float range = 0.0f;  // metres

    // The unit forward: the given one normalised, or (0, -1) when it is shorter than 0.0001 or
    // not finite.
    [[nodiscard]] glm::vec2 forward() const;
    // The forward turned a quarter to the right: (-f.z, f.x).
    [[nodiscard]] glm::vec2 right() const;
    // The range, at least one metre.
    [[nodiscard]] float effective_range() const;

    // The ground point (x, z) on the map; beyond `limit` it is pulled onto that circle in its
    // own direction. A non-finite distance gives the centre, not clamped.
    [[nodiscard]] Marker marker(glm::vec2 point, float limit) const;
    // Radians from up to the ground direction, positive to the right; 0 for a null direction.
    [[nodiscard]] float bearing(glm::vec2 direction) const;
};

// Footprint colours, stored sRGB bytes.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};
inline constexpr Rgb disc_colour{14, 21, 33};
inline constexpr std::uint8_t disc_alpha = 236;
[[nodiscard]] Rgb kind_colour(FootprintKind kind);

// A size x size RGBA picture, top row first: a disc of the ground colour with a 1.5-pixel soft
// rim, transparent outside, and the footprints painted over it by kind (parks, plazas, water,
// streets, then buildings), forward up. Footprints with a non-finite number paint nothing.
[[nodiscard]] std::vector<std::uint8_t> rasterize(std::uint32_t size, const View& view,
                                                  std::span<const Footprint> footprints);

// The footprint of a stage's solid box seen from reference height `h`: a wall (building) when
// it spans h + 0.7 to h + 1.4, else a floor (plaza) when its top lies in (h - 1.5, h + 0.7],
// else nothing.
[[nodiscard]] std::optional<Footprint> stage_box_footprint(glm::vec3 center, glm::vec3 half_size,
                                                           float h);

}  // namespace hud_model
