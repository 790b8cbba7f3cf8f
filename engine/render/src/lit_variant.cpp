/*
 * Boils down what a view, a material and its bound inputs need from the lit shader to a set of
 * bits, and turns such a set into #define lines. lit_variant() builds the set, by which
 * program_for() looks up compiled programs, and lit_defines() writes the text for a program not
 * yet compiled. Features that cannot matter are left out of the set, so that draws which need the
 * same code share one program.
 */
#include "lit_variant.hpp"

#include <array>
#include <string_view>

#include "engine/render/material.hpp"

namespace engine::render {

namespace {

// A new feature needs a bit here, a row in `names`, a set() call in lit_variant() and, if unlit
// surfaces read it, a place in unlit_keeps.
enum Bit : std::uint32_t {
    environment = 1U << 0,
    probes = 1U << 1,
    one_shadow_light = 1U << 2,
    two_shadow_lights = 1U << 3,
    contact_shadows = 1U << 4,
    lights = 1U << 5,
    point_shadows = 1U << 6,
    spot_lights = 1U << 7,
    ambient_occlusion = 1U << 8,
    fog = 1U << 9,
    base_texture = 1U << 10,
    emissive_texture = 1U << 11,
    metallic_roughness_texture = 1U << 12,
    normal_texture = 1U << 13,
    occlusion_texture = 1U << 14,
    clearcoat = 1U << 15,
    transmission = 1U << 16,
    unlit = 1U << 17,
    alpha_cutoff = 1U << 18,
    skips_hidden = 1U << 19,
    aerial_perspective = 1U << 20,
    screen_tile_lists = 1U << 21,
    cluster_grid_lists = 1U << 22,
};

// What an unlit surface still reads.
constexpr std::uint32_t unlit_keeps = fog | base_texture | emissive_texture | unlit | alpha_cutoff |
                                      skips_hidden | aerial_perspective;

// The text is put after "#define " as it stands, so it may carry a value. Two rows that give one
// macro different values, such as LIT_SHADOW_LIGHTS 1 and 2, must never have their bits set
// together.
constexpr std::array<std::pair<Bit, std::string_view>, 23> names{{
    {environment, "LIT_ENVIRONMENT"},
    {probes, "LIT_PROBES"},
    {one_shadow_light, "LIT_SHADOW_LIGHTS 1"},
    {two_shadow_lights, "LIT_SHADOW_LIGHTS 2"},
    {contact_shadows, "LIT_CONTACT_SHADOWS"},
    {lights, "LIT_LIGHTS"},
    {point_shadows, "LIT_POINT_SHADOWS"},
    {spot_lights, "LIT_SPOT_LIGHTS"},
    {ambient_occlusion, "LIT_AMBIENT_OCCLUSION"},
    {fog, "LIT_FOG"},
    {base_texture, "LIT_BASE_TEXTURE"},
    {emissive_texture, "LIT_EMISSIVE_TEXTURE"},
    {metallic_roughness_texture, "LIT_METALLIC_ROUGHNESS_TEXTURE"},
    {normal_texture, "LIT_NORMAL_TEXTURE"},
    {occlusion_texture, "LIT_OCCLUSION_TEXTURE"},
    {clearcoat, "LIT_CLEARCOAT"},
    {transmission, "LIT_TRANSMISSION"},
    {unlit, "LIT_UNLIT"},
    {alpha_cutoff, "LIT_ALPHA_CUTOFF"},
    {skips_hidden, "LIT_SKIPS_HIDDEN"},
    {aerial_perspective, "LIT_AERIAL"},
    {screen_tile_lists, "LIT_LIGHT_LISTS 1"},
    {cluster_grid_lists, "LIT_LIGHT_LISTS 2"},
}};

}  // namespace

// Some bits depend on others: three shadow lights on a receiving surface set two_shadow_lights
// alone, on any other surface neither bit, and without point or spot lights their shadow and list
// bits stay clear whatever the view says.
LitVariant lit_variant(const LitView& view, const StandardMaterial& material,
                       const LitMaterial& bound) {
    std::uint32_t bits = 0;
    const auto set = [&bits](bool on, Bit bit) {
        if (on) {
            bits |= bit;
        }
    };
    set(view.environment, environment);
    set(view.probes, probes);
    set(bound.receives_shadows && view.shadow_lights == 1, one_shadow_light);
    set(bound.receives_shadows && view.shadow_lights >= 2, two_shadow_lights);
    set(view.contact_shadows, contact_shadows);
    set(view.point_or_spot_lights, lights);
    set(view.point_or_spot_lights && view.point_shadows, point_shadows);
    set(view.point_or_spot_lights && view.spot_lights, spot_lights);
    set(view.point_or_spot_lights && view.light_lists == 1, screen_tile_lists);
    set(view.point_or_spot_lights && view.light_lists == 2, cluster_grid_lists);
    set(view.ambient_occlusion, ambient_occlusion);
    set(view.fog, fog);
    set(view.skips_hidden, skips_hidden);
    set(bound.base_texture, base_texture);
    set(bound.emissive_texture, emissive_texture);
    set(bound.metallic_roughness_texture, metallic_roughness_texture);
    set(bound.normal_texture, normal_texture);
    set(bound.occlusion_texture, occlusion_texture);
    set(material.clearcoat > 0.0F, clearcoat);
    set(bound.behind_shown && material.specular_transmission > 0.0F, transmission);
    set(material.alpha_mode == AlphaMode::Mask, alpha_cutoff);
    // Blended surfaces take the air before them as opaque ones do.
    set(view.aerial_perspective, aerial_perspective);
    // Runs after all the set() calls, so it can strip what they added. An unlit, textured,
    // clearcoated material in fog has fog, base_texture and clearcoat set; the mask drops
    // clearcoat and leaves 512 + 1024 + 131072 = 132608 with the unlit bit.
    if (material.unlit) {
        bits = (bits | unlit) & unlit_keeps;
    }
    return {bits};
}

// Lines follow the order of the table: bits 36 (4 + 32) give "#define LIT_SHADOW_LIGHTS 1" and
// then "#define LIT_LIGHTS". No bits give an empty string, and each line ends in a newline so that
// shader text can follow directly.
std::string lit_defines(LitVariant variant) {
    std::string defines;
    for (const auto& [bit, name] : names) {
        if ((variant.bits & bit) != 0) {
            defines += "#define ";
            defines += name;
            defines += '\n';
        }
    }
    return defines;
}

}  // namespace engine::render
