/*
 * Builds the cloud layers and the rain mesh at start-up and schedules the systems that update them
 * along with surfaces and street lights. The cloud image is computed from layered value noise,
 * with no image file involved. Clouds and rain are spawned hidden, and the per-frame systems run
 * between the sky's environment set and transform propagation.
 */
#include "kovali/environment/weather_visuals.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/system.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/shapes.hpp>
#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/environment/city_fx.hpp"
#include "kovali/environment/clouds.hpp"
#include "kovali/environment/rain.hpp"
#include "kovali/environment/sky.hpp"
#include "kovali/environment/street_lights.hpp"
#include "kovali/environment/wet_surfaces.hpp"

namespace kovali::weather_visuals {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;
using engine::transform::Transform;

namespace {

constexpr std::uint32_t octave_seed_step = 2048144777U;

float lerp(float p, float q, float t) {
    return p + (q - p) * t;
}

// Gives the random value at one grid corner. The mask wraps the indices and works because `f` is a
// power of two: with f = 4, index 4 becomes 0, so opposite edges of the texture share values and
// it tiles without a seam.
float lattice(std::uint32_t i, std::uint32_t j, std::uint32_t f, std::uint32_t k) {
    return hash_unit((i & (f - 1U)) * 374761393U + (j & (f - 1U)) * 668265263U + k);
}

// Sums five octaves of value noise on grids of 4, 8, 16, 32 and 64 cells. The weights start at
// 0.55 and halve each time, so the sum lies between 0 and about 1.066. `u` and `v` must not be
// negative, as the conversion to unsigned and the use of trunc rely on it.
float noise(float u, float v) {
    float s = 0.0F;
    std::uint32_t f = 4;
    float a = 0.55F;
    std::uint32_t k = 0;
    for (int octave = 0; octave < 5; ++octave) {
        const float x = u * static_cast<float>(f);
        const float y = v * static_cast<float>(f);
        const auto ix = static_cast<std::uint32_t>(std::floor(x));
        const auto iy = static_cast<std::uint32_t>(std::floor(y));
        const float fx = x - std::trunc(x);
        const float fy = y - std::trunc(y);
        // Smooths the blend weight so that its slope is zero at the grid corners, which hides the
        // cell edges: 0.25 becomes about 0.156, while 0.5 stays 0.5.
        const float sx = fx * fx * (3.0F - 2.0F * fx);
        const float sy = fy * fy * (3.0F - 2.0F * fy);
        const float a0 = lerp(lattice(ix, iy, f, k), lattice(ix + 1U, iy, f, k), sx);
        const float a1 = lerp(lattice(ix, iy + 1U, f, k), lattice(ix + 1U, iy + 1U, f, k), sx);
        s += lerp(a0, a1, sy) * a;
        a *= 0.5F;
        f *= 2U;
        // Unsigned arithmetic wraps around, so subtracting is well defined. Each octave gets its
        // own seed and does not repeat the pattern of the one before.
        k -= octave_seed_step;
    }
    return s;
}

// The black base colour cancels the texture's RGB in the lit part, leaving its alpha to shape the
// cloud. The visible colour comes from the emissive texture, so scene lights do not shade the
// layer.
mesh::StandardMaterial cloud_material(const engine::asset::Handle<mesh::Image>& texture) {
    mesh::StandardMaterial m;
    m.base_color = glm::vec4(0.0F, 0.0F, 0.0F, 1.0F);
    m.base_color_texture = mesh::TextureRef{.image = texture, .sampler = {}, .uv_set = 0};
    m.emissive = glm::vec3(1.0F);
    m.emissive_texture = mesh::TextureRef{.image = texture, .sampler = {}, .uv_set = 0};
    m.emissive_exposure_weight = 1.0F;
    m.perceptual_roughness = 0.5F;
    m.metallic = 0.0F;
    m.reflectance = 0.0F;
    m.alpha_mode = mesh::AlphaMode::Blend;
    m.double_sided = true;
    // The layers lie overhead and are seen from below, so back faces have to be drawn as well.
    m.cull_mode = mesh::CullMode::None;
    m.fog_enabled = false;
    return m;
}

mesh::StandardMaterial rain_material() {
    mesh::StandardMaterial m;
    m.base_color = mesh::srgb(0.0F, 0.0F, 0.0F, 0.18F);
    m.emissive = glm::vec3(0.0F);
    m.emissive_exposure_weight = 1.0F;
    m.perceptual_roughness = 0.5F;
    m.metallic = 0.0F;
    m.reflectance = 0.0F;
    m.alpha_mode = mesh::AlphaMode::Blend;
    m.double_sided = true;
    m.cull_mode = mesh::CullMode::None;
    m.fog_enabled = true;
    return m;
}

}  // namespace

// Mixes the bits with wrapping multiplication and shifts, then scales by 2^-32. The result runs
// from 0 to 1 with both ends possible, since the largest inputs round up to 2^32 when converted to
// float. An input of 0 gives 0.
float hash_unit(std::uint32_t n) {
    n ^= n >> 13U;
    n *= 1274126177U;
    n ^= n >> 16U;
    return static_cast<float>(n) * 0x1p-32F;
}

// Writes rows of four bytes per pixel: grey three times, then alpha. Dividing by the size keeps
// `u` and `v` below 1, so the last column does not duplicate the first and the image repeats
// cleanly.
std::vector<std::uint8_t> cloud_texture_pixels() {
    constexpr std::uint32_t size = cloud_texture_size;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4U);
    std::size_t at = 0;
    for (std::uint32_t r = 0; r < size; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(size);
        for (std::uint32_t c = 0; c < size; ++c) {
            const float u = static_cast<float>(c) / static_cast<float>(size);
            const float s = noise(u, v);
            // Grey stays bright, from 205 at noise 0 to about 252 at the top of its range.
            const auto grey =
                static_cast<std::uint8_t>(std::clamp(s * 45.0F + 205.0F, 0.0F, 255.0F));
            // Noise up to 0.4 is fully clear sky. Alpha then climbs to 220 at about 0.65 and stays
            // there, so 0.5 gives about 88 and even thick cloud lets a little through.
            const auto alpha = static_cast<std::uint8_t>(
                std::clamp(std::clamp((s - 0.4F) * 4.0F, 0.0F, 1.0F) * 220.0F, 0.0F, 255.0F));
            pixels[at++] = grey;
            pixels[at++] = grey;
            pixels[at++] = grey;
            pixels[at++] = alpha;
        }
    }
    return pixels;
}

