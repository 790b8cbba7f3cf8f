/*
 * Finds the objects near a point through a hash grid over x and z. The constructor computes a
 * world box per object and files the object's position in the list under the cells that box
 * covers, or in `oversized_` when there are too many. A query gathers positions from the cells its
 * square touches, removes repeats and then measures the real distance to each box. Results are
 * ascending positions in `objects()`, not object ids; `object()` is the lookup by id.
 */
#include "kovali/city/city_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace city_scheduler {
namespace {

// A rectangle of cells with both ends included, so equal minimum and maximum make one cell.
// `count` relies on each minimum not exceeding its maximum.
struct CellRange {
    std::int32_t min_x, max_x, min_z, max_z;

    // Saturates: a range over the whole i32 plane holds 2^64 cells.
    [[nodiscard]] std::int64_t count() const {
        // Widened to 64 bits first, since the difference of two i32 values can overflow an i32.
        const std::int64_t wide = std::int64_t{max_x} - min_x + 1;
        const std::int64_t deep = std::int64_t{max_z} - min_z + 1;
        if (wide > std::numeric_limits<std::int64_t>::max() / deep) {
            return std::numeric_limits<std::int64_t>::max();
        }
        return wide * deep;
    }
    [[nodiscard]] bool contains(GridCell cell) const {
        return cell.x >= min_x && cell.x <= max_x && cell.z >= min_z && cell.z <= max_z;
    }
};

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

std::int32_t grid_cell(float coordinate) {
    // The factor is 1/256, so a cell is 256 units wide. Rounding down keeps cells even across
    // zero: 255 falls in cell 0, 256 in cell 1 and -1 in cell -1.
    const float cell = std::floor(coordinate * 0.00390625f);
    // Converting NaN to an integer is undefined, so it is sent to cell 0.
    if (std::isnan(cell)) {
        return 0;
    }
    // 2^31 is exact in float; anything at or beyond it saturates.
    if (cell >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (cell <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(cell);
}

std::size_t GridCellHash::operator()(GridCell cell) const noexcept {
    // Going through uint32 keeps a negative z from extending its sign over the bits that hold x.
    const std::uint64_t bits = (std::uint64_t{static_cast<std::uint32_t>(cell.x)} << 32) |
                               static_cast<std::uint32_t>(cell.z);
    // A multiplicative mix spreads neighbouring cells over the buckets.
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 17);
}

// `objects_`, `bounds_` and `plan_` run in parallel: position i means the same object in each of
// them, and the grid stores that position.
CityIndex::CityIndex(std::vector<CityObject> objects) : objects_(std::move(objects)) {
    by_id_.reserve(objects_.size());
    bounds_.reserve(objects_.size());
    plan_.reserve(objects_.size());
    for (std::uint32_t i = 0; i < objects_.size(); ++i) {
        const CityObject& o = objects_[i];
        // If an id occurs twice, the later object wins the lookup, while both stay in the grid.
        by_id_.insert_or_assign(o.id, i);
        const std::optional<glm::vec3> light = o.light_position();
        // An object without a light gets a zero position here; the flag at the end tells it from a
        // light that really is at the origin.
        plan_.push_back({light.value_or(glm::vec3(0.0f)), o.id, o.kind, light.has_value()});
        const Box& box = bounds_.emplace_back(o.world_bounds());
        const CellRange range{grid_cell(box.center.x - box.half_extents.x),
                              grid_cell(box.center.x + box.half_extents.x),
                              grid_cell(box.center.z - box.half_extents.z),
                              grid_cell(box.center.z + box.half_extents.z)};
        // Limits how many cells one object is filed under. Those over the limit join every valid
        // query as candidates instead.
        if (range.count() > max_cells_per_object) {
            oversized_.push_back(i);
            continue;
        }
        for (std::int32_t x = range.min_x; x <= range.max_x; ++x) {
            for (std::int32_t z = range.min_z; z <= range.max_z; ++z) {
                cells_[GridCell{x, z}].push_back(i);
            }
        }
    }
}

std::vector<std::uint32_t> CityIndex::candidates(glm::vec3 point, float radius) const {
    return collect(point, radius, nullptr);
}

std::vector<std::uint32_t> CityIndex::candidates(glm::vec3 point, float radius,
                                                 std::vector<float>& distances) const {
    // Cleared here because `collect` returns early on an unusable query without touching it.
    distances.clear();
    return collect(point, radius, &distances);
}

std::vector<std::uint32_t> CityIndex::collect(glm::vec3 point, float radius,
                                              std::vector<float>* distances) const {
    std::vector<std::uint32_t> found;
    if (!finite(point) || !std::isfinite(radius) || radius < 0.0f) {
        return found;
    }
    // At the origin a radius of 1000 spans cells -4 to 3 on both axes, 64 cells; with fewer than
    // 64 populated cells, the walk goes over those instead.
    const CellRange range{grid_cell(point.x - radius), grid_cell(point.x + radius),
                          grid_cell(point.z - radius), grid_cell(point.z + radius)};
    found = oversized_;
    const auto gather = [&](const std::vector<std::uint32_t>& list) {
        found.insert(found.end(), list.begin(), list.end());
    };
    // A query square wider than the populated grid walks the populated cells instead.
    if (range.count() > static_cast<std::int64_t>(cells_.size())) {
        for (const auto& [cell, list] : cells_) {
            if (range.contains(cell)) {
                gather(list);
            }
        }
    } else {
        // The counters are 64 bits wide so that stepping past the largest i32 cell ends the loop
        // rather than overflowing.
        for (std::int64_t x = range.min_x; x <= range.max_x; ++x) {
            for (std::int64_t z = range.min_z; z <= range.max_z; ++z) {
                const auto it = cells_.find(
                    GridCell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
                if (it != cells_.end()) {
                    gather(it->second);
                }
            }
        }
    }
    // Wide queries gather most objects, many of them from several cells: marking them by index
    // is cheaper than sorting the gathered list.
    if (found.size() * 8 > objects_.size()) {
        std::vector<std::uint8_t> marked(objects_.size(), 0);
        for (const std::uint32_t i : found) {
            marked[i] = 1;
        }
        // Written without a branch: most objects are marked, in no pattern a predictor follows.
        found.resize(std::max(found.size(), objects_.size()));
        std::size_t count = 0;
        for (std::uint32_t i = 0; i < marked.size(); ++i) {
            // With marks {1, 0, 1} this writes 0, then 1, then 2 over that 1, and leaves {0, 2}.
            // Since a slot is written for unmarked objects too, `found` had to be stretched to at
            // least the object count first.
            found[count] = i;
            count += marked[i];
        }
        found.resize(count);
    } else {
        // Gives the same ascending, repeat-free list as the marking above.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    keep_within(found, point, radius, distances);
    return found;
}

void CityIndex::keep_within(std::vector<std::uint32_t>& found, glm::vec3 point, float radius,
                            std::vector<float>* distances) const {
    if (distances != nullptr) {
        distances->resize(found.size());
    }
    // Every candidate is measured and written, and the count moves on only for one within the
    // radius (a NaN distance fails the test); no branch on the outcome.
    std::size_t kept = 0;
    // Compacts the list in place: `kept` cannot run ahead of the entry being read, so no unread
    // entry is overwritten.
    for (const std::uint32_t i : found) {
        const float d = box_distance(bounds_[i], point);
        found[kept] = i;
        if (distances != nullptr) {
            (*distances)[kept] = d;
        }
        kept += d <= radius ? 1 : 0;
    }
    found.resize(kept);
    // Cut to the same length, so that distance n still belongs to result n.
    if (distances != nullptr) {
        distances->resize(kept);
    }
}

// Returns null for an unknown id; otherwise a pointer into the index's own storage.
const CityObject* CityIndex::object(std::uint32_t id) const {
    const auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : &objects_[it->second];
}

}  // namespace city_scheduler
