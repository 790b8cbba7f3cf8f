#pragma once
// The physically based material as plain data: factors, textures with their samplers, alpha.
// Colours are linear RGBA; srgb() converts from the sRGB colour space.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Add: the colour, weighted by its alpha, adds to what lies behind.
enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Add };

// Which faces are not drawn (double-sided materials draw both).
enum class CullMode : std::uint8_t { Back, Front, None };

// How opaque meshes are drawn (Auto: the renderer's default); a forward renderer draws all
// three alike.
enum class OpaqueRendererMethod : std::uint8_t { Forward, Deferred, Auto };

// The linear value of an sRGB-encoded colour (alpha stays as it is).
glm::vec4 srgb(float red, float green, float blue, float alpha = 1.0f);

// The light of a toon material (a VRM's MToon), drawn in place of the scene's first directional
// light, its sun. While `from_sun` is set the render plugin keeps it at that sun every frame; a
// material whose light is cleared of it (a copy of its own) keeps the light it is given.
struct ToonLight {
    glm::vec3 color{1.0f};                // linear RGB times illuminance (lux)
    glm::vec3 towards{0.0f, 1.0f, 0.0f};  // unit vector from the surface towards the light
    bool from_sun = true;
    friend bool operator==(const ToonLight&, const ToonLight&) = default;
};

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
    // 0: emissive light ignores the camera's exposure; 1: it is exposed like reflected light.
    float emissive_exposure_weight = 0.0f;
    // A clear varnish over the base: strength 0 to 1 and its roughness.
    float clearcoat = 0.0f;
    float clearcoat_perceptual_roughness = 0.5f;
    // Light passing through the surface, as through glass: its share (0 to 1), the index of
    // refraction and the thickness in metres of the volume behind the surface.
    float specular_transmission = 0.0f;
    float ior = 1.5f;
    float thickness = 0.0f;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
    CullMode cull_mode = CullMode::Back;
    // Towards the camera, in steps of the depth buffer (decals over the surface they lie on).
    float depth_bias = 0.0f;
    OpaqueRendererMethod opaque_render_method = OpaqueRendererMethod::Forward;
    bool unlit = false;
    bool fog_enabled = true;
    // Applied to UVs before sampling (offset, rotation, scale of the document).
    glm::mat3 uv_transform{1.0f};
    // A material extension: GLSL hooks and the values they read (see the renderer's material).
    std::string extension_glsl;
    std::vector<glm::vec4> extension_values;
    std::optional<ToonLight> toon_light;
};

}  // namespace engine::mesh
