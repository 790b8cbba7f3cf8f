// Crushers: walls sweep straight across the deck in waves, each with one or two gaps (open, or a
// low section to jump). A wall shoves whoever it catches over the far edge, or crushes them
// against the blocks that rise from the deck at 24 s and 48 s.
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

namespace kovali_gameplay::show::crushers {

inline constexpr std::uint8_t kDirections = 4;
inline constexpr std::size_t kBlocks = 6;

struct Gap {
    float c;   // centre on the across axis
    float h;   // half width
    bool low;  // a low section to jump, else open

    friend bool operator==(const Gap&, const Gap&) = default;
};

struct Wall {
    std::uint32_t n;
    std::uint8_t dir;  // 0 towards +x, 1 towards -x, 2 towards +z, 3 towards -z
    std::uint64_t t0;
    std::uint64_t go;
    float v;
    std::vector<Gap> gaps;  // by centre, non-overlapping

    float along(Vec3 p) const;
    float across(Vec3 p) const;
    std::array<float, 2> travel() const;
    // The front's along position at t: -33 until the wall moves.
    float front(std::uint64_t t) const;
    // When the wall has crossed the deck.
    std::uint64_t crossed() const;
    bool active(std::uint64_t t) const { return t0 <= t && t < crossed(); }
    // The first gap holding the across coordinate, if any.
    const Gap* gap_at(float across) const;

    friend bool operator==(const Wall&, const Wall&) = default;
};

struct Threat {
    const Wall* wall;
    float eta;  // seconds until the wall reaches the point
};

struct State {
    std::uint64_t seed;
    std::vector<Wall> walls;  // launch order
    std::uint64_t next;
    std::uint32_t wave;
    std::uint32_t count;
    std::uint8_t last_dir;
    std::uint8_t kind;
    std::array<std::array<float, 2>, kBlocks> blocks;
    // Not saved.
    std::map<std::uint32_t, std::uint64_t> pinned;  // start of each pawn's unbroken contact
    std::map<std::uint32_t, std::uint64_t> zapped;  // each pawn's last contact spark

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t clock) const;

    // Adds one wall whose gaps keep clear of the target's across coordinate.
    void launch(std::uint8_t dir, std::uint64_t t0, std::uint64_t lead, float v,
                std::span<const bool> lows, float half, Vec3 target, std::uint64_t salt);
    // The active walls still ahead of the point, in wall order.
    std::vector<Threat> threats(std::uint64_t clock, Vec3 point) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void launch_wave(World& world);
    std::vector<std::uint32_t> sweep(World& world);
};

// The threat arriving first; the earlier wall on a tie.
std::optional<Threat> most_imminent(std::span<const Threat> threats);

}  // namespace kovali_gameplay::show::crushers

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::crushers::Gap> {
    using Gap = kovali_gameplay::show::crushers::Gap;
    static constexpr std::string_view name = "Gap";
    static constexpr auto fields =
        std::make_tuple(field("c", &Gap::c), field("h", &Gap::h), field("low", &Gap::low));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::crushers::Wall> {
    using Wall = kovali_gameplay::show::crushers::Wall;
    static constexpr std::string_view name = "Wall";
    static constexpr auto fields =
        std::make_tuple(field("n", &Wall::n), field("dir", &Wall::dir), field("t0", &Wall::t0),
                        field("go", &Wall::go), field("v", &Wall::v), field("gaps", &Wall::gaps));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::crushers::State> {
    using State = kovali_gameplay::show::crushers::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("walls", &State::walls),
                        field("next", &State::next), field("wave", &State::wave),
                        field("count", &State::count), field("last_dir", &State::last_dir),
                        field("kind", &State::kind), field("blocks", &State::blocks));
    // A direction outside the table would read past it.
    static std::optional<std::string> check(const State& s);
};
