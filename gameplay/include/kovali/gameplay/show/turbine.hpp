// Turbine: a low and a high blade arm sweep the deck about a core that grows three times; the
// arms reverse or speed up every few seconds, and a third low arm joins late. Every contact
// throws the player outward.
#pragma once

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

namespace kovali_gameplay::show::turbine {

// One blade arm turning about the deck centre, its speed ramping linearly from `w0` to `w1`.
struct Arm {
    std::uint8_t kind;    // 0 low, 1 high
    std::uint8_t blades;  // spaced half a turn apart
    std::uint64_t on;     // live from here
    std::uint64_t t0;     // start of the current motion segment
    float a0;
    float w0;
    float w1;
    std::uint64_t ramp;

    float speed(std::uint64_t t) const;
    float angle(std::uint64_t t) const;
    // Seconds until the next blade passes the point's bearing at the current speed; 99 for none.
    float eta(Vec3 point, std::uint64_t t) const;

    friend bool operator==(const Arm&, const Arm&) = default;
};

// The core's danger radius at show time t.
float core_radius(std::uint64_t t);

// The outer end of a blade at angle θ: half a metre past the edge of the square deck.
float blade_reach(float theta);

struct State {
    std::uint64_t seed;
    std::vector<Arm> arms;                          // always three, by index
    std::pair<std::uint8_t, std::uint64_t> notice;  // 1 reversal, 2 acceleration; until when
    // Not saved.
    std::uint64_t next;
    std::uint32_t events;
    std::map<std::uint32_t, std::uint32_t> hits;
    std::map<std::uint32_t, std::uint64_t> immune;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Throws one player outward; `side` (+1, -1 or 0) adds a push along the blade's travel.
    void toss(World& world, std::uint32_t id, Vec3 pos, float side, std::uint32_t color);

    friend bool operator==(const State&, const State&) = default;

  private:
    void blade_event(World& world, float progress);
};

}  // namespace kovali_gameplay::show::turbine

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::turbine::Arm> {
    using Arm = kovali_gameplay::show::turbine::Arm;
    static constexpr std::string_view name = "Arm";
    static constexpr auto fields =
        std::make_tuple(field("kind", &Arm::kind), field("blades", &Arm::blades),
                        field("on", &Arm::on), field("t0", &Arm::t0), field("a0", &Arm::a0),
                        field("w0", &Arm::w0), field("w1", &Arm::w1), field("ramp", &Arm::ramp));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::turbine::State> {
    using State = kovali_gameplay::show::turbine::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("arms", &State::arms), field("notice", &State::notice));
    // The arms' base speeds are looked up by position, and the kind picks the arm's height.
    static std::optional<std::string> check(const State& s);
};
