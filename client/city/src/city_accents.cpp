// Accent lights: city scene lights named with the accent prefix are taken over when their city
// piece spawns, and only the nearest few around the camera are lit again, fading in and out,
// dimmed by day and shared out where several overlap.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include <engine/log/log.hpp>

#include "kovali/city/city_visuals.hpp"
#include "kovali/city/selection.hpp"

namespace kovali::city_visuals {

namespace render = engine::render;

namespace {

// One lit accent as its neighbours count it: its clamped reach, and how far it has faded in, from
// 0 to 1.
struct Crowd {
    glm::vec3 position;
    float reach = 0.0F;
    float level = 0.0F;
};

float smoothstep(float s) {
    return s * s * (3.0F - 2.0F * s);
}

// The clamped value serves both as the range of the relit light and as the measure of overlap, so
// the two agree.
float reach_of(const ImportedAccent& accent) {
    const float range = std::visit([](const auto& light) { return light.range; }, accent.light);
    return std::clamp(range, accent_min_reach, accent_max_reach);
}

float intensity_of(const ImportedAccent& accent) {
    return std::visit([](const auto& light) { return light.intensity; }, accent.light);
}

// The first ancestor within the walk that is a city piece, and its generation.
std::optional<std::uint64_t> piece_generation(ecs::Entity entity, const ParentLinks& parents,
                                              const CityPieces& pieces) {
    ecs::Entity at = entity;
    // The entity itself is not tested, only its parents, and the walk stops after a fixed number
    // of steps however deep the scene is.
    for (std::size_t level = 0; level < accent_parent_walk; ++level) {
        const ecs::Parent* parent = parents.get(at);
        if (parent == nullptr) {
            return std::nullopt;
        }
        at = parent->get();
        if (const city_stream::VisualGeneration* piece = pieces.get(at)) {
            return piece->generation;
        }
    }
    return std::nullopt;
}

}  // namespace

std::size_t accent_budget(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::low:
            return 8;
        case RenderQuality::medium:
            return 16;
        case RenderQuality::high:
            return 32;
    }
    // Reached only by a value outside the enumeration; it falls back to the medium budget.
    return 16;
}

float accent_daylight(float hour, bool atmospheric_lighting) {
    // The sine is 0 at hour 6, 1 at 12 and 0 again at 18, and negative at night, where the max
    // below cuts it off. Accents thus keep 0.12 of their strength at noon and all of it at night;
    // without atmospheric lighting these become 0.012 and 0.1.
    const float sun = std::sin((hour - 6.0F) * 2.0F * std::numbers::pi_v<float> / 24.0F);
    const float d = 1.0F - 0.88F * std::max(sun, 0.0F);
    return atmospheric_lighting ? d : d * 0.1F;
}

// Moves each fade level one frame on. Vanished accents go first, then the surplus over the budget,
// then the remaining levels move, and only then do new keys enter. In this order the number of
// levels never ends above the budget, even when the budget has just shrunk.
void FadeBudget::advance(std::span<const std::uint64_t> selected,
                         const std::set<std::uint64_t>& existing, std::size_t budget,
                         float frame_seconds) {
    std::erase_if(levels, [&](const auto& entry) { return !existing.contains(entry.first); });
    while (levels.size() > budget) {
        // Surplus entries leave from the end of the key order, whatever their level, and do so
        // without fading.
        levels.erase(std::prev(levels.end()));
    }
    // A frame counts for at most half a second, so a long stall does not count in full; a negative
    // or non-finite time moves nothing.
    const float step = std::isfinite(frame_seconds)
                           ? std::min(std::max(frame_seconds, 0.0F), 0.5F) / accent_fade_seconds
                           : 0.0F;
    const auto is_selected = [&](std::uint64_t key) {
        return std::ranges::find(selected, key) != selected.end();
    };
    for (auto it = levels.begin(); it != levels.end();) {
        const float next =
            std::clamp(it->second + (is_selected(it->first) ? step : -step), 0.0F, 1.0F);
        if (next <= 0.0F) {
            it = levels.erase(it);
        } else {
            it->second = next;
            ++it;
        }
    }
    for (const std::uint64_t key : selected) {
        // Accents fading out still hold their places, so a newly selected one waits until a level
        // has reached zero and been erased.
        if (levels.size() >= budget) {
            break;
        }
        // A new entry starts at one step rather than at zero. With no time passed it is not added
        // at all, so no entry is stored at level zero.
        if (existing.contains(key) && !levels.contains(key) && step > 0.0F) {
            levels.emplace(key, std::min(step, 1.0F));
        }
    }
}

void discover_accents(ecs::Commands commands, SceneLights lights, ParentLinks parents,
                      CityPieces pieces) {
    for (auto [entity, name, point, spot] : lights) {
        const std::string_view text = name.as_str();
        if (text.size() < accent_prefix.size() || !text.starts_with(accent_prefix)) {
            continue;
        }
        const auto generation = piece_generation(entity, parents, pieces);
        if (!generation) {
            continue;  // not (yet) under a city piece: looked at again later
        }
        ImportedAccent accent;
        accent.generation = *generation;
        if (point != nullptr) {
            accent.light = *point;
        } else {
            // With no point light the spot pointer is read unchecked, so the query must match only
            // entities that have at least one of the two. If both are present the point light is
            // kept and both are removed.
            accent.light = *spot;
        }
        auto target = commands.entity(entity);
        target.insert(std::move(accent));
        if (point != nullptr) {
            target.remove<render::PointLight>();
        }
        if (spot != nullptr) {
            target.remove<render::SpotLight>();
        }
    }
}

