/*
 * Rewrites city and ground materials so that they follow the wetness, hour and lighting of the
 * environment state. update_surfaces captures a material's starting values into SurfaceCache
 * through insert, and apply_surface derives the shown values from that capture, so repeated writes
 * do not pile up. Capturing happens on every run, while rewriting waits for a time gate. Lighting
 * and wetness changes are written on the tick that sees them, but changes of glow step pass
 * through a queue that is drained by a limited number per tick.
 */
#include "kovali/environment/wet_surfaces.hpp"

#include <algorithm>
#include <cmath>

namespace kovali::weather_visuals {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using city_glow::GlowClass;

namespace {

constexpr float wetness_change = 0.001F;
// Emissive with atmospheric lighting: scaled up, softly capped, then brought to the exposure.
constexpr float atmos_emissive_scale = 60.0F;
// Above the knee an excess x becomes x / (x / 30 + 1), which stays under 30, so a capped peak
// stays below 48.
constexpr float knee = 18.0F;
constexpr float knee_width = 30.0F;
constexpr float atmos_emissive_weight = 0.11965606F;

// The largest of red, green and blue, passing over channels that are not numbers.
float largest(glm::vec4 c) {
    // Three channels of NaN leave this at minus infinity, which fails both the Sign test and the
    // knee test.
    float m = -INFINITY;
    for (int i = 0; i < 3; ++i) {
        if (!std::isnan(c[i])) {
            m = std::max(m, c[i]);
        }
    }
    return m;
}

bool glows(const Surface& s) {
    return s.emissive.r > 0.0F || s.emissive.g > 0.0F || s.emissive.b > 0.0F;
}

float lerp(float a, float b, float w) {
    return a + (b - a) * w;
}

// The index is the numeric value of GlowClass; update_surfaces compares these steps class by class
// to find which surfaces need a new glow.
std::array<std::int16_t, 5> steps_for(float hour, bool lighting) {
    std::array<std::int16_t, 5> steps{};
    for (std::uint8_t k = 0; k < 5; ++k) {
        steps[k] = city_glow::glow_step(static_cast<GlowClass>(k), hour, lighting);
    }
    return steps;
}

}  // namespace

void SurfaceCache::insert(MaterialId id, const mesh::StandardMaterial& m, bool paved) {
    Surface s{.base_color = m.base_color,
              .roughness = m.perceptual_roughness,
              .reflectance = m.reflectance,
              .clear_coat = m.clearcoat,
              .clear_coat_roughness = m.clearcoat_perceptual_roughness,
              .emissive = glm::vec4(m.emissive, 1.0F),
              .exposure_weight = m.emissive_exposure_weight,
              .paved = paved,
              .glow_class = GlowClass::Interior};
    // Brightness decides first: a peak of 1 or more is a sign, so 2.0 gives Sign and 0.5 gives
    // Interior. A class already recorded for the id then overrides it.
    s.glow_class = largest(s.emissive) >= 1.0F ? GlowClass::Sign : GlowClass::Interior;
    if (const auto it = classes.find(id); it != classes.end()) {
        s.glow_class = it->second;
    }
    surfaces.insert_or_assign(id, s);
    // Asks for a first write on the next tick. An id pushed twice is reduced to one before
    // writing.
    fresh.push_back(id);
}

bool city_material_path(std::string_view path) {
    return path.size() >= 5 && path.starts_with("city/");
}

// The slash matters: city/nt_road_a.glb counts as paved, city/old_nt_road.glb does not.
bool paved_path(std::string_view path) {
    return path.find("/nt_road") != std::string_view::npos ||
           path.find("/nt_sidewalk") != std::string_view::npos;
}

void apply_surface(const Surface& s, mesh::StandardMaterial& m, float wetness, float hour,
                   bool lighting) {
    if (s.paved) {
        // A wetness that is not finite counts as dry. At 0.5 the colour is multiplied by 0.86 and
        // a roughness of 0.9 becomes 0.58.
        const float w = std::isfinite(wetness) ? std::clamp(wetness, 0.0F, 1.0F) : 0.0F;
        m.base_color = s.base_color;
        if (w != 0.0F) {
            const float darken = 1.0F - 0.28F * w;
            m.base_color = glm::vec4(glm::vec3(s.base_color) * darken, s.base_color.a);
        }
        m.perceptual_roughness = lerp(s.roughness, 0.26F, w);
        m.reflectance = lerp(s.reflectance, 0.5F, w);
        m.clearcoat = lerp(s.clear_coat, 0.7F, w);
        m.clearcoat_perceptual_roughness = lerp(s.clear_coat_roughness, 0.12F, w);
    }
    if (!glows(s)) {
        return;
    }
    float g = city_glow::glow_gain(s.glow_class, hour, lighting);
    g = std::isfinite(g) ? std::clamp(g, 0.0F, 4.0F) : 1.0F;
    if (!lighting) {
        m.emissive = glm::vec3(s.emissive) * g;
        m.emissive_exposure_weight = s.exposure_weight;
        return;
    }
    glm::vec4 e = s.emissive * atmos_emissive_scale;
    const float top = largest(e);
    if (top > knee) {
        // One factor for the whole vector keeps the hue. An emissive peak of 2 gives 120, an
        // excess of 102, and (102 / 4.4 + 18) / 120 = 0.343, so the peak drops to about 41.2.
        e *= ((top - knee) / ((top - knee) / knee_width + 1.0F) + knee) / top;
    }
    m.emissive = glm::vec3(e * g * atmos_emissive_weight);
    m.emissive_exposure_weight = 0.0F;
}

void update_surfaces(std::optional<ecs::Res<engine::asset::AssetServer>> server,
                     ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials,
                     ecs::MessageReader<engine::asset::AssetEvent<mesh::StandardMaterial>> events,
                     WetGrounds grounds, ecs::Res<EnvironmentState> state,
                     ecs::Res<engine::time::RealTime> clock, ecs::ResMut<SurfaceCache> cache) {
    using engine::asset::AssetEventKind;
    for (const auto& event : events.read()) {
        switch (event.kind) {
            case AssetEventKind::Added:
            case AssetEventKind::LoadedWithDependencies: {
                // The first capture wins: by the time of a later load event the material may
                // already hold wet or dimmed values written here.
                if (cache->surfaces.contains(event.id) || !server) {
                    break;
                }
                const auto path = (*server)->get_path(event.id.untyped());
                if (!path || !city_material_path(path->path())) {
                    break;
                }
                if (const mesh::StandardMaterial* m = materials->get(event.id)) {
                    cache->insert(event.id, *m, paved_path(path->path()));
                }
                break;
            }
            case AssetEventKind::Modified:
                // A modification leaves the capture as it is, so the values this system writes do
                // not become the new starting point.
                break;
            case AssetEventKind::Removed:
                // Ids still waiting in fresh or in the queue need no removal, as the write loop
                // skips those it cannot find.
                cache->surfaces.erase(event.id);
                cache->classes.erase(event.id);
                break;
        }
    }
    for (const auto& ground : grounds) {
        const MaterialId id = ground.material.id();
        if (!cache->surfaces.contains(id)) {
            if (const mesh::StandardMaterial* m = materials->get(id)) {
                cache->insert(id, *m, true);
            }
        }
    }

    const double now = clock->elapsed_secs_f64();
    if (now < cache->next_update) {
        return;
    }
    // Counted from now, so a long frame leads to one update and no catching up.
    cache->next_update = now + surface_tick;
    std::vector<MaterialId> work = std::exchange(cache->fresh, {});
    const bool lighting = state->atmospheric_lighting;
    const float hour = state->hour;
    const float wetness = state->wetness;
    const auto steps = steps_for(hour, lighting);

    if (cache->last_lighting != lighting) {
        for (const auto& [id, surface] : cache->surfaces) {
            work.push_back(id);
        }
        // The whole cache is rewritten on this tick, so pending glow updates have nothing left to
        // do.
        cache->queue.clear();
        cache->queued.clear();
    } else {
        // Reaching exactly zero is written even for a step below the threshold, such as 0.0005 to
        // 0, so paving ends fully dry.
        if (std::abs(cache->last_wetness - wetness) >= wetness_change ||
            (wetness == 0.0F && cache->last_wetness != 0.0F)) {
            for (const auto& [id, surface] : cache->surfaces) {
                if (surface.paved) {
                    work.push_back(id);
                }
            }
        }
        if (cache->last_steps) {
            for (std::uint8_t k = 0; k < 5; ++k) {
                if (steps[k] == (*cache->last_steps)[k]) {
                    continue;
                }
                for (const auto& [id, surface] : cache->surfaces) {
                    // insert reports false for an id already waiting, which keeps duplicates out
                    // of the queue. A waiting surface is written with the hour of the tick that
                    // takes it out.
                    if (static_cast<std::uint8_t>(surface.glow_class) == k && glows(surface) &&
                        cache->queued.insert(id).second) {
                        cache->queue.push_back(id);
                    }
                }
            }
        }
    }
    cache->last_lighting = lighting;
    cache->last_wetness = wetness;
    cache->last_steps = steps;
    for (std::size_t n = 0; n < glow_updates_per_tick && !cache->queue.empty(); ++n) {
        const MaterialId id = cache->queue.front();
        cache->queue.pop_front();
        cache->queued.erase(id);
        work.push_back(id);
    }
    // Fresh ids, wetness and the queue can name the same surface; sorting brings the copies
    // together so that unique leaves one write.
    std::sort(work.begin(), work.end());
    work.erase(std::unique(work.begin(), work.end()), work.end());
    for (const MaterialId id : work) {
        const auto it = cache->surfaces.find(id);
        if (it == cache->surfaces.end() || (!it->second.paved && !glows(it->second))) {
            continue;
        }
        mesh::StandardMaterial* m = materials->get_mut(id);
        if (m == nullptr) {
            // The material is gone, so its capture goes too. The loop walks work rather than
            // surfaces, which lets it erase here.
            cache->surfaces.erase(it);
            continue;
        }
        apply_surface(it->second, *m, wetness, hour, lighting);
    }
}

}  // namespace kovali::weather_visuals
