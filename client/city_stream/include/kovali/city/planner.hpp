#pragma once
// The residency planner: which placed objects are shown as scenes, as boxes, and lit.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/city/city_index.hpp"

namespace city_scheduler {

struct Plan {
    std::vector<std::uint32_t> detail_ids;  // full module scenes, nearest first
    std::vector<std::uint32_t> proxy_ids;   // nearest buildings as boxes, details included
    std::vector<std::uint32_t> light_ids;   // nearest lights, nearest first
    friend bool operator==(const Plan&, const Plan&) = default;
};

struct PlannerLimits {
    static constexpr float candidate_radius = 2200.0f;
    static constexpr float building_radius = 320.0f;
    static constexpr float building_kept_radius = 400.0f;
    static constexpr float road_radius = 900.0f;
    static constexpr float prop_radius = 140.0f;
    static constexpr float prop_kept_radius = 180.0f;
    static constexpr std::size_t building_cap = 128;
    static constexpr std::size_t road_cap = 256;
    static constexpr std::size_t prop_cap = 512;
    static constexpr std::size_t proxy_cap = 1800;
    static constexpr float light_radius = 140.0f;
    static constexpr std::size_t light_cap = 28;
};

class Planner {
  public:
    // One planning pass around `focus`; the details it returns widen their own radius next time.
    [[nodiscard]] Plan plan(const CityIndex& index, glm::vec3 focus);
    // Forget every earlier detail: the next pass uses the tighter radii (after a focus jump).
    void reset() { previous_.clear(); }
    // Forget removed placements, so re-added ones count as new.
    void forget(const std::unordered_set<std::uint32_t>& ids);

    [[nodiscard]] const std::unordered_set<std::uint32_t>& previous() const { return previous_; }

  private:
    std::unordered_set<std::uint32_t> previous_;
};

}  // namespace city_scheduler
