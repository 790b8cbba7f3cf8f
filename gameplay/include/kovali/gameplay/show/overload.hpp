// Overload: the deck's 4 × 4 sectors charge (amber) and go live (red) in announced patterns;
// lockdowns leave one green sector, and the corners fail for good late in the show. The charge
// plan is a function of the seed and the lockdown marks alone, so it is never saved: every
// client rebuilds it.
#pragma once

#include <array>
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

namespace kovali_gameplay::show::overload {

// The end of a pulse that never ends (a failed corner).
inline constexpr std::uint64_t kNever = 1ull << 40;
// `safe` and `mark` of a pulse that has none.
inline constexpr std::uint8_t kNone = 255;

// One charge of a set of sectors: amber from `start`, red from `live`, released at `end`.
struct Pulse {
    std::uint64_t start;
    std::uint64_t live;
    std::uint64_t end;
    std::uint16_t mask;  // bit k: sector k
    std::uint8_t safe;   // the sector a lockdown leaves free
    std::uint8_t mark;   // the lockdown mark that settles `safe`
    bool follow;         // the safe sector moves to a neighbour of the previous one

    friend bool operator==(const Pulse&, const Pulse&) = default;
};

// One announced pattern.
struct Wave {
    std::uint64_t start;
    std::uint64_t end;
    std::uint8_t kind;  // 0 checkerboard ... 6 lockdown

    friend bool operator==(const Wave&, const Wave&) = default;
};

struct Plan {
    std::vector<Pulse> pulses;  // the waves' pulses in wave order, then sparks, then corners
    std::vector<Wave> waves;

    friend bool operator==(const Plan&, const Plan&) = default;
};

// The whole charge plan of a show.
Plan schedule(std::uint64_t seed, std::span<const std::uint8_t> marks);

enum class Sector : std::uint8_t { safe = 0, charging = 1, live = 2, lost = 3 };

struct Reading {
    Sector state;
    float progress;  // of the charge, 0 to 1, while charging

    friend bool operator==(const Reading&, const Reading&) = default;
};

// The state of sector k (0 to 15) at show time t.
Reading cell(std::span<const Pulse> pulses, std::uint8_t k, std::uint64_t t);

// The point of sector k's square, shrunk by `margin` on every side, nearest to pos; y is 0.
Vec3 into(Vec3 pos, std::uint8_t k, float margin);

// The non-corner sectors beside k (one step along a row or column), ascending.
std::vector<std::uint8_t> neighbours(std::uint8_t k);

// The sector under a position, or none off the grid.
std::optional<std::uint8_t> sector_at(Vec3 pos);

// What one sector holds for the look-ahead: the earliest coming live time (none: nothing due)
// and when it is clear of its current live pulses (at least t).
struct Window {
    std::optional<std::uint64_t> danger;
    std::uint64_t clear;
};

// How the look-ahead finds sector windows: scanning the plan at every query, or each sector at
// most once per call (the same guides, fewer scans).
enum class Scan : std::uint8_t { per_query, per_call };

// Where a pawn should head at show time t to keep clear of the coming charges.
Guide look_ahead(std::span<const Pulse> pulses, std::uint64_t t, const Pawn& pawn, Scan scan);

struct State {
    std::uint64_t seed;
    std::map<std::uint32_t, std::uint8_t> lives;
    std::vector<std::uint8_t> marks;
    // Not saved.
    Plan plan;  // schedule(seed, marks); empty in a restored state, built where needed
    std::map<std::uint32_t, std::uint64_t> immune;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Settles the safe sector of the lockdown pulse whose warning has begun, if any.
    void refuge(World& world);

    friend bool operator==(const State&, const State&) = default;

  private:
    // The held plan, or one built into `scratch` from seed and marks when none is held.
    const Plan& current(Plan& scratch) const;
};

}  // namespace kovali_gameplay::show::overload

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::overload::State> {
    using State = kovali_gameplay::show::overload::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("lives", &State::lives), field("marks", &State::marks));
    // A mark names a sector: beyond 15 it would index past the grid.
    static std::optional<std::string> check(const State& s);
};
