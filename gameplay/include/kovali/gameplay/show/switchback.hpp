// Switchback: five flights of treads zigzagging up a tower to a platform 30 m up. Every tread
// first touched drops after a short fuse and returns 5 s later; seeded gaps leave holes; with
// fewer than six players, pace drones climb on the clock alone and take finishing places.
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

namespace kovali_gameplay::show::switchback {

inline constexpr std::uint64_t kFlights = 5;
inline constexpr std::uint64_t kTreads = 20;
inline constexpr std::uint64_t kComeBack = 5000;  // from the drop to the tread's return
inline constexpr std::uint8_t kMaxPacers = 2;

// A tread of the course: flight, lane, index up the flight.
struct Tread {
    std::uint64_t r = 0;
    std::uint64_t lane = 0;
    std::uint64_t k = 0;
    friend bool operator==(const Tread&, const Tread&) = default;
};

std::uint64_t lanes(std::uint64_t r);  // 3 on flights 0 and 1, else 2
float lane_z(std::uint64_t r, std::uint64_t lane);
float tread_x(std::uint64_t r, std::uint64_t k);
float tread_top(std::uint64_t r, std::uint64_t k);
std::uint16_t tread_key(Tread t);
std::uint64_t fuse(std::uint64_t r);  // ms from the first touch to the drop
// The tread's centre on its top face.
Vec3 tread_point(Tread t);
// Where a climber with o landings reached is put back.
Vec3 checkpoint(std::uint64_t o);
// Whether the pawn stands on landing i (the finish platform for i = 4).
bool on_landing(std::uint64_t i, Vec3 p, float vy);

// How long a climber at 12 m/s takes to cover n treads: floor(137.5 n) ms.
std::uint64_t travel(std::uint64_t n);

// Whether a burn entry (key, touch ms) still stands at time t: until its tread has dropped and
// come back.
bool keep_touched(std::pair<std::uint16_t, std::uint32_t> entry, std::uint64_t t);

// A lane search's winner with the key it won by; keys compare part by part.
template <class Key>
struct Choice {
    Key key;
    std::uint64_t lane = 0;
    friend bool operator==(const Choice&, const Choice&) = default;
};
// Entering a flight: (sound treads from the foot, (id + 7 lane) mod 3).
using EntryKey = std::pair<std::uint64_t, std::uint32_t>;
// Running up a flight: (sound treads ahead, at most 4; whether it is the current lane).
using RunKey = std::pair<std::uint64_t, bool>;

// One climber's checkpoint and best progress.
struct Best {
    std::uint32_t landings = 0;  // 0..5
    float progress = 0.0f;       // 0..1
    friend bool operator==(const Best&, const Best&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> burn;  // (tread key, touch ms), in order
    std::uint8_t pacers;                                        // pace drones, 0..2
    std::map<std::uint32_t, Best> best;                         // not saved

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The course from the seed and the burn list.
    bool gap(Tread t) const;
    bool real(Tread t) const;  // in range and not a gap
    std::optional<std::uint32_t> touched(std::uint16_t key) const;
    // Whether the tread holds at time t and still 200 ms later.
    bool sound(Tread t, std::uint64_t at) const;
    void touch(Tread t, std::uint64_t at);
    std::optional<Tread> standing(Vec3 p) const;

    // The lane searches of the guide. Each compares lanes first..last - 1 against the best so far
    // (when given); on equal keys the later lane wins.
    Choice<EntryKey> entry_lane(std::uint64_t r, std::uint64_t t, std::uint32_t id,
                                std::uint64_t first, std::uint64_t last,
                                std::optional<Choice<EntryKey>> best = std::nullopt) const;
    // The sound treads in a row on the lane above tread k, at most 6 and never past the top
    // tread, each tested when a climber from tread k would reach it.
    std::uint64_t ahead(std::uint64_t r, std::uint64_t lane, std::uint64_t k,
                        std::uint64_t t) const;
    Choice<RunKey> run_lane(std::uint64_t r, std::uint64_t k, std::uint64_t current,
                            std::uint64_t t, std::uint64_t first, std::uint64_t last,
                            std::optional<Choice<RunKey>> best = std::nullopt) const;
    // A tread to land on from tread k while airborne: from tread `from` up, lanes in order, the
    // first sound on arrival whose next tread is sound now.
    std::optional<Tread> escape_tile(std::uint64_t r, std::uint64_t k, std::uint64_t t,
                                     std::uint64_t from) const;

    // Pace drone j (0 or 1): its position, the tread under it while on a flight, whether home.
    Vec3 drone(std::uint64_t j, std::uint64_t t) const;
    std::optional<Tread> drone_tread(std::uint64_t j, std::uint64_t t) const;
    std::uint64_t drones_home(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::switchback

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::switchback::State> {
    using State = kovali_gameplay::show::switchback::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("burn", &State::burn), field("pacers", &State::pacers));
    // The drone tables have two rows.
    static std::optional<std::string> check(const State& state);
};
