// MToon is a toon shader: a lit and a shade colour split by a soft ramp, rim light, matcap and
// outlines. The standard material has none of those; MToon maps to a matte, non-metallic surface
// (roughness 1) with MToon's lit colour and texture, alpha mode and cutoff, culling, emission and
// normal map. The shade colour, ramp, rim, matcap and outline settings are not used, and the
// main texture's tiling and offset (_MainTex) become the UV transform of every texture.
#include "mtoon_material.hpp"

#include <fmt/format.h>

namespace engine::vrm::detail {
namespace {

enum class Shader { MToon, UnlitOpaque, UnlitCutout, UnlitBlend, Other };

Shader shader_of(const std::string& name) {
    if (name == "VRM/MToon")
        return Shader::MToon;
    if (name == "VRM/UnlitTexture")
        return Shader::UnlitOpaque;
    if (name == "VRM/UnlitCutout")
        return Shader::UnlitCutout;
    if (name == "VRM/UnlitTransparent" || name == "VRM/UnlitTransparentZWrite")
        return Shader::UnlitBlend;
    return Shader::Other;
}

float float_property(const MaterialProperties& p, const std::string& key, float fallback) {
    auto it = p.floats.find(key);
    return it == p.floats.end() ? fallback : it->second;
}

// A vector property of at least `size` components, else the fallback.
glm::vec4 vector_property(const MaterialProperties& p, const std::string& key, std::size_t size,
                          glm::vec4 fallback) {
    auto it = p.vectors.find(key);
    if (it == p.vectors.end() || it->second.size() < size) {
        return fallback;
    }
    glm::vec4 out = fallback;
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        out[static_cast<glm::length_t>(i)] = it->second[i];
    }
    return out;
}

std::expected<std::optional<mesh::TextureRef>, std::string> texture_property(
    const MaterialProperties& p, const std::string& key, const std::vector<TextureSlot>& textures,
    const scene::Gltf& gltf) {
    auto it = p.textures.find(key);
    if (it == p.textures.end()) {
        return std::nullopt;
    }
    if (it->second >= textures.size()) {
        return std::unexpected(
            fmt::format("{} names texture {}, which does not exist", key, it->second));
    }
    const TextureSlot& slot = textures[it->second];
    if (!slot.image || *slot.image >= gltf.images.size()) {
        return std::unexpected(fmt::format("{}: texture {} has no image", key, it->second));
    }
    return mesh::TextureRef{gltf.images[*slot.image], slot.sampler, 0};
}

// Unity's texture offset and tiling as VRM writes them (offset x, offset y, scale x, scale y),
// with Unity's upward V turned into glTF's downward V.
glm::mat3 uv_transform(glm::vec4 st) {
    const glm::vec2 offset(st.x, st.y);
    const glm::vec2 scale(st.z, st.w);
    glm::mat3 out(1.0f);
    out[0][0] = scale.x;
    out[1][1] = scale.y;
    out[2] = glm::vec3(offset.x, 1.0f - scale.y - offset.y, 1.0f);
    return out;
}

}  // namespace

std::expected<std::optional<mesh::StandardMaterial>, std::string> vrm_material(
    const MaterialProperties& p, const std::vector<TextureSlot>& textures,
    const scene::Gltf& gltf) {
    const Shader shader = shader_of(p.shader);
    if (shader == Shader::Other) {
        return std::nullopt;
    }
    mesh::StandardMaterial m;
    m.metallic = 0.0f;
    m.perceptual_roughness = 1.0f;
    m.unlit = shader != Shader::MToon;
    // Colours of VRM 0.x material properties are sRGB, except the HDR emission colour.
    const glm::vec4 color = vector_property(p, "_Color", 3, glm::vec4(1.0f));
    m.base_color = mesh::srgb(color.r, color.g, color.b, color.a);
    m.uv_transform = uv_transform(vector_property(p, "_MainTex", 4, glm::vec4(0, 0, 1, 1)));
    m.alpha_cutoff = float_property(p, "_Cutoff", 0.5f);

    switch (shader) {
        case Shader::UnlitCutout:
            m.alpha_mode = mesh::AlphaMode::Mask;
            break;
        case Shader::UnlitBlend:
            m.alpha_mode = mesh::AlphaMode::Blend;
            break;
        case Shader::MToon: {
            // _BlendMode: 0 opaque, 1 cutout, 2 transparent, 3 transparent with depth writes.
            const float blend = float_property(p, "_BlendMode", 0.0f);
            m.alpha_mode = blend >= 2.0f   ? mesh::AlphaMode::Blend
                           : blend >= 1.0f ? mesh::AlphaMode::Mask
                                           : mesh::AlphaMode::Opaque;
            // _CullMode: 0 off, 1 front, 2 back. Front culling is drawn as back culling.
            m.double_sided = float_property(p, "_CullMode", 2.0f) == 0.0f;
            m.emissive = glm::vec3(vector_property(p, "_EmissionColor", 3, glm::vec4(0.0f)));
            m.normal_scale = float_property(p, "_BumpScale", 1.0f);
            // Lit by the sun until a feature gives a copy a light of its own.
            m.toon_light = mesh::ToonLight{};
            break;
        }
        default:
            break;
    }

    struct Slot {
        const char* key;
        std::optional<mesh::TextureRef>* target;
    };
    std::vector<Slot> slots{{"_MainTex", &m.base_color_texture}};
    if (shader == Shader::MToon) {
        slots.push_back({"_EmissionMap", &m.emissive_texture});
        slots.push_back({"_BumpMap", &m.normal_map_texture});
    }
    for (const Slot& slot : slots) {
        auto ref = texture_property(p, slot.key, textures, gltf);
        if (!ref) {
            return std::unexpected(ref.error());
        }
        *slot.target = std::move(*ref);
    }
    return m;
}

}  // namespace engine::vrm::detail
