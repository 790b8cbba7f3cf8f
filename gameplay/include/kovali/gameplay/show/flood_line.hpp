// Flood Line: plasma rises up a tower of platforms around a central column; higher storeys come
// online just before the plasma reaches the one below, three of them blink, and gems on the low
// platforms add to the score. Whoever the plasma touches is out.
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

namespace kovali_gameplay::show::flood_line {

// The plasma surface's height at show time t (m): -3.2 at the start, 36.5 from 80 s on.
float plasma(std::uint64_t t);

// One platform of the tower. The layout is rebuilt from the saved state, never stored.
struct Plat {
    std::uint64_t level;  // storey 1..10; the top lies at 3.8 m per storey
    float x;              // centre of the top face
    float y;
    float z;
    float half;   // half width on x and z
    bool pillar;  // the top of a pillar standing on the deck: always online
    bool blink;   // cycles between solid and gone

    // The clock at which the platform comes online (0 for one that always is).
    std::uint64_t online_at() const;
    bool online(std::uint64_t t) const;

    friend bool operator==(const Plat&, const Plat&) = default;
};

inline constexpr std::size_t kPlats = 28;  // 20 spiral platforms, then 4 ledges and 4 pillar tops

// The blink phase (ms in 0..5199) of the platform at list index i.
std::uint64_t blink_phase(std::size_t i, std::uint64_t t);

struct Gem {
    std::uint32_t n;    // serial from 1; its low 16 bits number the gem's props
    std::uint8_t plat;  // index into the layout
    friend bool operator==(const Gem&, const Gem&) = default;
};

struct State {
    std::uint64_t seed;
    std::uint8_t q0;  // starting corner of the outer ring, used modulo 4
    bool clockwise;
    bool spin;
    std::vector<Gem> gems;  // spawn order
    std::uint32_t count;    // gems spawned so far
    // Not saved: the next gem attempt, gems each pawn picked up, the platform each is aimed at.
    std::uint64_t next_gem;
    std::map<std::uint32_t, std::uint32_t> collected;
    std::map<std::uint32_t, std::uint64_t> aim;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    std::array<Plat, kPlats> layout() const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void update_aim(const World& world, const std::array<Plat, kPlats>& plats, std::uint32_t id,
                    Vec3 pos);
    void spawn_gem(std::uint64_t t, float h, const std::array<Plat, kPlats>& plats);
};

}  // namespace kovali_gameplay::show::flood_line

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::flood_line::Gem> {
    using Gem = kovali_gameplay::show::flood_line::Gem;
    static constexpr std::string_view name = "Gem";
    static constexpr auto fields = std::make_tuple(field("n", &Gem::n), field("plat", &Gem::plat));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::flood_line::State> {
    using State = kovali_gameplay::show::flood_line::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("q0", &State::q0), field("clockwise", &State::clockwise),
        field("spin", &State::spin), field("gems", &State::gems), field("count", &State::count));
    // A gem must sit on a platform of the layout.
    static std::optional<std::string> check(const State& s);
};
