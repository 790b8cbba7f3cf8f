// Gauntlet: one climbing run over five stacked lanes (blades, crushers, vanishing floor, laser
// hops and a leap), with checkpoints at the end of each of the first four lanes and a guide that
// leads a runner through them. Everything that moves is a function of the seed and the clock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::gauntlet {

// Course layout along a lane (lane coordinate L from 0 to 50).
inline constexpr std::array<float, 4> kHubs = {9.0f, 19.0f, 29.0f, 39.0f};
inline constexpr std::array<float, 5> kCrushers = {9.0f, 17.0f, 25.0f, 33.0f, 41.0f};
inline constexpr std::array<float, 5> kReds = {7.0f, 16.0f, 25.0f, 34.0f, 43.0f};
inline constexpr std::array<float, 4> kViolets = {11.5f, 20.5f, 29.5f, 38.5f};
inline constexpr std::uint64_t kTiles = 10;

// A point of a lane's plane: lane coordinate and lateral offset.
struct Flat {
    float l = 0.0f;
    float dz = 0.0f;
    friend bool operator==(const Flat&, const Flat&) = default;
};

// A blade at one moment: the segment between its two tips.
struct Wing {
    Flat a;
    Flat b;
    friend bool operator==(const Wing&, const Wing&) = default;
};

// The distance (not squared) from p to the segment a–b of a lane's plane.
float dist2(Flat p, Flat a, Flat b);

enum class Crush : std::uint8_t { up, dropping, down, rising };

// Where a runner stands on the course.
struct Place {
    std::uint64_t s = 0;   // section 0..4
    std::int64_t raw = 0;  // the section before clamping
    float l = 0.0f;
    float dz = 0.0f;
    float h = 0.0f;  // height above the section's floor
};
Place place_of(Vec3 p);

// The point of section s at lane coordinate l, offset dz and height y.
Vec3 lane_point(std::uint64_t s, float l, float dz, float y);

// Where a runner with r checkpoints goes back to: the start, or L 47 of section r - 1.
Vec3 checkpoint(std::uint64_t r);

// The lateral offset the guide keeps at a blade turning at `speed` (rad/s): the side where the
// blade moves along with the runner, -1.9 for a positive speed and +1.9 otherwise.
float blade_side(float speed);

struct State {
    std::uint64_t seed;
    // Not saved: per runner, checkpoints reached (0..4), best course fraction, hazard immunity.
    std::map<std::uint32_t, std::uint8_t> reached;
    std::map<std::uint32_t, float> best;
    std::map<std::uint32_t, std::uint64_t> immune_until;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The course at show time t.
    std::uint64_t coin() const;                // blade direction coin, 0 or 1
    float blade_speed(std::uint64_t k) const;  // signed angular speed, rad/s
    float blade_angle(std::uint64_t k, std::uint64_t t) const;
    std::optional<Wing> door_wing(std::uint64_t k, std::uint64_t t) const;  // k 0..3
    std::uint64_t crusher_phase(std::uint64_t k) const;
    std::uint64_t crusher_time(std::uint64_t k, std::uint64_t t) const;
    Crush crusher(std::uint64_t k, std::uint64_t t) const;
    std::uint64_t missing_side(std::uint64_t k) const;  // meaningful for tiles 3 and 7
    bool tile_missing(std::uint64_t k, std::uint64_t side) const;
    std::uint64_t tile_left(std::uint64_t k, std::uint64_t side, std::uint64_t t) const;
    bool laser_on(std::uint64_t j, std::uint64_t t) const;
    std::uint64_t laser_dark_left(std::uint64_t j, std::uint64_t t) const;
    // Whether a runner setting off at 12 m/s from (l0, dz) at t0 passes blade k untouched.
    bool door_clear(std::uint64_t k, std::uint64_t t0, float l0, float dz) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::gauntlet

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::gauntlet::State> {
    using State = kovali_gameplay::show::gauntlet::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(field("seed", &State::seed));
};
