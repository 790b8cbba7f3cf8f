// Manhunt: one hunter, held for ten seconds, hunts everyone else through the city district. The
// runners' positions are pinged to the hunter every ten seconds; in small shows hunter drones
// join the chase.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::manhunt {

struct State {
    std::uint64_t seed;
    std::optional<std::uint32_t> hunter;      // none before the start and with one player
    std::vector<Vec3> drones;                 // y stays 0
    std::vector<std::array<float, 2>> pings;  // runners' (x, z) at the last ping
    std::uint64_t ping_t;                     // 0 before the first ping
    std::uint32_t caught;                     // by the hunter or a drone
    std::uint32_t tagged;                     // by the hunter in person

    static State make(std::uint64_t seed);

    Stage stage() const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void chase(World& world, std::span<const std::pair<std::uint32_t, Vec3>> runners);
};

}  // namespace kovali_gameplay::show::manhunt

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::manhunt::State> {
    using State = kovali_gameplay::show::manhunt::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("hunter", &State::hunter),
                        field("drones", &State::drones), field("pings", &State::pings),
                        field("ping_t", &State::ping_t), field("caught", &State::caught),
                        field("tagged", &State::tagged));
};
