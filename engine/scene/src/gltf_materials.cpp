/*
 * Converts glTF materials into StandardMaterial assets and glTF sampler settings into ImageSampler
 * values. For each material the factors and extension values are copied first, then its five
 * texture slots are resolved from texture index to image handle plus sampler. Image handles come
 * from the Gltf, so the images must be imported beforehand. Absent textures leave their slot
 * empty, whereas broken references fail the import with the material's index in the message.
 * Handles are appended in document order, which lets meshes look materials up by index.
 */
#include <cmath>

#include <fmt/format.h>

#include "gltf_import.hpp"

namespace engine::scene::detail {
namespace {

// A missing or out-of-range sampler index is no error; it yields the default ImageSampler.
mesh::ImageSampler sampler_of(const tinygltf::Model& model, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.samplers.size()) {
        return {};
    }
    const tinygltf::Sampler& s = model.samplers[static_cast<std::size_t>(index)];
    return gltf_sampler(s.magFilter, s.minFilter, s.wrapS, s.wrapT);
}

// Has three outcomes: an empty optional when the slot is unused (negative index), an error when a
// reference is broken, and otherwise a TextureRef.
std::expected<std::optional<mesh::TextureRef>, std::string> texture(const tinygltf::Model& model,
                                                                    const Gltf& gltf, int index,
                                                                    int uv_set) {
    if (index < 0) {
        return std::nullopt;
    }
    if (static_cast<std::size_t>(index) >= model.textures.size()) {
        return std::unexpected(fmt::format("texture {} does not exist", index));
    }
    const tinygltf::Texture& t = model.textures[static_cast<std::size_t>(index)];
    // The source is checked against the imported handles rather than model.images, since those are
    // what gets indexed below.
    if (t.source < 0 || static_cast<std::size_t>(t.source) >= gltf.images.size()) {
        return std::unexpected(fmt::format("texture {} names no image", index));
    }
    // Meshes are imported with just two UV sets, TEXCOORD_0 and TEXCOORD_1, so a higher set has no
    // data to read.
    if (uv_set < 0 || uv_set > 1) {
        return std::unexpected(fmt::format("texture {} reads UV set {}", index, uv_set));
    }
    return mesh::TextureRef{gltf.images[static_cast<std::size_t>(t.source)],
                            sampler_of(model, t.sampler), static_cast<std::uint32_t>(uv_set)};
}

// Keeps the fallback for a value that is absent or not numeric, which spares callers a check per
// property.
float number(const tinygltf::Value& value, float fallback) {
    return value.IsNumber() ? static_cast<float>(value.GetNumberAsDouble()) : fallback;
}

// KHR_texture_transform of the base colour texture: offset, rotation, scale.
glm::mat3 uv_transform(const tinygltf::ExtensionMap& extensions) {
    auto it = extensions.find("KHR_texture_transform");
    // The identity matrix leaves UVs unchanged when the extension is absent or malformed.
    if (it == extensions.end() || !it->second.IsObject()) {
        return glm::mat3(1.0f);
    }
    const tinygltf::Value& t = it->second;
    glm::vec2 offset(0.0f);
    glm::vec2 scale(1.0f);
    float rotation = number(t.Get("rotation"), 0.0f);
    // An array of the wrong length is ignored as a whole, so the offset stays zero; scale below is
    // treated likewise and stays one.
    if (t.Get("offset").IsArray() && t.Get("offset").ArrayLen() == 2) {
        offset = {number(t.Get("offset").Get(0), 0.0f), number(t.Get("offset").Get(1), 0.0f)};
    }
    if (t.Get("scale").IsArray() && t.Get("scale").ArrayLen() == 2) {
        scale = {number(t.Get("scale").Get(0), 1.0f), number(t.Get("scale").Get(1), 1.0f)};
    }
    float c = std::cos(rotation);
    float s = std::sin(rotation);
    glm::mat3 translate(1.0f);
    // glm matrices are column-major, so index 2 is the third column, where a 2D translation
    // belongs.
    translate[2] = glm::vec3(offset, 1.0f);
    // The arguments run column by column: the first column is (c, -s, 0) and the second (s, c, 0).
    glm::mat3 rotate(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    glm::mat3 scaled(scale.x, 0.0f, 0.0f, 0.0f, scale.y, 0.0f, 0.0f, 0.0f, 1.0f);
    // Applied right to left: scale, then rotate, then translate. With scale (2, 2), no rotation
    // and offset (0.5, 0), the UV (0.25, 0.25) becomes (0.5, 0.5) and then (1.0, 0.5).
    return translate * rotate * scaled;
}

std::expected<mesh::StandardMaterial, std::string> material(const tinygltf::Model& model,
                                                            const Gltf& gltf,
                                                            const tinygltf::Material& m) {
    mesh::StandardMaterial out;
    const auto& pbr = m.pbrMetallicRoughness;
    // A factor with an unexpected number of entries is ignored and the StandardMaterial default
    // remains; the emissive factor follows the same rule.
    if (pbr.baseColorFactor.size() == 4) {
        out.base_color = glm::vec4(pbr.baseColorFactor[0], pbr.baseColorFactor[1],
                                   pbr.baseColorFactor[2], pbr.baseColorFactor[3]);
    }
    out.metallic = static_cast<float>(pbr.metallicFactor);
    out.perceptual_roughness = static_cast<float>(pbr.roughnessFactor);
    if (m.emissiveFactor.size() == 3) {
        out.emissive = glm::vec3(m.emissiveFactor[0], m.emissiveFactor[1], m.emissiveFactor[2]);
    }
    // Multiplies the colour set just above, so it has to come after it: a factor of 0.5 with
    // strength 4 gives 2.0, which may exceed one.
    if (auto it = m.extensions.find("KHR_materials_emissive_strength"); it != m.extensions.end()) {
        out.emissive *= number(it->second.Get("emissiveStrength"), 1.0f);
    }
    // The mere presence of this extension is the flag; it has no value to read.
    out.unlit = m.extensions.contains("KHR_materials_unlit");
    if (auto it = m.extensions.find("KHR_materials_transmission"); it != m.extensions.end()) {
        out.specular_transmission = number(it->second.Get("transmissionFactor"), 0.0f);
    }
    if (auto it = m.extensions.find("KHR_materials_ior"); it != m.extensions.end()) {
        out.ior = number(it->second.Get("ior"), 1.5f);
    }
    if (auto it = m.extensions.find("KHR_materials_volume"); it != m.extensions.end()) {
        out.thickness = number(it->second.Get("thicknessFactor"), 0.0f);
    }
    out.double_sided = m.doubleSided;
    out.alpha_cutoff = static_cast<float>(m.alphaCutoff);
    // Any string other than BLEND or MASK is treated as opaque, the glTF default.
    out.alpha_mode = m.alphaMode == "BLEND"  ? mesh::AlphaMode::Blend
                     : m.alphaMode == "MASK" ? mesh::AlphaMode::Mask
                                             : mesh::AlphaMode::Opaque;
    out.normal_scale = static_cast<float>(m.normalTexture.scale);
    out.occlusion_strength = static_cast<float>(m.occlusionTexture.strength);
    out.uv_transform = uv_transform(pbr.baseColorTexture.extensions);
    // Pairs a destination in the material with its glTF texture reference, so that one loop
    // resolves and error-checks all five slots alike.
    struct Slot {
        std::optional<mesh::TextureRef>* target;
        int index;
        int uv_set;
    };
    for (Slot slot :
         {Slot{&out.base_color_texture, pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord},
          Slot{&out.metallic_roughness_texture, pbr.metallicRoughnessTexture.index,
               pbr.metallicRoughnessTexture.texCoord},
          Slot{&out.normal_map_texture, m.normalTexture.index, m.normalTexture.texCoord},
          Slot{&out.occlusion_texture, m.occlusionTexture.index, m.occlusionTexture.texCoord},
          Slot{&out.emissive_texture, m.emissiveTexture.index, m.emissiveTexture.texCoord}}) {
        auto ref = texture(model, gltf, slot.index, slot.uv_set);
        if (!ref) {
            return std::unexpected(ref.error());
        }
        *slot.target = std::move(*ref);
    }
    return out;
}

}  // namespace

std::expected<void, std::string> import_materials(const tinygltf::Model& model,
                                                  asset::LoadContext& context, Gltf& out) {
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        // Reads the image handles from out while the materials list is still growing; the two do
        // not depend on each other.
        auto m = material(model, out, model.materials[i]);
        if (!m) {
            return std::unexpected(fmt::format("material {}: {}", i, m.error()));
        }
        auto handle = context.add_labeled_asset(fmt::format("Material{}", i), std::move(*m));
        // The name map copies the handle, so this must precede the move into the list. Unnamed
        // materials are reachable by index.
        if (!model.materials[i].name.empty()) {
            out.named_materials.emplace(model.materials[i].name, handle);
        }
        out.materials.push_back(std::move(handle));
    }
    return {};
}

}  // namespace engine::scene::detail

