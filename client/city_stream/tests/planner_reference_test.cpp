// The planner ranks only the candidates that can reach a plan. This compares it, pass by pass,
// with the planner that ranks every candidate, over random cities and walks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/city/planner.hpp"
#include "objects.hpp"
#include "total_order.hpp"

namespace {

using city_scheduler::CityIndex;
using city_scheduler::CityObject;
using city_scheduler::ObjectKind;
using city_scheduler::Plan;
using city_scheduler::Planner;
using city_scheduler::PlannerLimits;

// The full ranking: every candidate sorted nearest first, then walked.
class RankAll {
  public:
    // Ranks the candidates by box distance, walks them once for proxies and details, then ranks
    // the lit ones again by light distance. The result depends on the previous call through
    // previous_, so a comparison holds only if this and the planner under test see the same
    // sequence of focus points.
    Plan plan(const CityIndex& index, glm::vec3 focus) {
        using L = PlannerLimits;
        struct Ranked {
            std::uint64_t key;
            std::uint32_t index;
            float distance;
            bool operator<(const Ranked& b) const {
                // The key combines distance and id, so two objects that share both have equal
                // keys. Falling back to the index keeps the order total, and with it the result of
                // the unstable std::sort.
                return key != b.key ? key < b.key : index < b.index;
            }
        };
        const std::vector<CityObject>& objects = index.objects();
        std::vector<Ranked> ranked;
        for (const std::uint32_t i : index.candidates(focus, L::candidate_radius)) {
            const float d = city_scheduler::box_distance(index.world_bounds(i), focus);
            ranked.push_back({city_scheduler::detail::distance_id_key(d, objects[i].id), i, d});
        }
        std::sort(ranked.begin(), ranked.end());
        Plan result;
        std::size_t buildings = 0, roads = 0, props = 0;
        for (const Ranked& r : ranked) {
            const CityObject& o = objects[r.index];
            const bool kept = previous_.contains(o.id);
            bool accept = false;
            if (o.kind == ObjectKind::Building) {
                // Proxies have no radius check here and no link to the detail decision. A building
                // too far away for a detail, or past the detail cap, is still listed, and a near
                // one appears in both lists.
                if (result.proxy_ids.size() < L::proxy_cap)
                    result.proxy_ids.push_back(o.id);
                // The wider radius for ids in the previous plan stops a building from flickering
                // when the focus moves back and forth across the edge. Only accepted objects count
                // towards the cap, and a full kind does not end the walk, since farther objects of
                // another kind may still fit.
                accept = buildings < L::building_cap &&
                         r.distance <= (kept ? L::building_kept_radius : L::building_radius);
                buildings += accept ? 1 : 0;
            } else if (o.kind == ObjectKind::Road) {
                accept = roads < L::road_cap && r.distance <= L::road_radius;
                roads += accept ? 1 : 0;
            } else {
                // This branch takes any kind that is neither building nor road, so an unknown kind
                // byte gets the prop cap and radii.
                accept = props < L::prop_cap &&
                         r.distance <= (kept ? L::prop_kept_radius : L::prop_radius);
                props += accept ? 1 : 0;
            }
            if (accept)
                result.detail_ids.push_back(o.id);
        }
        std::vector<Ranked> lit;
        // Lights are collected from all ranked candidates, not from the accepted details, so an
        // object refused above can still light the scene.
        for (const Ranked& r : ranked) {
            const auto light = objects[r.index].light_position();
            if (!light)
                continue;
            const glm::vec3 offset = *light - focus;
            const float l =
                std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            if (l <= L::light_radius) {
                lit.push_back(
                    {city_scheduler::detail::distance_id_key(l, objects[r.index].id), r.index, l});
            }
        }
        // Only the key is compared, so lights with the same id and light distance keep the
        // box-distance order they had in ranked. Using the struct's own comparison would order
        // them by index instead.
        std::stable_sort(lit.begin(), lit.end(),
                         [](const Ranked& a, const Ranked& b) { return a.key < b.key; });
        for (std::size_t i = 0; i < std::min(lit.size(), L::light_cap); ++i)
            result.light_ids.push_back(objects[lit[i].index].id);
        // Replaced only after the walk, because the kept test above must read the previous plan
        // throughout.
        previous_ = {result.detail_ids.begin(), result.detail_ids.end()};
        return result;
    }

