// Live Wire: a live charge passes by touch through rounds of ever shorter fuses. When a fuse ends
// its holders are out; from the third round rotating arcs sweep the floor, and the last player
// left must ground the charge in a green node three times against the fuse.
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

namespace kovali_gameplay::show::live_wire {

// The ring radius eases from `from` to `to` over 1500 ms from `since`.
struct Ring {
    float from;
    float to;
    std::uint64_t since;

    friend bool operator==(const Ring&, const Ring&) = default;
};

// The rotating arcs of a round: `count` spokes, arc 0 at `angle` at `since`, turning at `speed`
// rad/s.
struct Arcs {
    std::uint8_t count;
    float angle;
    float speed;
    std::uint64_t since;

    friend bool operator==(const Arcs&, const Arcs&) = default;
};

// The charges of a round for c players still in: one below six, two up to ten, three beyond,
// always leaving someone without.
std::uint64_t holders_for(std::uint64_t c);

// The base fuse of a show that starts with n players, in ms (10000..15000).
std::uint64_t base_fuse(std::uint64_t n);

// `base` × 0.9^(r - 1) in single precision, truncated to ms: the fuse of round r before its floor.
std::uint64_t shortened(std::uint64_t base, std::uint64_t r);

struct State {
    std::uint64_t seed;
    std::vector<std::uint32_t> alive;    // players still in, in join order
    std::uint32_t round;                 // from 1
    std::vector<std::uint32_t> holders;  // one slot per charge of the round
    std::uint64_t pick_at;               // the pause ends and the charge chooses
    std::uint64_t live_at;
    std::uint64_t blow_at;
    Ring ring;
    Arcs arcs;
    bool solo;  // the round began with fewer than two players
    std::array<float, 2> node;
    std::uint32_t grounded;
    std::uint32_t seal;  // groundings that win; 0 never wins
    std::uint64_t base;
    // Not saved.
    std::map<std::uint32_t, std::uint64_t> tagback;  // cannot receive the charge before
    std::map<std::uint32_t, std::uint64_t> grace;    // cannot pass it on before
    std::map<std::uint32_t, std::uint64_t> outside;  // ms outside the ring in a row
    std::map<std::uint32_t, std::uint64_t> zapped;   // an arc cannot stun again before

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The ring radius at t.
    float radius(std::uint64_t t) const;
    // The angle of arc k at t (radians, not reduced).
    float arc_angle(std::uint64_t t, std::uint64_t k) const;
    // Seconds until the next arc sweeps over the angle a.
    float arc_in(std::uint64_t t, float a) const;

    // Starts the next round after `delay` ms.
    void begin(World& world, std::uint64_t delay);
    // Passes the charge of holder slot `slot` to the pawn.
    void hand(World& world, std::size_t slot, std::uint32_t id);

    friend bool operator==(const State&, const State&) = default;

  private:
    void arcs_strike(World& world, float ring_now);
    void pass_by_touch(World& world, std::span<const std::uint32_t> in);
    void ring_jumps(World& world, float ring_now);
    void blow(World& world);
    void report(World& world);
};

}  // namespace kovali_gameplay::show::live_wire

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::live_wire::Ring> {
    using Ring = kovali_gameplay::show::live_wire::Ring;
    static constexpr std::string_view name = "Ring";
    static constexpr auto fields = std::make_tuple(
        field("from", &Ring::from), field("to", &Ring::to), field("since", &Ring::since));
    static constexpr kovali::json::Forms forms = kovali::json::Forms::array;
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::live_wire::Arcs> {
    using Arcs = kovali_gameplay::show::live_wire::Arcs;
    static constexpr std::string_view name = "Arcs";
    static constexpr auto fields =
        std::make_tuple(field("count", &Arcs::count), field("angle", &Arcs::angle),
                        field("speed", &Arcs::speed), field("since", &Arcs::since));
    static constexpr kovali::json::Forms forms = kovali::json::Forms::array;
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::live_wire::State> {
    using State = kovali_gameplay::show::live_wire::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("alive", &State::alive), field("round", &State::round),
        field("holders", &State::holders), field("pick_at", &State::pick_at),
        field("live_at", &State::live_at), field("blow_at", &State::blow_at),
        field("ring", &State::ring), field("arcs", &State::arcs), field("solo", &State::solo),
        field("node", &State::node), field("grounded", &State::grounded),
        field("seal", &State::seal), field("base", &State::base));

    // Radii, angles and the node beyond the float range (read as infinities) are refused.
    static std::optional<std::string> check(const State& s);
};
