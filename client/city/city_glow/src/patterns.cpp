/*
 * Derives stable identifiers for fixtures and decides what a triangle shows from its texture
 * coordinates. sign_seed hashes rounded positions so that small differences usually vanish, and
 * sign_asset builds a text key. pal_region is the test that the mesh analysis uses to sort its
 * triangles.
 */
#include "kovali/city/patterns.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>

#include "kovali/city/hash.hpp"

namespace kovali::city_glow {

namespace {

std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

// Rounds to the nearest quarter: 1.1 gives 4 and 1.13 gives 5. Infinite and NaN coordinates count
// as 0, and a product too large for 32 bits saturates.
std::int32_t quarter_metre(float c) {
    return std::isfinite(c) ? saturate_i32(std::round(4.0f * c)) : 0;
}

bool within(const Vec2& p, float u0, float u1, float v0, float v1) {
    return p[0] >= u0 && p[0] <= u1 && p[1] >= v0 && p[1] <= v1;
}

}  // namespace

std::uint32_t sign_seed(std::string_view name, std::uint32_t index, const Vec3& position) {
    Fnv1a h;
    // The separators mark where the variable-length name ends and the index begins; changing the
    // order or width of any part changes the seeds.
    h.text(name).separator().u32(index).separator();
    for (float c : position) {
        h.u32(static_cast<std::uint32_t>(quarter_metre(c)));
    }
    return lowbias32(h.separator().value());
}

std::string sign_asset(std::string_view asset_path, std::string_view material_name) {
    std::string key(asset_path);
    std::replace(key.begin(), key.end(), '\\', '/');
    key += '#';
    key += material_name;
    return key;
}

std::optional<PalRegion> pal_region(const std::array<Vec2, 3>& uvs) {
    std::array<Vec2, 3> px{};
    for (std::size_t i = 0; i < 3; ++i) {
        px[i] = {uvs[i][0] * 2048.0f, uvs[i][1] * 2048.0f};
        if (!std::isfinite(px[i][0]) || !std::isfinite(px[i][1])) {
            return std::nullopt;
        }
    }
    const auto all_within = [&](float u0, float u1, float v0, float v1) {
        return std::all_of(px.begin(), px.end(),
                           [&](const Vec2& p) { return within(p, u0, u1, v0, v1); });
    };
    // The water blocks have a half-pixel margin, so neighbours overlap: a triangle wholly between
    // 1535.5 and 1536.5 passes both of the next two tests, and FallingWater wins by coming first.
    if (all_within(1023.5f, 1152.5f, 383.5f, 512.5f)) {
        return PalRegion::PoolWater;
    }
    if (all_within(1535.5f, 1664.5f, -0.5f, 128.5f)) {
        return PalRegion::FallingWater;
    }
    if (all_within(1407.5f, 1536.5f, -0.5f, 128.5f)) {
        return PalRegion::JoinedWater;
    }
    const Vec2& first = px[0];
    for (std::size_t i = 1; i < 3; ++i) {
        // A swatch is one flat colour, so all corners must sit within 0.75 pixels of the first.
        if (!(std::fabs(px[i][0] - first[0]) < 0.75f && std::fabs(px[i][1] - first[1]) < 0.75f)) {
            return std::nullopt;
        }
    }
    if (!(first[0] >= 0.0f && first[0] < 512.0f && first[1] >= 0.0f && first[1] < 512.0f)) {
        return std::nullopt;
    }
    // Numbers the 32-pixel cells of the top-left 512-pixel square row by row, 16 to a row. Pixel
    // (240, 80) is column 7, row 2, so cell 39.
    const int cell = static_cast<int>(std::floor(first[0] / 32.0f)) +
                     16 * static_cast<int>(std::floor(first[1] / 32.0f));
    if (cell == 39) {
        return PalRegion::PlainNeonSwatch;
    }
    if ((cell >= 40 && cell <= 50) || cell == 64) {
        return PalRegion::NeonSwatch;
    }
    if (cell >= 57 && cell <= 63) {
        return PalRegion::IgnoredSwatch;
    }
    return std::nullopt;
}

Vec3 centroid(const Vec3& a, const Vec3& b, const Vec3& c) {
    return {(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f, (a[2] + b[2] + c[2]) / 3.0f};
}

// Means at most 5 m along each axis; a plain fixture is never small, whatever its size.
bool NeonFixture::small() const {
    return !plain && half_extents[0] <= 2.5f && half_extents[1] <= 2.5f && half_extents[2] <= 2.5f;
}

}  // namespace kovali::city_glow
