/*
 * Loads the optional reflection set of a city from a JSON manifest and the raw half-float maps it
 * names. load_optional drives the work: it reads the manifest with a size limit, checks ids,
 * references and bounds, then has read_map load two maps per cube. read_map confines the path to
 * the city directory, and mip_faces supplies both the read limit and the exact length that
 * validate_map demands. The first failure ends the load with a message, so a caller gets a
 * complete set, no set or an error.
 */
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include "kovali/city/captures.hpp"
#include "kovali/text/json_bind.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::city_reflections {

namespace json = kovali::json;

constexpr auto json_record(json::Tag<MapDescriptor>) {
    return json::record<MapDescriptor>("MapDescriptor", json::field<&MapDescriptor::path>("path"),
                                       json::field<&MapDescriptor::size>("size"),
                                       json::field<&MapDescriptor::mip_levels>("mip_levels"))
        .skip_unknown()
        .forms(json::Forms::object_or_array);
}

constexpr auto json_record(json::Tag<CubeDescriptor>) {
    return json::record<CubeDescriptor>("CubeDescriptor", json::field<&CubeDescriptor::id>("id"),
                                        json::field<&CubeDescriptor::specular>("specular"),
                                        json::field<&CubeDescriptor::diffuse>("diffuse"))
        .skip_unknown()
        .forms(json::Forms::object_or_array);
}

constexpr auto json_record(json::Tag<ProbeDescriptor>) {
    return json::record<ProbeDescriptor>(
               "ProbeDescriptor", json::field<&ProbeDescriptor::id>("id"),
               json::field<&ProbeDescriptor::center>("center"),
               json::field<&ProbeDescriptor::half_extents>("half_extents"),
               json::field<&ProbeDescriptor::day_cube>("day_cube"),
               json::field<&ProbeDescriptor::night_cube>("night_cube"))
        .skip_unknown()
        .forms(json::Forms::object_or_array);
}

constexpr auto json_record(json::Tag<Manifest>) {
    return json::record<Manifest>(
               "Manifest", json::field<&Manifest::schema_version>("schema_version"),
               json::field<&Manifest::world_id>("world_id"), json::field<&Manifest::cubes>("cubes"),
               json::field<&Manifest::probes>("probes"))
        .skip_unknown()
        .forms(json::Forms::object_or_array);
}

namespace {

constexpr std::string_view map_suffix = ".rgba16f";

// unique_ptr calls its deleter only for a non-null pointer, so fclose does not see the null of a
// failed fopen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string system_text(int error) {
    return std::generic_category().message(error);
}

// Whether `path` lies within `root`, both canonical, compared component by component.
bool contained(const std::filesystem::path& root, const std::filesystem::path& path) {
    // Comparing components rather than characters keeps /data/city2 from counting as inside
    // /data/city. Equal paths count as contained. The end test has to come before *p, since path
    // may be shorter than root.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) {
            return false;
        }
    }
    return true;
}

// A plain relative path: no root, no prefix, no "..", no leading "." component.
bool plain_relative(std::string_view path) {
    // 8 is the length of the suffix itself. Backslash and colon are refused everywhere, which
    // rules out Windows separators and drive prefixes on every platform.
    if (path.size() < 8 || path.size() > 256 || !path.ends_with(map_suffix) ||
        path.find_first_of("\\:") != std::string_view::npos || path.starts_with('/')) {
        return false;
    }
    bool first = true;
    std::size_t start = 0;
    // Without a further slash the part runs to the end and start becomes size + 1, which ends the
    // loop. So "a/../b.rgba16f" fails at its second part, while "a/./b.rgba16f" passes because "."
    // is refused only in front.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part == ".." || (first && part == ".")) {
            return false;
        }
        first = false;
        start = slash + 1;
    }
    return true;
}

// A valid id not seen before, remembered.
bool fresh_id(const std::string& id, std::set<std::string>& seen) {
    // The short circuit keeps an invalid id out of the set; insert reports false for a duplicate.
    return valid_id(id) && seen.insert(id).second;
}

// The finite test is needed beside the ranges: comparisons with NaN are false, so a NaN would pass
// them. Half extents run from 0.1 to 5000, which also excludes zero and negative boxes.
bool valid_bounds(const ProbeDescriptor& probe) {
    for (const float c : probe.center) {
        if (!std::isfinite(c) || std::abs(c) > 100000.0F) {
            return false;
        }
    }
    for (const float e : probe.half_extents) {
        if (!std::isfinite(e) || e > 5000.0F || e < 0.1F) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The limit of 96 counts bytes, not characters. Valid UTF-8 is established first, so the loop can
// recognise control characters from their bytes alone.
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 96 || !text::is_valid_utf8(id)) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // refusing all non-ASCII ids.
        const auto byte = static_cast<unsigned char>(id[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < id.size() && static_cast<unsigned char>(id[i + 1]) <= 0x9F) {
            return false;
        }
    }
    return true;
}

