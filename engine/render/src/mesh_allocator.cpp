/*
 * Plans where byte ranges lie inside a set of slabs without touching a buffer itself. An
 * allocation tries a free range first, then the growth of a slab, then a new slab, while large
 * requests get a slab of their own. Each slab keeps its free ranges sorted by offset and merged,
 * and the searches and the growth step rely on that. Creations, growths and releases are appended
 * to the caller's event list in the order they happen. A slab of size 0 is an empty slot whose id
 * may be used again.
 */
#include <engine/render/mesh_allocator.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// Rounds up to whole units of slab_alignment and never returns 0: with an alignment of A, sizes 0
// and 1 give A, and A + 1 gives 2A.
std::uint64_t aligned(std::uint64_t size) {
    return std::max<std::uint64_t>((size + slab_alignment - 1) / slab_alignment * slab_alignment,
                                   slab_alignment);
}

}  // namespace

// Below the maximum the result is larger than the input, which is what ends the loops in allocate.
std::uint64_t SlabPlanner::grown(std::uint64_t size) const {
    const std::uint64_t max = aligned(settings_.max_slab_size);
    const double scaled = std::ceil(static_cast<double>(size) * settings_.growth_factor);
    // A factor of 1 or less (or NaN) still makes progress.
    std::uint64_t next = size + slab_alignment;
    if (scaled > static_cast<double>(next))
        next = scaled >= static_cast<double>(max) ? max : static_cast<std::uint64_t>(scaled);
    return std::min(aligned(next), max);
}

std::uint32_t SlabPlanner::new_slab(std::uint64_t size, bool large,
                                    std::vector<SlabEvent>& events) {
    auto reusable = std::ranges::find(slabs_, std::uint64_t{0}, &Slab::size);
    // When no slot is free, this is the old end of the vector, the index that emplace_back then
    // fills. That call may move the slabs, so no Slab reference may be held across new_slab.
    const auto id = static_cast<std::uint32_t>(reusable - slabs_.begin());
    if (reusable == slabs_.end())
        slabs_.emplace_back();
    slabs_[id] = Slab{size, large, 0, {{0, size}}};
    events.push_back({SlabEvent::Kind::created, id, size, 0});
    return id;
}

std::uint64_t SlabPlanner::take(Slab& slab, std::size_t range, std::uint64_t size) {
    Range& r = slab.free[range];
    // Read first, because the next lines move the range or erase it.
    const std::uint64_t offset = r.offset;
    r.offset += size;
    r.size -= size;
    if (r.size == 0)
        slab.free.erase(slab.free.begin() + static_cast<std::ptrdiff_t>(range));
    slab.used += size;
    return offset;
}

// Joins the range with its free neighbours. With {0, 100} and {300, 100} free, giving back {100,
// 200} first absorbs the later range, then extends the earlier one to {0, 400}.
void SlabPlanner::give_back(Slab& slab, Range range) {
    auto next = std::ranges::lower_bound(slab.free, range.offset, {}, &Range::offset);
    if (next != slab.free.end() && range.offset + range.size == next->offset) {
        range.size += next->size;
        next = slab.free.erase(next);
    }
    if (next != slab.free.begin()) {
        Range& before = *std::prev(next);
        if (before.offset + before.size == range.offset) {
            before.size += range.size;
            return;
        }
    }
    slab.free.insert(next, range);
}

SlabPlacement SlabPlanner::allocate(std::uint64_t size, std::vector<SlabEvent>& events) {
    const std::uint64_t n = aligned(size);
    const std::uint64_t max = aligned(settings_.max_slab_size);
    if (n >= settings_.large_threshold || n > max) {
        const std::uint32_t id = new_slab(n, true, events);
        return {id, take(slabs_[id], 0, n), n};
    }
    for (std::uint32_t id = 0; id < slabs_.size(); ++id) {
        Slab& slab = slabs_[id];
        if (slab.size == 0 || slab.large)
            continue;
        for (std::size_t r = 0; r < slab.free.size(); ++r) {
            if (slab.free[r].size >= n)
                return {id, take(slab, r, n), n};
        }
    }
    for (std::uint32_t id = 0; id < slabs_.size(); ++id) {
        Slab& slab = slabs_[id];
        if (slab.size == 0 || slab.large || slab.size >= max)
            continue;
        const bool free_tail =
            !slab.free.empty() && slab.free.back().offset + slab.free.back().size == slab.size;
        const std::uint64_t tail = free_tail ? slab.free.back().size : 0;
        std::uint64_t size_after = slab.size;
        // Only the new bytes and a free tail touching them count. A slab of 100 with a free tail
        // of 20 must reach at least 140 to take 60.
        while (size_after < max && tail + (size_after - slab.size) < n)
            size_after = grown(size_after);
        if (tail + (size_after - slab.size) < n)
            continue;
        events.push_back({SlabEvent::Kind::grown, id, size_after, slab.size});
        // Uses the old size as the offset, so it must run before slab.size changes. The merged
        // tail is then the last free range, which take uses below.
        give_back(slab, {slab.size, size_after - slab.size});
        slab.size = size_after;
        return {id, take(slab, slab.free.size() - 1, n), n};
    }
    std::uint64_t start = std::min(aligned(settings_.min_slab_size), max);
    // Ends because n is at most max here and grown climbs to max.
    while (start < n)
        start = grown(start);
    const std::uint32_t id = new_slab(start, false, events);
    return {id, take(slabs_[id], 0, n), n};
}

void SlabPlanner::free(const SlabPlacement& placement, std::vector<SlabEvent>& events) {
    if (placement.slab >= slabs_.size() || slabs_[placement.slab].size == 0)
        return;
    Slab& slab = slabs_[placement.slab];
    give_back(slab, {placement.offset, placement.size});
    slab.used -= std::min(slab.used, placement.size);
    // The last range given back empties the slot, and new_slab can then reuse its id.
    if (slab.used == 0) {
        slab = Slab{};
        events.push_back({SlabEvent::Kind::released, placement.slab, 0, 0});
    }
}

std::uint64_t SlabPlanner::slab_size(std::uint32_t slab) const {
    return slab < slabs_.size() ? slabs_[slab].size : 0;
}

std::uint32_t SlabPlanner::live_slabs() const {
    return static_cast<std::uint32_t>(
        std::ranges::count_if(slabs_, [](const Slab& s) { return s.size != 0; }));
}

}  // namespace engine::render
