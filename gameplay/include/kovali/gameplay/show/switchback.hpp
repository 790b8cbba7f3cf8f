// Switchback: five flights of treads zigzagging up a tower to a platform 30 m up. Every tread
// first touched drops after a short fuse and returns 5 s later; seeded gaps leave holes; with
// fewer than six players, pace drones climb on the clock alone and take finishing places.
#pragma once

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

namespace kovali_gameplay::show::switchback {

inline constexpr std::uint64_t kFlights = 5;
inline constexpr std::uint64_t kTreads = 20;
inline constexpr std::uint64_t kComeBack = 5000;  // from the drop to the tread's return
inline constexpr std::uint8_t kMaxPacers = 2;

// A tread of the course: flight, lane, index up the flight.
struct Tread {
    std::uint64_t r = 0;
    std::uint64_t lane = 0;
    std::uint64_t k = 0;
    friend bool operator==(const Tread&, const Tread&) = default;
};

std::uint64_t lanes(std::uint64_t r);  // 3 on flights 0 and 1, else 2
float lane_z(std::uint64_t r, std::uint64_t lane);
float tread_x(std::uint64_t r, std::uint64_t k);
float tread_top(std::uint64_t r, std::uint64_t k);
std::uint16_t tread_key(Tread t);
std::uint64_t fuse(std::uint64_t r);  // ms from the first touch to the drop
// The tread's centre on its top face.
Vec3 tread_point(Tread t);
// Where a climber with o landings reached is put back.
Vec3 checkpoint(std::uint64_t o);
// Whether the pawn stands on landing i (the finish platform for i = 4).
bool on_landing(std::uint64_t i, Vec3 p, float vy);

// One climber's checkpoint and best progress.
struct Best {
    std::uint32_t landings = 0;  // 0..5
    float progress = 0.0f;       // 0..1
    friend bool operator==(const Best&, const Best&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> burn;  // (tread key, touch ms), in order
    std::uint8_t pacers;                                        // pace drones, 0..2
    std::map<std::uint32_t, Best> best;                         // not saved

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The course from the seed and the burn list.
    bool gap(Tread t) const;
    bool real(Tread t) const;  // in range and not a gap
    std::optional<std::uint32_t> touched(std::uint16_t key) const;
    // Whether the tread holds at time t and still 200 ms later.
    bool sound(Tread t, std::uint64_t at) const;
    void touch(Tread t, std::uint64_t at);
    std::optional<Tread> standing(Vec3 p) const;

    // Pace drone j (0 or 1): its position, the tread under it while on a flight, whether home.
    Vec3 drone(std::uint64_t j, std::uint64_t t) const;
    std::optional<Tread> drone_tread(std::uint64_t j, std::uint64_t t) const;
    std::uint64_t drones_home(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::switchback

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::switchback::State> {
    using State = kovali_gameplay::show::switchback::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("burn", &State::burn), field("pacers", &State::pacers));
    // The drone tables have two rows.
    static std::optional<std::string> check(const State& state);
};
