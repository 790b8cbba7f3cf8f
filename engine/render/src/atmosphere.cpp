/*
 * Works out how much light survives a path through the air, per colour channel, by summing
 * extinction along a ray in small steps. The medium thins with height as two exponentials plus an
 * ozone layer, and the ray is cut off where it leaves the outer sphere or blocked where it meets
 * the ground.
 */
#include <engine/render/atmosphere.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render {

ScatteringMedium ScatteringMedium::earth() {
    ScatteringMedium m;
    m.molecules = {{5.802e-6F, 13.558e-6F, 33.1e-6F}, glm::vec3(0.0F), 8000.0F};
    m.aerosols = {glm::vec3(3.996e-6F), glm::vec3(4.4e-6F), 1200.0F};
    m.aerosol_asymmetry = 0.8F;
    m.ozone_absorption = {0.650e-6F, 1.881e-6F, 0.085e-6F};
    m.ozone_height = 25000.0F;
    m.ozone_width = 30000.0F;
    return m;
}

namespace {

glm::vec3 extinction_at(const ScatteringMedium& m, float height) {
    const float molecules = std::exp(-height / m.molecules.scale_height);
    const float aerosols = std::exp(-height / m.aerosols.scale_height);
    // Ozone is a tent around its centre height: with the Earth values it peaks at 25 km and falls
    // to zero at 10 km and 40 km.
    const float ozone = std::max(
        0.0F, 1.0F - std::abs(height - m.ozone_height) / std::max(m.ozone_width * 0.5F, 1.0F));
    return (m.molecules.scattering + m.molecules.absorption) * molecules +
           (m.aerosols.scattering + m.aerosols.absorption) * aerosols + m.ozone_absorption * ozone;
}

// Distance along the ray from radius r with zenith cosine mu to the sphere of `radius`; negative
// when the ray misses it.
float ray_to_sphere(float r, float mu, float radius) {
    const float disc = r * r * (mu * mu - 1.0F) + radius * radius;
    if (disc < 0.0F) {
        return -1.0F;
    }
    const float root = std::sqrt(disc);
    const float near = -r * mu - root;
    // A near hit that is not ahead means the start is inside or on the sphere, so the exit is
    // returned; that is negative when the whole sphere lies behind.
    return near > 0.0F ? near : -r * mu + root;
}

}  // namespace

glm::vec3 atmosphere_transmittance(const Atmosphere& atmosphere, float height, float mu,
                                   std::uint32_t samples) {
    const float r = atmosphere.bottom_radius + std::max(height, 0.0F);
    const float ground = ray_to_sphere(r, mu, atmosphere.bottom_radius);
    // The sign of mu matters at height zero, where rounding could turn the zero distance of an
    // upward ray into a small hit.
    if (ground > 0.0F && mu < 0.0F) {
        return glm::vec3(0.0F);
    }
    const float length = ray_to_sphere(r, mu, atmosphere.top_radius);
    if (length <= 0.0F) {
        return glm::vec3(1.0F);
    }
    const std::uint32_t steps = std::max(samples, 1U);
    const float dt = length / static_cast<float>(steps);
    glm::vec3 depth(0.0F);
    for (std::uint32_t i = 0; i < steps; ++i) {
        const float t = (static_cast<float>(i) + 0.5F) * dt;
        // Law of cosines: the radius at distance t, without tracking a position.
        const float at = std::sqrt(r * r + t * t + 2.0F * r * mu * t) - atmosphere.bottom_radius;
        depth += extinction_at(atmosphere.medium, at) * dt;
    }
    return glm::exp(-depth);
}

}  // namespace engine::render
