/*
 * Maps the ground around a centre point onto a round, forward-up minimap. All the projections rest
 * on forward() and right(), two unit vectors at a right angle, and on effective_range(), which is
 * at least one and so can be divided by. marker and bearing place single points and directions;
 * rasterize paints the disc first and then fills its pixels with footprints, such as those
 * stage_box_footprint makes from solid boxes. In the two-component vectors, y holds the world's z.
 */
#include "kovali/hud/map_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace hud_model {

namespace {

constexpr float rim_width = 1.5f;

bool finite(float v) {
    return std::isfinite(v);
}

}  // namespace

glm::vec2 View::forward() const {
    const float length = std::sqrt(forward_x * forward_x + forward_z * forward_z);
    // A NaN length fails the comparison, and finite() catches components so large that their
    // squares overflow, such as 1e30.
    if (length > 0.0001f && finite(length))
        return {forward_x / length, forward_z / length};
    return {0.0f, -1.0f};
}

glm::vec2 View::right() const {
    // For the fallback forward (0, -1) this gives (1, 0): negative z is drawn up and positive x to
    // the right.
    const glm::vec2 f = forward();
    return {-f.y, f.x};
}

float View::effective_range() const {
    // Written so that a NaN range counts as one metre too.
    return range >= 1.0f ? range : 1.0f;
}

Marker View::marker(glm::vec2 point, float limit) const {
    const glm::vec2 f = forward();
    const glm::vec2 r = right();
    const float reach = effective_range();
    const glm::vec2 q{point.x - center_x, point.y - center_z};
    // The offset's dot products with right and forward are its map axes, scaled so that the range
    // is 1. With centre (0, 0), forward (0, -1) and range 100, the point (30, -40) gives x 0.3, y
    // 0.4 and g 0.5.
    const float x = (q.x * r.x + q.y * r.y) / reach;
    const float y = (q.x * f.x + q.y * f.y) / reach;
    const float g = std::sqrt(x * x + y * y);
    if (!finite(g))
        return {};
    if (g <= limit)
        return {x, y, false};
    // Scales the vector to length `limit`: (0.3, 0.4) with limit 0.25 becomes (0.15, 0.2). For a
    // limit of zero or more, g is above zero here, so nothing is divided by zero.
    return {x / g * limit, y / g * limit, true};
}

float View::bearing(glm::vec2 direction) const {
    const glm::vec2 f = forward();
    // c is the direction's part along right() and d its part along forward(). atan2 needs just
    // their ratio and signs, so the direction may have any length: facing (0, -1), the direction
    // (1, 0) gives c 1 and d 0, a quarter turn to the right.
    const float c = f.x * direction.y - f.y * direction.x;
    const float d = f.x * direction.x + f.y * direction.y;
    // A non-finite direction (server data) points the arrow up rather than nowhere.
    if (!finite(c) || !finite(d))
        return 0.0f;
    if (std::abs(c) < 0.000001f && std::abs(d) < 0.000001f)
        return 0.0f;
    return std::atan2(c, d);
}

Rgb kind_colour(FootprintKind kind) {
    switch (kind) {
        case FootprintKind::Park:
            return {28, 112, 92};
        case FootprintKind::Plaza:
            return {78, 70, 132};
        case FootprintKind::Water:
            return {24, 120, 190};
        case FootprintKind::Road:
            return {124, 132, 190};
        case FootprintKind::Building:
            return {52, 42, 104};
    }
    // Reached only by a value outside the enumerators, which gets the road colour.
    return {124, 132, 190};
}

