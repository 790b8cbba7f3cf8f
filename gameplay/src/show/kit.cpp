/*
 * Shared building blocks for the game rules: tile lookup, seeded choices, ground-plane geometry,
 * pawn searches and scoring. Random choices take a seed and a salt instead of keeping generator
 * state here. The searches skip pawns that are out or absent, while the scoring helpers look only
 * at whether a pawn is out. Those that end a pawn's game set its score first and then call finish
 * on the world.
 */
#include "kovali/gameplay/show/kit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::show {

// The grid is centred on x = z = 0 and numbered row by row. With n = 4 and cell = 2, h is 4, so x
// = -3, z = 1 gives column 0, row 2 and tile 0 + 4 * 2 = 8.
std::optional<std::uint64_t> Grid::standing(Vec3 position) const {
    // A point that is not a number stands on no tile (NaN would truncate to tile 0).
    if (!(std::fabs(position.y - y) < 0.6f) || std::isnan(position.x) || std::isnan(position.z))
        return std::nullopt;
    const float h = static_cast<float>(n) * cell / 2.0f;
    // Tested before the conversion, because a point half a cell outside would otherwise truncate
    // into column or row 0.
    if (position.x + h < 0.0f || position.z + h < 0.0f)
        return std::nullopt;
    const std::uint64_t col = saturate_u64((position.x + h) / cell);
    const std::uint64_t row = saturate_u64((position.z + h) / cell);
    // The far edge is exclusive: x equal to h gives column n. An empty grid rejects every point
    // here.
    if (col >= n || row >= n)
        return std::nullopt;
    return col + n * row;
}

namespace kit {

std::uint64_t pick(std::uint64_t seed, std::uint64_t salt, std::uint64_t n) {
    const float v = unit(seed, salt) * static_cast<float>(n);
    const std::uint64_t i = saturate_u64(v);
    // Rounding in the float product could reach n, so the index is capped at n - 1. For n = 0 the
    // result is 0, which indexes nothing, so callers must rule out an empty list first.
    return std::min(i, n == 0 ? 0 : n - 1);
}

float lerp(float a, float b, float t) {
    return a + std::clamp(t, 0.0f, 1.0f) * (b - a);
}

// Projects p onto the segment, ignoring height, and holds the foot between the ends. From (0, 0)
// to (10, 0), the point (4, 3) gives s = 0.4 and distance 3, while (13, 4) gives s = 1 and
// distance 5.
float seg_dist(Vec3 p, Vec3 a, Vec3 b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float s = 0.0f;
    // A segment of almost no length keeps s = 0 and measures to a, which avoids dividing by zero.
    if (!(len2 < 1e-6f)) {
        s = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f);
    }
    const float ex = p.x - (a.x + s * dx);
    const float ez = p.z - (a.z + s * dz);
    return std::sqrt(ex * ex + ez * ez);
}

std::optional<Nearest> nearest(const World& world, Vec3 point,
                               std::optional<std::uint32_t> exclude) {
    std::optional<Nearest> best;
    for (const Pawn& p : world.pawns) {
        if (p.out != 0 || !p.present || (exclude && p.id == *exclude))
            continue;
        const float d = ground_distance(p.pos, point);
        if (!best || d < best->distance)
            best = Nearest{p.id, p.pos, d};
    }
    return best;
}

// The result points into the caller's span and lasts only as long as that storage. On a tie the
// earlier pawn wins.
const Pawn* nearest_pawn(const Pawn& me, std::span<const Pawn> all,
                         const std::function<bool(const Pawn&)>& predicate) {
    const Pawn* best = nullptr;
    float best_d = 0.0f;
    for (const Pawn& p : all) {
        if (p.id == me.id || p.out != 0 || !p.present || !predicate(p))
            continue;
        const float d = ground_distance(p.pos, me.pos);
        if (!best || d < best_d) {
            best = &p;
            best_d = d;
        }
    }
    return best;
}

