/*
 * Makes the stage's textures, meshes and materials in code. At setup the meshes and three grey
 * textures go into the engine's stores, and their handles are kept in one shared resource.
 * Materials are built later, on first use of a key, and point at those textures, so the textures
 * must be in place first. The textures hold only brightness; the colour comes from the material's
 * emissive factor.
 */
#include "kovali/shows/show_assets.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <engine/mesh/shapes.hpp>

namespace kovali::show_visuals {

namespace {

namespace mesh = engine::mesh;

// The grey byte at distance d from the nearest edge.
std::uint8_t grey(Texture texture, float d) {
    float g = 0.0F;
    switch (texture) {
        case Texture::Frame:
            // Solid white up to 0.035, then a faint halo that reaches zero at 0.09. At 0.05 it
            // gives 0.2, which is byte 51.
            g = d < 0.035F ? 1.0F : std::min(1.0F, std::max(0.09F - d, 0.0F) * 5.0F);
            break;
        case Texture::Panel:
            // A white rim, a glow falling from 0.33 to the base of 0.12, and a thin inner line of
            // 0.45 between 0.2 and 0.225.
            if (d < 0.05F)
                g = 1.0F;
            else if (d < 0.2F)
                g = 0.12F + std::max(0.12F - d, 0.0F) * 3.0F;
            else
                g = d < 0.225F ? 0.45F : 0.12F;
            break;
        case Texture::Grid:
            // The grid gives its bytes directly and skips the scaling below.
            return d < 0.03F ? 229 : 5;
    }
    // The clamp keeps the cast in range, and the cast cuts off the fraction: 0.45 becomes 114.
    return static_cast<std::uint8_t>(std::clamp(g * 255.0F, 0.0F, 255.0F));
}

// Repeated, linearly filtered, and sampled from the top level only.
mesh::TextureRef texture_ref(const engine::asset::Handle<mesh::Image>& image) {
    mesh::TextureRef ref;
    ref.image = image;
    ref.sampler.mag_filter = mesh::Filter::Linear;
    ref.sampler.min_filter = mesh::Filter::Linear;
    ref.sampler.mipmaps = false;
    // Repeat is needed by the grid look, whose UV scale runs past 1.
    ref.sampler.address_u = mesh::AddressMode::Repeat;
    ref.sampler.address_v = mesh::AddressMode::Repeat;
    return ref;
}

// Unpacks a 0xRRGGBB colour and drops the alpha that mesh::srgb returns.
glm::vec3 linear(std::uint32_t color) {
    const glm::vec4 c = mesh::srgb(static_cast<float>((color >> 16) & 0xFF) / 255.0F,
                                   static_cast<float>((color >> 8) & 0xFF) / 255.0F,
                                   static_cast<float>(color & 0xFF) / 255.0F);
    return {c.r, c.g, c.b};
}

}  // namespace

std::vector<std::uint8_t> texture_greys(Texture texture) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{texture_size} * texture_size);
    for (std::uint32_t j = 0; j < texture_size; ++j) {
        for (std::uint32_t i = 0; i < texture_size; ++i) {
            // Samples at texel centres, which keeps the pattern symmetric: with n texels the first
            // lies at 0.5/n and the last at 1 - 0.5/n. The distance to the nearest edge is
            // therefore above 0 and at most 0.5.
            const float u = (static_cast<float>(i) + 0.5F) / static_cast<float>(texture_size);
            const float v = (static_cast<float>(j) + 0.5F) / static_cast<float>(texture_size);
            const float d = std::min({u, 1.0F - u, v, 1.0F - v});
            out.push_back(grey(texture, d));
        }
    }
    return out;
}

mesh::Image texture_image(Texture texture) {
    mesh::Image image;
    image.width = texture_size;
    image.height = texture_size;
    // The greys are stored as sRGB, so they are darker in linear light: byte 114 samples as about
    // 0.17.
    image.format = mesh::PixelFormat::Rgba8Srgb;
    for (const std::uint8_t g : texture_greys(texture))
        image.rgba.insert(image.rgba.end(), {g, g, g, 255});
    mesh::SamplerOverride sampler;
    sampler.mag_filter = mesh::Filter::Linear;
    sampler.min_filter = mesh::Filter::Linear;
    sampler.address_u = mesh::AddressMode::Repeat;
    sampler.address_v = mesh::AddressMode::Repeat;
    // No mips: the top level alone is ever sampled.
    sampler.lod_max_clamp = 0.0F;
    image.sampler = sampler;
    return image;
}

mesh::Mesh stage_mesh(MeshKind kind) {
    namespace shapes = mesh::shapes;
    switch (kind) {
        case MeshKind::Cube:
            return shapes::cuboid(glm::vec3(0.5F));
        case MeshKind::Sphere:
            return shapes::uv_sphere(1.0F, 24, 12);
        case MeshKind::Icosahedron:
            return shapes::icosahedron(1.0F);
        case MeshKind::Cylinder:
            return shapes::cylinder(1.0F, 2.0F, 28, 1, true);
        case MeshKind::ThinTorus:
            return shapes::torus(1.0F, 0.035F, 6, 64);
        case MeshKind::Torus:
            return shapes::torus(0.95F, 0.05F, 10, 48);
        // The cone is returned after the switch, so every path returns a mesh.
        case MeshKind::Cone:
            break;
    }
    return shapes::cone(1.0F, 2.0F, 20);
}

