#pragma once
// The placed objects of the city, bucketed on a 256 m grid for radius queries.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/city/city_object.hpp"

namespace city_scheduler {

inline constexpr float grid_cell_m = 256.0f;
// An object whose box touches more cells than this is examined by every query instead.
inline constexpr std::int64_t max_cells_per_object = 256;

// The grid cell of a horizontal coordinate, saturated to the i32 range (NaN gives 0).
[[nodiscard]] std::int32_t grid_cell(float coordinate);

struct GridCell {
    std::int32_t x = 0;
    std::int32_t z = 0;
    friend bool operator==(GridCell, GridCell) = default;
};

struct GridCellHash {
    std::size_t operator()(GridCell cell) const noexcept;
};

// What a planning pass reads of each object, packed together so that its walk over every
// candidate stays in cache (a CityObject is several times larger).
struct PlanEntry {
    glm::vec3 light{0.0f};  // the light's world position, when there is one
    std::uint32_t id = 0;
    ObjectKind kind = ObjectKind::Building;
    bool has_light = false;
};

// Immutable once built; rebuilt whenever the placed set changes.
class CityIndex {
  public:
    CityIndex() = default;
    explicit CityIndex(std::vector<CityObject> objects);

    // Indices, ascending and unique, of the objects whose world box lies within `radius` of
    // `point`; empty for a non-finite point or a negative or non-finite radius.
    [[nodiscard]] std::vector<std::uint32_t> candidates(glm::vec3 point, float radius) const;
    // The same, with each candidate's box distance from `point` at the same position of
    // `distances` (measured once, for callers that rank by it).
    [[nodiscard]] std::vector<std::uint32_t> candidates(glm::vec3 point, float radius,
                                                        std::vector<float>& distances) const;
    // The object with this placement id (the later one when ids repeat).
    [[nodiscard]] const CityObject* object(std::uint32_t id) const;

    [[nodiscard]] const std::vector<CityObject>& objects() const { return objects_; }
    // No two objects share a placement id.
    [[nodiscard]] bool ids_unique() const { return by_id_.size() == objects_.size(); }
    // The world box of the object at `index`, computed once when the index was built.
    [[nodiscard]] const Box& world_bounds(std::uint32_t index) const { return bounds_[index]; }
    [[nodiscard]] const PlanEntry& plan_entry(std::uint32_t index) const { return plan_[index]; }
    [[nodiscard]] const std::vector<std::uint32_t>& oversized() const { return oversized_; }
    // Giving the objects back lets a chunk change rebuild without copying them.
    [[nodiscard]] std::vector<CityObject> release() && { return std::move(objects_); }

  private:
    std::vector<std::uint32_t> collect(glm::vec3 point, float radius,
                                       std::vector<float>* distances) const;
    // Keeps, in place and in order, the candidates whose box lies within `radius` of `point`.
    void keep_within(std::vector<std::uint32_t>& found, glm::vec3 point, float radius,
                     std::vector<float>* distances) const;

    std::vector<CityObject> objects_;
    std::vector<Box> bounds_;      // world boxes, by object index
    std::vector<PlanEntry> plan_;  // by object index
    std::unordered_map<std::uint32_t, std::uint32_t> by_id_;
    std::unordered_map<GridCell, std::vector<std::uint32_t>, GridCellHash> cells_;
    std::vector<std::uint32_t> oversized_;
};

}  // namespace city_scheduler
