#pragma once
// The optional reflection captures of the city: a manifest under "reflections/manifest.v1.json"
// of the city asset folder naming raw cube maps (RGBA 16-bit float texels, little-endian,
// mip-major: the six faces of mip 0 first) and the boxes where each day and night pair
// applies. Loading is all or nothing: the whole checked set, nothing when the manifest is
// absent, or the text of the first fault. The functions keep no state and block on files, so
// they run off the frame loop.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovali::city_reflections {

// One cube map file as the manifest names it; `path` is relative to the city folder.
struct MapDescriptor {
    std::string path;
    std::uint32_t size = 0;
    std::uint32_t mip_levels = 0;
};

struct CubeDescriptor {
    std::string id;
    MapDescriptor specular;
    MapDescriptor diffuse;
};

// A box of influence in world metres and the cubes it shows by day and by night.
struct ProbeDescriptor {
    std::string id;
    std::array<float, 3> center{};
    std::array<float, 3> half_extents{};
    std::string day_cube;
    std::string night_cube;
};

struct Manifest {
    std::uint32_t schema_version = 0;
    std::string world_id;
    std::vector<CubeDescriptor> cubes;
    std::vector<ProbeDescriptor> probes;
};

// A whole capture file: `size` is the edge of mip 0 in texels.
struct CapturedMap {
    std::vector<std::uint8_t> bytes;
    std::uint32_t size = 0;
    std::uint32_t mip_levels = 0;
};

struct CapturedCube {
    std::string id;
    CapturedMap specular;
    CapturedMap diffuse;
};

// Read-only once loaded; probes name their cubes by id.
struct ReflectionSet {
    std::vector<CapturedCube> cubes;
    std::vector<ProbeDescriptor> probes;
};

// One face of one mip in a map's bytes: [start, end).
struct FaceRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t mip = 0;
    std::uint32_t face = 0;
    std::uint32_t edge = 0;
    friend bool operator==(const FaceRegion&, const FaceRegion&) = default;
};

inline constexpr std::string_view manifest_path = "reflections/manifest.v1.json";
inline constexpr std::uint64_t manifest_limit = 131072;

// The set under `city_root`; none when there is no manifest; else the first fault's text.
std::expected<std::optional<ReflectionSet>, std::string> load_optional(
    const std::filesystem::path& city_root);

// The file's bytes, refused beyond `limit` (also when it grows while being read).
std::expected<std::vector<std::uint8_t>, std::string> read_bounded(
    const std::filesystem::path& path, std::uint64_t limit);

// One map under the canonical city root, checked against the expected dimensions.
std::expected<CapturedMap, std::string> read_map(const std::filesystem::path& canonical_root,
                                                 const MapDescriptor& descriptor,
                                                 std::uint32_t expected_size,
                                                 std::uint32_t expected_mips);

// The map's length matches its layout and every value is finite and not negative.
std::expected<void, std::string> validate_map(const CapturedMap& map);

// The mip-major layout of a cube of `size` texels with `mip_levels` mips.
std::expected<std::vector<FaceRegion>, std::string> mip_faces(std::uint32_t size,
                                                              std::uint32_t mip_levels);

// 1 to 96 bytes of UTF-8 without control characters.
bool valid_id(std::string_view id);

}  // namespace kovali::city_reflections
