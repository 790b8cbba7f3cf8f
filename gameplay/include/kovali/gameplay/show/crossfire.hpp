// Crossfire: turrets on the rim come online one after another and fire slow rounds in aimed
// patterns; a core turret descends over the centre near the end. Low rounds are dodged sideways,
// high ones hit only a player who jumps into them. Three hits and a player is out.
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

namespace kovali_gameplay::show::crossfire {

// The most rounds a volley holds once read back.
inline constexpr std::uint8_t kMaxRounds = 24;

// A turret's place on the deck (x, z): 0 to 7 on the rim, any other index the centre.
std::array<float, 2> turret(std::uint8_t index);

// A run of rounds from one turret: round i fires at start + i × every along angle + i × step.
struct Volley {
    std::uint32_t id;
    std::uint8_t turret;
    std::uint64_t start;
    std::uint16_t warn;  // ms before a round fires that its firing line shows
    float angle;
    float step;
    std::uint16_t every;
    std::uint8_t count;
    float speed;  // m/s
    bool high;
    std::uint32_t spent;  // bit i: round i has hit someone

    // Round i's firing time (saturating), direction and reach from the turret to the edge.
    std::uint64_t fires(std::uint32_t i) const;
    float direction(std::uint32_t i) const;
    float reach(std::uint32_t i) const;
    bool live(std::uint32_t i) const;
    // How far round i has flown at t (0 before it fires).
    float travelled(std::uint32_t i, std::uint64_t t) const;
    bool in_flight(std::uint32_t i, std::uint64_t t) const;
    // Round i's ground position (x, z) at t; the turret's place before it fires.
    std::array<float, 2> at(std::uint32_t i, std::uint64_t t) const;
    // No rounds, or every live round fired and past its reach.
    bool over(std::uint64_t t) const;

    friend bool operator==(const Volley&, const Volley&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Volley> volleys;  // creation order
    std::map<std::uint32_t, std::uint8_t> lives;
    // Not saved.
    std::uint64_t next;
    std::map<std::uint32_t, std::uint64_t> immune;
    std::uint32_t serial;
    std::uint32_t beats;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t clock) const;

    // The volley-spawning step of a tick.
    void beat(World& world);

    friend bool operator==(const State&, const State&) = default;

  private:
    void hits(World& world);
};

}  // namespace kovali_gameplay::show::crossfire

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::crossfire::Volley> {
    using Volley = kovali_gameplay::show::crossfire::Volley;
    static constexpr std::string_view name = "Volley";
    static constexpr auto fields = std::make_tuple(
        field("id", &Volley::id), field("turret", &Volley::turret), field("start", &Volley::start),
        field("warn", &Volley::warn), field("angle", &Volley::angle), field("step", &Volley::step),
        field("every", &Volley::every), field("count", &Volley::count),
        field("speed", &Volley::speed), field("high", &Volley::high),
        field("spent", &Volley::spent));
    static constexpr kovali::json::Forms forms = kovali::json::Forms::array;
    static void adjust(Volley& v);
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::crossfire::State> {
    using State = kovali_gameplay::show::crossfire::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("volleys", &State::volleys),
                        field("lives", &State::lives));
};
