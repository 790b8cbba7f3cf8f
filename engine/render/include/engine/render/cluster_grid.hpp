#pragma once
// The view's cluster grid: square screen tiles cut into depth slices whose far bound grows by
// the same factor from the near plane to the far plane, each cluster with its own list of the
// point and spot lights whose range can reach it. A compute shader fills the lists every frame
// from the lights already uploaded for shading (see GpuClusterGrid), so the CPU sends no
// per-cluster data and a fragment shades only the lights of its cluster.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

struct ClusterGridSettings {
    std::uint32_t tile_size = 64;  // pixels
    std::uint32_t depth_slices = 24;
    // Lights beyond this many in one cluster are left out of it, the highest indices first.
    std::uint32_t lights_per_cluster = 256;
};

// The grid of one view. Clusters are numbered tile row-major from the bottom-left tile, slice
// after slice from the near plane. The buffer holds per cluster its first index and count,
// then every cluster's list in a slot of `lights_per_cluster` entries.
struct ClusterGrid {
    std::uint32_t width = 1;  // pixels
    std::uint32_t height = 1;
    std::uint32_t tiles_x = 1;
    std::uint32_t tiles_y = 1;
    std::uint32_t slices = 1;
    std::uint32_t tile_size = 1;
    std::uint32_t lights_per_cluster = 1;
    float near_plane = 0.1F;
    float far_plane = 100.0F;

    std::uint32_t clusters() const { return tiles_x * tiles_y * slices; }
    std::size_t words() const { return std::size_t{clusters()} * (2 + lights_per_cluster); }
    // Slices per unit of log(depth / near): the shader's slice is floor(log(d / near) * this).
    float slice_scale() const;
    // The slice of a view depth (distance in front of the camera), clamped into the grid.
    std::uint32_t slice_of(float depth) const;
    // The view depth where a slice begins (slices: the far plane).
    float slice_start(std::uint32_t slice) const;
    std::uint32_t cluster(std::uint32_t tile_x, std::uint32_t tile_y, std::uint32_t slice) const {
        return (slice * tiles_y + tile_y) * tiles_x + tile_x;
    }
};

// The grid of a view of `width` x `height` pixels; partial tiles at the edges count as tiles.
ClusterGrid cluster_grid_for(std::uint32_t width, std::uint32_t height, float near_plane,
                             float far_plane, const ClusterGridSettings& settings);

// The GPU side of the grid (needs a current OpenGL 4.3 context). The lights' buffer holds
// 64-byte lights whose first vec4 is world position and range.
class GpuClusterGrid {
  public:
    static std::expected<GpuClusterGrid, std::string> create();
    GpuClusterGrid(GpuClusterGrid&& other) noexcept;
    GpuClusterGrid& operator=(GpuClusterGrid&& other) noexcept;
    GpuClusterGrid(const GpuClusterGrid&) = delete;
    GpuClusterGrid& operator=(const GpuClusterGrid&) = delete;
    ~GpuClusterGrid();

    // Fills buffer() for the view (the projection may be jittered) and makes its writes
    // visible to later shader reads. Leaves the grid buffer bound to storage binding 2.
    void assign(const ClusterGrid& grid, const glm::mat4& view, const glm::mat4& projection,
                std::uint32_t light_buffer, std::uint32_t light_count);
    std::uint32_t buffer() const { return buffer_; }
    // The buffer's words, read back (for tests and diagnostics: it waits for the GPU).
    std::vector<std::uint32_t> read_back() const;

  private:
    GpuClusterGrid(std::uint32_t program, std::uint32_t buffer);
    std::uint32_t program_ = 0;
    std::uint32_t buffer_ = 0;
    std::size_t capacity_ = 0;
    std::size_t words_ = 0;
};

}  // namespace engine::render
