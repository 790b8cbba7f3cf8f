// Bounty: one player carries the bounty and earns for every second held; a touch takes it. Cover
// walls sink at 60 s, jump pads throw players up, and in small shows hunter drones snatch it.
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

namespace kovali_gameplay::show::bounty {

// The payout rate at show time t: 1, then 2 from 30 s, 3 from 60 s.
float rate(std::uint64_t t);

// The payout of holding the bounty from 0 to t.
float total(std::uint64_t t);

// The height of the stage's solid parts at (x, z) for a flyer, the cover walls only before 60 s.
float floor_at(bool turned, float x, float z, std::uint64_t now);

// Whether the ground segment from–to crosses a cover wall widened by the margin.
bool wall_ahead(bool turned, Vec3 from, Vec3 to, float margin);

struct Hunter {
    std::uint32_t n;  // 1, 2 or 3
    Vec3 p;
    Vec3 v;  // m/s; zero while it hovers or waits
    std::uint64_t arrive;
    std::uint64_t stun;

    friend bool operator==(const Hunter&, const Hunter&) = default;
};

struct State {
    std::uint64_t seed;
    bool turned;
    std::uint8_t kind;  // 0 loose, 1 a pawn holds it, 2 a hunter does
    std::uint32_t who;
    std::uint64_t since;
    std::vector<Hunter> drones;
    std::uint64_t stamp;
    std::uint64_t reboot;
    std::pair<std::uint64_t, Vec3> pulse;  // last holder reveal; time 0: none
    // Not saved.
    std::map<std::uint32_t, float> earned;
    float drone_earned;
    std::uint32_t last_holder;
    std::uint64_t last_until;
    std::map<std::uint32_t, std::uint64_t> dazed;
    std::map<std::uint32_t, std::uint64_t> pad_ready;
    std::uint64_t next_pulse;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Hands the bounty to a new holder caught at c, shoving everyone else near.
    void take(World& world, std::uint8_t new_kind, std::uint32_t holder, Vec3 c);
    // Sets every pawn's score from the payout earned.
    void scores(World& world) const;
    // One turn-limited step of a hunter toward the target, climbing before it moves.
    void fly(Hunter& h, Vec3 target, float min_height, float speed, float turn, std::uint64_t now,
             float dt) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void hunt(World& world, std::optional<Vec3> holder, Vec3 holder_vel, float dt);
};

}  // namespace kovali_gameplay::show::bounty

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::bounty::Hunter> {
    using Hunter = kovali_gameplay::show::bounty::Hunter;
    static constexpr std::string_view name = "Hunter";
    static constexpr auto fields =
        std::make_tuple(field("n", &Hunter::n), field("p", &Hunter::p), field("v", &Hunter::v),
                        field("arrive", &Hunter::arrive), field("stun", &Hunter::stun));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::bounty::State> {
    using State = kovali_gameplay::show::bounty::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("turned", &State::turned), field("kind", &State::kind),
        field("who", &State::who), field("since", &State::since), field("drones", &State::drones),
        field("stamp", &State::stamp), field("reboot", &State::reboot),
        field("pulse", &State::pulse));

    // A holder kind beyond 2, or a number beyond the float range, cannot be drawn: refused.
    static std::optional<std::string> check(const State& s);
};
