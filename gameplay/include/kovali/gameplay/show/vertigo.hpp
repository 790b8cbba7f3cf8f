// Vertigo: a race over three spans of narrow planks hung in open sky, zig-zagging up from 0 m to
// 12 m. Gaps to jump, sweeping low beams to hop, gates not to jump into, and wind gusts that push
// every unsheltered player sideways. The course is fixed; the seed times the gusts.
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

namespace kovali_gameplay::show::vertigo {

inline constexpr float kSpan = 49.0f;     // the length of each span
inline constexpr float kCourse = 147.0f;  // three spans

// The current gust: its number, when its warning starts, when it blows (for 1000 ms), its side.
struct Gust {
    std::uint32_t n;
    std::uint64_t warn;
    std::uint64_t at;
    std::int8_t dir;  // +1 pushes toward +x, -1 toward -x

    friend bool operator==(const Gust&, const Gust&) = default;
};

// A player's run: the span being crossed, the best course progress, and the clock before which
// no hazard can hit the player again.
struct Run {
    std::uint64_t span;
    float best;
    std::uint64_t clear_at;

    friend bool operator==(const Run&, const Run&) = default;
};

// When a player's best progress last rose by more than a metre.
struct Advance {
    float best;
    std::uint64_t at;

    friend bool operator==(const Advance&, const Advance&) = default;
};

// Whether a position is out of the wind: on a pad or in a shelter.
bool sheltered(Vec3 p);

struct State {
    std::uint64_t seed;
    Gust gust;
    // Not saved: the server's per-player records.
    std::map<std::uint32_t, Run> runs;
    std::map<std::uint32_t, Advance> advance;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void reschedule(std::uint64_t t, std::uint64_t duration);
    void put_back(World& world, std::uint32_t id, std::uint64_t span) const;
};

}  // namespace kovali_gameplay::show::vertigo

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::vertigo::Gust> {
    using Gust = kovali_gameplay::show::vertigo::Gust;
    static constexpr std::string_view name = "Gust";
    static constexpr auto fields =
        std::make_tuple(field("n", &Gust::n), field("warn", &Gust::warn), field("at", &Gust::at),
                        field("dir", &Gust::dir));
    static constexpr kovali::json::Forms forms = kovali::json::Forms::array;
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::vertigo::State> {
    using State = kovali_gameplay::show::vertigo::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("gust", &State::gust));
};
