#pragma once
// The street cars and the air taxi as the game holds them: which car the local player
// drives and its status line, each shown server car with its catalogue entry and latest vehicle
// state, and the air taxi as the local player meets it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <engine/ecs/entity.hpp>

#include "client_core/transform_playback.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "kovali/world_contract/vehicles.hpp"

namespace kovali {

using VehicleSpec = world_contract::vehicles::VehicleSpec;

// Resource; starts on foot with no catalogue and no cars.
struct Vehicles {
    // The driving readout while the local player drives, else the hint to enter a car.
    std::string status_line{};
    // The server id of the car the local player drives; recomputed every frame.
    std::optional<std::uint32_t> driving{};
    // Server entity id to its car entity, for every car shown.
    std::unordered_map<std::uint32_t, engine::ecs::Entity> cars{};
    // The catalogue by asset path ("vehicles/" and the model's file name).
    std::unordered_map<std::string, VehicleSpec> specs{};
    // The world snapshot counter last mirrored.
    std::uint64_t revision = 0;
};

// Component of each shown server car; its transform is the car's shown pose.
struct Car {
    transform_playback::TransformPlayback playback{};
    VehicleSpec spec{};              // the catalogue entry when the car appeared
    protocol::VehicleState state{};  // from the latest snapshot that listed the car
    std::uint32_t id = 0;            // the server entity id
};

// The shown pose of the air taxi that carries the local player.
struct RidePose {
    glm::vec3 position{0.0F};
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
};

// The nearest parked air taxi within reach of the local player.
struct ReadyTaxi {
    std::uint32_t taxi = 0;  // server entity id
    glm::vec3 position{0.0F};
};

// Resource: the air taxi as the local player meets it; inserted empty by the air-taxi plug-in.
struct AirView {
    // The pose of the craft carrying the local player; set exactly while aboard.
    std::optional<RidePose> ride{};
    // Server entity id to its craft entity, for every air taxi shown.
    std::unordered_map<std::uint32_t, engine::ecs::Entity> crafts{};
    std::size_t selected = 0;  // the picker row under the keyboard cursor
    std::uint64_t revision = 0;
    std::optional<ReadyTaxi> ready{};  // none while aboard
    bool picker = false;               // the landing-pad picker is open
};

// Component of each mirrored air taxi.
struct Craft {
    transform_playback::TransformPlayback playback{};
    protocol::VehicleState state{};
    std::uint32_t id = 0;  // server entity id
    float spin = 0.0F;     // rotor angle in [0, 2 pi)
};

}  // namespace kovali
