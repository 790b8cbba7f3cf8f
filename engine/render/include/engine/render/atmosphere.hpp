#pragma once
// A planet's atmosphere: the sky and the haze over distant ground come from light of the
// directional lights scattered by air molecules and aerosols and absorbed by ozone, computed
// into lookup tables each frame.

#include <cstdint>

#include <glm/glm.hpp>

namespace engine::render {

// A layer of the medium whose density falls off exponentially with height.
struct ExponentialLayer {
    // Per metre at the ground.
    glm::vec3 scattering{0.0F};
    glm::vec3 absorption{0.0F};
    // Metres over which the density falls by a factor e.
    float scale_height = 1.0F;
    friend bool operator==(const ExponentialLayer&, const ExponentialLayer&) = default;
};

// What the air is made of.
struct ScatteringMedium {
    // Air molecules (Rayleigh scattering).
    ExponentialLayer molecules;
    // Aerosols (Mie scattering) with the asymmetry of their phase function.
    ExponentialLayer aerosols;
    float aerosol_asymmetry = 0.8F;
    // Ozone: absorption only, in a layer whose density peaks at `ozone_height` and falls to 0
    // `ozone_width` / 2 above and below it.
    glm::vec3 ozone_absorption{0.0F};
    float ozone_height = 25000.0F;
    float ozone_width = 30000.0F;

    // Earth's air: blue sky by day, red sunsets.
    static ScatteringMedium earth();
    friend bool operator==(const ScatteringMedium&, const ScatteringMedium&) = default;
};

// Also a component: the planet whose atmosphere cameras with AtmosphereSettings draw.
struct Atmosphere {
    // Metres from the planet's centre to the ground and to the top of the air; the camera
    // stands on the ground at the origin.
    float bottom_radius = 6'360'000.0F;
    float top_radius = 6'460'000.0F;
    glm::vec3 ground_albedo{0.3F};
    ScatteringMedium medium = ScatteringMedium::earth();
    friend bool operator==(const Atmosphere&, const Atmosphere&) = default;
};

// Also a component on a camera: how its atmosphere tables are made. Sizes are texels, samples
// the steps along each ray.
struct AtmosphereSettings {
    glm::uvec2 transmittance_size{256, 128};
    std::uint32_t transmittance_samples = 40;
    glm::uvec2 multiscattering_size{32, 32};
    std::uint32_t multiscattering_samples = 20;
    std::uint32_t multiscattering_directions = 64;
    glm::uvec2 sky_view_size{400, 200};
    std::uint32_t sky_view_samples = 16;
    glm::uvec3 aerial_view_size{32, 32, 32};
    std::uint32_t aerial_view_samples = 10;
    // Metres covered by the aerial-view volume; beyond it the last slice applies.
    float aerial_view_max_distance = 8000.0F;
    // No ray takes more steps than this.
    std::uint32_t max_sky_samples = 16;
    // Cosine of the angular radius of the sun's disc.
    float sun_disc_cosine = 0.99996F;
    friend bool operator==(const AtmosphereSettings&, const AtmosphereSettings&) = default;
};

// Fraction of light that crosses the medium along a ray from `height` metres above the ground
// with the cosine `mu` to the zenith, up to the top of the air (0 where it hits the ground).
// The same integral the GPU table holds, for tests and for lights seen through the air.
glm::vec3 atmosphere_transmittance(const Atmosphere& atmosphere, float height, float mu,
                                   std::uint32_t samples);

}  // namespace engine::render
