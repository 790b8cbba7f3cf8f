// Ring Rush: a route of floating platforms climbs from the deck to a finish 22 m up, with an
// upright ring on every leg to jump through in order; gold rings off the route give a bonus, and
// in small shows par times race along as rivals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::ring_rush {

inline constexpr std::uint8_t kRings = 12;
inline constexpr std::size_t kGold = 3;
inline constexpr std::uint8_t kLowRing = 6;  // sits below its platform's edge

// A route point: a platform's top centre (the start marker for point 0) and half size.
struct Point {
    Vec3 top;
    float r;
};

// The ground direction of a leg and the distance from its first point to the platform's edge.
struct Hop {
    float dx;
    float dz;
    float reach;
};

// Where a ring hangs at a moment, facing along its leg.
struct Hoop {
    Vec3 centre;
    float dx;
    float dz;
};

// The route variant the seed picks.
struct Course {
    bool flip;    // the route is mirrored in x
    float phase;  // added to every moving ring's sine

    Point point(std::size_t i) const;  // 0 to 12
    Hop hop(std::size_t leg) const;    // 0 to 11
    Hoop ring(std::size_t i, std::uint64_t t) const;
    Hoop gold(std::size_t k) const;  // gold ring k, facing along its leg

    friend bool operator==(const Course&, const Course&) = default;
};

// Whether the chest moving from c0 to c went through the target of centre q facing (dx, dz)
// within radius r.
bool passes(Vec3 c0, Vec3 c, const Hoop& target, float r);

struct State {
    Course course;
    std::map<std::uint32_t, std::pair<std::uint8_t, std::uint8_t>> prog;  // rings passed, gold bits
    // Not saved: each player's chest point at the previous tick, and the par times in the race.
    std::map<std::uint32_t, Vec3> last;
    std::uint64_t pars;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::ring_rush

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::ring_rush::Course> {
    using Course = kovali_gameplay::show::ring_rush::Course;
    static constexpr std::string_view name = "Course";
    static constexpr auto fields =
        std::make_tuple(field("flip", &Course::flip), field("phase", &Course::phase));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::ring_rush::State> {
    using State = kovali_gameplay::show::ring_rush::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("course", &State::course), field("prog", &State::prog));
};
