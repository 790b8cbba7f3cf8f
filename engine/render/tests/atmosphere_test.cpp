// The atmosphere's medium and the transmittance through it.
#include <gtest/gtest.h>

#include <engine/render/atmosphere.hpp>

namespace engine::render {
namespace {

TEST(Atmosphere, ZenithTransmittanceOfEarthLetsRedThroughMoreThanBlue) {
    const Atmosphere earth;
    const glm::vec3 up = atmosphere_transmittance(earth, 0.0F, 1.0F, 40);
    // Optical depth straight up: molecules 8 km and aerosols 1.2 km times their coefficients,
    // ozone 15 km of peak absorption.
    const glm::vec3 depth =
        earth.medium.molecules.scattering * 8000.0F +
        (earth.medium.aerosols.scattering + earth.medium.aerosols.absorption) * 1200.0F +
        earth.medium.ozone_absorption * 15000.0F;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(up[c], std::exp(-depth[c]), 0.01F) << c;
    }
    EXPECT_GT(up.r, up.g);
    EXPECT_GT(up.g, up.b);
}

TEST(Atmosphere, TheLowSunIsDimmerAndRedderAndTheGroundBlocksIt) {
    const Atmosphere earth;
    const glm::vec3 high = atmosphere_transmittance(earth, 0.0F, 1.0F, 40);
    const glm::vec3 low = atmosphere_transmittance(earth, 0.0F, 0.05F, 40);
    EXPECT_LT(low.b, high.b * 0.5F);
    EXPECT_GT(low.r / low.b, high.r / high.b);
    EXPECT_EQ(atmosphere_transmittance(earth, 0.0F, -0.5F, 40), glm::vec3(0.0F));
    // From above the top nothing is in the way.
    EXPECT_EQ(atmosphere_transmittance(earth, 200000.0F, 1.0F, 40), glm::vec3(1.0F));
}

}  // namespace
}  // namespace engine::render
