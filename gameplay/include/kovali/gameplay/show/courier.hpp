// Courier: three runs through the open city, each a pickup and a delivery picked from the
// district's sites, every run starting near where the last one ended. Three deliveries win.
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

namespace kovali_gameplay::show::courier {

inline constexpr std::uint32_t kRuns = 3;
inline constexpr float kReach = 7.0f;

struct State {
    std::uint64_t seed;
    std::vector<std::pair<Vec3, Vec3>> route;  // (pickup, delivery) per run; empty before start
    // Half-runs done per courier: even = on the way to pickup legs / 2 + 1, odd = carrying it.
    std::map<std::uint32_t, std::uint64_t> legs;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The point a courier with `legs` half-runs done heads for; none once the route is done.
    std::optional<Vec3> target(std::uint64_t done) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::courier

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::courier::State> {
    using State = kovali_gameplay::show::courier::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("route", &State::route), field("legs", &State::legs));
};
