/*
 * Splits a palette mesh into a water surface and glowing fixtures, then hangs them as child
 * entities on the source that uses the mesh. dress_palette runs the analysis the first time it
 * meets a mesh handle and keeps the outcome in fx.palettes, so later sources with the same mesh
 * skip that work. Fixture triangles stay in memory as soups until one is first drawn, and only
 * then become stored meshes. The water layers share one material held in fx, which prepare_water
 * can create ahead of the first palette together with a warm-up draw.
 */
#include "kovali/environment/city_palette.hpp"

#include <cmath>

#include <engine/render/visibility.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city.hpp"

namespace kovali::city_fx {

namespace mesh = engine::mesh;
using city_glow::GlowClass;
using city_glow::Motion;

namespace {

constexpr std::size_t shimmer_pixels = 128;

double wrap(double x) {
    double w = std::fmod(x, 1.0);
    return w < 0.0 ? w + 1.0 : w;
}

MeshHandle add_soup(city_glow::Soup soup, MeshStore& meshes) {
    return meshes.add(soup_mesh(std::move(soup)));
}

}  // namespace

// Copies the vertex data into the plain vectors that analyze_pal takes and repackages its answer.
// Returns nullopt unless the mesh is a triangle list with positions, normals and UVs. The result
// owns its data and keeps no reference to m.
std::optional<MeshAnalysis> analyze_mesh(const mesh::Mesh& m) {
    if (m.topology != mesh::PrimitiveTopology::TriangleList || m.positions.empty() ||
        m.normals.empty() || m.uv0.empty()) {
        return std::nullopt;
    }
    std::vector<city_glow::Vec3> positions;
    std::vector<city_glow::Vec3> normals;
    std::vector<city_glow::Vec2> uvs;
    positions.reserve(m.positions.size());
    normals.reserve(m.normals.size());
    uvs.reserve(m.uv0.size());
    for (const glm::vec3& v : m.positions) {
        positions.push_back({v.x, v.y, v.z});
    }
    for (const glm::vec3& v : m.normals) {
        normals.push_back({v.x, v.y, v.z});
    }
    for (const glm::vec2& v : m.uv0) {
        uvs.push_back({v.x, v.y});
    }
    std::vector<std::uint32_t> indices = m.indices;
    // A mesh without indices is drawn in vertex order, so counting up from 0 describes the same
    // triangles: six positions become 0 to 5, which is two triangles.
    if (indices.empty()) {
        indices.resize(m.positions.size());
        for (std::uint32_t i = 0; i < indices.size(); ++i) {
            indices[i] = i;
        }
    }
    city_glow::PalAnalysis analysis = city_glow::analyze_pal(positions, normals, uvs, indices);
    MeshAnalysis out;
    out.water = std::move(analysis.water);
    out.fixtures.reserve(analysis.neon.size());
    for (city_glow::NeonFixture& neon : analysis.neon) {
        // Read before the soup is moved out on the next line, while the fixture is still whole.
        const bool small = neon.small();
        out.fixtures.push_back(Fixture{.soup = std::move(neon.soup), .mesh = {}, .small = small});
    }
    return out;
}

// Turns loose triangles into an indexed mesh. Vertices are not merged, so a corner shared by two
// triangles is stored twice.
mesh::Mesh soup_mesh(city_glow::Soup soup) {
    mesh::Mesh m;
    m.topology = mesh::PrimitiveTopology::TriangleList;
    m.positions.reserve(soup.positions.size());
    for (const auto& v : soup.positions) {
        m.positions.emplace_back(v[0], v[1], v[2]);
    }
    for (const auto& v : soup.normals) {
        m.normals.emplace_back(v[0], v[1], v[2]);
    }
    for (const auto& v : soup.uvs) {
        m.uv0.emplace_back(v[0], v[1]);
    }
    // The soup already lists its corners in drawing order, so the index list simply counts up, one
    // entry per position.
    m.indices.resize(m.positions.size());
    for (std::uint32_t i = 0; i < m.indices.size(); ++i) {
        m.indices[i] = i;
    }
    return m;
}

// Builds the water look without any time or hour in it: no glow, full base alpha and no scroll.
// pose_water later overwrites those parts and leaves the rest as set here.
mesh::StandardMaterial water_material(ImageStore& images) {
    mesh::Image shimmer;
    shimmer.width = static_cast<std::uint32_t>(shimmer_pixels);
    shimmer.height = static_cast<std::uint32_t>(shimmer_pixels);
    shimmer.rgba = city_glow::water_shimmer_rgba(shimmer_pixels);
    shimmer.format = mesh::PixelFormat::Rgba8Srgb;
    // Repeat addressing is what lets pose_water slide the UVs without end. With clamped edges the
    // pattern would smear as soon as the offset moved it past the border.
    shimmer.sampler = mesh::SamplerOverride{
        .mag_filter = mesh::Filter::Linear,
        .min_filter = mesh::Filter::Linear,
        .mipmap_filter = mesh::Filter::Nearest,
        .address_u = mesh::AddressMode::Repeat,
        .address_v = mesh::AddressMode::Repeat,
        .address_w = std::nullopt,
        .anisotropy_clamp = 1,
        .lod_min_clamp = 0.0F,
        .lod_max_clamp = 32.0F,
        .compare = std::nullopt,
        .border_color = std::nullopt,
    };
    mesh::StandardMaterial m;
    m.base_color = mesh::srgb(0.88F, 0.97F, 1.0F, 1.0F);
    m.base_color_texture = mesh::TextureRef{
        .image = images.add(std::move(shimmer)), .sampler = mesh::ImageSampler{}, .uv_set = 0};
    m.emissive = glm::vec3(0.0F);
    m.emissive_exposure_weight = 0.0F;
    m.perceptual_roughness = 0.15F;
    m.metallic = 0.0F;
    m.reflectance = 0.5F;
    // Blending is needed for the alpha that pose_water lowers at night to have an effect.
    m.alpha_mode = mesh::AlphaMode::Blend;
    // Together with the disabled culling below, this keeps the surface visible from underneath as
    // well as from above.
    m.double_sided = true;
    m.cull_mode = mesh::CullMode::None;
    m.unlit = false;
    m.fog_enabled = true;
    m.uv_transform = glm::mat3(1.0F);
    m.opaque_render_method = mesh::OpaqueRendererMethod::Auto;
    return m;
}

// Sets the scroll, glow and opacity from the absolute time t and the current hour. Nothing is
// added to the previous pose, so calling it twice with the same input gives the same material.
void pose_water(mesh::StandardMaterial& m, const EnvironmentState& environment, double t) {
    const float hour = environment.hour;
    const bool lighting = environment.atmospheric_lighting;
    m.uv_transform = glm::mat3(1.0F);
    // Column 2 of the matrix holds the UV offset. The product is wrapped as a double before the
    // cast, because a float loses its fine steps once t grows large. At t = 12 the offset is 0.156
    // in u and 0.6 in v. Dropping whole units is invisible since the texture repeats.
    m.uv_transform[2][0] = static_cast<float>(wrap(0.013 * t));
    m.uv_transform[2][1] = static_cast<float>(wrap(-0.2 * t));
    const float gain =
        city_glow::glow_gain(GlowClass::Neon, hour, lighting) * (lighting ? 0.45F : 0.3F);
    m.emissive = glm::vec3(0.1F * gain, 0.85F * gain, 0.72F * gain);
    m.emissive_exposure_weight = 0.0F;
    // Alpha falls as night comes on: a night amount of 0 leaves 1.0 and a night amount of 1 gives
    // 0.55.
    m.base_color = mesh::srgb(0.88F, 0.97F, 1.0F,
                              1.0F - 0.45F * city_glow::night_amount(GlowClass::Neon, hour));
}

// Creates the shared water material on the first call and afterwards returns the stored handle.
// The environment and t matter only to the call that creates it; with a null environment the
// material starts unposed. The returned reference points into fx, so it must not outlive fx or a
// reset of water_material.
const MaterialHandle& ensure_water_material(CityFx& fx, PaletteStores stores,
                                            const EnvironmentState* environment, double t) {
    if (!fx.water_material) {
        mesh::StandardMaterial m = water_material(stores.images);
        if (environment != nullptr) {
            pose_water(m, *environment, t);
        }
        fx.water_material = stores.materials.add(std::move(m));
    }
    return *fx.water_material;
}

mesh::Mesh water_stand_in() {
    // One triangle; a fountain's water mesh has the same vertex attributes.
    city_glow::Soup soup;
    // The corners run counter-clockwise seen from above, which agrees with the upward normals
    // assigned below.
    soup.positions = {{0.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}, {0.0F, 0.0F, -1.0F}};
    soup.normals.assign(3, {0.0F, 1.0F, 0.0F});
    soup.uvs = {{0.0F, 0.0F}, {1.0F, 0.0F}, {0.0F, 1.0F}};
    return soup_mesh(std::move(soup));
}

void prepare_water(engine::ecs::ResMut<CityFx> fx,
                   std::optional<engine::ecs::ResMut<MaterialStore>> materials,
                   std::optional<engine::ecs::ResMut<MeshStore>> meshes,
                   std::optional<engine::ecs::ResMut<ImageStore>> images,
                   std::optional<engine::ecs::Res<EnvironmentState>> environment,
                   std::optional<engine::ecs::Res<engine::time::RealTime>> clock,
                   engine::ecs::ResMut<engine::render::ShaderWarmupDraws> warm) {
    if (!materials || !meshes || !images) {
        return;
    }
    const MaterialHandle& material = ensure_water_material(
        *fx, PaletteStores{**materials, **meshes, **images}, environment ? &**environment : nullptr,
        clock ? (*clock)->elapsed_secs_f64() : 0.0);
    // Drawn as the water layers are: they cast no shadow and receive them.
    warm->draws.push_back(
        {.mesh = (*meshes)->add(water_stand_in()), .material = material, .receives_shadows = true});
}

// Works in three steps: find or build the palette for the mesh, choose the fixtures to draw, then
// spawn a child for each of them and one for the water. Nothing here removes earlier children, so
// dressing the same entity again adds a second set.
void dress_palette(const PaletteSource& source, CityFx& fx, PaletteStores stores,
                   const EnvironmentState& environment, double t, engine::ecs::Commands& commands) {
    auto entry = fx.palettes.find(source.mesh);
    if (entry == fx.palettes.end()) {
        std::optional<Palette> palette;
        if (const mesh::Mesh* m = stores.meshes.get(source.mesh)) {
            if (std::optional<MeshAnalysis> analysis = analyze_mesh(*m)) {
                palette.emplace();
                palette->fixtures = std::move(analysis->fixtures);
                if (analysis->water) {
                    // The analysis holds its own copies, so m is no longer needed by the time the
                    // store is changed here.
                    palette->water = add_soup(std::move(*analysis->water), stores.meshes);
                }
            }
        }
        // An empty result is stored too, which spares an unsuitable mesh from being analysed for
        // each source. The same goes for a mesh not found in the store, so it has to be there
        // before its first source is dressed.
        entry = fx.palettes.emplace(source.mesh, std::move(palette)).first;
    }
    if (!entry->second) {
        return;
    }
    Palette& palette = *entry->second;
    const std::optional<MeshHandle> water = palette.water;

    // Mesh handles and motions are collected first. After this loop nothing refers into
    // fx.palettes any more, so fx.variant is free to change fx.
    std::vector<std::pair<MeshHandle, Motion>> drawn;
    for (std::uint32_t i = 0; i < palette.fixtures.size(); ++i) {
        Fixture& fixture = palette.fixtures[i];
        // The position of the fixture in the list is part of its seed. Reordering or filtering
        // palette.fixtures would therefore change which signs light up and how they move.
        const std::optional<Motion> motion =
            drawn_motion(city_glow::sign_seed(source.key, i, source.position), fixture.small);
        if (!motion) {
            continue;
        }
        // The mesh is uploaded on first use only, so fixtures that no source draws cost no mesh.
        // Later sources reuse the handle.
        if (!fixture.mesh) {
            if (!fixture.soup) {
                continue;
            }
            fixture.mesh = add_soup(std::move(*fixture.soup), stores.meshes);
            // Clearing the optional matters because moving from its content leaves it engaged.
            // From here on the fixture has a mesh and no soup.
            fixture.soup.reset();
        }
        drawn.emplace_back(*fixture.mesh, *motion);
    }
    for (auto& [fixture_mesh, motion] : drawn) {
        // The key joins look and motion, so children that agree in both ask for the same material
        // variant. It is also stored on the child as VariantUser, which ties the child to that
        // variant.
        const VariantKey key{source.look, motion};
        std::optional<MaterialHandle> h =
            fx.variant(key, source.material, source.emissive, source.glow_class, source.high,
                       stores.materials);
        if (!h) {
            continue;
        }
        // The identity transform keeps the fixture exactly where it sat in the palette mesh, since
        // its vertices are still in the coordinates of the parent.
        commands.entity(source.entity)
            .spawn_child(mesh::Mesh3d{std::move(fixture_mesh)}, mesh::MeshMaterial3d{std::move(*h)},
                         VariantUser{key}, engine::render::VisibilityRange{0.0F, fixture_range},
                         engine::render::NotShadowCaster{}, engine::transform::Transform{});
    }
    if (water) {
        commands.entity(source.entity)
            .spawn_child(WaterLayer{}, mesh::Mesh3d{*water},
                         mesh::MeshMaterial3d{ensure_water_material(fx, stores, &environment, t)},
                         engine::render::VisibilityRange{0.0F, water_range},
                         engine::render::NotShadowCaster{}, engine::transform::Transform{});
    }
}

}  // namespace kovali::city_fx