  private:
    // Ids of the last plan's details. Objects that share an id also share the kept state.
    std::unordered_set<std::uint32_t> previous_;
};

// A city dense enough to fill every cap near the middle, with equal distances (a lattice),
// lights on every kind and, unless asked for unique ids, repeated ids.
std::vector<CityObject> random_city(std::mt19937& random, std::size_t count, float spread,
                                    bool unique_ids = false) {
    std::uniform_real_distribution<float> place(-spread, spread);
    std::uniform_real_distribution<float> size(0.2f, 30.0f);
    std::vector<CityObject> objects;
    for (std::size_t n = 0; n < count; ++n) {
        // Unique ids run down from count to 1, so id order opposes list order and a mix-up of the
        // two shows. Otherwise ids come from a range smaller than the count, 2625 values for 3000
        // objects, so some must repeat.
        const auto id = unique_ids ? static_cast<std::uint32_t>(count - n)
                                   : static_cast<std::uint32_t>(random() % (count - count / 8));
        const auto kind = static_cast<ObjectKind>(random() % 3);
        glm::vec3 at{place(random), 0.0f, place(random)};
        // About a quarter of the objects snap to an 8 m grid, for example x = 13 to 16, which
        // produces the equal distances that test tie-breaking.
        if (random() % 4 == 0)
            at = {std::round(at.x / 8.0f) * 8.0f, 0.0f, std::round(at.z / 8.0f) * 8.0f};
        CityObject o =
            city_test::box_object(id, kind, at, {size(random), size(random), size(random)},
                                  static_cast<std::uint8_t>(random() % 4));
        if (random() % 3 == 0)
            o.light = glm::vec3(place(random) / 100.0f, 6.0f, place(random) / 100.0f);
        objects.push_back(std::move(o));
    }
    return objects;
}

TEST(PlannerReference, EveryPassMatchesRankingEveryCandidate) {
    std::mt19937 random(11);
    bool full_proxies = false;
    struct Shape {
        std::size_t count;
        float spread;
        bool unique_ids = false;
    };
    for (const Shape shape : {Shape{300, 200.0f}, Shape{3000, 600.0f}, Shape{6000, 2500.0f},
                              Shape{5000, 300.0f}, Shape{9000, 800.0f}, Shape{3000, 600.0f, true},
                              Shape{9000, 800.0f, true}, Shape{12000, 1500.0f, true}}) {
        const CityIndex index(random_city(random, shape.count, shape.spread, shape.unique_ids));
        // Both planners remember their last details, so each city starts with a fresh pair, and
        // each pass calls both exactly once with the same focus. An extra call to one of them
        // would make their memories differ.
        Planner planner;
        RankAll reference;
        std::uniform_real_distribution<float> jump(-shape.spread, shape.spread);
        glm::vec3 focus{0.0f, 1.0f, 0.0f};
        for (int pass = 0; pass < 60; ++pass) {
            // Mostly small steps, so details stay within their widened kept radii.
            if (pass % 15 == 0) {
                // Passes 0, 15, 30 and 45 jump anywhere in the city. The others move at most a
                // twentieth of the spread along each axis, 10 m for a spread of 200.
                focus = {jump(random), 1.0f, jump(random)};
            } else {
                focus.x += jump(random) / 20.0f;
                focus.z += jump(random) / 20.0f;
            }
            const Plan expected = reference.plan(index, focus);
            // Records that the proxy cap was reached at least once. Without this check the cities
            // could shrink until the cap is no longer compared, and the test would still pass.
            full_proxies = full_proxies || expected.proxy_ids.size() == PlannerLimits::proxy_cap;
            ASSERT_EQ(planner.plan(index, focus), expected)
                << shape.count << " objects, pass " << pass;
        }
    }
    EXPECT_TRUE(full_proxies) << "no city filled the proxy list";
}

TEST(PlannerReference, NonFiniteFocusMatches) {
    std::mt19937 random(3);
    const CityIndex index(random_city(random, 500, 300.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const glm::vec3 focus : {glm::vec3{nan, 1.0f, 0.0f}, glm::vec3{inf, 0.0f, 0.0f},
                                  glm::vec3{0.0f, nan, 0.0f}, glm::vec3{0.0f, -inf, 0.0f}}) {
        // A new pair for each focus, so every comparison is a first pass with no previous details
        // on either side.
        Planner planner;
        RankAll reference;
        EXPECT_EQ(planner.plan(index, focus), reference.plan(index, focus));
    }
}

}  // namespace
