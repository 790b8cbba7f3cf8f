// "Hot Delivery": the door of the receiving shop is the first point of the run's route; anyone
// who reaches it on foot hands the order over and finishes, scored by the time left. The first
// member present at the start carries the order marker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::hot_delivery {

struct State {
    static constexpr std::uint32_t kOrderColor = 0xffb02e;

    std::optional<Vec3> door;  // stage coordinates
    bool delivered;
    std::optional<std::uint32_t> courier;  // the pawn that carries the order marker

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::hot_delivery

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::hot_delivery::State> {
    using State = kovali_gameplay::mission::hot_delivery::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("door", &State::door), field("delivered", &State::delivered),
                        field("courier", &State::courier));
};