namespace engine::scene {

// Starts from a default ImageSampler and writes just the fields a glTF constant calls for. Unset
// or unknown constants change no filter, so the defaults of ImageSampler decide the result there.
mesh::ImageSampler gltf_sampler(int mag_filter, int min_filter, int wrap_s, int wrap_t) {
    mesh::ImageSampler out;
    if (mag_filter == TINYGLTF_TEXTURE_FILTER_NEAREST) {
        out.mag_filter = mesh::Filter::Nearest;
    }
    switch (min_filter) {
        case TINYGLTF_TEXTURE_FILTER_NEAREST:
            out.min_filter = mesh::Filter::Nearest;
            out.mipmaps = false;
            break;
        // Plain LINEAR and NEAREST sample the base level alone, which is why these two cases
        // switch mipmaps off.
        case TINYGLTF_TEXTURE_FILTER_LINEAR:
            out.mipmaps = false;
            break;
        case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
            out.min_filter = mesh::Filter::Nearest;
            out.mipmap_filter = mesh::Filter::Nearest;
            break;
        case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST:
            out.mipmap_filter = mesh::Filter::Nearest;
            break;
        case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR:
            out.min_filter = mesh::Filter::Nearest;
            break;
        // LINEAR_MIPMAP_LINEAR lands here as well and keeps the default filters with mipmaps.
        default:
            break;
    }
    auto wrap = [](int mode) {
        switch (mode) {
            case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE:
                return mesh::AddressMode::ClampToEdge;
            case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT:
                return mesh::AddressMode::MirroredRepeat;
            // Covers REPEAT, which is the glTF default, and any unknown mode.
            default:
                return mesh::AddressMode::Repeat;
        }
    };
    out.address_u = wrap(wrap_s);
    out.address_v = wrap(wrap_t);
    return out;
}

}  // namespace engine::scene
