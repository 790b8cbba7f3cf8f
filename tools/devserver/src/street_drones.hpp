#pragma once

// Drones and hacking: courier drones and a police drone fly loops over the street. Holding
// `hack` while aiming at a drone or a car within range (as the mission kit picks it) runs a hack
// (the player's hack link and its progress); a finished hack darkens a courier (which pays), stops
// a car (its halo) or jams the police drone. A courier hack sends the police drone after the
// player: it scans them, and a full scan calls the officer. `grapple` throws a tether that pulls
// the player along it.

#include <cstdint>
#include <vector>

#include "kovali/protocol/velthorium.hpp"
#include "street_cars.hpp"
#include "street_fights.hpp"
#include "street_people.hpp"

namespace devserver {

inline constexpr std::uint32_t kFirstDroneId = 3'600'000;
inline constexpr std::size_t kMaxDrones = 64;
inline constexpr float kScanSeconds = 5.0f;
inline constexpr float kScanReach = 10.0f;  // metres, along the ground
inline constexpr float kLostReach = 45.0f;  // a chased player this far away is lost
inline constexpr float kTetherReach = 20.0f;
inline constexpr float kTetherSeconds = 1.5f;
inline constexpr std::int64_t kCourierPay = 15;

struct Drone {
    std::uint32_t id = 0;
    bool police = false;
    Point centre;  // of its loop, at its flying height
    float radius = 10.0f;
    float speed = 6.0f;  // metres a second; negative flies the loop the other way
    float angle = 0.0f;  // radians along the loop
    Point at;
    float yaw = 0.0f;
    float out = 0.0f;  // seconds it stays dark (courier) or jammed (police)
    std::uint32_t chasing = 0;
    float scan = 0.0f;                // 0..1 of the chased player
    std::vector<std::uint32_t> paid;  // couriers: the players it has paid, capped
};

// Two couriers and one police drone over the demo city's spawn.
std::vector<Drone> demo_drones();

class StreetDrones {
  public:
    // A hack keeps its progress through `hack_let_go_seconds` of `hack` let go (0: it starts
    // over the moment `hack` is let go); a tether holds for `tether_seconds`, and a scan takes
    // `scan_seconds`.
    explicit StreetDrones(std::vector<Drone> drones = demo_drones(),
                          float hack_let_go_seconds = 0.0f, float tether_seconds = kTetherSeconds,
                          float scan_seconds = kScanSeconds);

    // The drone `id` stays at `at` from now on, off its loop.
    void hover(std::uint32_t id, Point at);
    // A scan under way identifies its player at the next step; a chase not yet scanning goes on.
    void end_scans();
    void step(float dt, std::vector<Person*>& people, StreetCars& cars, StreetFights& fights,
              const Wallet& wallet, const Reply& reply);
    // A player's hack link and tether.
    void dress(protocol::EntityState& person) const;
    void add_entities(std::vector<protocol::EntityState>& out) const;
    void mission(std::uint32_t player, protocol::MissionUpdate& update) const;
    const std::vector<Drone>& drones() const { return drones_; }

    struct Hack {
        std::uint32_t player = 0;
        std::uint32_t target = 0;  // a drone's or a car's id
        Point at;                  // where the link ends
        float progress = 0.0f;
        float let_go = 0.0f;  // seconds since `hack` was last held
    };
    struct Tether {
        std::uint32_t player = 0;
        Point anchor;
        float left = 0.0f;
    };

  private:
    void fly(Drone& drone, float dt, const std::vector<Person*>& people, StreetFights& fights,
             const Reply& reply);
    void hack(Person& player, float dt, StreetCars& cars, StreetFights& fights,
              const Wallet& wallet, const Reply& reply);
    void finish(Person& player, const Hack& hack, StreetCars& cars, const Wallet& wallet,
                const Reply& reply);
    void tether(Person& player, float dt);

    std::vector<Drone> drones_;
    float hack_let_go_seconds_;
    float tether_seconds_;
    float scan_seconds_;
    std::vector<Hack> hacks_;
    std::vector<Tether> tethers_;
};

}  // namespace devserver
