// Gale Force: seeded gusts sweep the deck from eight directions; players shelter in the lee of the
// barriers, some of which sink for a gust, and whoever is caught in the open is blown downwind.
#pragma once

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

namespace kovali_gameplay::show::gale_force {

// A wind direction d (0..7, 45° steps) blows towards (sin θ, cos θ) with θ = d · π/4.
float angle(std::uint8_t dir);

struct Barrier {
    float x;
    float z;
    bool ns;  // the long side runs along z

    // Whether the barrier shelters from wind of this direction.
    bool counters(std::uint8_t dir) const;

    friend bool operator==(const Barrier&, const Barrier&) = default;
};

struct Gust {
    std::uint64_t t0;  // warning (arrows)
    std::uint64_t go;  // the wind starts
    std::uint64_t end;
    std::uint8_t dir;
    float v;
    std::uint16_t down;  // bit k: barrier k is lowered for this gust
    std::uint8_t dir2;   // after a twin's turn; `dir` for a single gust
    std::uint64_t stop;  // the first blow stops; `end` for a single gust
    std::uint64_t back;  // the wind returns from `dir2`; `end` for a single gust

    bool twin() const { return stop < end; }
    bool blowing(std::uint64_t t) const;
    std::uint8_t current(std::uint64_t t) const;
    // Barrier k is lowered (bits exist for the first 16 barriers only).
    bool lowers(std::size_t k) const;

    friend bool operator==(const Gust&, const Gust&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Barrier> barriers;  // layout order
    std::vector<Gust> gusts;        // time order
    // Not saved: when each player was last lifted by the wind.
    std::map<std::uint32_t, std::uint64_t> lifted;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The gust in force at t (from its warning to its end), or null.
    const Gust* active(std::uint64_t t) const;
    // Whether a point lies in the lee of a barrier standing for the gust, against direction dir.
    bool sheltered(const Gust& gust, std::uint8_t dir, Vec3 point) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::gale_force

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::gale_force::Barrier> {
    using Barrier = kovali_gameplay::show::gale_force::Barrier;
    static constexpr std::string_view name = "Barrier";
    static constexpr auto fields = std::make_tuple(field("x", &Barrier::x), field("z", &Barrier::z),
                                                   field("ns", &Barrier::ns));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::gale_force::Gust> {
    using Gust = kovali_gameplay::show::gale_force::Gust;
    static constexpr std::string_view name = "Gust";
    static constexpr auto fields = std::make_tuple(
        field("t0", &Gust::t0), field("go", &Gust::go), field("end", &Gust::end),
        field("dir", &Gust::dir), field("v", &Gust::v), field("down", &Gust::down),
        field("dir2", &Gust::dir2), field("stop", &Gust::stop), field("back", &Gust::back));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::gale_force::State> {
    using State = kovali_gameplay::show::gale_force::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("barriers", &State::barriers),
                        field("gusts", &State::gusts));
};
