/*
 * Creates the entities that stand for the city apart from its detail scenes: box proxies, the
 * ground plane and street lights. Each spawner records the new entity's bits in CityStream under
 * the object's id, or in city.ground, and those records are what later passes use to find, count
 * and despawn it. Meshes and materials that can be shared are kept in CityAssets and created on
 * first use. The proxy and light spawners read the current plan and need city.index to be set.
 */
#include "kovali/city/city_spawns.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/shapes.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/generate_mips.hpp"
#include "kovali/city/proxy_boxes.hpp"
#include "kovali/city/textures.hpp"
#include "kovali/world/world.hpp"

namespace city_stream {

namespace {

namespace mesh = engine::mesh;
namespace render = engine::render;
using engine::transform::Transform;

constexpr glm::vec3 ground_tint{0.93f, 0.95f, 0.94f};
constexpr float ground_roughness = 0.95f;
// Slightly below zero, so that surfaces lying at y = 0 are not coplanar with the ground and do not
// flicker against it.
constexpr float ground_height = -0.01f;

// Builds the pixels first, then the mip chain from them, then the sampler. Repeat addressing on U
// and V is required because ground_material scales the coordinates far enough to tile the image.
mesh::Image paving_image() {
    mesh::Image image;
    image.width = static_cast<std::uint32_t>(paving_pixels);
    image.height = static_cast<std::uint32_t>(paving_pixels);
    image.rgba = kovali::city_glow::paving_rgba(paving_pixels);
    image.format = mesh::PixelFormat::Rgba8Srgb;
    // A failed chain leaves level 0, which the GPU completes itself.
    (void)kovali::city_textures::generate_mips(image);
    image.sampler = mesh::SamplerOverride{
        .mag_filter = mesh::Filter::Linear,
        .min_filter = mesh::Filter::Linear,
        .mipmap_filter = mesh::Filter::Linear,
        .address_u = mesh::AddressMode::Repeat,
        .address_v = mesh::AddressMode::Repeat,
        .address_w = mesh::AddressMode::ClampToEdge,
        .anisotropy_clamp = 8,
        .lod_min_clamp = 0.0f,
        .lod_max_clamp = 32.0f,
        .compare = std::nullopt,
        .border_color = std::nullopt,
    };
    return image;
}

}  // namespace

// A turn about the Y axis in steps of 90 degrees. glm takes w first and quaternions use half the
// angle: yaw_quarters = 1 gives an angle of pi/2, so w and y are both cos(pi/4) = sin(pi/4), about
// 0.707.
glm::quat yaw_rotation(std::uint8_t yaw_quarters) {
    const float angle = static_cast<float>(yaw_quarters) * std::numbers::pi_v<float> / 2.0f;
    return glm::quat(std::cos(angle / 2.0f), 0.0f, std::sin(angle / 2.0f), 0.0f);
}

// Picks the facade material for large, non-roof boxes of buildings and the plain colour material
// for the rest. A null facade_look turns facades off altogether.
MaterialHandle box_material(CityAssets& assets,
                            engine::asset::Assets<mesh::StandardMaterial>& materials,
                            const ProxyBox& box, bool building,
                            const kovali::facade::Facade* facade_look) {
    // Extents are halves, hence the doubling. Width is the longer horizontal side, so a box with
    // half extents 1 in x and 6 in z is tested as 12 wide, not 2.
    const bool facade = facade_look != nullptr && building && !box.roof &&
                        2.0f * box.half_extents.y >= facade_min_height &&
                        2.0f * std::max(box.half_extents.x, box.half_extents.z) >= facade_min_width;
    if (!facade) {
        return assets.material(materials, box.color);
    }
    // Facade materials are shared by colour key, so facade_look matters only when a key is first
    // seen. A change of look after that has to be written into the stored materials, as
    // follow_the_hour does.
    const ColorKey key = color_key(box.color);
    if (auto found = assets.facade_materials.find(key); found != assets.facade_materials.end()) {
        return found->second;
    }
    MaterialHandle handle = materials.add(kovali::facade::facade_material(box.color, *facade_look));
    assets.facade_materials.emplace(key, handle);
    return handle;
}

void spawn_proxies(engine::ecs::Commands& commands, CityStream& city, CityAssets& assets,
                   MeshStores stores, const kovali::facade::Facade* facade_look) {
    if (!assets.cube_mesh) {
        // The cube has half extents of 0.5 and so sides of 1, which lets a box's full size serve
        // directly as its scale: half extents (3, 5, 2) become a scale of (6, 10, 4).
        assets.cube_mesh = stores.meshes.add(mesh::shapes::cuboid(glm::vec3(0.5f)));
    }
    const std::vector<std::uint32_t> pending = city.pending_proxy_ids();
    // The cap counts ids looked at, not proxies spawned, so skipped objects use it up as well and
    // the work per frame stays bounded.
    const std::size_t examined = std::min(pending.size(), proxies_examined_per_frame);
    for (std::size_t i = 0; i < examined; ++i) {
        const std::uint32_t id = pending[i];
        const city_scheduler::CityObject* object = city.index->object(id);
        if (object == nullptr || !city.has_room(object->kind, true)) {
            continue;
        }
        // Throws if the asset has no visual, so each indexed object that gets this far must have
        // an entry in city.visuals.
        const auto& visual = city.visuals.at(object->asset_id);
        // The root carries the object's position and yaw, and the boxes are children placed in its
        // local space. Despawning the root recursively therefore removes the whole proxy.
        auto root = commands.spawn(kovali::CityPiece{},
                                   Transform::from_translation(object->translation)
                                       .with_rotation(yaw_rotation(object->yaw_quarters)),
                                   render::Visibility::Inherited, render::InheritedVisibility{});
        const bool building = object->kind == city_scheduler::ObjectKind::Building;
        for (const ProxyBox& box : proxy_boxes(*object, visual)) {
            root.spawn_child(
                mesh::Mesh3d{*assets.cube_mesh},
                mesh::MeshMaterial3d{
                    box_material(assets, stores.materials, box, building, facade_look)},
                render::NotShadowCaster{}, render::NotShadowReceiver{},
                Transform::from_translation(box.center).with_scale(2.0f * box.half_extents));
        }
        city.proxies[id] = root.id().to_bits();
    }
}

mesh::StandardMaterial ground_material(engine::asset::Handle<mesh::Image> paving, float half_size,
                                       bool high_quality) {
    mesh::StandardMaterial material;
    material.base_color = mesh::srgb(ground_tint.r, ground_tint.g, ground_tint.b, 1.0f);
    material.base_color_texture = mesh::TextureRef{std::move(paving), mesh::ImageSampler{}, 0};
    material.perceptual_roughness = ground_roughness;
    material.metallic = 0.0f;
    material.reflectance = 0.5f;
    // Number of paving repeats across the full side, which is twice the half size. A half size of
    // 50 times paving_repeat_m gives 100 repeats. The matrix below scales U and V by it and has no
    // offset.
    const float scale = 2.0f * half_size / paving_repeat_m;
    material.uv_transform = glm::mat3(scale, 0.0f, 0.0f, 0.0f, scale, 0.0f, 0.0f, 0.0f, 1.0f);
    material.opaque_render_method =
        high_quality ? mesh::OpaqueRendererMethod::Deferred : mesh::OpaqueRendererMethod::Forward;
    return material;
}

// Runs once per city, since the caller checks city.ground first. The plane mesh is new on each
// call while the material is reused, so high_quality only has an effect on the call that creates
// the material.
void spawn_ground(engine::ecs::Commands& commands, CityStream& city, CityAssets& assets,
                  MeshStores stores, bool high_quality) {
    const float half = city.ground_half_size;
    if (!assets.ground_material) {
        auto paving = stores.images.add(paving_image());
        assets.ground_material =
            stores.materials.add(ground_material(std::move(paving), half, high_quality));
    } else if (mesh::StandardMaterial* material =
                   stores.materials.get_mut(assets.ground_material->id())) {
        // The material outlives installs; its repeat must follow each city's size.
        const float scale = 2.0f * half / paving_repeat_m;
        if (material->uv_transform[0][0] != scale || material->uv_transform[1][1] != scale) {
            material->uv_transform[0][0] = scale;
            material->uv_transform[1][1] = scale;
        }
    }
    auto plane = stores.meshes.add(mesh::shapes::plane(glm::vec2(half, half)));
    // Nothing lies under the ground for it to shade: drawn into the shadow maps it would only
    // fill every texel of every cascade.
    auto ground =
        commands.spawn(kovali::CityPiece{}, WetGround{}, mesh::Mesh3d{std::move(plane)},
                       mesh::MeshMaterial3d{*assets.ground_material},
                       Transform::from_xyz(0.0f, ground_height, 0.0f), render::NotShadowCaster{});
    city.ground = ground.id().to_bits();
}

// Brings the lit lamps in line with plan.light_ids: unwanted ones are despawned first, which frees
// room under max_street_lights for the new ones added afterwards. These despawns are not counted
// against the per-frame despawn budget.
void keep_street_lights(engine::ecs::Commands& commands, CityStream& city) {
    const std::unordered_set<std::uint32_t> wanted(city.plan.light_ids.begin(),
                                                   city.plan.light_ids.end());
    for (auto it = city.lights.begin(); it != city.lights.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        commands.entity(engine_entity(it->second)).despawn_recursive();
        // erase returns the next valid iterator, so the loop must not also advance it. The entity
        // is despawned first because its bits are read from this entry.
        it = city.lights.erase(it);
    }
    // Retiring records of no_kind count as lights that still exist. With 3 of them waiting, at
    // most max_street_lights - 3 lamps may be held in city.lights.
    std::size_t retiring_lights = 0;
    for (const Retiring& r : city.retiring) {
        if (r.kind == no_kind) {
            ++retiring_lights;
        }
    }
    for (const std::uint32_t id : city.plan.light_ids) {
        // No lamp is added while the despawn queue holds anything. The limit is tested on each
        // pass because city.lights grows inside the loop.
        if (!city.despawn_queue.empty() ||
            city.lights.size() + retiring_lights >= max_street_lights) {
            break;
        }
        if (city.lights.contains(id)) {
            continue;
        }
        const city_scheduler::CityObject* object = city.index->object(id);
        if (object == nullptr) {
            continue;
        }
        const auto& visual = city.visuals.at(object->asset_id);
        const auto position = object->light_position();
        // An id in the light plan may still give no lamp: both a light in the asset's visual and a
        // light position on the object are needed.
        if (!visual.light || !position) {
            continue;
        }
        const auto& spec = *visual.light;
        render::PointLight light;
        light.color = glm::vec3(mesh::srgb(spec.color.x, spec.color.y, spec.color.z, 1.0f));
        light.intensity = spec.intensity;
        light.range = spec.range;
        light.shadows = false;
        light.shadow_depth_bias = 0.08f;
        light.shadow_normal_bias = 0.6f;
        light.shadow_near = 0.1f;
        auto lamp = commands.spawn(kovali::CityPiece{}, StreetLight{spec.intensity}, light,
                                   Transform::from_translation(*position));
        city.lights[id] = lamp.id().to_bits();
    }
}

}  // namespace city_stream
