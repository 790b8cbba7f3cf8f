// Skyline Ascent: fifteen platforms wind up a spiral tower to a summit. Gold platforms save the
// climb, violet ones phase out for part of every five seconds, and beams sweep four of the upper
// ones. The tower is fixed and moves with the clock alone, so nothing of it is saved.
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

namespace kovali_gameplay::show::skyline_ascent {

inline constexpr std::uint64_t kPlatforms = 15;  // 14 is the summit

// One platform of the tower: the centre of its top face and its half width.
struct Platform {
    Vec3 top;
    float half = 0.0f;
};
Platform platform(std::uint64_t i);
bool gold(std::uint64_t i);
bool phasing(std::uint64_t i);
bool swept(std::uint64_t i);  // a beam sweeps it
// Whether a phasing platform is there at t (every other platform always is).
bool present(std::uint64_t i, std::uint64_t t);
// The beam's angle over platform i at t, and its arm's two ends.
float beam_angle(std::uint64_t i, std::uint64_t t);
std::pair<Vec3, Vec3> beam_arm(std::uint64_t i, std::uint64_t t);

// A climber's record: 1 + the highest platform stood on, 1 + the gold platform last saved, and
// the platform to aim at next (0 when none).
struct Climb {
    std::uint32_t best = 0;
    std::uint32_t saved = 0;
    std::uint32_t next = 0;
    friend bool operator==(const Climb&, const Climb&) = default;
};

struct State {
    // Not saved: the climbers' records and their beam immunity.
    std::map<std::uint32_t, Climb> climb;
    std::map<std::uint32_t, std::uint64_t> immune_until;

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

}  // namespace kovali_gameplay::show::skyline_ascent

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::skyline_ascent::State> {
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple();
};
