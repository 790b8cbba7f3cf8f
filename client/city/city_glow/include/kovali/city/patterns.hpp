#pragma once
// Seeds and keys of glowing fixtures, and the analysis of meshes textured from the shared
// 2048-pixel palette sheet, which finds fountain water and neon tubes in them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovali::city_glow {

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

// The seed of a fixture from its name, an index and its position quantised to a quarter metre.
std::uint32_t sign_seed(std::string_view name, std::uint32_t index, const Vec3& position);

// The key of a material of a scene file: the path with slashes only, "#", the material name.
std::string sign_asset(std::string_view asset_path, std::string_view material_name);

// Which part of the palette sheet a triangle samples.
enum class PalRegion : std::uint8_t {
    PoolWater = 0,
    FallingWater = 1,
    JoinedWater = 2,
    NeonSwatch = 3,
    PlainNeonSwatch = 4,
    IgnoredSwatch = 5,
};

std::optional<PalRegion> pal_region(const std::array<Vec2, 3>& uvs);

Vec3 centroid(const Vec3& a, const Vec3& b, const Vec3& c);

// An unindexed triangle list: every three consecutive vertices are one triangle.
struct Soup {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
};

// One cluster of neon triangles, lifted 8 mm off its surface.
struct NeonFixture {
    Soup soup;
    Vec3 center{};
    Vec3 half_extents{};
    // Every triangle lies on the plain neon swatch.
    bool plain = true;

    bool small() const;
};

struct PalAnalysis {
    // Sorted by center (x, then y, then z).
    std::vector<NeonFixture> neon;
    // Absent when no water triangle was kept.
    std::optional<Soup> water;
};

// Triangles with an index out of range or a position that is not finite are skipped.
PalAnalysis analyze_pal(std::span<const Vec3> positions, std::span<const Vec3> normals,
                        std::span<const Vec2> uvs, std::span<const std::uint32_t> indices);

}  // namespace kovali::city_glow
