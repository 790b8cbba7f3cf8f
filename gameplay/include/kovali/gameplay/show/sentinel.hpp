// Sentinel: three crossings of the deck while a giant eye looks away. When it watches, a player who
// keeps running in its view, outside a block's shadow, is sent back to the line.
#pragma once

#include <array>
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

namespace kovali_gameplay::show::sentinel {

// The eye's phase codes, as the plan keeps them.
inline constexpr std::uint8_t kAway = 0;
inline constexpr std::uint8_t kTurning = 1;
inline constexpr std::uint8_t kWatching = 2;

// Where the schedule stands at one moment.
struct Phase {
    std::size_t index;    // plan entry in force (0 before the first or in an empty plan)
    std::size_t started;  // plan entries begun by then
    std::uint8_t code;    // kAway, kTurning or kWatching
    std::uint64_t start;  // this phase began
    std::uint64_t next;   // the next change; the largest value when none follows
};

struct State {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> plan;  // (start ms, phase), ascending
    std::vector<std::array<float, 2>> blocks;                  // cover block centres (x, z)
    std::map<std::uint32_t, std::uint8_t> who;                 // crossings completed
    std::vector<std::pair<std::uint64_t, Vec3>> zaps;          // catches: clock, 1 m above feet
    // Not saved: the seed (only the guide uses it), best progress, time moved in view.
    std::uint64_t seed;
    std::map<std::uint32_t, float> best;
    std::map<std::uint32_t, std::uint64_t> exposed;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    Phase index(std::uint64_t t) const;
    // Whether a block shades (x, z) at height y from the eye that a pawn on crossing w walks to.
    bool covered(float x, float y, float z, std::uint32_t w) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::sentinel

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::sentinel::State> {
    using State = kovali_gameplay::show::sentinel::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("plan", &State::plan), field("blocks", &State::blocks),
                        field("who", &State::who), field("zaps", &State::zaps));
    // The phase lookup is a binary search over ascending starts, and the stage has a look for
    // three phases only.
    static std::optional<std::string> check(const State& s);
};