// Runs in three stages: choose accents near the camera, advance the fades, then write or remove
// the actual lights. The choice is reused between frames, while the fades and lights are brought
// up to date on each run.
void update_accents(ecs::Commands commands, ecs::Res<WorldState> world,
                    ecs::Res<city_stream::CityStream> city, ecs::Res<Settings> settings,
                    ecs::Res<EnvironmentState> environment, ecs::Res<engine::time::Time> time,
                    ViewCameras cameras, Accents accents, ecs::ResMut<AccentBudget> budget,
                    ecs::ResMut<CityVisualsStats> stats) {
    glm::vec3 camera(0.0F);
    for (const auto& transform : cameras) {
        camera = transform.translation();
        break;
    }
    const std::size_t n = accent_budget(settings->config.render_quality);
    const std::uint64_t generation = city->generation;

    std::vector<city_reflections::Candidate> candidates;
    std::set<std::uint64_t> existing;
    // While the world is not ready nothing counts as existing, so advance drops all levels and the
    // lights go out at once instead of fading. Accents of an older city generation end the same
    // way.
    if (world->world_ready) {
        for (auto [entity, accent, transform, has_point, has_spot] : accents) {
            if (accent.generation != generation) {
                continue;
            }
            const glm::vec3 at = transform.translation();
            candidates.push_back({entity.to_bits(), {at.x, at.y, at.z}});
            existing.insert(entity.to_bits());
        }
    }
    stats->imported_accents = candidates.size();

    AccentBudget& b = *budget;
    const double now = time->elapsed_secs_f64();
    // The selection stands until its time runs out, the camera has moved more than 8 metres (64 is
    // the square), the city generation changes or a selected accent disappears.
    const bool keep =
        b.selected_from.has_value() && now < b.next_selection &&
        glm::dot(camera - *b.selected_from, camera - *b.selected_from) <= 64.0F &&
        b.city_generation == generation &&
        std::ranges::all_of(b.selected, [&](std::uint64_t key) { return existing.contains(key); });
    if (!keep) {
        std::set<std::uint64_t> lit;
        for (const auto& [key, level] : b.fade.levels) {
            lit.insert(key);
        }
        b.selected =
            city_reflections::select_nearby(candidates, lit, {camera.x, camera.y, camera.z}, n,
                                            accent_entry_radius, accent_leave_radius);
        b.next_selection = now + accent_selection_interval;
        b.selected_from = camera;
        b.city_generation = generation;
    }
    b.fade.advance(b.selected, existing, n, time->delta_secs());

    const float daylight = accent_daylight(environment->hour, environment->atmospheric_lighting);

    // Gathered in full before any light is written, because each accent's share depends on all the
    // others.
    std::vector<Crowd> crowd;
    for (auto [entity, accent, transform, has_point, has_spot] : accents) {
        if (const auto it = b.fade.levels.find(entity.to_bits()); it != b.fade.levels.end()) {
            crowd.push_back({transform.translation(), reach_of(accent), it->second});
        }
    }
    for (auto [entity, accent, transform, has_point, has_spot] : accents) {
        const auto it = b.fade.levels.find(entity.to_bits());
        if (it == b.fade.levels.end() || it->second <= 0.0F) {
            if (has_point) {
                commands.entity(entity).remove<render::PointLight>();
            }
            if (has_spot) {
                commands.entity(entity).remove<render::SpotLight>();
            }
            continue;
        }
        const float level = it->second;
        const float reach = reach_of(accent);
        const glm::vec3 at = transform.translation();
        float sum = 0.0F;
        // The accent meets itself here at distance 0 and adds its full level. With reaches of 10
        // and 20 metres and 2.5 metres between them, s is 2.5 / 5 = 0.5, so a fully lit neighbour
        // adds 0.5 and the sum is 1.5. From half the smaller reach outward a neighbour adds
        // nothing.
        for (const Crowd& other : crowd) {
            const float s = std::clamp(
                glm::distance(at, other.position) / (std::min(reach, other.reach) * 0.5F), 0.0F,
                1.0F);
            sum += other.level * (1.0F - smoothstep(s));
        }
        // Never below 1, so a lone accent at level 0.5 is not brightened back to full by dividing
        // by its own level.
        const float c = std::max(1.0F, sum);
        const float intensity =
            level * std::clamp(intensity_of(accent), 0.0F, accent_max_intensity) * daylight / c;
        std::visit(
            [&](const auto& imported) {
                // Works on a copy, leaving the imported light with its original intensity;
                // otherwise the dimming would compound from frame to frame. Fields not set here,
                // and the kind of light, stay as imported.
                auto light = imported;
                light.intensity = intensity;
                light.range = reach;
                light.radius = accent_radius;
                light.shadows = false;
                commands.entity(entity).insert(std::move(light));
            },
            accent.light);
    }
    stats->active_accents = b.fade.levels.size();
}

}  // namespace kovali::city_visuals
