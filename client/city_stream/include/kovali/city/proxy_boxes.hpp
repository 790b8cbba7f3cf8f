#pragma once
// The boxes a box proxy is made of, in the object's own frame: the asset's coloured boxes
// (props flattened to slabs) and, on tall wide buildings, a few roof boxes drawn from a stream
// seeded by the placement id, so every client dresses a roof alike.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/city/city_object.hpp"
#include "kovali/world_contract/presentation.hpp"

namespace city_stream {

struct ProxyBox {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.0f};
    glm::vec3 color{0.0f};  // sRGB components 0..1
    bool roof = false;      // roof dressing, not one of the asset's own boxes
    friend bool operator==(const ProxyBox&, const ProxyBox&) = default;
};

// Prop boxes taller than this half height become slabs of it.
inline constexpr float prop_slab_half_height = 0.08f;

// The placement's roof stream: xorshift 13/17/5 from id * 0x9E3779B1 + 0x9E3779B9.
class RoofDraws {
  public:
    explicit RoofDraws(std::uint32_t id) : state_(id * 0x9E3779B1u + 0x9E3779B9u) {}
    // The next draw, (state mod 10000) / 10000.
    float next();

  private:
    std::uint32_t state_;
};

// Up to three roof boxes (plant unit, tank, mast) on the highest of `own`; none unless its top
// is at least 9 m and its smaller horizontal half extent at least 5 m.
[[nodiscard]] std::vector<ProxyBox> roof_dressing(std::uint32_t id, std::span<const ProxyBox> own);

// Every box of the object's proxy, in order: its own boxes, then a building's roof dressing.
[[nodiscard]] std::vector<ProxyBox> proxy_boxes(
    const city_scheduler::CityObject& object,
    const kovali::world_contract::presentation::AssetVisual& visual);

// A colour as the three bytes that key shared materials: each channel times 255, rounded
// half away from zero, clamped to 0..255; NaN gives 0.
[[nodiscard]] std::array<std::uint8_t, 3> color_key(glm::vec3 color);

}  // namespace city_stream
