// The show kit: the seeded pick behind every random choice, distances, the city-site picker, the
// standard endings and scores, and the tile grid of the floor games. Its arithmetic is part of
// the rules: a restored show must choose exactly as the running one would have.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::show {

// A square floor of n × n tiles centred on the stage origin. Games keep it in their saved state.
struct Grid {
    std::uint64_t n = 0;
    float cell = 0.0f;
    float y = 0.0f;

    // The index of the tile the position stands on (col + n × row), or none.
    std::optional<std::uint64_t> standing(Vec3 position) const;

    friend bool operator==(const Grid&, const Grid&) = default;
};

namespace kit {

// The SplitMix64 finaliser of seed XOR (salt × golden ratio), 64-bit wrap-around. Its last step
// is left out: it does not change the top 24 bits that the draws use.
constexpr std::uint64_t mix(std::uint64_t seed, std::uint64_t salt) {
    std::uint64_t x = seed ^ (salt * 0x9e3779b97f4a7c15ull);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x;
}

// The seeded fraction in [0, 1): the top 24 bits of the mix over 2^24, in f32.
constexpr float unit(std::uint64_t seed, std::uint64_t salt) {
    return static_cast<float>(mix(seed, salt) >> 40) * (1.0f / 16777216.0f);
}

// A reproducible index in [0, n - 1]; 0 when n is 0 or 1.
std::uint64_t pick(std::uint64_t seed, std::uint64_t salt, std::uint64_t n);

float lerp(float a, float b, float t);

// The horizontal distance from p to the segment a–b.
float seg_dist(Vec3 p, Vec3 a, Vec3 b);

struct Nearest {
    std::uint32_t id = 0;
    Vec3 pos;
    float distance = 0.0f;
};

// The pawn in play and present, other than `exclude`, horizontally nearest to the point; the
// earlier in join order on ties.
std::optional<Nearest> nearest(const World& world, Vec3 point,
                               std::optional<std::uint32_t> exclude = std::nullopt);

// Among the other pawns in play and present that satisfy the predicate, the one nearest to `me`.
const Pawn* nearest_pawn(const Pawn& me, std::span<const Pawn> all,
                         const std::function<bool(const Pawn&)>& predicate);

// A place for a city game near `near`, from the host's sites or, failing that, a seeded point.
Vec3 site_near(std::span<const Vec3> sites, Vec3 near, float min, float max, float limit,
               std::uint64_t seed, std::uint64_t salt);

// The score of the k-th finisher (from 0) with `remaining` of `total` ms to spare.
std::int64_t race_score(std::uint64_t k, std::uint64_t remaining, std::uint64_t total);

// The number of pawns that have finished (out 1), whatever their place.
std::uint64_t finished_count(const World& world);

// Finishes a racer: its score becomes its race score (place among the pawns already finished,
// the show's remaining time), at most 500, then it leaves play. Nothing for a pawn already out.
void finish_race(World& world, std::uint32_t id);

// Ends a last-player-standing game: true when it finished the one pawn left in play.
bool last_standing(World& world);

// Every pawn in play and present scores 500 and finishes.
void survivors_win(World& world);

// Every pawn in play and present scores by how long the show has lasted: 60 up to 400.
void score_survivors(World& world);

}  // namespace kit
}  // namespace kovali_gameplay::show

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::Grid> {
    static constexpr std::string_view name = "Grid";
    static constexpr auto fields = std::make_tuple(
        field("n", &show::Grid::n), field("cell", &show::Grid::cell), field("y", &show::Grid::y));
};
