/*
 * Gives untextured building materials generated surface maps, and gives their meshes the tangents
 * that normal mapping needs. `make_maps` runs at startup and stores four shared textures in
 * `DetailMaps`; `apply` runs on updates, returns at once while that resource is absent, and picks
 * materials by name through `detail_kind`. `Detailed` remembers which materials and meshes have
 * been met, so entities that share one do not repeat the work. Materials are changed straight
 * away, while meshes wait in a queue that `apply` drains by at most `tangent_budget` entries a
 * run.
 */
#include "kovali/city/surface_detail.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <engine/ecs/system.hpp>
#include <engine/log/log.hpp>
#include <engine/render/mesh_data.hpp>

#include "kovali/city/detail_maps.hpp"
#include "kovali/city/generate_mips.hpp"

namespace kovali::surface_detail {

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;

// Goes both to the generators and into the image's width and height, so the byte count, 512 x 512
// x 4 = 1,048,576, agrees with the stated size.
constexpr std::uint32_t map_size = 512;
// A ceiling rather than a fixed value: `apply` keeps a material's own roughness when it is lower.
constexpr float glass_roughness = 0.12F;
constexpr float glass_reflectance = 0.6F;

struct Named {
    std::string_view name;
    DetailKind kind;
};
constexpr std::array<Named, 5> kinds{{
    {"NTD_trim", DetailKind::Panel},
    {"NTD_cyan", DetailKind::Panel},
    {"NTD_amber", DetailKind::Panel},
    {"NTD_brass", DetailKind::Panel},
    {"NTD_window_dark", DetailKind::Glass},
}};

// Counts at which a line reports progress, so a city's worth of materials logs a handful.
bool reported(std::uint64_t count) {
    // Equality is enough because the caller raises the count by one each time; after 1024 no
    // further line appears.
    return count == 1 || count == 16 || count == 128 || count == 1024;
}

// Set 0 is the one `add_tangents` builds from, so the normal map and the tangents follow the same
// coordinates.
mesh::TextureRef texture(const engine::asset::Handle<mesh::Image>& image) {
    return mesh::TextureRef{.image = image, .sampler = {}, .uv_set = 0};
}

// Gives a mesh tangents from its positions, normals and first texture coordinates; a mesh whose
// triangles or attributes do not line up keeps none.
void add_tangents(mesh::Mesh& m) {
    const std::size_t n = m.positions.size();
    if (m.topology != mesh::PrimitiveTopology::TriangleList || m.normals.size() != n ||
        m.uv0.size() != n) {
        return;
    }
    m.tangents = engine::render::generate_tangents(m.positions, m.normals, m.uv0, m.indices);
}

}  // namespace

// Names must match a table entry in full; a longer name that merely begins with one gives an empty
// result.
std::optional<DetailKind> detail_kind(std::string_view material_name) {
    for (const Named& named : kinds) {
        if (named.name == material_name) {
            return named.kind;
        }
    }
    return std::nullopt;
}

// Wraps generated pixels in an image and stores it. `rgba` must hold map_size x map_size x 4
// bytes. `srgb` must agree with how they were encoded: true for the two gamma-encoded tones, false
// for normals and finish, whose bytes are plain numbers that a colour decode would distort.
engine::asset::Handle<mesh::Image> map(engine::asset::Assets<mesh::Image>& images,
                                       std::vector<std::uint8_t> rgba, bool srgb) {
    mesh::Image image;
    image.width = map_size;
    image.height = map_size;
    image.rgba = std::move(rgba);
    image.format = srgb ? mesh::PixelFormat::Rgba8Srgb : mesh::PixelFormat::Rgba8Unorm;
    // A 512-pixel square always gets its ten levels.
    (void)city_textures::generate_mips(image);
    // Repeat on u and v lets the tileable maps run across a wall of any size. The upper level
    // clamp of 32 lies far beyond the last level, 9, so it cuts nothing off.
    image.sampler = mesh::SamplerOverride{.mag_filter = mesh::Filter::Linear,
                                          .min_filter = mesh::Filter::Linear,
                                          .mipmap_filter = mesh::Filter::Linear,
                                          .address_u = mesh::AddressMode::Repeat,
                                          .address_v = mesh::AddressMode::Repeat,
                                          .address_w = mesh::AddressMode::ClampToEdge,
                                          .anisotropy_clamp = 8,
                                          .lod_min_clamp = 0.0F,
                                          .lod_max_clamp = 32.0F,
                                          .compare = std::nullopt,
                                          .border_color = std::nullopt};
    return images.add(std::move(image));
}

