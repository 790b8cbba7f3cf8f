/*
 * Sorts point and spot lights into flat screen tiles on the CPU, treating each light as a sphere.
 * The sphere's view-space box is projected to a rectangle of tiles, and the light's index joins
 * the list of each tile in it. The lists are then packed into one array behind a table of offsets
 * and counts. The bound is generous: a tile may list a light that misses it.
 */
#include <algorithm>
#include <cmath>

#include <engine/render/light_clustering.hpp>

namespace engine::render {

namespace {

// The bounds are inclusive, so all zeros would still mean tile (0, 0); the flag is what says that
// no tile is touched.
struct TileRect {
    std::uint32_t x0, y0, x1, y1;  // inclusive
    bool empty;
};

// Screen tiles that a sphere can touch: the projection of its view-space box bounds it.
TileRect tiles_of(const glm::mat4& view, const glm::mat4& projection, float near_plane,
                  glm::vec3 centre, float radius, std::uint32_t width, std::uint32_t height,
                  std::uint32_t tile, std::uint32_t tiles_x, std::uint32_t tiles_y) {
    const glm::vec3 c = glm::vec3(view * glm::vec4(centre, 1.0F));
    if (c.z - radius > 0.0F) {
        return {0, 0, 0, 0, true};  // wholly behind the camera
    }
    // A box that reaches past the near plane may have corners with w near zero or negative, whose
    // projection is meaningless, so the light goes to every tile.
    if (c.z + radius > -near_plane) {
        return {0, 0, tiles_x - 1, tiles_y - 1, false};
    }
    glm::vec2 lo{1e30F};
    glm::vec2 hi{-1e30F};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs: i = 5 gives +x, -y, +z.
        const glm::vec3 corner =
            c + radius * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const glm::vec4 clip = projection * glm::vec4(corner, 1.0F);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    if (hi.x < -1.0F || hi.y < -1.0F || lo.x > 1.0F || lo.y > 1.0F) {
        return {0, 0, 0, 0, true};
    }
    auto to_tile = [tile](float ndc, std::uint32_t pixels, std::uint32_t count) {
        const float px = (std::clamp(ndc, -1.0F, 1.0F) * 0.5F + 0.5F) * static_cast<float>(pixels);
        // The far edge would land one tile too high: ndc 1 at 1280 pixels with tiles of 64 gives
        // 1280 / 64 = 20, held to 19.
        return std::min(static_cast<std::uint32_t>(px) / tile, count - 1);
    };
    return {to_tile(lo.x, width, tiles_x), to_tile(lo.y, height, tiles_y),
            to_tile(hi.x, width, tiles_x), to_tile(hi.y, height, tiles_y), false};
}

}  // namespace

void cluster_lights(const glm::mat4& view, const glm::mat4& projection, float near_plane,
                    std::uint32_t width, std::uint32_t height, std::uint32_t tile_size,
                    std::span<const PointLight> points, std::span<const SpotLight> spots,
                    LightTiles& out, std::span<const float> reaches) {
    const std::uint32_t tile = std::max(tile_size, 1U);
    // Rounds up so a partial tile covers the remainder: 1000 pixels in tiles of 64 make 16. At
    // least one tile keeps the count - 1 in tiles_of from wrapping.
    out.tiles_x = std::max(1U, (width + tile - 1) / tile);
    out.tiles_y = std::max(1U, (height + tile - 1) / tile);
    const std::size_t tiles = std::size_t{out.tiles_x} * out.tiles_y;
    std::vector<std::vector<std::uint32_t>> lists(tiles);
    auto add = [&](std::uint32_t index, glm::vec3 centre, float radius) {
        const TileRect r = tiles_of(view, projection, near_plane, centre, radius, width, height,
                                    tile, out.tiles_x, out.tiles_y);
        if (r.empty) {
            return;
        }
        for (std::uint32_t y = r.y0; y <= r.y1; ++y) {
            for (std::uint32_t x = r.x0; x <= r.x1; ++x) {
                lists[std::size_t{y} * out.tiles_x + x].push_back(index);
            }
        }
    };
    // A reach replaces the light's own range where one is given; lights past the end of the span
    // keep their range.
    const auto reach = [&](std::uint32_t index, float range) {
        return index < reaches.size() ? reaches[index] : range;
    };
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        add(i, points[i].position, reach(i, points[i].range));
    }
    for (std::uint32_t i = 0; i < spots.size(); ++i) {
        // Spots are numbered after all points, in the lists and in reaches alike: with 3 points,
        // the first spot is 3.
        const auto index = static_cast<std::uint32_t>(points.size()) + i;
        add(index, spots[i].position, reach(index, spots[i].range));
    }
    // Offsets count from the start of the array, table included. Two tiles listing {0, 2} and {2}
    // give 4, 2, 6, 1, then 0, 2, 2.
    out.data.assign(tiles * 2, 0);
    auto next = static_cast<std::uint32_t>(tiles * 2);
    for (std::size_t t = 0; t < tiles; ++t) {
        out.data[t * 2] = next;
        out.data[t * 2 + 1] = static_cast<std::uint32_t>(lists[t].size());
        out.data.insert(out.data.end(), lists[t].begin(), lists[t].end());
        next += static_cast<std::uint32_t>(lists[t].size());
    }
}

}  // namespace engine::render
