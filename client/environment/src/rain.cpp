/*
 * Rebuilds a single mesh of rain streaks around the camera on each run in which it rains. No
 * streak is stored between runs: streak_top derives its place from index, wind drift and elapsed
 * time, so the same index keeps falling along its own path. Streaks under roofs or in shelters are
 * dropped before the mesh is written. The field entities carry only the camera translation, hence
 * the vertices are relative to the camera but aligned to the world axes.
 */
#include "kovali/environment/rain.hpp"

#include <cmath>
#include <vector>

#include "kovali/environment/daylight.hpp"

namespace kovali::weather_visuals {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;

namespace {

constexpr float streak_length = 0.75F;
constexpr float streak_half_width = 0.008F;
constexpr float wind_slant = 0.026F;

double wrap_double(double v, double n) {
    const double r = std::fmod(v, n);
    return r < 0.0 ? r + n : r;
}

}  // namespace

std::uint32_t rain_budget(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::low:
            return 180;
        case RenderQuality::medium:
            return 650;
        case RenderQuality::high:
            return 1200;
    }
    // Reached only by a value outside the enum, which then gets the medium budget.
    return 650;
}

// Rain 0.5 at high quality gives 600 streaks.
std::uint32_t streak_count(float rain, RenderQuality quality) {
    const float n = rain * static_cast<float>(rain_budget(quality));
    // Not above zero also catches a rain amount that is not a number.
    if (!(n > 0.0F)) {
        return 0;
    }
    // Casting a float beyond the target range is undefined, so large products stop at the highest
    // count.
    return n >= 4294967295.0F ? 0xFFFF'FFFFU : static_cast<std::uint32_t>(n);
}

// Maps v into one period of length n, also for negative v; the cloud scroll uses it too.
float wrap(float v, float n) {
    const float r = std::fmod(v, n);
    return r < 0.0F ? r + n : r;
}

// Returns the upper end of a streak relative to the camera, in a box that starts 22 units to the
// side and 8 below. Leaving through one face brings the streak back in at the opposite one.
glm::vec3 streak_top(std::uint32_t index, glm::vec2 drift, double elapsed) {
    // Unsigned arithmetic wraps by definition, so the overflow here and in the offsets below is
    // harmless mixing.
    const std::uint32_t a = index * 374761393U;
    const float x = wrap(hash_unit(a) * rain_box_width + drift.x, rain_box_width) - 22.0F;
    const double speed = 16.0 + 8.0 * static_cast<double>(hash_unit(a + 397355484U));
    // Kept in double because speed times elapsed grows without limit, and a float would make the
    // fall stutter after a long session. Hash 0 falls at 16 units per second and hash 1 at 24.
    const double fall =
        static_cast<double>(hash_unit(a - 2048144777U)) * rain_box_height - speed * elapsed;
    const float y = static_cast<float>(wrap_double(fall, rain_box_height)) - 8.0F;
    const float z =
        wrap(hash_unit(a + 198677742U) * rain_box_width + drift.y, rain_box_width) - 22.0F;
    return {x, y, z};
}

// A roof shelters the whole column below its top. With centre height 10 and half height 2, a
// streak at 11.9 within the outline is dropped and one at 12 is kept.
bool streak_kept(glm::vec3 p, float exposure, std::span<const city_scheduler::Box> roofs) {
    if (p.y < lowest_streak_top || exposure < least_streak_exposure) {
        return false;
    }
    for (const city_scheduler::Box& roof : roofs) {
        if (p.y < roof.center.y + roof.half_extents.y &&
            std::abs(p.x - roof.center.x) < roof.half_extents.x &&
            std::abs(p.z - roof.center.z) < roof.half_extents.z) {
            return false;
        }
    }
    return true;
}