// Works in three steps: fill the disc, count its visible pixels, then paint footprints front to
// back until none of those pixels is bare. Alpha is written in the first step alone and afterwards
// serves as the mask of the disc.
std::vector<std::uint8_t> rasterize(std::uint32_t size, const View& view,
                                    std::span<const Footprint> footprints) {
    const std::size_t n = size;
    std::vector<std::uint8_t> rgba(n * n * 4, 0);
    if (n == 0)
        return rgba;
    const glm::vec2 f = view.forward();
    const glm::vec2 r = view.right();
    const float d = static_cast<float>(size) / 2.0f;
    // Pixels per metre: a picture of size 24 with range 100 has d 12 and s 0.12.
    const float s = d / view.effective_range();

    for (std::size_t i = 0; i < n; ++i) {
        // The half pixel samples at the pixel's centre; the footprint test below uses the same
        // offset.
        const float dy = static_cast<float>(i) + 0.5f - d;
        for (std::size_t k = 0; k < n; ++k) {
            const float dx = static_cast<float>(k) + 0.5f - d;
            const float e = d - std::sqrt(dx * dx + dy * dy);
            if (!(e > 0.0f))
                continue;
            // e is the depth inside the rim in pixels. Alpha climbs from 0 to 236, the value of
            // disc_alpha, over rim_width: a depth of 0.75 gives 118.
            const float alpha =
                std::clamp(std::min(e, rim_width) * 236.0f / rim_width, 0.0f, 255.0f);
            std::uint8_t* pixel = &rgba[(i * n + k) * 4];
            pixel[0] = disc_colour.r;
            pixel[1] = disc_colour.g;
            pixel[2] = disc_colour.b;
            pixel[3] = static_cast<std::uint8_t>(alpha);
        }
    }

    // Later kinds, and later footprints of a kind, paint over earlier ones. Walking them in
    // the reverse order and painting only pixels still bare gives the same picture, lets every
    // covered pixel skip the inside test, and ends as soon as the whole disc is painted.
    std::size_t bare = 0;
    // Right at the rim alpha can truncate to 0. Such pixels are left out of the count and skipped
    // when painting, so `bare` can reach exactly zero.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        bare += rgba[i] != 0 ? 1 : 0;
    std::vector<std::uint8_t> painted(n * n, 0);
    const float top = static_cast<float>(size);
    const float last = top - 1.0f;
    // The pass number is the enumerator's value, so the kinds have to be numbered in paint order
    // with Building highest; a kind numbered above it would not be painted.
    for (int pass = static_cast<int>(FootprintKind::Building); pass >= 0 && bare > 0; --pass) {
        for (auto it = footprints.rbegin(); it != footprints.rend() && bare > 0; ++it) {
            const Footprint& shape = *it;
            if (static_cast<int>(shape.kind) != pass)
                continue;
            if (!finite(shape.center_x) || !finite(shape.center_z) || !finite(shape.half_x) ||
                !finite(shape.half_z))
                continue;
            // The view may be rotated, so all four corners are projected to find the upright pixel
            // box around the footprint. Starting from inverted infinities lets the first corner
            // set both ends.
            float min_col = INFINITY;
            float max_col = -INFINITY;
            float min_row = INFINITY;
            float max_row = -INFINITY;
            bool corners_finite = true;
            for (const float sx : {-1.0f, 1.0f}) {
                for (const float sz : {-1.0f, 1.0f}) {
                    const float qx = shape.center_x + sx * shape.half_x - view.center_x;
                    const float qz = shape.center_z + sz * shape.half_z - view.center_z;
                    const float column = (qx * r.x + qz * r.y) * s + d;
                    // Rows count downwards, so the forward part is subtracted where the column
                    // adds the right part.
                    const float row = d - (qx * f.x + qz * f.y) * s;
                    corners_finite = corners_finite && finite(column) && finite(row);
                    min_col = std::min(min_col, column);
                    max_col = std::max(max_col, column);
                    min_row = std::min(min_row, row);
                    max_row = std::max(max_row, row);
                }
            }
            // A non-finite view centre or an overflowing corner paints nothing, so that no
            // NaN reaches an integer conversion.
            if (!corners_finite)
                continue;
            if (min_col > top || max_col < 0.0f || min_row > top || max_row < 0.0f)
                continue;
            // Clamped while still floats, because converting a negative or oversized float to an
            // index is undefined. For size 24, columns -3.2 to 30.5 become 0 to 23.
            const float col_lo = std::max(std::floor(min_col), 0.0f);
            const float col_hi = std::min(std::ceil(max_col), last);
            const float row_lo = std::max(std::floor(min_row), 0.0f);
            const float row_hi = std::min(std::ceil(max_row), last);
            // A box starting exactly on the far edge passes the test above: for size 24, min_col
            // 24 gives col_lo 24 against col_hi 23.
            if (col_lo > col_hi || row_lo > row_hi)
                continue;
            const Rgb colour = kind_colour(shape.kind);
            const auto k0 = static_cast<std::size_t>(col_lo);
            const auto k1 = static_cast<std::size_t>(col_hi);
            const auto i0 = static_cast<std::size_t>(row_lo);
            const auto i1 = static_cast<std::size_t>(row_hi);
            for (std::size_t i = i0; i <= i1; ++i) {
                // Undoes the projection, pixel back to metres, because the footprint is aligned to
                // the world's axes and the exact test is simplest there.
                const float up = (d - (static_cast<float>(i) + 0.5f)) / s;
                for (std::size_t k = k0; k <= k1; ++k) {
                    std::uint8_t* pixel = &rgba[(i * n + k) * 4];
                    if (pixel[3] == 0 || painted[i * n + k] != 0)
                        continue;
                    const float side = (static_cast<float>(k) + 0.5f - d) / s;
                    const float wx = view.center_x + up * f.x + side * r.x;
                    const float wz = view.center_z + up * f.y + side * r.y;
                    // Edges count as inside. A negative half size matches no pixel, so such a
                    // footprint paints nothing.
                    if (std::abs(wx - shape.center_x) <= shape.half_x &&
                        std::abs(wz - shape.center_z) <= shape.half_z) {
                        // Alpha stays as it is, so footprints fade at the soft rim and the alpha
                        // channel does not depend on them.
                        pixel[0] = colour.r;
                        pixel[1] = colour.g;
                        pixel[2] = colour.b;
                        painted[i * n + k] = 1;
                        --bare;
                    }
                }
            }
        }
    }
    return rgba;
}

std::optional<Footprint> stage_box_footprint(glm::vec3 center, glm::vec3 half_size, float h) {
    const float bottom = center.y - half_size.y;
    const float top = center.y + half_size.y;
    const float wall_below = h + 1.4f;
    const float floor_top = h + 0.7f;
    const float floor_bottom = h - 1.5f;
    FootprintKind kind;
    // Overlapping the band from h + 0.7 to h + 1.4 is enough for a wall. With h = 0, a box from 0
    // to 1 is a wall, one from 0 to 0.5 a floor, and one from 2 to 3 nothing. NaN heights fail
    // each comparison and give nothing.
    if (bottom < wall_below && top > floor_top)
        kind = FootprintKind::Building;
    else if (top <= floor_top && top > floor_bottom)
        kind = FootprintKind::Plaza;
    else
        return std::nullopt;
    return Footprint{center.x, center.z, half_size.x, half_size.z, kind};
}

}  // namespace hud_model
