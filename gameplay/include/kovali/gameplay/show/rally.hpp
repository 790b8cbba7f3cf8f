// Rally: six gates picked among the district's sites, a few hundred metres apart, to be driven
// through in order. A gate counts only as the player's next one.
#pragma once

#include <cstddef>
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

namespace kovali_gameplay::show::rally {

inline constexpr std::size_t kGates = 6;
inline constexpr float kReach = 14.0f;  // a gate passes within this ground distance

struct State {
    std::uint64_t seed;
    std::vector<Vec3> gates;                      // passing order; empty until the start
    std::map<std::uint32_t, std::uint64_t> next;  // index of each pawn's next gate

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::rally

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::rally::State> {
    using State = kovali_gameplay::show::rally::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("gates", &State::gates), field("next", &State::next));
};