std::expected<std::vector<FaceRegion>, std::string> mip_faces(std::uint32_t size,
                                                              std::uint32_t mip_levels) {
    // has_single_bit is false for 0, so an empty size fails here too. bit_width(256) is 9, which
    // allows the full chain 256, 128, ... 1 and keeps size >> m at 1 or more.
    if (mip_levels < 1 || size > 256 || !std::has_single_bit(size) ||
        mip_levels > static_cast<std::uint32_t>(std::bit_width(size))) {
        return std::unexpected("invalid bounded cubemap dimensions");
    }
    std::vector<FaceRegion> regions;
    regions.reserve(static_cast<std::size_t>(mip_levels) * 6);
    std::uint64_t offset = 0;
    // Regions are contiguous and ordered by mip, then face, at 8 bytes a texel. Size 16 with one
    // mip gives six faces of 2048 bytes, 12288 in all; size 128 with 8 mips ends at 1048560. The
    // end of the last region is therefore the length of the whole map.
    for (std::uint32_t m = 0; m < mip_levels; ++m) {
        const std::uint32_t edge = size >> m;
        const std::uint64_t length = static_cast<std::uint64_t>(edge) * edge * 8;
        for (std::uint32_t face = 0; face < 6; ++face) {
            regions.push_back({offset, offset + length, m, face, edge});
            offset += length;
        }
    }
    return regions;
}

std::expected<void, std::string> validate_map(const CapturedMap& map) {
    const auto regions = mip_faces(map.size, map.mip_levels);
    if (!regions) {
        return std::unexpected(regions.error());
    }
    // mip_faces succeeds only with at least one mip, so back() has an element to return.
    if (map.bytes.size() != regions->back().end) {
        return std::unexpected(
            "captured cubemap byte length does not match mip-major RGBA16Float layout");
    }
    // Every half is tested, alpha included. An exponent field of all ones marks infinity or NaN.
    for (std::size_t at = 0; at + 1 < map.bytes.size(); at += 2) {
        const auto half = static_cast<std::uint16_t>(map.bytes[at] | (map.bytes[at + 1] << 8));
        const bool special = (half & 0x7C00U) == 0x7C00U;  // infinity or not a number
        const bool negative = (half & 0x8000U) != 0 && (half & 0x7FFFU) != 0;  // -0 passes
        if (special || negative) {
            return std::unexpected("captured radiance must be finite and nonnegative");
        }
    }
    return {};
}

// Returns the whole content of a regular file of at most limit bytes. The size is tested before
// reading and the amount read is tested again, because the file can change in between.
std::expected<std::vector<std::uint8_t>, std::string> read_bounded(
    const std::filesystem::path& path, std::uint64_t limit) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::unexpected(path.string() + ": " + system_text(errno));
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        return std::unexpected(ec.message());
    }
    std::uint64_t length = 0;
    if (std::filesystem::is_regular_file(status)) {
        length = std::filesystem::file_size(path, ec);
        if (ec) {
            return std::unexpected(ec.message());
        }
    }
    // Anything that is not a regular file, such as a directory, gets the same message as a file
    // that is too long.
    if (!std::filesystem::is_regular_file(status) || length > limit) {
        return std::unexpected(path.string() + " exceeds reflection file budget");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(length));
    std::uint8_t chunk[65536];
    while (bytes.size() <= limit) {
        // One byte more than the limit is requested so that growth shows. With a limit of 12288
        // the first request is 12289: a file of the exact size returns short and ends the loop,
        // while one extra byte makes the buffer exceed the limit. The loop condition keeps room at
        // 1 or more.
        const std::uint64_t room = limit + 1 - bytes.size();
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof chunk));
        const std::size_t got = std::fread(chunk, 1, want, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short fread means either end of file or an error, and only ferror tells them apart.
        if (got < want) {
            if (std::ferror(file.get()) != 0) {
                return std::unexpected(system_text(errno != 0 ? errno : EIO));
            }
            break;
        }
    }
    if (bytes.size() > limit) {
        return std::unexpected("reflection file grew beyond its budget");
    }
    return bytes;
}

