#pragma once
// The client's one mirror of the server: what the network thread delivered, applied once per
// frame by `world::receive`. Only `receive` writes its own fields; the weapons tracers take
// `shots`. The games, homes and missions mirrors are their features' own resources, fed from
// receive's `world::MirrorEvent` messages.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <engine/asset/handle.hpp>
#include <engine/ecs/entity.hpp>

#include "client_core/interpolation.hpp"
#include "kovali/network/event.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali {

// Combat state of a player, from its snapshot entity.
struct Fighter {
    float health = 1.0F;         // fraction in (0, 1]
    float arrest = 0.0F;         // fraction in [0, 1]
    std::uint32_t foe = 0;       // the opponent's id, 0 for none
    float health_full = 100.0F;  // full health in points
    std::uint8_t weapon = 0;     // 0 (none) to 4
    bool law = false;            // role "police" or "security"
    bool security = false;       // role "security"
    friend bool operator==(const Fighter&, const Fighter&) = default;
};

// One player entity, local or remote.
struct Player {
    std::string name;
    interpolation::Buffer buffer;  // the timed poses of its snapshots, frame clock
    std::string animation;         // the server's animation state, or the predictor's walk
    std::uint32_t id = 0;          // the server player id
};

// The player's avatar: its index in the avatar library (0 and 1 the defaults).
struct Appearance {
    std::size_t index = 0;
};

// Present while the player is tethered.
struct Tether {
    glm::vec3 point{0.0F};
};

// Present while the player is hacking.
struct Hacking {
    glm::vec3 target{0.0F};
    float progress = 0.0F;  // 0 to 1
};

// Marker of every entity that city streaming spawns.
struct CityPiece {};

// One courier drone of the latest snapshot.
struct Courier {
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    std::uint32_t id = 0;
    glm::vec3 position{0.0F};
    bool dark = false;  // animation state "Dark"
};

// The point a police drone is hacking and how far it has come.
struct DroneHack {
    glm::vec3 target{0.0F};
    float progress = 0.0F;  // 0 to 1
};

// One police drone of the latest snapshot.
struct PoliceUnit {
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    std::optional<DroneHack> hack;
    std::uint32_t id = 0;
    glm::vec3 position{0.0F};
    bool jammed = false;  // animation state "Jammed"
};

// One shot still to be drawn.
struct ShotSeen {
    double at = 0.0;  // frame clock, when it was seen
    std::uint32_t shooter = 0;
    glm::vec3 from{0.0F};  // the shooter's position raised to the muzzle
    glm::vec3 to{0.0F};
    std::uint8_t weapon = 0;
};

// Resource, one per game process; starts empty.
struct WorldState {
    // Every player entity `receive` spawned, by server player id.
    std::unordered_map<std::uint32_t, engine::ecs::Entity> players;
    // The latest snapshot's entity states that carry a vehicle, in snapshot order.
    std::vector<protocol::EntityState> vehicles;
    std::vector<Courier> couriers;
    std::vector<PoliceUnit> police;
    // Shots seen and not yet drawn, at most `max_shots`.
    std::vector<ShotSeen> shots;
    // The serial of the last shot queued per shooter.
    std::unordered_map<std::uint32_t, std::uint32_t> shot_serials;
    std::string status;       // the connection status line
    std::string asset_error;  // the last avatar model load failure, empty when none
    // One strong handle per avatar model load `receive` started.
    std::vector<engine::asset::UntypedHandle> avatar_handles;
    std::optional<std::uint32_t> local_player;  // from the connection acknowledgement
    std::uint64_t snapshot_count = 0;           // since start-up or the last disconnect
    std::uint64_t last_server_tick = 0;
    // The `Fighter` last set on the local player's entity.
    std::optional<Fighter> local_fighter;
    // The first world snapshot of this connection has been applied while the local player
    // id was known.
    bool world_ready = false;
    // `avatar_handles` is not empty and every handle is loaded with its dependencies.
    bool assets_ready = false;
    // The server acknowledged the connection and it has not been lost since.
    bool connected = false;

    static constexpr std::size_t max_shots = 64;
};

}  // namespace kovali