void update_rain(ecs::Res<EnvironmentState> state,
                 std::optional<ecs::Res<EnvironmentModelState>> model, ecs::Res<Settings> settings,
                 ecs::Res<engine::time::RealTime> clock,
                 std::optional<ecs::Res<WeatherMeshes>> handles,
                 std::optional<ecs::Res<city_stream::CityStream>> city,
                 ecs::ResMut<WeatherMotion> motion,
                 ecs::ResMut<engine::asset::Assets<mesh::Mesh>> meshes,
                 ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials,
                 RainCameras cameras, RainFields fields) {
    const engine::transform::Transform* camera = nullptr;
    for (const auto& transform : cameras) {
        camera = &transform;
        break;
    }
    if (camera == nullptr) {
        return;
    }
    const float t = state->weather ? state->rain : 0.0F;
    const bool visible = t > rain_threshold;
    for (auto [transform, visibility] : fields) {
        transform->translation = camera->translation;
        *visibility = visible ? render::Visibility::Visible : render::Visibility::Hidden;
    }
    const float dt = clock->delta_secs();
    // The drift moves on even while it is dry, as the early return comes later.
    motion->rain_drift.x = wrap(motion->rain_drift.x + state->wind.x * dt, rain_box_width);
    motion->rain_drift.y = wrap(motion->rain_drift.y + state->wind.z * dt, rain_box_width);
    // A rain amount that is not a number is hidden above, yet goes on to the empty quad.
    if (t <= rain_threshold) {
        return;
    }
    const std::uint32_t n = streak_count(t, settings->config.render_quality);
    std::vector<city_scheduler::Box> roofs;
    // Roofs are fetched once per run, not per streak. Without a city index the list stays empty
    // and only the exposure can shelter a streak.
    if (city && (*city)->index) {
        roofs = (*city)->rain_roofs(camera->translation);
    }
    // Taken from the camera rotation so that the thin quads turn their width towards the viewer.
    // It spans half the width, 0.008 to each side.
    const glm::vec3 right = camera->rotation * glm::vec3(1.0F, 0.0F, 0.0F) * streak_half_width;
    // The lower end is shifted with the wind: 10 m/s moves it by 0.26 over a streak length of
    // 0.75.
    const glm::vec2 slant(state->wind.x * wind_slant, state->wind.z * wind_slant);
    const double elapsed = clock->elapsed_secs_f64();

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    positions.reserve(static_cast<std::size_t>(n) * 6U);
    normals.reserve(static_cast<std::size_t>(n) * 6U);
    uvs.reserve(static_cast<std::size_t>(n) * 6U);
    for (std::uint32_t i = 0; i < n; ++i) {
        const glm::vec3 top = streak_top(i, motion->rain_drift, elapsed);
        const glm::vec3 world = camera->translation + top;
        // Skips the shelter lookup for streaks that streak_kept would refuse anyway.
        if (world.y < lowest_streak_top) {
            continue;
        }
        const float exposure = model ? (*model)->model.local_exposure(world) : 1.0F;
        if (!streak_kept(world, exposure, roofs)) {
            continue;
        }
        const glm::vec3 bottom(top.x + slant.x, top.y - streak_length, top.z + slant.y);
        // Two triangles share the diagonal from top + right to bottom - right. The UVs below must
        // follow the same corner order.
        positions.insert(positions.end(), {top - right, top + right, bottom - right, bottom - right,
                                           top + right, bottom + right});
        uvs.insert(uvs.end(), {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(0, 1),
                               glm::vec2(1, 0), glm::vec2(1, 1)});
    }
    // When every streak was dropped, six identical points stand in. They cover no area, so nothing
    // shows, yet the mesh never has empty vertex lists.
    if (positions.empty()) {
        positions.assign(6, glm::vec3(0.0F));
        uvs.assign(6, glm::vec2(0.0F));
    }
    normals.assign(positions.size(), glm::vec3(0.0F, 0.0F, 1.0F));
    if (handles) {
        if (mesh::Mesh* rain = meshes->get_mut((*handles)->rain_mesh.id())) {
            rain->positions = std::move(positions);
            rain->normals = std::move(normals);
            rain->uv0 = std::move(uvs);
        }
        if (mesh::StandardMaterial* look = materials->get_mut((*handles)->rain_material.id())) {
            const float l = daylight::sky_luminance(*state) * 0.35F +
                            (state->atmospheric_lighting ? 2.5F : 0.0F);
            look->emissive = glm::vec3(0.7F * l, 0.85F * l, l);
        }
    }
}

}  // namespace kovali::weather_visuals