Vec3 site_near(std::span<const Vec3> sites, Vec3 near, float min, float max, float limit,
               std::uint64_t seed, std::uint64_t salt) {
    const Vec3 origin{};
    std::vector<Vec3> candidates;
    for (const Vec3& s : sites) {
        const float d = ground_distance(s, near);
        if (d >= min && d <= max && ground_distance(s, origin) <= limit)
            candidates.push_back(s);
    }
    if (!candidates.empty())
        return candidates[pick(seed, salt, candidates.size())];

    const float r = (min + max) / 2.0f;
    for (std::uint64_t j = 0; j < 8; ++j) {
        // Eight tries with salts 13 apart keep neighbouring salts from sharing draws: salt 2 uses
        // 26 to 33, salt 3 uses 39 to 46.
        const float theta = unit(seed, 13 * salt + j) * (2.0f * std::numbers::pi_v<float>);
        const Vec3 p{near.x + r * std::cos(theta), 0.0f, near.z + r * std::sin(theta)};
        if (ground_distance(p, origin) <= limit)
            return p;
    }
    // Last resort: step min from near toward the centre. From (30, 0, 40) with min = 10, l is 50
    // and the result is (24, 0, 32). At the centre itself there is no direction to divide out.
    const float l = ground_distance(near, origin);
    if (l < 1e-4f)
        return {near.x, 0.0f, near.z};
    return {near.x - near.x / l * min, 0.0f, near.z - near.z / l * min};
}

// k is how many finished earlier. Second place (k = 1) with a quarter of the time left scores 340
// + 25 = 365.
std::int64_t race_score(std::uint64_t k, std::uint64_t remaining, std::uint64_t total) {
    static constexpr std::int64_t kBases[] = {400, 340, 300, 270};
    const std::int64_t base = k < 4 ? kBases[k] : 250;
    const float bonus = static_cast<float>(remaining) * 100.0f /
                        static_cast<float>(std::max<std::uint64_t>(total, 1));
    // The bonus saturates for a huge remainder; the sum saturates too instead of overflowing.
    return saturating_add(base, saturate_i64(bonus));
}

std::uint64_t finished_count(const World& world) {
    return static_cast<std::uint64_t>(std::count_if(
        world.pawns.begin(), world.pawns.end(), [](const Pawn& p) { return p.out == 1; }));
}

void finish_race(World& world, std::uint32_t id) {
    // Counted before this pawn is finished, so it does not count itself and the first one home
    // gets k = 0.
    const std::uint64_t finished = finished_count(world);
    const std::uint64_t remaining = saturating_sub(world.duration, world.t);
    world.set_score(id,
                    std::min<std::int64_t>(500, race_score(finished, remaining, world.duration)));
    world.finish(id);
}

bool last_standing(World& world) {
    // A lone player would otherwise win at once.
    if (world.pawns.size() < 2)
        return false;
    const Pawn* last = nullptr;
    std::size_t in_play = 0;
    for (const Pawn& p : world.pawns) {
        if (p.out == 0) {
            ++in_play;
            last = &p;
        }
    }
    if (in_play != 1)
        return false;
    const std::uint32_t id = last->id;
    world.add_score(id, 100);
    world.finish(id);
    return true;
}

void survivors_win(World& world) {
    for (std::uint32_t id : world.live()) {
        world.set_score(id, 500);
        world.finish(id);
    }
}

void score_survivors(World& world) {
    std::int64_t score = 0;
    if (world.t == 0) {
        score = 60;
    } else if (world.t >= world.duration) {
        score = 400;
    } else {
        // Here t < duration, so the divisor cannot be zero. A quarter of the way through gives 85
        // + 60 = 145. Nobody is finished, so the score can be refreshed as the game goes on.
        const float f = static_cast<float>(world.t) / static_cast<float>(world.duration) * 340.0f;
        score = f != f ? 60 : std::clamp<std::int64_t>(saturating_add(saturate_i64(f), 60), 0, 500);
    }
    for (std::uint32_t id : world.live())
        world.set_score(id, score);
}

}  // namespace kit
}  // namespace kovali_gameplay::show
