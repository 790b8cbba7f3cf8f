/*
 * Reads a vehicle catalog and checks its vehicles and spawn points against fixed limits. validate
 * takes the vehicles first and collects their ids, because the spawns are then checked against
 * that set.
 */
#include "kovali/world_contract/vehicles.hpp"

#include <fmt/format.h>

#include <cmath>
#include <unordered_set>

#include "json_records.hpp"

namespace kovali::world_contract::vehicles {

namespace {

bool vehicle_id(std::string_view id) {
    if (id.empty() || id.size() > 48)
        return false;
    for (char c : id) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// The limit itself is excluded, and the sign is ignored.
bool below(const Vec3& v, float limit) {
    for (float c : {v.x, v.y, v.z}) {
        if (!std::isfinite(c) || !(std::fabs(c) < limit))
            return false;
    }
    return true;
}

// Adds the id to ids as a view into v.id, so the spec must outlive the set. A repeated id fails at
// the insert.
bool valid_vehicle(const VehicleSpec& v, std::unordered_set<std::string_view>& ids) {
    if (!vehicle_id(v.id) || !ids.insert(v.id).second)
        return false;
    // Slashes, backslashes and colons are refused, which leaves a bare file name with no directory
    // or drive.
    if (!ends_with(v.glb, ".glb") || v.glb.find_first_of("/:\\") != std::string::npos) {
        return false;
    }
    if (v.name.size() > 96)
        return false;
    for (float c : {v.size.x, v.size.y, v.size.z}) {
        if (!std::isfinite(c) || !(c > 0.5f) || !(c < 12.0f))
            return false;
    }
    // This loop sets the lower bound for the fields that have only an upper bound below, and keeps
    // NaN out of those comparisons, where it would pass.
    for (float f :
         {v.mass_kg, v.max_speed_mps, v.engine_force, v.wheel_radius, v.wheelbase, v.track}) {
        if (!std::isfinite(f) || !(f > 0.0f))
            return false;
    }
    if (v.mass_kg < 400.0f || v.mass_kg > 5000.0f || v.max_speed_mps > 45.0f ||
        v.engine_force > 20'000.0f || v.wheel_radius > 0.7f || v.wheelbase > v.size.z ||
        v.track > v.size.x) {
        return false;
    }
    return below(v.seat, 12.0f) && below(v.door, 12.0f);
}

}  // namespace

std::expected<VehicleCatalog, std::string> VehicleCatalog::read(std::string_view bytes) {
    return read_document<VehicleCatalog>(bytes);
}

std::expected<void, std::string> VehicleCatalog::validate() const {
    using std::unexpected;
    if (schema_version != 1 || units != "metres" || up_axis != "Y" || forward_axis != "-Z" ||
        vehicles.empty() || vehicles.size() > 64 || spawns.size() > 256) {
        return unexpected("unsupported or unbounded vehicle catalog");
    }
    std::unordered_set<std::string_view> ids;
    for (const VehicleSpec& v : vehicles) {
        if (!valid_vehicle(v, ids))
            return unexpected(fmt::format("invalid vehicle {}", v.id));
    }
    std::unordered_set<std::uint32_t> spawn_ids;
    for (const VehicleSpawn& s : spawns) {
        // The range test comes before the insert, and contains ties the spawn to a vehicle
        // accepted above. Spawn ids are a set of their own, apart from the vehicle ids.
        bool ok = s.id >= 3'000'000 && s.id <= 3'999'999 && spawn_ids.insert(s.id).second &&
                  ids.contains(s.vehicle) && std::isfinite(s.yaw) && below(s.position, 100'000.0f);
        if (!ok)
            return unexpected("invalid vehicle spawn");
    }
    return {};
}

}  // namespace kovali::world_contract::vehicles
