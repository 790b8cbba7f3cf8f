#pragma once
// One minimap shape: a ground rectangle and the kind that picks its colour.

#include <cstdint>

namespace hud_model {

enum class FootprintKind : std::uint8_t {
    Park = 0,
    Plaza = 1,
    Water = 2,
    Road = 3,
    Building = 4,
};

struct Footprint {
    float center_x = 0.0f;
    float center_z = 0.0f;
    float half_x = 0.0f;
    float half_z = 0.0f;
    FootprintKind kind = FootprintKind::Building;
    friend bool operator==(const Footprint&, const Footprint&) = default;
};

}  // namespace hud_model
