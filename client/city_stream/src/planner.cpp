#include "kovali/city_stream/planner.hpp"

#include <algorithm>
#include <cmath>

#include "total_order.hpp"

namespace city_scheduler {
namespace {

// A candidate in nearest-first order: distance, then id, then index (repeated ids stay stable).
struct Ranked {
    std::uint64_t key;
    std::uint32_t index;
    float distance;
    friend bool operator<(const Ranked& a, const Ranked& b) {
        return a.key != b.key ? a.key < b.key : a.index < b.index;
    }
};

}  // namespace

Plan Planner::plan(const CityIndex& index, glm::vec3 focus) {
    using L = PlannerLimits;
    const std::vector<CityObject>& objects = index.objects();
    const std::vector<std::uint32_t> found = index.candidates(focus, L::candidate_radius);

    std::vector<Ranked> ranked;
    ranked.reserve(found.size());
    for (const std::uint32_t i : found) {
        const float d = box_distance(index.world_bounds(i), focus);
        ranked.push_back({detail::distance_id_key(d, objects[i].id), i, d});
    }
    std::sort(ranked.begin(), ranked.end());

    Plan result;
    std::size_t buildings = 0;
    std::size_t roads = 0;
    std::size_t props = 0;
    for (const Ranked& r : ranked) {
        const CityObject& o = objects[r.index];
        const float d = r.distance;
        const bool kept = previous_.contains(o.id);
        bool accept = false;
        if (o.kind == ObjectKind::Building) {
            if (result.proxy_ids.size() < L::proxy_cap) {
                result.proxy_ids.push_back(o.id);
            }
            accept = buildings < L::building_cap &&
                     d <= (kept ? L::building_kept_radius : L::building_radius);
            buildings += accept ? 1 : 0;
        } else if (o.kind == ObjectKind::Road) {
            accept = roads < L::road_cap && d <= L::road_radius;
            roads += accept ? 1 : 0;
        } else {
            accept = props < L::prop_cap && d <= (kept ? L::prop_kept_radius : L::prop_radius);
            props += accept ? 1 : 0;
        }
        if (accept) {
            result.detail_ids.push_back(o.id);
        }
    }

    std::vector<Ranked> lit;
    for (const Ranked& r : ranked) {
        const CityObject& o = objects[r.index];
        const std::optional<glm::vec3> light = o.light_position();
        if (!light) {
            continue;
        }
        const glm::vec3 offset = *light - focus;
        const float l = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        if (l <= L::light_radius) {
            lit.push_back({detail::distance_id_key(l, o.id), r.index, l});
        }
    }
    std::stable_sort(lit.begin(), lit.end(),
                     [](const Ranked& a, const Ranked& b) { return a.key < b.key; });
    const std::size_t lights = std::min(lit.size(), L::light_cap);
    result.light_ids.reserve(lights);
    for (std::size_t i = 0; i < lights; ++i) {
        result.light_ids.push_back(objects[lit[i].index].id);
    }

    previous_ =
        std::unordered_set<std::uint32_t>(result.detail_ids.begin(), result.detail_ids.end());
    return result;
}

void Planner::forget(const std::unordered_set<std::uint32_t>& ids) {
    for (const std::uint32_t id : ids) {
        previous_.erase(id);
    }
}

}  // namespace city_scheduler
