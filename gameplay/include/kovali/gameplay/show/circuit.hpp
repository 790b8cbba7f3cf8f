// Circuit: three laps of eight gates around a raised square course, taken only in order, past
// rotating sweeper arms and, later in the race, slabs that phase out in a cycle.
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

namespace kovali_gameplay::show::circuit {

inline constexpr std::uint32_t kGates = 8;
inline constexpr std::uint32_t kLaps = 3;
inline constexpr std::uint32_t kTotal = kGates * kLaps;
inline constexpr std::uint64_t kGuidePoints = 19;
inline constexpr std::uint64_t kSweepers = 5;
inline constexpr std::uint64_t kPhasingFrom = 45000;

// A point of the course: `along` metres down side 0..3 (racing order), `offset` outward.
Vec3 rim(std::uint64_t side, float along, float offset, float y);

struct Gate {
    float x;
    float z;
    float h;   // the floor of its height window
    float tx;  // half-size of its box in x and z
    float tz;
    std::uint64_t guide;  // where the guide line resumes after it
};
const Gate& gate(std::uint64_t g);  // g mod 8
// Whether the point is inside gate g's box and height window.
bool inside(std::uint64_t g, Vec3 p);

struct GuidePoint {
    Vec3 at;  // x, height, z
    bool jump;
};
const GuidePoint& guide_point(std::uint64_t i);  // i mod 19

struct Sweeper {
    float x;
    float z;
    float length;
    float sign;
    float phase;
    bool high;
};
const Sweeper& sweeper(std::uint64_t j);  // j 0..4
float sweeper_angle(std::uint64_t j, std::uint64_t t);
// The arm's far end at show time t (height 0).
Vec3 sweeper_tip(std::uint64_t j, std::uint64_t t);

struct State {
    std::map<std::uint32_t, std::uint8_t> gates;  // gates passed, 0..24
    // Not saved: guide-line index, sweeper immunity, and "stood in the gate after the owed one".
    std::map<std::uint32_t, std::uint64_t> line;
    std::map<std::uint32_t, std::uint64_t> immune_until;
    std::map<std::uint32_t, bool> missed;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::circuit

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::circuit::State> {
    using State = kovali_gameplay::show::circuit::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(field("gates", &State::gates));
};
