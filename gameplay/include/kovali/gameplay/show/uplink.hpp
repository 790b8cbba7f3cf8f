// Uplink: every player for themselves on the deck. One to four zones hop between nine sites every
// 15 s; a zone held by exactly one player scores for that player, a crowded one for nobody.
// Sprinting into a rival throws it out of the uplink for a moment, and in small shows hunter
// drones jam the first zone until a player touches them away.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::uplink {

// Zone status codes.
inline constexpr std::uint8_t kEmpty = 0;
inline constexpr std::uint8_t kHeld = 1;
inline constexpr std::uint8_t kContested = 2;
inline constexpr std::uint8_t kJammed = 3;

inline constexpr std::uint64_t kSlot = 15000;
inline constexpr std::uint8_t kSites = 9;

// The nine zone sites; 6, 7 and 8 stand on platforms.
extern const std::array<Vec3, kSites> kSiteList;

struct Drone {
    Vec3 from;
    Vec3 to;
    std::uint64_t t0;
    float speed;
    std::uint64_t stun;  // knocked out until then
    std::uint64_t born;  // inert and undrawn before then

    // Where the drone flies at t (full 3-D straight flight from `from` to `to`).
    Vec3 pos(std::uint64_t t) const;

    friend bool operator==(const Drone&, const Drone&) = default;
};

// The slot of show time t: 0 up to 15 s, then one more every 15 s, at most 6.
std::uint64_t slot(std::uint64_t t);
// The zone radius in a slot.
float radius(std::uint64_t slot);
// Whether a point stands inside a zone: within the radius on the ground and from 1 m below to
// 5.5 m above its floor.
bool inside(Vec3 point, Vec3 centre, float r);

struct State {
    std::uint64_t seed;
    std::vector<std::vector<std::uint8_t>> plan;  // per zone: its site in each slot
    std::uint8_t zones;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> status;  // per active zone: code, holder
    std::vector<Drone> drones;
    float rate;  // points per second for a sole holder
    std::vector<std::pair<std::uint32_t, std::uint64_t>> locked;  // thrown pawns, until when
    // Not saved.
    std::map<std::uint32_t, std::pair<float, bool>> credit;  // carried fraction, ever inside
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> clash;  // unthrowable, idle
    std::map<std::uint32_t, std::uint64_t> recent_hold;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The number of active zones.
    std::size_t active() const;
    // The centre of zone j in slot k (site 0 for a missing plan entry).
    Vec3 zone(std::size_t j, std::uint64_t k) const;
    // Whether the uplink ignores the pawn at now.
    bool is_locked(std::uint32_t id, std::uint64_t now) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void collide(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void fly(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies, bool moved);
};

}  // namespace kovali_gameplay::show::uplink

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::uplink::Drone> {
    using Drone = kovali_gameplay::show::uplink::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields = std::make_tuple(
        field("from", &Drone::from), field("to", &Drone::to), field("t0", &Drone::t0),
        field("speed", &Drone::speed), field("stun", &Drone::stun), field("born", &Drone::born));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::uplink::State> {
    using State = kovali_gameplay::show::uplink::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("plan", &State::plan), field("zones", &State::zones),
        field("status", &State::status), field("drones", &State::drones),
        field("rate", &State::rate), field("locked", &State::locked));
    // Plan entries index the site table and status codes the colour table.
    static std::optional<std::string> check(const State& s);
};