mesh::Image cloud_texture() {
    return mesh::Image{.width = cloud_texture_size,
                       .height = cloud_texture_size,
                       .rgba = cloud_texture_pixels(),
                       .format = mesh::PixelFormat::Rgba8Srgb,
                       .mip_levels = 1};
}

void setup_weather(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<mesh::Mesh>> meshes,
                   ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials,
                   ecs::ResMut<engine::asset::Assets<mesh::Image>> images) {
    // Both layers share this one image through its handle, while each gets its own material and
    // plane. The different offsets, heights and yaw keep the repeated pattern from lining up.
    const auto texture = images->add(cloud_texture());
    for (const CloudLayer layer :
         {CloudLayer{.offset_x = 0.0F, .offset_z = 0.0F, .height = 550.0F, .yaw = 0.0F},
          CloudLayer{.offset_x = 1700.0F, .offset_z = -1200.0F, .height = 950.0F, .yaw = 1.13F}}) {
        auto material = materials->add(cloud_material(texture));
        auto plane = meshes->add(mesh::shapes::plane(glm::vec2(5000.0F, 5000.0F)));
        commands.spawn(
            layer, mesh::Mesh3d{std::move(plane)}, mesh::MeshMaterial3d{std::move(material)},
            Transform::from_xyz(0.0F, layer.height, 0.0F)
                .with_rotation(glm::angleAxis(layer.yaw, glm::vec3(0, 1, 0))),
            render::NotShadowCaster{}, render::NotShadowReceiver{}, render::Visibility::Hidden);
    }
    mesh::Mesh rain;
    rain.topology = mesh::PrimitiveTopology::TriangleList;
    // Two triangles with all corners at the origin cover no area, so nothing is drawn from this
    // mesh as it stands. Positions, normals and texture coordinates must keep equal lengths.
    rain.positions.assign(6, glm::vec3(0.0F));
    rain.normals.assign(6, glm::vec3(0.0F, 0.0F, 1.0F));
    rain.uv0.assign(6, glm::vec2(0.0F));
    auto rain_mesh = meshes->add(std::move(rain));
    auto rain_look = materials->add(rain_material());
    // Culling is off because bounds taken from these starting vertices would be a single point at
    // the origin. The handles are copied here since they are still needed below.
    commands.spawn(render::NoFrustumCulling{}, RainField{}, mesh::Mesh3d{rain_mesh},
                   mesh::MeshMaterial3d{rain_look}, Transform{}, render::NotShadowCaster{},
                   render::NotShadowReceiver{}, render::Visibility::Hidden);
    // Keeps the rain handles available as a resource. They are moved here, so this must stay after
    // the spawn that copies them.
    commands.insert_resource(
        WeatherMeshes{.rain_mesh = std::move(rain_mesh), .rain_material = std::move(rain_look)});
}

// Resources are added only if absent, which preserves any inserted earlier.
void WeatherVisualsPlugin::build(engine::app::App& app) {
    if (app.world().get_resource<SurfaceCache>() == nullptr) {
        app.insert_resource(SurfaceCache{});
    }
    if (app.world().get_resource<WeatherMotion>() == nullptr) {
        app.insert_resource(WeatherMotion{});
    }
    app.add_systems(engine::app::Startup,
                    ecs::system<&setup_weather>().in_set<WeatherVisualsSet>());
    app.add_plugins(city_fx::CityFxPlugin{});
    // Both sets are named here as well, so the ordering below refers to known sets whichever
    // plugin is built first.
    app.configure_sets(engine::app::PostUpdate,
                       ecs::set<engine::transform::TransformPropagateSet>());
    app.configure_sets(engine::app::PostUpdate, ecs::set<sky::RenderEnvironmentSet>());
    // Runs after the sky has set this frame's lighting and before transforms propagate, so that
    // movement made here shows in the same frame. The chain also fixes the order among the four
    // systems.
    app.add_systems(
        engine::app::PostUpdate,
        ecs::chain(ecs::system<&update_rain>(), ecs::system<&update_clouds>(),
                   ecs::system<&update_surfaces>(), ecs::system<&update_street_lights>())
            .after<sky::RenderEnvironmentSet>()
            .before<engine::transform::TransformPropagateSet>()
            .in_set<WeatherVisualsSet>());
}

}  // namespace kovali::weather_visuals
