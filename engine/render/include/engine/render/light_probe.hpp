#pragma once
// Local reflection probes. A probe entity's global transform places a unit cube (-0.5 to 0.5 on
// each axis) of influence; inside it the probe's environment map lights surfaces in place of
// the sky's, by a weight that falls off towards the cube's faces over `falloff` of its size.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/asset/handle.hpp>
#include <engine/mesh/image.hpp>

namespace engine::render {

// At most this many probes light a frame; the nearest to the camera win.
inline constexpr std::size_t max_light_probes = 6;

struct LightProbe {
    // Share of the cube's size, per axis, over which the weight falls from 1 to 0.
    glm::vec3 falloff{0.2F};
};

// On a probe: reflections are looked up as if the surroundings were this box (half size in
// the probe's own units, centred on it) instead of infinitely far.
struct ParallaxCorrection {
    glm::vec3 half_size{0.5F};
};

// The environment a probe (or a camera) sees: cube images of linear light. The diffuse cube is
// sampled along the normal, the specular one along the reflection with its mips by roughness.
struct EnvironmentMapLight {
    asset::Handle<mesh::Image> diffuse_map;
    asset::Handle<mesh::Image> specular_map;
    float intensity = 1.0F;
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    bool affects_lightmapped_mesh_diffuse = true;
};

}  // namespace engine::render
