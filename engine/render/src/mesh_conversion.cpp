/*
 * Turns the mesh library's meshes, images and materials into the renderer's own types. The three
 * public functions are independent of each other and keep no state. Meshes can be refused with an
 * error, while images and materials always give a result. Textures are not converted with a
 * material: a callback from the caller turns each reference into a handle.
 */
#include <engine/render/mesh_conversion.hpp>

namespace engine::render {

namespace {

// Whatever is not Nearest becomes Linear.
Filter filter_of(engine::mesh::Filter f) {
    return f == engine::mesh::Filter::Nearest ? Filter::Nearest : Filter::Linear;
}

AddressMode address_of(engine::mesh::AddressMode m) {
    switch (m) {
        case engine::mesh::AddressMode::Repeat:
            return AddressMode::Repeat;
        case engine::mesh::AddressMode::MirroredRepeat:
            return AddressMode::MirroredRepeat;
        case engine::mesh::AddressMode::ClampToEdge:
            return AddressMode::ClampToEdge;
    }
    // Reached only by a value outside the three enumerators, which then repeats.
    return AddressMode::Repeat;
}

}  // namespace

// Copies the arrays as they are, without comparing their lengths with each other or the indices
// with the vertex count.
std::expected<MeshData, std::string> to_mesh_data(const engine::mesh::Mesh& mesh) {
    // Checked before anything is copied, since the output has no field set here that would tell
    // another topology apart.
    if (mesh.topology != engine::mesh::PrimitiveTopology::TriangleList) {
        return std::unexpected(std::string("only triangle lists are drawn"));
    }
    MeshData out;
    out.positions = mesh.positions;
    out.normals = mesh.normals;
    out.uv0 = mesh.uv0;
    out.tangents = mesh.tangents;
    out.colors = mesh.colors;
    out.joint_indices = mesh.joint_indices;
    out.joint_weights = mesh.joint_weights;
    out.indices = mesh.indices;
    for (const auto& a : mesh.custom_attributes) {
        out.custom_attributes.push_back({a.name, a.components, a.values});
    }
    // Targets keep their order, so a list of weights given by position still matches them.
    for (const auto& t : mesh.morph_targets) {
        out.morph_targets.push_back({t.positions, t.normals});
    }
    return out;
}

ImageData to_image_data(const engine::mesh::Image& image, const engine::mesh::ImageSampler& sampler,
                        bool srgb) {
    ImageData out;
    // A CPU chain whose bytes add up goes level by level; anything else stays one level.
    std::size_t total = 0;
    for (std::uint32_t level = 0; level < image.mip_levels; ++level) {
        const auto size = engine::mesh::level_size(image.width, image.height, level);
        // The size_t operand comes first so that the whole product is computed in that type: 65536
        // x 65536 would already wrap to 0 in 32 bits.
        total += std::size_t{size.width} * size.height * 4;
    }
    // Levels of 4 x 4, 2 x 2 and 1 x 1 need 64 + 16 + 4 = 84 bytes, and only exactly 84 splits the
    // chain. The equality also keeps every iterator below within rgba, the last one ending at its
    // end.
    if (image.mip_levels > 1 && total == image.rgba.size()) {
        std::size_t at = 0;
        for (std::uint32_t level = 0; level < image.mip_levels; ++level) {
            const auto size = engine::mesh::level_size(image.width, image.height, level);
            const std::size_t bytes = std::size_t{size.width} * size.height * 4;
            const auto begin = image.rgba.begin() + static_cast<std::ptrdiff_t>(at);
            out.levels.push_back(
                {size.width, size.height, {begin, begin + static_cast<std::ptrdiff_t>(bytes)}});
            at += bytes;
        }
    } else {
        out.levels.push_back({image.width, image.height, image.rgba});
    }
    out.srgb = srgb;
    // The sampler passed in gives only filters and address modes. Anisotropy and the lod clamps
    // keep the defaults of ImageData unless the image has a sampler of its own.
    out.sampler = {filter_of(sampler.mag_filter), filter_of(sampler.min_filter),
                   filter_of(sampler.mipmap_filter), address_of(sampler.address_u),
                   address_of(sampler.address_v)};
    // The image's own sampler wins over the one passed in. Its filters and clamps replace the
    // values wholesale, but an address mode does so only where it is set: with ClampToEdge passed
    // for both axes and only address_u set to Repeat, u repeats and v still clamps.
    if (const auto& own = image.sampler) {
        out.sampler.mag_filter = filter_of(own->mag_filter);
        out.sampler.min_filter = filter_of(own->min_filter);
        out.sampler.mipmap_filter = filter_of(own->mipmap_filter);
        if (own->address_u) {
            out.sampler.address_u = address_of(*own->address_u);
        }
        if (own->address_v) {
            out.sampler.address_v = address_of(*own->address_v);
        }
        out.sampler.anisotropy = own->anisotropy_clamp;
        out.sampler.lod_min_clamp = own->lod_min_clamp;
        out.sampler.lod_max_clamp = own->lod_max_clamp;
    }
    return out;
}

// The callback runs only for textures that are present, so it must be callable whenever the
// material has one. The other handles keep their defaults.
StandardMaterial to_standard_material(
    const engine::mesh::StandardMaterial& material,
    const std::function<TextureHandle(const engine::mesh::TextureRef&, bool srgb)>& texture) {
    StandardMaterial out;
    out.base_color = material.base_color;
    if (material.base_color_texture) {
        // Base colour and emissive textures hold colours and are asked for as sRGB. The other
        // three hold plain numbers, which an sRGB decode would distort, so they pass false.
        out.base_color_texture = texture(*material.base_color_texture, true);
    }
    out.metallic = material.metallic;
    out.perceptual_roughness = material.perceptual_roughness;
    out.reflectance = material.reflectance;
    if (material.metallic_roughness_texture) {
        out.metallic_roughness_texture = texture(*material.metallic_roughness_texture, false);
    }
    if (material.normal_map_texture) {
        out.normal_map_texture = texture(*material.normal_map_texture, false);
    }
    out.normal_scale = material.normal_scale;
    if (material.occlusion_texture) {
        out.occlusion_texture = texture(*material.occlusion_texture, false);
    }
    out.occlusion_strength = material.occlusion_strength;
    out.emissive = material.emissive;
    out.emissive_exposure_weight = material.emissive_exposure_weight;
    if (material.emissive_texture) {
        out.emissive_texture = texture(*material.emissive_texture, true);
    }
    out.clearcoat = material.clearcoat;
    out.clearcoat_perceptual_roughness = material.clearcoat_perceptual_roughness;
    out.specular_transmission = material.specular_transmission;
    out.ior = material.ior;
    out.thickness = material.thickness;
    switch (material.alpha_mode) {
        case engine::mesh::AlphaMode::Opaque:
            out.alpha_mode = AlphaMode::Opaque;
            break;
        case engine::mesh::AlphaMode::Mask:
            out.alpha_mode = AlphaMode::Mask;
            break;
        case engine::mesh::AlphaMode::Blend:
            out.alpha_mode = AlphaMode::Blend;
            break;
        case engine::mesh::AlphaMode::Add:
            out.alpha_mode = AlphaMode::Add;
            break;
    }
    // Cast by number, unlike the alpha mode above: the enumerators of both CullMode types must
    // keep equal values. The same holds for the opaque render method below.
    out.cull_mode = static_cast<CullMode>(material.cull_mode);
    out.depth_bias = material.depth_bias;
    out.opaque_render_method = static_cast<OpaqueRendererMethod>(material.opaque_render_method);
    out.alpha_cutoff = material.alpha_cutoff;
    out.uv_transform = material.uv_transform;
    out.unlit = material.unlit;
    out.double_sided = material.double_sided;
    out.fog_enabled = material.fog_enabled;
    out.extension_glsl = material.extension_glsl;
    out.extension_values = material.extension_values;
    // Without a toon light the three own-light fields keep their defaults.
    if (material.toon_light) {
        out.has_own_light = true;
        out.own_light_color = material.toon_light->color;
        out.own_light_towards = material.toon_light->towards;
    }
    return out;
}

}  // namespace engine::render
