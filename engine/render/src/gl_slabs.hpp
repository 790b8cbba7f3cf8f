#pragma once
// GL buffers that follow a slab planner: created, grown (contents copied into a larger buffer)
// and deleted as the planner decides. Needs the renderer's context to be current.

#include <cstdint>
#include <vector>

#include <engine/render/mesh_allocator.hpp>

namespace engine::render {

class GlSlabs {
  public:
    // Places `bytes`; ids of slabs whose buffer was replaced by a larger one are appended to
    // `regrown` (vertex arrays that name the old buffer must be pointed at the new one).
    SlabPlacement allocate(std::uint64_t bytes, std::vector<std::uint32_t>& regrown);
    void free(const SlabPlacement& placement);
    // Writes `bytes` at `at` inside the placement.
    void write(const SlabPlacement& placement, std::uint64_t at, const void* data,
               std::uint64_t bytes) const;
    std::uint32_t buffer(std::uint32_t slab) const {
        return slab < buffers_.size() ? buffers_[slab] : 0;
    }
    void set_settings(const MeshAllocatorSettings& settings) { planner_.set_settings(settings); }
    std::uint32_t live_slabs() const { return planner_.live_slabs(); }
    // Deletes every buffer (at the renderer's end).
    void destroy();

  private:
    void apply(std::vector<std::uint32_t>* regrown);

    SlabPlanner planner_;
    std::vector<std::uint32_t> buffers_;
    std::vector<SlabEvent> events_;
};

}  // namespace engine::render
