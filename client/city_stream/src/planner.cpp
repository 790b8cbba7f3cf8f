#include "kovali/city/planner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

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

// With unique placement ids no two keys are equal, so the key alone gives the same order.
bool key_less(const Ranked& a, const Ranked& b) {
    return a.key < b.key;
}

// Drops the buildings that can reach the plan neither among the nearest up to the proxy cap
// nor within the kept radius, found by one counting pass over distance bands: the nearest up
// to the cap all lie in the bands up to the first where the count reaches the cap, since every
// building of a later band is farther. The selection below then works on far fewer.
void drop_far_buildings(std::vector<Ranked>& buildings) {
    using L = PlannerLimits;
    constexpr std::size_t bands = 256;
    constexpr float band_scale = static_cast<float>(bands) / L::candidate_radius;
    const auto band = [](float distance) {
        return std::min(static_cast<std::size_t>(distance * band_scale), bands - 1);
    };
    std::array<std::uint32_t, bands> counts{};
    for (const Ranked& r : buildings) {
        ++counts[band(r.distance)];
    }
    std::size_t last = 0;
    for (std::size_t total = counts[0]; total < L::proxy_cap; total += counts[last]) {
        ++last;
    }
    std::erase_if(buildings, [&](const Ranked& r) {
        return band(r.distance) > last && !(r.distance <= L::building_kept_radius);
    });
}

// Keeps the buildings that can still reach the plan (the nearest up to the proxy cap, and
// beyond them those within the kept radius), adds them to `ranked` and sorts it nearest first.
template <class Less>
void rank_candidates(std::vector<Ranked>& buildings, std::vector<Ranked>& ranked, Less less) {
    using L = PlannerLimits;
    if (buildings.size() > L::proxy_cap) {
        drop_far_buildings(buildings);
        const auto cut = buildings.begin() + static_cast<std::ptrdiff_t>(L::proxy_cap);
        std::nth_element(buildings.begin(), cut, buildings.end(), less);
        buildings.erase(std::remove_if(cut, buildings.end(),
                                       [](const Ranked& r) {
                                           return !(r.distance <= L::building_kept_radius);
                                       }),
                        buildings.end());
    }
    ranked.insert(ranked.end(), buildings.begin(), buildings.end());
    std::sort(ranked.begin(), ranked.end(), less);
}

// A candidate's light: its offset length from the focus, with its rank for ties.
struct Lit {
    std::uint64_t key;
    Ranked rank;
    friend bool operator<(const Lit& a, const Lit& b) {
        return a.key != b.key ? a.key < b.key : a.rank < b.rank;
    }
};

}  // namespace

// Only candidates that can reach the plan are ranked: the nearest buildings up to the proxy cap
// and those within the kept radius, roads and props within their kept radii. Every other
// candidate would come after a full proxy list or beyond its radius, so it could change
// nothing, and skipping it leaves the plan exactly as ranking every candidate would.
Plan Planner::plan(const CityIndex& index, glm::vec3 focus) {
    using L = PlannerLimits;
    std::vector<float> distances;
    const std::vector<std::uint32_t> found =
        index.candidates(focus, L::candidate_radius, distances);

    std::vector<Ranked> buildings;
    std::vector<Ranked> ranked;
    std::vector<Lit> lit;
    buildings.reserve(found.size());
    ranked.reserve(found.size() / 4 + L::proxy_cap);
    for (std::size_t n = 0; n < found.size(); ++n) {
        const std::uint32_t i = found[n];
        const PlanEntry& o = index.plan_entry(i);
        const float d = distances[n];
        const Ranked r{detail::distance_id_key(d, o.id), i, d};
        if (o.kind == ObjectKind::Building) {
            buildings.push_back(r);
        } else if (o.kind == ObjectKind::Road ? d <= L::road_radius : d <= L::prop_kept_radius) {
            ranked.push_back(r);
        }
        if (o.has_light) {
            const glm::vec3 offset = o.light - focus;
            const float l =
                std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            if (l <= L::light_radius)
                lit.push_back({detail::distance_id_key(l, o.id), r});
        }
    }
    if (index.ids_unique()) {
        rank_candidates(buildings, ranked, key_less);
    } else {
        rank_candidates(buildings, ranked, std::less<Ranked>());
    }

    Plan result;
    std::size_t building_count = 0;
    std::size_t roads = 0;
    std::size_t props = 0;
    for (const Ranked& r : ranked) {
        const PlanEntry& o = index.plan_entry(r.index);
        const float d = r.distance;
        const bool kept = previous_.contains(o.id);
        bool accept = false;
        if (o.kind == ObjectKind::Building) {
            if (result.proxy_ids.size() < L::proxy_cap) {
                result.proxy_ids.push_back(o.id);
            }
            accept = building_count < L::building_cap &&
                     d <= (kept ? L::building_kept_radius : L::building_radius);
            building_count += accept ? 1 : 0;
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

    std::sort(lit.begin(), lit.end());
    const std::size_t lights = std::min(lit.size(), L::light_cap);
    result.light_ids.reserve(lights);
    for (std::size_t i = 0; i < lights; ++i) {
        result.light_ids.push_back(index.plan_entry(lit[i].rank.index).id);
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
