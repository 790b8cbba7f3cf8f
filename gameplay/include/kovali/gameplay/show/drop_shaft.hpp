// Drop Shaft: seven floors stacked 6 m apart in a walled shaft, each with two or three holes
// (open gaps or hatches on a cycle); players drop from the top floor to the deck past rotating
// arms and sweeping beams. The holes follow from the seed alone and are never saved.
#pragma once

#include <array>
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

namespace kovali_gameplay::show::drop_shaft {

inline constexpr std::size_t kFloors = 7;  // floor 0 at the top; the deck counts as floor 7
inline constexpr std::uint64_t kHatchCycle = 4600;

struct Hole {
    std::uint64_t col;    // cell centre x = 8 col - 20
    std::uint64_t row;    // cell centre z = 8 row - 20
    std::uint64_t delay;  // phase offset in the hatch cycle
    bool hatch;           // opens and closes; otherwise a permanent gap

    friend bool operator==(const Hole&, const Hole&) = default;
};

using Layout = std::array<std::vector<Hole>, kFloors>;

// The holes of every floor, floor 0 first, each list in placing order.
Layout layout(std::uint64_t seed);

// The top of floor l (the deck for l = 7).
float floor_top(std::uint64_t l);
// The floor a height lies on or below: floor l once y is at most 0.3 m above its top; 0 to 7.
std::uint64_t floor_at(float y);

enum class Hatch : std::uint8_t { closed, warning, open };
// A hatch's state at show time t.
Hatch hatch_at(const Hole& hole, std::uint64_t floor, std::uint64_t t);

struct State {
    std::uint64_t seed;
    std::map<std::uint32_t, std::uint8_t> depth;  // deepest floor reached, 7 for the deck
    // Not saved: the clock before which a player cannot be hit again.
    std::map<std::uint32_t, std::uint64_t> hit_until;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::drop_shaft

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::drop_shaft::State> {
    using State = kovali_gameplay::show::drop_shaft::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("depth", &State::depth));
};
