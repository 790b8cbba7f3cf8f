/*
 * Describes vehicles as plain value records: a catalogue owns one list of models and one list of
 * placed instances. Loading and checking are two calls, where read yields either a catalogue or an
 * error text and validate reports on a value already held.
 */
#pragma once
// The vehicle catalogue "vehicles/catalog.v1.json" under the asset root.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/world_contract/checks.hpp"

namespace kovali::world_contract::vehicles {

struct VehicleSpec {
    std::string id;
    std::string name;
    std::string glb;  // file name in the "vehicles/" folder
    Vec3 size;        // width x, height y, length z
    float mass_kg = 0;
    float max_speed_mps = 0;
    float engine_force = 0;
    float wheel_radius = 0;
    float wheelbase = 0;
    float track = 0;
    Vec3 seat;
    Vec3 door;
    friend bool operator==(const VehicleSpec&, const VehicleSpec&) = default;
};

struct VehicleSpawn {
    std::uint32_t id = 0;
    std::string vehicle;
    Vec3 position;
    float yaw = 0;
    friend bool operator==(const VehicleSpawn&, const VehicleSpawn&) = default;
};

// A default-constructed catalogue has schema version 0 and empty lists. Equality compares the
// members and both lists in order, with exact floats, so a NaN anywhere makes a catalogue unequal
// to itself.
struct VehicleCatalog {
    std::uint32_t schema_version = 0;
    std::string units;
    std::string up_axis;
    std::string forward_axis;
    std::vector<VehicleSpec> vehicles;
    std::vector<VehicleSpawn> spawns;
    friend bool operator==(const VehicleCatalog&, const VehicleCatalog&) = default;

    static std::expected<VehicleCatalog, std::string> read(std::string_view bytes);
    std::expected<void, std::string> validate() const;
};

}  // namespace kovali::world_contract::vehicles
