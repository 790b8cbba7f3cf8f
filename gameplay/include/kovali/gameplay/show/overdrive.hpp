// Overdrive: three laps of eight gate lines around a loop of decks at two heights, with boost
// pads that push harder every lap, launch ramps, a chicane and an east beam whose outer strips
// fail during the race.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::overdrive {

inline constexpr std::uint32_t kGates = 8;
inline constexpr std::uint32_t kLaps = 3;
inline constexpr std::uint32_t kTotal = kGates * kLaps;
inline constexpr std::uint64_t kGuidePoints = 21;
inline constexpr std::uint64_t kPads = 6;
inline constexpr std::uint64_t kOuterFails = 14000;
inline constexpr std::uint64_t kInnerFails = 28000;

struct GateLine {
    Vec3 at;
    bool along_x;  // the line is x = at.x, crossed along x; else z = at.z
    std::uint64_t guide;
};
const GateLine& gate(std::uint64_t g);  // g mod 8

struct Pad {
    float x;
    float z;
    float y;
    float dx;  // push direction
    float dz;
    float hx;
    float hz;
    bool ramp;
};
const Pad& pad(std::uint64_t k);  // k mod 6

// Boost strength of lap index 0..2, m/s.
float boost_of(std::uint64_t lap);

// One racer's motion between ticks.
struct Run {
    std::uint64_t boost_until = 0;
    float dir_x = 0.0f;
    float dir_z = 0.0f;
    std::uint64_t last_pad = 0;
    std::uint64_t pad_ready = 0;
    std::uint64_t line = 0;
    float boost = 0.0f;
    Vec3 prev;
    bool has_prev = false;
    friend bool operator==(const Run&, const Run&) = default;
};

struct State {
    std::map<std::uint32_t, std::uint32_t> passed;  // gate lines crossed, 0..24
    std::map<std::uint32_t, Run> runs;              // not saved

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::overdrive

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::overdrive::State> {
    using State = kovali_gameplay::show::overdrive::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(field("passed", &State::passed));
};
