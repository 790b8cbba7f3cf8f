// The lit programs: one per extension and variant, compiled on first use, with the places of
// their uniforms.
#include <string>

#include "gl_program.hpp"
#include "renderer_impl.hpp"
#include "shaders.hpp"

namespace engine::render {

namespace {

// Fills Program by position, so this order must be that of its members: a name added or moved here
// without the same change there shifts all the locations after it, and as they are plain integers
// the compiler would not object. A uniform the linked variant does not use gets -1.
Program locate(GLuint name) {
    auto at = [name](const char* uniform) { return glGetUniformLocation(name, uniform); };
    return Program{name,
                   at("u_model"),
                   at("u_view"),
                   at("u_view_proj"),
                   at("u_skinned"),
                   at("u_instanced"),
                   at("u_base_color"),
                   at("u_emissive"),
                   at("u_emissive_weight"),
                   at("u_metallic"),
                   at("u_roughness"),
                   at("u_reflectance"),
                   at("u_alpha_cutoff"),
                   at("u_alpha_mode"),
                   at("u_unlit"),
                   at("u_double_sided"),
                   at("u_fog_enabled"),
                   at("u_has_base_tex"),
                   at("u_has_emissive_tex"),
                   at("u_uv_transform"),
                   at("u_has_mr_tex"),
                   at("u_has_normal_tex"),
                   at("u_has_occlusion_tex"),
                   at("u_normal_scale"),
                   at("u_occlusion_strength"),
                   at("u_clearcoat"),
                   at("u_clearcoat_roughness"),
                   at("u_mr_tex"),
                   at("u_normal_tex"),
                   at("u_occlusion_tex"),
                   at("u_point_shadow_map"),
                   at("u_own_light"),
                   at("u_own_light_color"),
                   at("u_own_light_towards"),
                   at("u_camera_pos"),
                   at("u_exposure"),
                   at("u_time"),
                   at("u_ambient"),
                   at("u_dir_count"),
                   at("u_dir_direction"),
                   at("u_dir_color"),
                   at("u_shadow_light"),
                   at("u_cascade_matrix"),
                   at("u_cascade_far"),
                   at("u_cascade_texel"),
                   at("u_cascade_count"),
                   at("u_shadow_settings"),
                   at("u_point_count"),
                   at("u_spot_count"),
                   at("u_fog_on"),
                   at("u_fog_color"),
                   at("u_fog_range"),
                   at("u_fog_falloff"),
                   at("u_fog_light_color"),
                   at("u_fog_light_exponent"),
                   at("u_fog_light_direction"),
                   at("u_base_tex"),
                   at("u_emissive_tex"),
                   at("u_shadow_map"),
                   at("u_tile_size"),
                   at("u_tiles_x"),
                   at("u_receive_shadows")};
}

}  // namespace

// Finds or compiles the program for this extension text and variant. The result points into
// `programs`, and draw_lit compares these pointers to see whether a program is already in use. On
// failure the error text is returned instead.
std::expected<const Program*, std::string> Renderer::Impl::program_for(const std::string& extension,
                                                                       LitVariant variant) {
    // Has to come before the search: failed entries stand in `programs` too, and the empty Program
    // of one would be handed out as a working program.
    if (failed_extension(extension)) {
        return std::unexpected(std::string("its extension shader failed before"));
    }
    // Extensions are compared by their source text, so materials with the same text share a
    // program.
    for (const LitProgram& p : programs) {
        if (p.variant == variant && p.extension == extension) {
            return &p.program;
        }
    }
    std::string fragment(shaders::lit_fragment);
    // GLSL wants #version ahead of all else, so the defines go in after the first line of the
    // shader and before the code that tests them.
    fragment.insert(fragment.find('\n') + 1, lit_defines(variant));
    if (!extension.empty()) {
        // The hooks the extension defines.
        std::string defines;
        // A plain text search: the name counts wherever it stands in the extension, even in a
        // comment. An extension may define both hooks.
        if (extension.find("extend_surface") != std::string::npos) {
            defines += "#define EXTENSION_BEFORE_LIGHTING 1\n";
        }
        if (extension.find("extend_material") != std::string::npos) {
            defines += "#define EXTENSION_AFTER_LIGHTING 1\n";
        }
        const std::string marker = "//EXTENSION";
        // The defines come ahead of the extension's text, and the newline keeps a closing //
        // comment in it from swallowing what follows. The shader must contain the marker, or
        // replace() throws; without an extension it stays behind as an ordinary comment.
        fragment.replace(fragment.find(marker), marker.size(), defines + extension + "\n");
    }
    auto linked = link_program(shaders::mesh_vertex, fragment);
    if (!linked) {
        // Kept as failed: compiled once, reported once.
        programs.push_back({extension, variant, Program{}});
        // This first time the real compile or link message goes back, for draw_lit to report.
        return std::unexpected(linked.error());
    }
    programs.push_back({extension, variant, locate(*linked)});
    return &programs.back().program;
}

}  // namespace engine::render
