// Rollers: heavy rollers cross the deck in lanes along x or z, in waves aimed at each player in
// turn; a roller throws whoever it runs over. The rim strips of the floor collapse one by one.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::rollers {

inline constexpr std::uint8_t kSides = 4;

struct Roller {
    std::uint32_t n;    // from 1; prop ids derive from it
    std::uint8_t side;  // 0 towards +x, 1 towards -x, 2 towards +z, 3 towards -z
    float c;            // lane centre: z for sides 0 and 1, x for sides 2 and 3
    float w;            // lane half width
    std::uint64_t t0;   // announced
    std::uint64_t go;   // starts to roll
    float v;

    std::array<float, 2> direction() const;
    float along(Vec3 p) const;
    float lane(Vec3 p) const;
    // The along coordinate of the roller's axis at t: -32 until it rolls.
    float position(std::uint64_t t) const;
    bool in_lane(Vec3 p) const;
    // Seconds until the roller's front reaches p; negative once it has passed.
    float eta(Vec3 p, std::uint64_t t) const;

    friend bool operator==(const Roller&, const Roller&) = default;
};

// The distance of the floor's edge from the centre on each side at t, as the strips fall.
struct Edges {
    float minus_x;
    float plus_x;
    float minus_z;
    float plus_z;
};
Edges edges(std::uint64_t t);

struct State {
    std::uint64_t seed;
    std::vector<Roller> rollers;  // creation order
    // Not saved.
    std::uint64_t next;
    std::map<std::uint32_t, std::uint64_t> struck;  // latest hit per pawn
    std::uint32_t serial;
    std::uint32_t wave;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t clock) const;

    // Plans the wave of this clock.
    void plan(World& world);

    friend bool operator==(const State&, const State&) = default;

  private:
    void hits(World& world);
};

}  // namespace kovali_gameplay::show::rollers

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::rollers::Roller> {
    using Roller = kovali_gameplay::show::rollers::Roller;
    static constexpr std::string_view name = "Roller";
    static constexpr auto fields =
        std::make_tuple(field("n", &Roller::n), field("side", &Roller::side),
                        field("c", &Roller::c), field("w", &Roller::w), field("t0", &Roller::t0),
                        field("go", &Roller::go), field("v", &Roller::v));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::rollers::State> {
    using State = kovali_gameplay::show::rollers::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("rollers", &State::rollers));
    // A side outside the direction table would read past it.
    static std::optional<std::string> check(const State& s);
};
