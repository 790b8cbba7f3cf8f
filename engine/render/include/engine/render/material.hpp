#pragma once
// The physically based material every mesh is drawn with.

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include <engine/render/handles.hpp>

namespace engine::render {

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend };

struct StandardMaterial {
    // Linear RGBA.
    glm::vec4 base_color{1.0F};
    TextureHandle base_color_texture;
    float metallic = 0.0F;
    float perceptual_roughness = 0.5F;
    // Specular reflectance at normal incidence for dielectrics, 0.5 is 4 %.
    float reflectance = 0.5F;
    // Linear emitted light; `emissive_exposure_weight` 0 ignores the camera exposure, 1 applies it.
    glm::vec3 emissive{0.0F};
    float emissive_exposure_weight = 0.0F;
    TextureHandle emissive_texture;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5F;
    // Applied to uv0 before every texture lookup.
    glm::mat3 uv_transform{1.0F};
    bool unlit = false;
    bool double_sided = false;
    bool fog_enabled = true;
    // GLSL of a material extension: a function `vec4 extend_material(vec4 color, vec3 world_pos,
    // vec2 uv)` applied to the shaded colour before fog. Empty for none.
    std::string extension_glsl;
};

}  // namespace engine::render
