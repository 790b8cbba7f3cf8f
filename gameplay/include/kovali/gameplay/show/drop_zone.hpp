// Drop Zone: eight supply drops fall one after another at city sites; the nearest player within
// 5 m claims a landed drop, and the players holding the most drops at the end earn a bonus.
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

namespace kovali_gameplay::show::drop_zone {

inline constexpr std::uint32_t kDrops = 8;
inline constexpr std::uint64_t kFall = 6000;  // a drop lands this long after it is placed
inline constexpr float kClaim = 5.0f;

struct State {
    std::uint64_t seed;
    std::uint32_t n;         // drops placed so far
    std::optional<Vec3> at;  // the current drop; none before the first and at the end
    std::uint64_t t0;        // the current drop was placed
    std::uint64_t expires;   // the current drop expires unclaimed
    std::map<std::uint32_t, std::uint32_t> taken;  // drops claimed per pawn
    bool over;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Places the next drop, or ends the game after the last one.
    void next(World& world);

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::drop_zone

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::drop_zone::State> {
    using State = kovali_gameplay::show::drop_zone::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("n", &State::n), field("at", &State::at),
                        field("t0", &State::t0), field("expires", &State::expires),
                        field("taken", &State::taken), field("over", &State::over));
};