std::expected<CapturedMap, std::string> read_map(const std::filesystem::path& canonical_root,
                                                 const MapDescriptor& descriptor,
                                                 std::uint32_t expected_size,
                                                 std::uint32_t expected_mips) {
    // For specular maps the caller passes the descriptor's own numbers, having matched them
    // against the supported pairs, so this test decides only for diffuse maps.
    if (descriptor.size != expected_size || descriptor.mip_levels != expected_mips) {
        return std::unexpected("reflection map dimensions violate schema v1");
    }
    if (!plain_relative(descriptor.path)) {
        return std::unexpected("reflection map path must stay relative to city assets");
    }
    std::error_code ec;
    // canonical resolves symbolic links and requires the file to exist. The containment test must
    // use its result, since a plain relative path can still lead outside through a link.
    const auto file = std::filesystem::canonical(canonical_root / descriptor.path, ec);
    if (ec) {
        return std::unexpected(descriptor.path + ": " + ec.message());
    }
    if (!contained(canonical_root, file)) {
        return std::unexpected("reflection map escapes the city asset directory");
    }
    const auto regions = mip_faces(descriptor.size, descriptor.mip_levels);
    if (!regions) {
        return std::unexpected(regions.error());
    }
    // The limit is the exact expected length, so a longer file stops here and a shorter one fails
    // in validate_map.
    auto bytes = read_bounded(file, regions->back().end);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    CapturedMap map{std::move(*bytes), descriptor.size, descriptor.mip_levels};
    if (auto valid = validate_map(map); !valid) {
        return std::unexpected(valid.error());
    }
    return map;
}

std::expected<std::optional<ReflectionSet>, std::string> load_optional(
    const std::filesystem::path& city_root) {
    const std::filesystem::path manifest_file = city_root / manifest_path;
    std::error_code ec;
    (void)std::filesystem::status(manifest_file, ec);
    if (ec) {
        // A missing manifest is a normal state and gives an empty optional; other failures to
        // reach it are errors.
        if (ec == std::errc::no_such_file_or_directory) {
            return std::optional<ReflectionSet>();
        }
        return std::unexpected(ec.message());
    }
    // contained needs both sides canonical, so the root is resolved once and reused for the
    // manifest and every map.
    const auto root = std::filesystem::canonical(city_root, ec);
    if (ec) {
        return std::unexpected(ec.message());
    }
    const auto canonical_manifest = std::filesystem::canonical(manifest_file, ec);
    if (ec) {
        return std::unexpected(ec.message());
    }
    if (!contained(root, canonical_manifest)) {
        return std::unexpected("reflection manifest escapes the city asset directory");
    }
    auto bytes = read_bounded(canonical_manifest, manifest_limit);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto manifest = json::read<Manifest>(text);
    if (!manifest) {
        return std::unexpected("invalid reflection manifest: " + manifest.error().text());
    }
    if (manifest->schema_version != 1 || manifest->world_id != "mvp-city" ||
        manifest->cubes.empty() || manifest->cubes.size() > 32 || manifest->probes.empty() ||
        manifest->probes.size() > 64) {
        return std::unexpected("unsupported or oversized city reflection manifest");
    }
    // Cube ids are collected first because probes refer to them. Probes have their own set, so a
    // probe may share its id with a cube. All of this runs before the first map is opened.
    std::set<std::string> cube_ids;
    for (const CubeDescriptor& cube : manifest->cubes) {
        if (!fresh_id(cube.id, cube_ids)) {
            return std::unexpected("reflection cube IDs must be unique");
        }
    }
    std::set<std::string> probe_ids;
    for (const ProbeDescriptor& probe : manifest->probes) {
        if (!fresh_id(probe.id, probe_ids) || !cube_ids.contains(probe.day_cube) ||
            !cube_ids.contains(probe.night_cube)) {
            return std::unexpected("invalid reflection probe ID or cube reference");
        }
        if (!valid_bounds(probe)) {
            return std::unexpected("invalid reflection probe bounds");
        }
    }
    ReflectionSet set;
    for (const CubeDescriptor& cube : manifest->cubes) {
        const std::pair<std::uint32_t, std::uint32_t> specular{cube.specular.size,
                                                               cube.specular.mip_levels};
        // Both supported pairs are full chains down to a 1 by 1 mip.
        if (specular != std::pair<std::uint32_t, std::uint32_t>{128, 8} &&
            specular != std::pair<std::uint32_t, std::uint32_t>{256, 9}) {
            return std::unexpected("unsupported specular capture size");
        }
        auto specular_map =
            read_map(root, cube.specular, cube.specular.size, cube.specular.mip_levels);
        if (!specular_map) {
            return std::unexpected(specular_map.error());
        }
        auto diffuse_map = read_map(root, cube.diffuse, 16, 1);
        if (!diffuse_map) {
            return std::unexpected(diffuse_map.error());
        }
        // Cubes keep the manifest's order, and each entry owns the bytes of its two maps. With 32
        // cubes of the larger size that comes to about 135 MB.
        set.cubes.push_back({cube.id, std::move(*specular_map), std::move(*diffuse_map)});
    }
    set.probes = std::move(manifest->probes);
    return std::optional<ReflectionSet>(std::move(set));
}

}  // namespace kovali::city_reflections
