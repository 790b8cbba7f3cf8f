/*
 * Ties the members of the world types to their JSON keys at compile time. Each description is an
 * overload picked by its Tag argument and sits in the namespace of its type, where
 * argument-dependent lookup can find it. read_document() starts from one type, and nested records,
 * vectors and lists are then bound in turn. A key is spelled apart from its member, so renaming a
 * member leaves the file format alone, while changing the string breaks existing files. The
 * descriptions state no limits on values; those belong to validation.
 */
#pragma once
// How each world record is read: strict object form, every key required (`light` optional),
// unknown and repeated keys refused. Vectors and ground points are arrays of 3 and 2 numbers.
#include <expected>
#include <string>
#include <string_view>

#include "kovali/text/json_bind.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"
#include "kovali/world_contract/vehicles.hpp"
#include "kovali/world_contract/world_chunk.hpp"

// Borrows the binder for three floats, so [1, 2, 3] gives x 1, y 2, z 3. The specialization must
// be declared before anything makes the compiler instantiate the binder for this type.
template <>
struct kovali::json::Binder<kovali::world_contract::Vec3> {
    static Status read(Value v, kovali::world_contract::Vec3& out) {
        std::array<float, 3> xyz{};
        Status s = Binder<std::array<float, 3>>::read(v, xyz);
        // `out` changes only on success; a failed status goes back to the caller as it came.
        if (s)
            out = {xyz[0], xyz[1], xyz[2]};
        return s;
    }
};

// The second number is z, not y: [10, 20] is x 10, z 20 on the ground.
template <>
struct kovali::json::Binder<kovali::world_contract::GroundPoint> {
    static Status read(Value v, kovali::world_contract::GroundPoint& out) {
        std::array<float, 2> xz{};
        Status s = Binder<std::array<float, 2>>::read(v, xz);
        if (s)
            out = {xz[0], xz[1]};
        return s;
    }
};

namespace kovali::world_contract {

namespace j = kovali::json;

// Both values are local to the asset. The footprint rule takes center minus and plus half extent,
// turns that box and only then adds the placement's translation: center 1 with half extent 2
// covers -1 to 3 before the turn.
constexpr auto json_record(j::Tag<BoxColliderSpec>) {
    return j::record<BoxColliderSpec>("BoxColliderSpec",
                                      j::field<&BoxColliderSpec::center>("center"),
                                      j::field<&BoxColliderSpec::half_extents>("half_extents"));
}

// `id` is what a placement's `asset_id` must match. An empty `colliders` list leaves the footprint
// rule nothing to test, so such an asset passes it anywhere in a listed cell.
constexpr auto json_record(j::Tag<ModuleAsset>) {
    return j::record<ModuleAsset>(
        "ModuleAsset", j::field<&ModuleAsset::id>("id"), j::field<&ModuleAsset::glb>("glb"),
        j::field<&ModuleAsset::size>("size"), j::field<&ModuleAsset::colliders>("colliders"));
}

// Reading does not compare the assets with each other. CityManifest::validate runs the catalogue's
// own validation first, because its lookup relies on unique ids.
constexpr auto json_record(j::Tag<AssetCatalog>) {
    return j::record<AssetCatalog>(
        "AssetCatalog", j::field<&AssetCatalog::schema_version>("schema_version"),
        j::field<&AssetCatalog::units>("units"), j::field<&AssetCatalog::up_axis>("up_axis"),
        j::field<&AssetCatalog::module_grid_m>("module_grid_m"),
        j::field<&AssetCatalog::assets>("assets"));
}

// Shared by city manifests and chunks. PlainReader::placement() reads the same four keys by hand,
// so a change here needs the same change there, including its 0xF mask.
constexpr auto json_record(j::Tag<Placement>) {
    return j::record<Placement>("Placement", j::field<&Placement::id>("id"),
                                j::field<&Placement::asset_id>("asset_id"),
                                j::field<&Placement::translation>("translation"),
                                j::field<&Placement::yaw_quarters>("yaw_quarters"));
}

// `asset_catalog` is only a path. The catalogue itself is read separately and passed to
// validate().
constexpr auto json_record(j::Tag<CityManifest>) {
    return j::record<CityManifest>(
        "CityManifest", j::field<&CityManifest::schema_version>("schema_version"),
        j::field<&CityManifest::world_id>("world_id"),
        j::field<&CityManifest::asset_catalog>("asset_catalog"),
        j::field<&CityManifest::ground_size>("ground_size"),
        j::field<&CityManifest::spawn>("spawn"), j::field<&CityManifest::placements>("placements"));
}

// Reads a whole document; the error is the reader's text with its position.
template <class T>
std::expected<T, std::string> read_document(std::string_view bytes) {
    auto out = j::read<T>(bytes);
    if (!out)
        return std::unexpected(out.error().text());
    // Moves the value out, so a document with many placements is not copied on return.
    return std::move(*out);
}

}  // namespace kovali::world_contract

