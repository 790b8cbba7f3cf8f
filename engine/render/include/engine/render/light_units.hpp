#pragma once
// Physical light units: point and spot lights give their luminous power in lumens, directional
// lights their illuminance in lux, and a camera's exposure is an EV100 value.

#include <cmath>
#include <numbers>

namespace engine::render {

// The luminous intensity of a light that sends `lumens` evenly in every direction.
inline float candela_from_lumens(float lumens) {
    return lumens / (4.0F * std::numbers::pi_v<float>);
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
