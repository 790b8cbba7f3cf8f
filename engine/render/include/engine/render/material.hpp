#pragma once
// The physically based material every mesh is drawn with.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/handles.hpp>

namespace engine::render {

// Add: the colour, weighted by its alpha, is added to what lies behind (glows, light beams).
// The values a material extension reads; more are ignored.
inline constexpr std::size_t max_extension_values = 16;

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Add };

// Which faces are not drawn; double-sided materials draw both whatever this says.
enum class CullMode : std::uint8_t { Back, Front, None };

// How opaque meshes would be drawn. The renderer is forward only and draws both alike; the
// choice is kept for the scenes that state it.
enum class OpaqueRendererMethod : std::uint8_t { Forward, Deferred, Auto };

struct StandardMaterial {
    // Linear RGBA.
    glm::vec4 base_color{1.0F};
    TextureHandle base_color_texture;
    float metallic = 0.0F;
    float perceptual_roughness = 0.5F;
    // Specular reflectance at normal incidence for dielectrics, 0.5 is 4 %.
    float reflectance = 0.5F;
    // Linear: green scales the roughness, blue the metallic factor.
    TextureHandle metallic_roughness_texture;
    // Tangent-space normals (linear); the mesh's tangents place them, generated for meshes
    // without. `normal_scale` scales their X and Y.
    TextureHandle normal_map_texture;
    float normal_scale = 1.0F;
    // Linear: red darkens the ambient light, by `occlusion_strength`.
    TextureHandle occlusion_texture;
    float occlusion_strength = 1.0F;
    // A clear varnish over the base (car paint): its strength 0 to 1 and roughness.
    float clearcoat = 0.0F;
    float clearcoat_perceptual_roughness = 0.5F;
    // Light passing through the surface, as through glass: its share 0 to 1, the index of
    // refraction and the thickness in metres of the volume behind it. Cameras with
    // ScreenSpaceTransmission draw it after the opaque surfaces and the sky, showing what lies
    // behind it refracted and tinted by the base colour (blurred by roughness); to others it is
    // an ordinary surface. It casts no shadow.
    float specular_transmission = 0.0F;
    float ior = 1.5F;
    float thickness = 0.0F;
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
    CullMode cull_mode = CullMode::Back;
    // Pulls the surface towards the camera by this many units of the depth buffer's least step,
    // so that decals and markings win over the surface they lie on.
    float depth_bias = 0.0F;
    bool fog_enabled = true;
    OpaqueRendererMethod opaque_render_method = OpaqueRendererMethod::Forward;
    // GLSL of a material extension (empty for none), with either hook or both:
    //   void extend_surface(inout Surface s)
    //     before lighting; `Surface` holds vec4 base_color, vec3 normal (world), vec3 emissive,
    //     float metallic, float roughness, and as inputs vec3 world_position, vec2 uv, mat4 model;
    //   vec4 extend_material(vec4 color, vec3 world_pos, vec2 uv)
    //     after lighting, on the shaded colour before fog.
    // Both read the material's `extension_values` as `extension.values[i]` (vec4). Each distinct
    // source is compiled once; one that fails is reported once, naming the material, and its
    // meshes are not drawn.
    std::string extension_glsl;
    std::vector<glm::vec4> extension_values;
    // A light of its own in place of the first directional light (linear colour times lux, and
    // the way towards it).
    bool has_own_light = false;
    glm::vec3 own_light_color{0.0F};
    glm::vec3 own_light_towards{0.0F, 1.0F, 0.0F};
    // Names the material in messages.
    std::string name;
};

}  // namespace engine::render
