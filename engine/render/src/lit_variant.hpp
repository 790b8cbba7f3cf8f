#pragma once
// The lit shader is compiled once per variant: the paths that a view or a material leaves unused
// are left out of the program instead of being skipped on a uniform. The software rasteriser
// runs both sides of every branch for each block of pixels, so an unused path costs as much as
// a used one (a street's lit pass drops from about 700 ms to under 300 ms).

#include <cstdint>
#include <string>

namespace engine::render {

struct StandardMaterial;

// What the view gives every lit draw this frame.
struct LitView {
    bool environment = false;
    bool probes = false;
    // Directional lights with a shadow map: 0 to 2.
    int shadow_lights = 0;
    bool contact_shadows = false;
    bool point_or_spot_lights = false;
    // How the lit pass finds its lights: 0 every light, 1 screen tiles, 2 the cluster grid.
    int light_lists = 0;
    bool point_shadows = false;
    bool spot_lights = false;
    bool ambient_occlusion = false;
    bool fog = false;
    // The planet's air over the surfaces, from the aerial-view volume.
    bool aerial_perspective = false;
    // The farthest laid depth of each pixel is there to leave hidden fragments unshaded.
    bool skips_hidden = false;
};

// Which textures the material has bound, and whether glass shows what lies behind it now.
struct LitMaterial {
    bool base_texture = false;
    bool emissive_texture = false;
    bool metallic_roughness_texture = false;
    bool normal_texture = false;
    bool occlusion_texture = false;
    bool behind_shown = false;
    // Whether this draw takes the shade of the shadow maps (a draw's setting, not the
    // material's): clouds and rain do not, and skip the maps' taps altogether.
    bool receives_shadows = true;
};

struct LitVariant {
    std::uint32_t bits = 0;
    friend bool operator==(LitVariant, LitVariant) = default;
};

LitVariant lit_variant(const LitView& view, const StandardMaterial& material,
                       const LitMaterial& bound);

// The variant's "#define" lines, for the top of the lit shader.
std::string lit_defines(LitVariant variant);

}  // namespace engine::render
