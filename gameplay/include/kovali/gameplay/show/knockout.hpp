// Knockout: a round deck of tiles fails from the outside in down to a final floor; players shove
// each other off at sprinting speed while up to three bumper drones stalk, aim and charge.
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

namespace kovali_gameplay::show::knockout {

// Floor progress: 0 until 6 s, 1 from 60 s.
float floor_progress(std::uint64_t t);
// The ring radius: 26 m until 6 s, shrinking to 7 m at 60 s.
float ring_radius(std::uint64_t t);
// The shove force: 18 at the start, 34 from 60 s.
float shove_force(std::uint64_t t);

inline constexpr std::size_t kCells = 256;  // 16 × 16 cells of 3.5 m; 192 lie on the deck
inline constexpr std::size_t kMaxDrones = 3;

// The centre of deck cell i (y 0).
Vec3 cell_center(std::size_t i);
// The clock at which cell i drops; none for the cells of the final floor.
std::optional<std::uint64_t> drop_time(std::size_t i);

namespace mode {
inline constexpr std::uint8_t stalking = 0;
inline constexpr std::uint8_t aiming = 1;
inline constexpr std::uint8_t charging = 2;
inline constexpr std::uint8_t recovering = 3;
inline constexpr std::uint8_t down = 4;
inline constexpr std::uint8_t arriving = 5;
}  // namespace mode

struct Bumper {
    std::uint32_t n;          // 1..3 in creation order; its low 16 bits number the props
    std::array<float, 2> p;   // position (x, z)
    std::array<float, 2> v;   // velocity of the last tick (m/s)
    std::uint8_t mode;        // see `mode`
    std::uint64_t since;      // the current mode began
    std::uint64_t until;      // its timer runs out
    std::array<float, 2> to;  // end point of the charge aimed or run
    // Not saved: pawns struck by the current charge, the knock-back of a shove.
    std::vector<std::uint32_t> hits;
    std::array<float, 2> kick;

    friend bool operator==(const Bumper&, const Bumper&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Bumper> drones;  // creation order
    std::uint64_t stamp;         // clock of the last tick: drones are drawn ahead of it
    std::uint8_t left;           // pawns still in play after the last tick
    // Not saved: no control, and no shoving, until these clocks.
    std::map<std::uint32_t, std::uint64_t> stunned;
    std::map<std::uint32_t, std::uint64_t> cooldown;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    bool is_stunned(std::uint32_t id, std::uint64_t t) const;
    bool cooling(std::uint32_t id, std::uint64_t t) const;
    void shove_pawns(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void step_drone(World& world, std::size_t k,
                    const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void strike(World& world, std::uint32_t id, Vec3 at, Vec3 impulse);
};

}  // namespace kovali_gameplay::show::knockout

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::knockout::Bumper> {
    using Bumper = kovali_gameplay::show::knockout::Bumper;
    static constexpr std::string_view name = "Bumper";
    static constexpr auto fields =
        std::make_tuple(field("n", &Bumper::n), field("p", &Bumper::p), field("v", &Bumper::v),
                        field("mode", &Bumper::mode), field("since", &Bumper::since),
                        field("until", &Bumper::until), field("to", &Bumper::to));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::knockout::State> {
    using State = kovali_gameplay::show::knockout::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("drones", &State::drones),
                        field("stamp", &State::stamp), field("left", &State::left));
    // A show places at most three drones.
    static std::optional<std::string> check(const State& s);
};
