#pragma once
// Physical light units: point and spot lights give their luminous power in lumens, directional
// lights their illuminance in lux, and a camera's exposure is an EV100 value.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {

// The luminous intensity of a light that sends `lumens` evenly in every direction.
inline float candela_from_lumens(float lumens) {
    return lumens / (4.0F * std::numbers::pi_v<float>);
}

// How far from a light of `candela` (in its brightest channel) what it adds to a white surface
// facing it stays visible at `exposure`: beyond this, under a quarter of the darkest step a
// display shows (a little more for glossy highlights), however far its `range` reaches. A
// street lamp by day reaches half a metre, by night its whole range.
inline float visible_reach(float candela, float exposure, float range) {
    // Linear light on screen under which nothing shows: a quarter of 1/255 in sRGB near black.
    constexpr float unseen = 2.5e-4F;
    const float reach = std::sqrt(std::max(candela * exposure, 0.0F) / unseen);
    return std::min(reach, range);
}

// The multiplier the renderer applies to the light reaching the camera: 1 / (1.2 * 2^EV100)
// (the saturation-based exposure of a sensor at ISO 100).
inline float exposure_from_ev100(float ev100) {
    return 1.0F / (1.2F * std::exp2(ev100));
}

// The EV100 of a camera with the aperture (f-number), shutter time (seconds) and sensitivity.
inline float ev100_from_camera(float aperture, float shutter_seconds, float iso) {
    return std::log2(aperture * aperture / shutter_seconds * 100.0F / iso);
}

// On a camera entity: its exposure as EV100, replacing Camera::exposure. EV100 0 takes in four
// times the light of EV100 2.
struct Exposure {
    float ev100 = 0.0F;
};

}  // namespace engine::render
