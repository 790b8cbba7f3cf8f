/*
 * Divides the view into screen tiles and depth slices whose thickness grows by a constant ratio,
 * and maps between a view depth and its slice. Build grids with cluster_grid_for, which keeps the
 * sizes and depth range valid for the logarithms.
 */
#include <algorithm>
#include <cmath>

#include <engine/render/cluster_grid.hpp>

namespace engine::render {

float ClusterGrid::slice_scale() const {
    return static_cast<float>(slices) / std::log(far_plane / near_plane);
}

std::uint32_t ClusterGrid::slice_of(float depth) const {
    if (!(depth > near_plane)) {
        return 0;
    }
    const float slice = std::floor(std::log(depth / near_plane) * slice_scale());
    return static_cast<std::uint32_t>(std::clamp(slice, 0.0F, static_cast<float>(slices - 1)));
}

float ClusterGrid::slice_start(std::uint32_t slice) const {
    // Inverse of slice_of at the boundaries: near 0.1, far 1000 and 4 slices start at 0.1, 1, 10
    // and 100, so depth 50 falls in slice 2.
    return near_plane *
           std::pow(far_plane / near_plane, static_cast<float>(slice) / static_cast<float>(slices));
}

ClusterGrid cluster_grid_for(std::uint32_t width, std::uint32_t height, float near_plane,
                             float far_plane, const ClusterGridSettings& settings) {
    ClusterGrid grid;
    grid.width = std::max(width, 1U);
    grid.height = std::max(height, 1U);
    grid.tile_size = std::max(settings.tile_size, 1U);
    // Rounds up so a partial tile covers the edge: 1080 pixels in tiles of 64 make 17.
    grid.tiles_x = std::max(1U, (width + grid.tile_size - 1) / grid.tile_size);
    grid.tiles_y = std::max(1U, (height + grid.tile_size - 1) / grid.tile_size);
    grid.slices = std::max(settings.depth_slices, 1U);
    grid.lights_per_cluster = std::max(settings.lights_per_cluster, 1U);
    // A degenerate depth range still makes a grid of positive depth.
    grid.near_plane = std::max(near_plane, 1e-4F);
    // Far stays above near, or slice_scale would divide by log(1), which is zero.
    grid.far_plane = std::max(far_plane, grid.near_plane * 1.001F);
    return grid;
}

}  // namespace engine::render
