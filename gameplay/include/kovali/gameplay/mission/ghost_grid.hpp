// "Ghost Grid": the crew overrides four relay nodes in a server hall by hacking them, while three
// sentries sweep scanning beams (blocked by cover walls) and two seekers chase the nearest member.
// Sentries and seekers can be hacked too: a sentry goes dark, a seeker stops. With all four nodes
// overridden, each member back on the lift finishes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::ghost_grid {

struct Seeker {
    std::array<float, 2> p;  // position (x, z) at `at`
    std::array<float, 2> v;  // velocity (x, z), m/s, from `at` on
    std::uint64_t at;        // time of the last motion update
    std::uint64_t still;     // time until which it is stopped
    std::uint64_t zap;       // time of its last zap
    friend bool operator==(const Seeker&, const Seeker&) = default;
};

// The seeker's position (x, z) at time t: extrapolated at most 400 ms, kept inside the hall.
std::array<float, 2> seeker_at(const Seeker& seeker, std::uint64_t t);
// Sentry i's beam angle at time t, radians from +z toward +x.
float sentry_angle(std::uint32_t i, std::uint64_t t);

struct State {
    std::array<bool, 4> done;           // relay node i overridden
    std::array<std::uint64_t, 3> dark;  // time until which sentry i is blinded
    std::array<Seeker, 2> seekers;
    std::vector<kit::Link> links;
    // Server-only: the crew's shared penalty, and the time before which no sentry catches.
    std::uint64_t heat;
    std::uint64_t lull;

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::ghost_grid

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::ghost_grid::Seeker> {
    using Seeker = kovali_gameplay::mission::ghost_grid::Seeker;
    static constexpr std::string_view name = "Seeker";
    static constexpr auto fields =
        std::make_tuple(field("p", &Seeker::p), field("v", &Seeker::v), field("at", &Seeker::at),
                        field("still", &Seeker::still), field("zap", &Seeker::zap));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::ghost_grid::State> {
    using State = kovali_gameplay::mission::ghost_grid::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("done", &State::done), field("dark", &State::dark),
                        field("seekers", &State::seekers), field("links", &State::links));
};
