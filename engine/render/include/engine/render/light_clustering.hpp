#pragma once
// How point and spot lights are matched to the pixels they can reach.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/cluster_grid.hpp>
#include <engine/render/frame.hpp>

namespace engine::render {

// Resource of the app. With `gpu_clustering` the GPU sorts the lights into the view's cluster
// grid each frame and a fragment shades the lights of its cluster; without it the CPU sorts them
// into square screen tiles and a fragment shades the lights of its tile (the path a command-line
// option forces on drivers that need it). `every_light` (with `gpu_clustering`) makes every
// fragment shade every light: the reference that benchmarks and probes hold the grid against.
struct LightClustering {
    bool gpu_clustering = true;
    std::uint32_t tile_size = 32;
    ClusterGridSettings grid;
    bool every_light = false;
};

// Per tile (row-major from the bottom-left one) its first index and count into `indices`,
// followed by the light indices themselves: the layout the lit shader reads.
struct LightTiles {
    std::uint32_t tiles_x = 0;
    std::uint32_t tiles_y = 0;
    std::vector<std::uint32_t> data;
};

// Lights are indexed point lights first, then spot lights, each a sphere of its entry of
// `reaches` (of its range where there is none). A light whose sphere crosses the near plane
// covers every tile.
void cluster_lights(const glm::mat4& view, const glm::mat4& projection, float near_plane,
                    std::uint32_t width, std::uint32_t height, std::uint32_t tile_size,
                    std::span<const PointLight> points, std::span<const SpotLight> spots,
                    LightTiles& out, std::span<const float> reaches = {});

}  // namespace engine::render
