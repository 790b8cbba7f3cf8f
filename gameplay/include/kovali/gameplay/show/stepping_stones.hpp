// Stepping Stones: thirty pillars span the gap between two platforms and sink and rise in seeded
// waves; players cross from pillar to pillar three times. The pillars' schedule follows from the
// seed and the clock alone, so server and client draw the same stones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::stepping_stones {

inline constexpr std::size_t kPillars = 30;  // 5 columns × 6 rows
inline constexpr std::uint8_t kCrossings = 3;

// The top centre of a raised pillar (y 0).
Vec3 pillar_at(std::size_t i);

// Whether pillar i is down at show time t.
bool sunk(std::uint64_t seed, std::size_t i, std::uint64_t t);

// Whether pillar i stays up from t0 to t1 (checked at five moments).
bool holds(std::uint64_t seed, std::size_t i, std::uint64_t t0, std::uint64_t t1);

struct State {
    std::uint64_t seed;
    std::map<std::uint32_t, std::uint8_t> who;  // crossings completed (3: finished)
    // Not saved: best progress (crossings plus fraction), proposed goals, standing timers.
    std::map<std::uint32_t, float> best;
    std::map<std::uint32_t, Vec3> goals;
    std::map<std::uint32_t, std::uint64_t> planning;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // A point to head for: the far platform when within reach, else the best pillar within
    // reach that holds through the landing window t0..t1 (forward: only pillars that gain ground).
    std::optional<Vec3> choose(Vec3 pos, std::uint8_t k, float reach, bool forward,
                               std::uint64_t t0, std::uint64_t t1) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void guide(const World& world, std::uint32_t id, Vec3 pos, std::uint8_t k, float vy,
               bool grounded);
};

}  // namespace kovali_gameplay::show::stepping_stones

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::stepping_stones::State> {
    using State = kovali_gameplay::show::stepping_stones::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("who", &State::who));
    // Nobody completes more than three crossings.
    static std::optional<std::string> check(const State& s);
};