namespace kovali::world_contract::presentation {

namespace j = kovali::json;

// Uses the same two box keys as BoxColliderSpec but is a type of its own, so a change to one does
// not reach the other.
constexpr auto json_record(j::Tag<ColoredBox>) {
    return j::record<ColoredBox>("ColoredBox", j::field<&ColoredBox::center>("center"),
                                 j::field<&ColoredBox::half_extents>("half_extents"),
                                 j::field<&ColoredBox::color>("color"));
}

// All four keys are needed once a light is given; only the light as a whole may be left out.
constexpr auto json_record(j::Tag<LightSpec>) {
    return j::record<LightSpec>("LightSpec", j::field<&LightSpec::position>("position"),
                                j::field<&LightSpec::color>("color"),
                                j::field<&LightSpec::intensity>("intensity"),
                                j::field<&LightSpec::range>("range"));
}

// `light` is listed like the other fields, and nothing in this list marks it as optional.
constexpr auto json_record(j::Tag<AssetVisual>) {
    return j::record<AssetVisual>(
        "AssetVisual", j::field<&AssetVisual::asset_id>("asset_id"),
        j::field<&AssetVisual::kind>("kind"),
        j::field<&AssetVisual::bounds_center>("bounds_center"),
        j::field<&AssetVisual::bounds_half_extents>("bounds_half_extents"),
        j::field<&AssetVisual::lod_boxes>("lod_boxes"), j::field<&AssetVisual::light>("light"),
        j::field<&AssetVisual::estimated_nodes>("estimated_nodes"));
}

// Given by a center and a half size, unlike WorldRegion, which is given by its minimum and maximum
// bounds.
constexpr auto json_record(j::Tag<District>) {
    return j::record<District>(
        "District", j::field<&District::id>("id"), j::field<&District::label>("label"),
        j::field<&District::center>("center"), j::field<&District::half_size>("half_size"));
}

constexpr auto json_record(j::Tag<Destination>) {
    return j::record<Destination>("Destination", j::field<&Destination::id>("id"),
                                  j::field<&Destination::label>("label"),
                                  j::field<&Destination::position>("position"));
}

// A document apart from the city manifest, with its own schema_version and world_id. Reading does
// not compare the two world ids.
constexpr auto json_record(j::Tag<CityPresentation>) {
    return j::record<CityPresentation>(
        "CityPresentation", j::field<&CityPresentation::schema_version>("schema_version"),
        j::field<&CityPresentation::world_id>("world_id"),
        j::field<&CityPresentation::city_name>("city_name"),
        j::field<&CityPresentation::overview_image>("overview_image"),
        j::field<&CityPresentation::assets>("assets"),
        j::field<&CityPresentation::districts>("districts"),
        j::field<&CityPresentation::destinations>("destinations"));
}

}  // namespace kovali::world_contract::presentation