mesh::StandardMaterial build_material(const MatKey& key, const ShowAssets& assets) {
    const glm::vec3 cl = linear(key.color);
    const float r = static_cast<float>((key.color >> 16) & 0xFF) / 255.0F;
    const float g = static_cast<float>((key.color >> 8) & 0xFF) / 255.0F;
    const float b = static_cast<float>(key.color & 0xFF) / 255.0F;
    // The key holds small whole numbers so that it can be compared exactly: emissive counts
    // quarters and alpha tenths. Emissive 12 means 3.0 and alpha 10 means 1.0.
    const float e = static_cast<float>(key.emissive) / 4.0F;
    const float a = static_cast<float>(key.alpha) / 10.0F;
    // The constant part keeps a black key colour from giving a fully black surface.
    const glm::vec3 dark = cl * 0.035F + glm::vec3(0.012F, 0.016F, 0.024F);
    // The glow fades with alpha but not below a fifth. Emissive 4 with alpha 1 gives 2.4 * 1.0 *
    // 0.2 = 0.48.
    const float k = 2.4F * e * std::max(a, 0.2F);
    // Alpha 10 is opaque and 9 already blends; the threshold leaves room for float rounding.
    const mesh::AlphaMode translucent =
        a < 0.999F ? mesh::AlphaMode::Blend : mesh::AlphaMode::Opaque;

    mesh::StandardMaterial m;
    const auto set = [&m](float roughness, float metallic, float reflectance) {
        m.perceptual_roughness = roughness;
        m.metallic = metallic;
        m.reflectance = reflectance;
    };
    switch (key.look) {
        case Look::Framed:
        case Look::Panel:
            m.base_color = glm::vec4(dark, a);
            // The emissive colour is multiplied by the grey texture, so the rim shines and the
            // middle stays dark.
            m.emissive = cl * k;
            m.emissive_texture =
                texture_ref(key.look == Look::Framed ? assets.frame : assets.panel);
            set(0.32F, 0.75F, 0.6F);
            m.alpha_mode = translucent;
            break;
        case Look::Grid: {
            m.base_color = glm::vec4(0.01F, 0.014F, 0.02F, 1.0F);
            m.emissive = cl * (1.1F * e);
            m.emissive_texture = texture_ref(assets.grid);
            // A count of 0 is raised to 1, since a zero scale would collapse that UV axis to a
            // single texel line. The matrix then repeats the texture tx by tz times over the mesh.
            const float tx = static_cast<float>(std::max<std::uint8_t>(key.tiles_x, 1));
            const float tz = static_cast<float>(std::max<std::uint8_t>(key.tiles_z, 1));
            m.uv_transform = glm::mat3(tx, 0.0F, 0.0F, 0.0F, tz, 0.0F, 0.0F, 0.0F, 1.0F);
            set(0.22F, 0.8F, 0.7F);
            break;
        }
        case Look::Plain:
            m.base_color = mesh::srgb(r, g, b, a);
            m.emissive = cl * (2.2F * e);
            set(0.4F, 0.1F, 0.5F);
            m.alpha_mode = translucent;
            break;
        case Look::Glow:
            // Added light has no opacity to speak of, so alpha is folded into the colour and the
            // alpha channel stays at 1.
            m.base_color = glm::vec4(cl * e * a, 1.0F);
            set(0.5F, 0.0F, 0.5F);
            m.alpha_mode = mesh::AlphaMode::Add;
            m.unlit = true;
            m.cull_mode = mesh::CullMode::None;
            break;
        case Look::Wash:
            // The floor of 0.5 keeps a wash visible even when its emissive is 0.
            m.base_color = glm::vec4(cl * std::max(e, 0.5F), a);
            set(0.5F, 0.0F, 0.5F);
            m.alpha_mode = mesh::AlphaMode::Blend;
            m.unlit = true;
            m.cull_mode = mesh::CullMode::None;
            break;
        case Look::Glass:
            // Glass stays see-through at any key alpha from 0 to 10: the result runs from 0.16 to
            // 0.46.
            m.base_color = mesh::srgb(r, g, b, 0.3F * a + 0.16F);
            m.emissive = cl * k;
            m.emissive_texture = texture_ref(assets.frame);
            set(0.08F, 0.75F, 0.6F);
            m.alpha_mode = mesh::AlphaMode::Blend;
            break;
        case Look::Metal:
            m.base_color = glm::vec4(dark, a);
            set(0.3F, 0.85F, 0.5F);
            break;
    }
    return m;
}

engine::asset::Handle<mesh::StandardMaterial> material(const MatKey& key, ShowAssets& assets,
                                                       MaterialStore& store) {
    // Equal keys share one material, so asking again costs only a lookup. Nothing here removes
    // entries, so the map grows with the number of distinct keys.
    if (const auto it = assets.materials.find(key); it != assets.materials.end())
        return it->second;
    auto handle = store.add(build_material(key, assets));
    assets.materials.emplace(key, handle);
    return handle;
}

ShowAssets build_assets(MeshStore& meshes, ImageStore& images) {
    ShowAssets assets;
    // The index is cast to the enum, so the MeshKind values must run from 0 to mesh_kinds - 1
    // without gaps.
    for (std::size_t i = 0; i < mesh_kinds; ++i)
        assets.meshes[i] = meshes.add(stage_mesh(static_cast<MeshKind>(i)));
    assets.frame = images.add(texture_image(Texture::Frame));
    assets.panel = images.add(texture_image(Texture::Panel));
    assets.grid = images.add(texture_image(Texture::Grid));
    return assets;
}

void setup(engine::ecs::Commands commands, engine::ecs::ResMut<MeshStore> meshes,
           engine::ecs::ResMut<ImageStore> images) {
    // Publishes the handles as the resource that draw_stage and spawn_fx take.
    commands.insert_resource(build_assets(*meshes, *images));
}

}  // namespace kovali::show_visuals
