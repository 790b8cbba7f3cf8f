#pragma once
// The physically based material as plain data: factors, textures with their samplers, alpha.
// Colours are linear RGBA; srgb() converts from the sRGB colour space.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/mesh/image.hpp>

namespace engine::mesh {

struct TextureRef {
    asset::Handle<Image> image;
    ImageSampler sampler;
    // Which UV set the texture reads (0 or 1).
    std::uint32_t uv_set = 0;
};

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend };

// The linear value of an sRGB-encoded colour (alpha stays as it is).
glm::vec4 srgb(float red, float green, float blue, float alpha = 1.0f);

struct StandardMaterial {
    glm::vec4 base_color{1.0f};
    std::optional<TextureRef> base_color_texture;
    float metallic = 0.0f;
    float perceptual_roughness = 0.5f;
    float reflectance = 0.5f;
    std::optional<TextureRef> metallic_roughness_texture;
    std::optional<TextureRef> normal_map_texture;
    float normal_scale = 1.0f;
    std::optional<TextureRef> occlusion_texture;
    float occlusion_strength = 1.0f;
    glm::vec3 emissive{0.0f};
    std::optional<TextureRef> emissive_texture;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
    bool unlit = false;
    bool fog_enabled = true;
    // Applied to UVs before sampling (offset, rotation, scale of the document).
    glm::mat3 uv_transform{1.0f};
};

}  // namespace engine::mesh
