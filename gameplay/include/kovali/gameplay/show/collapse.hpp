// Collapse: three stacked floors of 5 m tiles. A touched tile warns and drops out, the structure
// fails random tiles and whole fault lines, and whoever falls below the bottom floor is out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::collapse {

inline constexpr std::size_t kTiles = 300;  // 3 floors of 10 × 10, index floor·100 + row·10 + col

// The height of floor L's walking surface: 16, 8, 0.
float top(std::size_t floor);

// The floor a height belongs to (y + 0.6 at or above its surface), or none below the bottom one.
std::optional<std::size_t> floor_of(float y);

// A tile mark: 0 intact, otherwise its warning's start time·2 plus 1 for a failing tile (a fault
// line or a random failure) or 0 for a touched one.
struct Mark {
    std::uint64_t time;
    bool failing;
    std::uint64_t delay;  // the warning's length

    static Mark of(std::uint32_t mark);
    std::uint64_t fall() const;
};

// The warning lengths of a tile whose warning begins at `time`.
std::uint64_t touch_delay(std::uint64_t time);
std::uint64_t failing_delay(std::uint64_t time);

struct State {
    std::uint64_t seed;
    std::vector<std::uint32_t> marks;  // tile index order
    std::uint64_t alarm;               // when the latest fault line's first tile falls; 0 before
    // Not saved: the server's bookkeeping.
    std::uint64_t draws;       // seeded draws so far; each uses the new count as its salt
    std::uint64_t next_fault;  // when the next fault line is laid
    float budget;              // random failures owed, in tiles

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The mark of tile i; a tile beyond the list is intact.
    std::uint32_t mark(std::size_t i) const;
    // Intact tiles of a floor.
    std::size_t intact(std::size_t floor) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    std::uint64_t draw(std::uint64_t n);
    void touch(World& world);
    void lay_fault_line(World& world, float p);
    void fail_one(std::uint64_t now);
};

}  // namespace kovali_gameplay::show::collapse

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::collapse::State> {
    using State = kovali_gameplay::show::collapse::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("marks", &State::marks), field("alarm", &State::alarm));
};
