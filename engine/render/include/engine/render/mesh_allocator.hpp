#pragma once
// Packing of mesh data into shared GPU buffers ("slabs"). The planner only decides where bytes
// go; the renderer creates, grows and deletes the buffers it names.
//
// A block whose size is at least the large-mesh threshold (or more than the maximum slab size)
// gets a slab of its own, exactly as large as it. Every other block goes into the first general
// slab with a free range that holds it; failing that, a general slab is grown by the growth
// factor (up to the maximum slab size) until its free tail holds it; failing that, a new
// general slab starts at the minimum slab size, grown by the factor until the block fits.
// A slab is released when its last block is freed.

#include <cstdint>
#include <vector>

namespace engine::render {

// Resource of the app, inserted by the render plugin; read by the renderer every frame, so a
// change made while the app is built applies to every upload.
struct MeshAllocatorSettings {
    std::uint64_t min_slab_size = 1U << 20;
    std::uint64_t max_slab_size = 512U << 20;
    std::uint64_t large_threshold = 256U << 20;
    double growth_factor = 1.5;
    friend bool operator==(const MeshAllocatorSettings&, const MeshAllocatorSettings&) = default;
};

// Offsets and sizes are multiples of this, so every placement suits vertex attributes and
// 32-bit indices.
inline constexpr std::uint64_t slab_alignment = 16;

struct SlabPlacement {
    std::uint32_t slab = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    friend bool operator==(const SlabPlacement&, const SlabPlacement&) = default;
};

// A change to the slabs that the buffer side must make: created (size bytes), grown from
// previous_size to size (contents kept), released.
struct SlabEvent {
    enum class Kind : unsigned char { created, grown, released };
    Kind kind = Kind::created;
    std::uint32_t slab = 0;
    std::uint64_t size = 0;
    std::uint64_t previous_size = 0;
    friend bool operator==(const SlabEvent&, const SlabEvent&) = default;
};

class SlabPlanner {
  public:
    explicit SlabPlanner(MeshAllocatorSettings settings = {}) : settings_(settings) {}

    // Applies to slabs created or grown from now on.
    void set_settings(const MeshAllocatorSettings& settings) { settings_ = settings; }
    const MeshAllocatorSettings& settings() const { return settings_; }

    // Places `size` bytes (rounded up to slab_alignment); the slab changes it needs are appended
    // to `events`.
    SlabPlacement allocate(std::uint64_t size, std::vector<SlabEvent>& events);
    // Frees a placement returned by allocate.
    void free(const SlabPlacement& placement, std::vector<SlabEvent>& events);

    // Slab ids are indices; a released id may be reused by a later slab.
    std::uint64_t slab_size(std::uint32_t slab) const;
    std::uint32_t live_slabs() const;

  private:
    struct Range {
        std::uint64_t offset;
        std::uint64_t size;
    };
    struct Slab {
        std::uint64_t size = 0;  // 0: released
        bool large = false;
        std::uint64_t used = 0;
        std::vector<Range> free;  // sorted by offset, never adjacent
    };

    std::uint64_t grown(std::uint64_t size) const;
    std::uint32_t new_slab(std::uint64_t size, bool large, std::vector<SlabEvent>& events);
    static std::uint64_t take(Slab& slab, std::size_t range, std::uint64_t size);
    static void give_back(Slab& slab, Range range);

    MeshAllocatorSettings settings_;
    std::vector<Slab> slabs_;
};

}  // namespace engine::render