void make_maps(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<mesh::Image>> images) {
    auto tone = map(*images, panel_tone(map_size), true);
    auto normal = map(*images, panel_normal(map_size), false);
    auto finish = map(*images, panel_finish(map_size), false);
    auto glass = map(*images, glass_tone(map_size), true);
    commands.insert_resource(DetailMaps{.panel_tone = std::move(tone),
                                        .panel_normal = std::move(normal),
                                        .panel_finish = std::move(finish),
                                        .glass_tone = std::move(glass)});
}

void apply(std::optional<ecs::Res<DetailMaps>> maps, ecs::ResMut<Detailed> detailed,
           NewMeshes added, ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials,
           ecs::ResMut<engine::asset::Assets<mesh::Mesh>> meshes) {
    if (!maps) {
        return;
    }
    const DetailMaps& m = **maps;
    for (const auto [mesh3d, material3d, name] : added) {
        const auto kind = detail_kind(name.name);
        if (!kind) {
            continue;
        }
        const auto id = material3d.material.id();
        // The id is recorded before the checks below, so a material that is missing or already
        // textured is not looked at again.
        if (detailed->seen_materials.insert(id).second) {
            mesh::StandardMaterial* material = materials->get_mut(id);
            // A material with its own base colour or normal map keeps its look.
            if (material != nullptr && !material->base_color_texture &&
                !material->normal_map_texture) {
                if (*kind == DetailKind::Panel) {
                    material->base_color_texture = texture(m.panel_tone);
                    material->normal_map_texture = texture(m.panel_normal);
                    material->metallic_roughness_texture = texture(m.panel_finish);
                } else {
                    material->base_color_texture = texture(m.glass_tone);
                    // A roughness of 0.5 drops to 0.12, while 0.05 stays as it is.
                    material->perceptual_roughness =
                        std::min(material->perceptual_roughness, glass_roughness);
                    material->reflectance = glass_reflectance;
                }
                const std::uint64_t count = ++detailed->materials;
                if (reported(count)) {
                    engine::log::info("surface_detail", "SURFACE_DETAIL materials={} last={}",
                                      count, name.name);
                }
            }
        }
        // Glass gets no normal map, so only panel meshes need tangents. They are queued whether or
        // not the material was changed above.
        if (*kind == DetailKind::Panel) {
            const auto mesh_id = mesh3d.mesh.id();
            if (detailed->seen_meshes.insert(mesh_id).second) {
                detailed->pending_meshes.push_back(mesh_id);
            }
        }
    }

    for (int taken = 0; taken < tangent_budget && !detailed->pending_meshes.empty(); ++taken) {
        const auto id = detailed->pending_meshes.back();
        detailed->pending_meshes.pop_back();
        const mesh::Mesh* found = meshes->get(id);
        // Tangents that came with the mesh are kept, and without normals or texture coordinates
        // none can be made. Such entries still use up a place in the budget.
        if (found == nullptr || !found->tangents.empty() || found->uv0.empty() ||
            found->normals.empty()) {
            continue;
        }
        // Taken for writing only now: that reports the mesh modified, so it is uploaded again.
        add_tangents(*meshes->get_mut(id));
    }
}

void SurfaceDetailPlugin::build(engine::app::App& app) {
    // Keeps a `Detailed` that was put in place before the plugin was built.
    if (app.world().get_resource<Detailed>() == nullptr) {
        app.insert_resource(Detailed{});
    }
    app.add_systems(engine::app::Startup, ecs::system<&make_maps>().in_set<SurfaceDetailSet>());
    app.add_systems(engine::app::Update, ecs::system<&apply>().in_set<SurfaceDetailSet>());
}

}  // namespace kovali::surface_detail