namespace kovali::world_contract::regions {

namespace j = kovali::json;

// An object such as {"x": 1, "z": -2}, not an array like a ground point. The footprint rule finds
// a cell by rounding position / 256 down, so x -1 covers -256 up to 0.
constexpr auto json_record(j::Tag<ChunkKey>) {
    return j::record<ChunkKey>("ChunkKey", j::field<&ChunkKey::x>("x"),
                               j::field<&ChunkKey::z>("z"));
}

constexpr auto json_record(j::Tag<WorldRegion>) {
    return j::record<WorldRegion>(
        "WorldRegion", j::field<&WorldRegion::id>("id"), j::field<&WorldRegion::name>("name"),
        j::field<&WorldRegion::kind>("kind"), j::field<&WorldRegion::art_profile>("art_profile"),
        j::field<&WorldRegion::bounds_min>("bounds_min"),
        j::field<&WorldRegion::bounds_max>("bounds_max"));
}

// Each connection is bound by itself, so reading does not tell whether `from_region` and
// `to_region` are in the atlas.
constexpr auto json_record(j::Tag<WorldConnection>) {
    return j::record<WorldConnection>("WorldConnection", j::field<&WorldConnection::id>("id"),
                                      j::field<&WorldConnection::from_region>("from_region"),
                                      j::field<&WorldConnection::to_region>("to_region"),
                                      j::field<&WorldConnection::position>("position"),
                                      j::field<&WorldConnection::road_width_m>("road_width_m"));
}

// Describes a chunk without holding its placements; `sha256`, `bytes` and `placement_count` are
// taken as stated and compared with nothing here. `dependencies` holds chunk ids: when a collider
// owned by chunk A reaches into the cell of chunk B, the footprint rule wants A's id in B's list.
constexpr auto json_record(j::Tag<ChunkDescriptor>) {
    return j::record<ChunkDescriptor>(
        "ChunkDescriptor", j::field<&ChunkDescriptor::id>("id"),
        j::field<&ChunkDescriptor::key>("key"), j::field<&ChunkDescriptor::path>("path"),
        j::field<&ChunkDescriptor::sha256>("sha256"), j::field<&ChunkDescriptor::bytes>("bytes"),
        j::field<&ChunkDescriptor::placement_count>("placement_count"),
        j::field<&ChunkDescriptor::bounds_min>("bounds_min"),
        j::field<&ChunkDescriptor::bounds_max>("bounds_max"),
        j::field<&ChunkDescriptor::dependencies>("dependencies"));
}

// `chunk_size_m` is read like any other value, but the footprint rule divides by a fixed 256, so
// another number in the file does not change the cells there.
constexpr auto json_record(j::Tag<WorldAtlas>) {
    return j::record<WorldAtlas>(
        "WorldAtlas", j::field<&WorldAtlas::schema_version>("schema_version"),
        j::field<&WorldAtlas::world_id>("world_id"), j::field<&WorldAtlas::revision>("revision"),
        j::field<&WorldAtlas::chunk_size_m>("chunk_size_m"), j::field<&WorldAtlas::spawn>("spawn"),
        j::field<&WorldAtlas::ground_half_size>("ground_half_size"),
        j::field<&WorldAtlas::bounds_min>("bounds_min"),
        j::field<&WorldAtlas::bounds_max>("bounds_max"), j::field<&WorldAtlas::regions>("regions"),
        j::field<&WorldAtlas::connections>("connections"), j::field<&WorldAtlas::chunks>("chunks"));
}

// PlainReader::chunk() reads these six keys by hand. A key added here needs a bit there and a
// wider 0x3F mask; otherwise a file lacking the new key would be accepted there and refused here.
constexpr auto json_record(j::Tag<WorldChunk>) {
    return j::record<WorldChunk>(
        "WorldChunk", j::field<&WorldChunk::schema_version>("schema_version"),
        j::field<&WorldChunk::world_id>("world_id"), j::field<&WorldChunk::revision>("revision"),
        j::field<&WorldChunk::id>("id"), j::field<&WorldChunk::key>("key"),
        j::field<&WorldChunk::placements>("placements"));
}

}  // namespace kovali::world_contract::regions

namespace kovali::world_contract::vehicles {

namespace j = kovali::json;

// Every key is required, so adding one makes existing vehicle files fail to read until they carry
// it.
constexpr auto json_record(j::Tag<VehicleSpec>) {
    return j::record<VehicleSpec>(
        "VehicleSpec", j::field<&VehicleSpec::id>("id"), j::field<&VehicleSpec::name>("name"),
        j::field<&VehicleSpec::glb>("glb"), j::field<&VehicleSpec::size>("size"),
        j::field<&VehicleSpec::mass_kg>("mass_kg"),
        j::field<&VehicleSpec::max_speed_mps>("max_speed_mps"),
        j::field<&VehicleSpec::engine_force>("engine_force"),
        j::field<&VehicleSpec::wheel_radius>("wheel_radius"),
        j::field<&VehicleSpec::wheelbase>("wheelbase"), j::field<&VehicleSpec::track>("track"),
        j::field<&VehicleSpec::seat>("seat"), j::field<&VehicleSpec::door>("door"));
}

// The key is `yaw`, where a Placement has `yaw_quarters`; either one in the other's record is
// refused as unknown.
constexpr auto json_record(j::Tag<VehicleSpawn>) {
    return j::record<VehicleSpawn>("VehicleSpawn", j::field<&VehicleSpawn::id>("id"),
                                   j::field<&VehicleSpawn::vehicle>("vehicle"),
                                   j::field<&VehicleSpawn::position>("position"),
                                   j::field<&VehicleSpawn::yaw>("yaw"));
}

// Vehicles and spawns share one document, but reading does not match a spawn's `vehicle` against
// the list.
constexpr auto json_record(j::Tag<VehicleCatalog>) {
    return j::record<VehicleCatalog>(
        "VehicleCatalog", j::field<&VehicleCatalog::schema_version>("schema_version"),
        j::field<&VehicleCatalog::units>("units"), j::field<&VehicleCatalog::up_axis>("up_axis"),
        j::field<&VehicleCatalog::forward_axis>("forward_axis"),
        j::field<&VehicleCatalog::vehicles>("vehicles"),
        j::field<&VehicleCatalog::spawns>("spawns"));
}

}  // namespace kovali::world_contract::vehicles
