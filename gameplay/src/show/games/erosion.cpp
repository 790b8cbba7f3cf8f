/*
 * Plays a round on a 12 by 12 grid of 5 m tiles that falls away band by band from the rim inward.
 * The ring schedule is not stored: band_drops rebuilds it from the seed for tick, hint and scene,
 * so the three agree only while it depends on nothing else. run_singles adds short outages of
 * individual tiles on top, and floor merges both sources into one state per tile, which the other
 * methods read directly or through holds. Each tick schedules outages first, then sends effects,
 * updates the cells and scores last.
 */
#include "kovali/gameplay/show/erosion.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::erosion {
namespace {

using namespace kovali_gameplay::show::palette;

struct Window {
    std::uint64_t start, end;
};
// Start and end of each band's collapse, indexed by band from the rim inward. The limits in
// current_band and banner repeat these numbers as literals, so a change here has to be made there
// too. Bands 0 to 3 follow one another without a gap; band 4 waits 2 s after band 3 is gone.
constexpr Window kWindows[5] = {
    {5000, 19000}, {19000, 32000}, {32000, 44000}, {44000, 56000}, {58000, 77000}};

// Both are offsets from the moment a single fails: gone for 4200 ms, then 800 ms of returning. The
// 800 that floor divides by is the difference of these two and must change with them.
constexpr std::uint64_t kSingleGone = 4200;  // then returning
constexpr std::uint64_t kSingleBack = 5000;  // then it no longer counts
constexpr std::uint64_t kKeptMarked = 70000;
constexpr std::uint64_t kKeptLastChance = 69999;
constexpr float kTileHalf = 2.42f;

float ground(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The warning lead of a single failing at f.
std::uint64_t single_lead(std::uint64_t f) {
    // Falls from 1300 ms at f = 0 to 900 ms from f = 80000 on; f = 40000 gives 1100 ms. It depends
    // on the failure time rather than the current time, so floor can work out the same lead again
    // on any later call.
    return saturate_u64(1300.0f - 400.0f * std::min(1.0f, static_cast<float>(f) / 80000.0f));
}

// The tile under a point, or none off the grid.
std::optional<std::size_t> tile_at(float x, float z) {
    // Written as negated comparisons so that a NaN coordinate is also rejected, before it can
    // reach the cast to an integer.
    if (!(x + 30.0f >= 0.0f) || !(z + 30.0f >= 0.0f))
        return std::nullopt;
    const float c = std::trunc((x + 30.0f) / 5.0f);
    const float r = std::trunc((z + 30.0f) / 5.0f);
    // The far edge is exclusive: x = 30 gives 60 / 5 = 12 and is off the grid, while x = 29.9
    // truncates to column 11.
    if (c > 11.0f || r > 11.0f)
        return std::nullopt;
    return static_cast<std::size_t>(r) * 12 + static_cast<std::size_t>(c);
}

// A returning tile is drawn again but does not count as floor yet, so callers treat it like a
// hole.
bool gone_or_returning(const TileState& s) {
    return s.kind == TileState::gone || s.kind == TileState::returning;
}

}  // namespace

// Distance in tiles from the nearest edge: 0 on the rim, 5 for the four tiles in the middle. Tile
// 14 is row 1, column 2, so its band is 1. The test on r keeps 11 - r from wrapping round when k
// lies past row 11.
std::size_t band(std::size_t k) {
    const std::size_t r = k / 12;
    const std::size_t c = k % 12;
    return std::min({r, c, 11 - c, r <= 11 ? 11 - r : std::size_t{0}});
}

Vec3 tile_center(std::size_t k) {
    return {(static_cast<float>(k % 12) + 0.5f) * 5.0f - 30.0f, 0.0f,
            (static_cast<float>(k / 12) + 0.5f) * 5.0f - 30.0f};
}

// Chooses the one tile that the ring schedule spares, out of the twelve in band 4. The choice
// depends on the seed alone, so band_drops, run_singles and scene each get the same tile without
// storing it.
std::size_t last_tile(std::uint64_t seed) {
    std::vector<std::size_t> inner;
    for (std::size_t k = 0; k < kTiles; ++k) {
        if (band(k) == 4)
            inner.push_back(k);
    }
    return inner[kit::pick(seed, 77, inner.size())];
}

Drops band_drops(std::uint64_t seed) {
    // Zero is a meaningful value here: the loop covers bands 0 to 4 only, so the four middle tiles
    // keep a drop time of 0 and floor reports them gone from the start.
    Drops d{};
    const std::size_t kept = last_tile(seed);
    std::vector<std::size_t> p;
    for (std::uint64_t b = 0; b < 5; ++b) {
        p.clear();
        for (std::size_t k = 0; k < kTiles; ++k) {
            if (band(k) == b && k != kept)
                p.push_back(k);
        }
        const std::uint64_t m = p.size();
        // Fisher-Yates shuffle with a separate pick number for each step. The largest band has 44
        // tiles, so k stays below the stride of 64 and two bands do not share a pick number. The
        // loop needs m to be at least 1, since m - 1 is unsigned; the smallest list has 11
        // entries.
        for (std::uint64_t k = m - 1; k >= 1; --k)
            std::swap(p[k], p[kit::pick(seed, 100 + 64 * b + k, k + 1)]);
        const auto [s, e] = kWindows[b];
        // Spreads the drops evenly over the window, the last one exactly at its end. In band 0,
        // with 44 tiles, the first falls at 5000 + 14000 / 44 = 5318 and the last at 19000.
        // Multiplying before dividing keeps the rounding below 1 ms.
        for (std::uint64_t j = 1; j <= m; ++j)
            d[p[j - 1]] = s + (e - s) * j / m;
    }
    d[kept] = kNever;
    return d;
}

// Switches at the moment the previous band is completely gone. Between 56000 and 58000 it already
// answers 4 although that window has not opened, which lets cells and the violet tint move on
// early.
std::size_t current_band(std::uint64_t t) {
    if (t < 19000)
        return 0;
    if (t < 32000)
        return 1;
    if (t < 44000)
        return 2;
    if (t < 56000)
        return 3;
    return 4;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next_single = 7000;
    s.next_cell = 6000;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 12.0f);
}

// Merges the two schedules. A ring drop is final and is tested first, so a single cannot bring
// back a tile its band has lost. A running single comes next, and only when it has nothing to say
// does the ring warning decide between solid and warning. An index past the grid counts as gone.
TileState State::floor(const Drops& drops, std::size_t k, std::uint64_t t) const {
    if (k >= kTiles)
        return {TileState::gone, 0.0f, t};
    const std::uint64_t b = drops[k];
    if (t >= b)
        return {TileState::gone, 0.0f, t - b};
    // Takes the first entry for the tile, so a tile may have only one entry at a time; run_singles
    // keeps to that when it builds its candidates.
    const auto single =
        std::find_if(singles.begin(), singles.end(), [k](const auto& s) { return s.first == k; });
    if (single != singles.end()) {
        const std::uint64_t f = single->second;
        if (t >= f + kSingleBack) {
            // Over: the ring schedule decides.
        } else if (t >= f + kSingleGone) {
            return {TileState::returning, static_cast<float>(t - f - kSingleGone) / 800.0f, 0};
        } else if (t >= f) {
            return {TileState::gone, 0.0f, t - f};
        } else if (const std::uint64_t h = single_lead(f); t + h >= f) {
            return {TileState::warning, static_cast<float>(t + h - f) / static_cast<float>(h), 0};
        }
    }
    // The ring warning lasts 2000 ms for the earliest drops and shrinks to 1300 ms for a drop at
    // 80000 or later. A drop at 40000 warns for 1650 ms, so the tile leaves solid at 38350 and its
    // fraction climbs from 0 to 1 by the drop.
    const std::uint64_t w =
        saturate_u64(2000.0f - 700.0f * std::min(1.0f, static_cast<float>(b) / 80000.0f));
    if (t + w < b)
        return {TileState::solid, 0.0f, 0};
    return {TileState::warning, static_cast<float>(t + w - b) / static_cast<float>(w), 0};
}

// Looks only at the two end points, not at the time between. That is enough while ahead stays
// below the 5000 ms a single takes to fail and come back; callers pass 0, 800 and 3000. A tile
// already in warning is refused even if it would last, but one that merely starts its warning
// within the span is accepted.
bool State::holds(const Drops& drops, std::size_t k, std::uint64_t t, std::uint64_t ahead) const {
    if (floor(drops, k, t).kind != TileState::solid)
        return false;
    const auto later = floor(drops, k, saturating_add_u64(t, ahead)).kind;
    return later == TileState::solid || later == TileState::warning;
}

void State::run_singles(World& world, const Drops& drops) {
    const std::uint64_t now = world.t;
    // Ramp from 0 at 5 s to 1 at 70 s that shortens the pause between rounds from 1800 to 650 ms.
    // At now = 37500, q is 0.5 and the next round comes 1225 ms later.
    const float q = now <= 5000   ? 0.0f
                    : now < 70000 ? static_cast<float>(now - 5000) / 65000.0f
                                  : 1.0f;
    next_single = now + saturate_u64(1800.0f - 1150.0f * std::min(1.0f, q));
    // Expired entries go first: they would otherwise block their tile from the candidates below
    // and count against the limit.
    std::erase_if(singles, [now](const auto& s) {
        return now >= static_cast<std::uint64_t>(s.second) + kSingleBack;
    });

    const std::size_t kept = last_tile(seed);
    std::vector<std::size_t> candidates;
    for (std::size_t k = 0; k < kTiles; ++k) {
        if (!holds(drops, k, now, 0))
            continue;
        if (std::any_of(singles.begin(), singles.end(),
                        [k](const auto& s) { return s.first == k; }))
            continue;
        // From 66000 on, the tile that stays to the end can no longer be picked, because a new
        // outage would run into the phase in which players are sent to it.
        if (k == kept && now + 4000 > kKeptLastChance)
            continue;
        candidates.push_back(k);
    }
    const std::int64_t n = static_cast<std::int64_t>(candidates.size());
    const std::int64_t s = static_cast<std::int64_t>(singles.size());
    // Keeps running singles to about a third of the tiles that are solid or already have one. With
    // n = 60 and s = 9 that is 69 / 3 - 9 = 14 new ones. Signed arithmetic matters: the result
    // goes negative when the floor shrinks while many singles run, and is then held at 0.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, (n + s) / 3 - s));

    const std::uint32_t old = rounds;
    rounds = old + 1;
    std::vector<std::size_t> chosen;
    auto taken = [&](std::size_t k) {
        return std::find(chosen.begin(), chosen.end(), k) != chosen.end();
    };
    // Adds the closest candidate strictly within the radius that this round has not chosen yet, or
    // nothing. Repeated calls near the same point therefore take different tiles.
    auto nearest = [&](Vec3 point, float radius) {
        std::optional<std::size_t> best;
        float best_d = 0.0f;
        for (std::size_t k : candidates) {
            if (taken(k))
                continue;
            const float d = ground(tile_center(k), point);
            if (!(d < radius))
                continue;
            if (!best || d < best_d) {
                best = k;
                best_d = d;
            }
        }
        if (best)
            chosen.push_back(*best);
    };

    const auto bodies = world.bodies();
    // Rounds alternate: even ones, starting with the first, strike random tiles, odd ones strike
    // near players. An odd round without bodies falls back to random tiles.
    if (old % 2 == 1 && !bodies.empty()) {
        const std::size_t nb = bodies.size();
        for (std::size_t k = 0; k <= nb / 5; ++k) {
            // Targets one player plus one more for every five, and moves the starting point by
            // three each targeted round so that the same players are not always hit. With 12
            // bodies and rounds = 2 the indices are 3, 8 and 13 % 12 = 1.
            const auto& [id, p] = bodies[(3 * (rounds / 2) + 5 * k) % nb];
            nearest(p, 4.0f);
            if (now >= 25000) {
                const Pawn* pawn = world.pawn(id);
                const Vec3 v = pawn ? pawn->vel : Vec3{};
                const float speed = std::sqrt(v.x * v.x + v.z * v.z);
                float dx = 0.0f;
                float dz = 0.0f;
                // Above 2 m/s the strike is aimed 6 m ahead along the player's path. Below that
                // the direction would be unreliable, and at rest the division would be by zero, so
                // a seeded random heading is used instead.
                if (speed > 2.0f) {
                    dx = v.x / speed;
                    dz = v.z / speed;
                } else {
                    const float a = kit::unit(seed, 5500 + rounds) * kTwoPi;
                    dx = std::cos(a);
                    dz = std::sin(a);
                }
                nearest({p.x + 6.0f * dx, p.y, p.z + 6.0f * dz}, 6.0f);
            }
            if (now >= 45000)
                nearest(p, 9.0f);
        }
    } else if (!candidates.empty()) {
        // One pick, plus one more for each full 30 s. A pick that hits a tile already chosen is
        // dropped and not repeated, so a round may yield fewer.
        for (std::uint64_t k = 0; k <= now / 30000; ++k) {
            const std::size_t c =
                candidates[kit::pick(seed, 5000 + 4ull * rounds + k, candidates.size())];
            if (!taken(c))
                chosen.push_back(c);
        }
    }
    // Cuts from the end, so the tiles chosen first survive the limit.
    if (chosen.size() > limit)
        chosen.resize(limit);
    // All tiles of a round fail at the same moment. The warning starts almost at once: at now =
    // 20000 the failure is set for 21200, whose own lead is 1194 ms, so it begins 6 ms later.
    const auto at = static_cast<std::uint32_t>(now + single_lead(now));
    for (std::size_t k : chosen)
        singles.emplace_back(static_cast<std::uint16_t>(k), at);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t prev = saturating_sub(now, world.dt);
    const Drops drops = band_drops(seed);

    // No new round starts in the last 2.5 s.
    if (now >= next_single && now + 2500 < world.duration)
        run_singles(world, drops);

    for (std::size_t k = 0; k < kTiles; ++k) {
        const std::uint64_t d = drops[k];
        // True only in the tick whose span (prev, now] contains the failure, so the effect fires
        // once. Asking for d of at least 1 leaves out the middle tiles, whose drop time of 0 is
        // not an event.
        bool failed = d >= 1 && d <= now && prev < d;
        const auto single = std::find_if(singles.begin(), singles.end(),
                                         [k](const auto& s) { return s.first == k; });
        if (single != singles.end()) {
            const std::uint64_t f = single->second;
            // A single due at or after the ring drop is ignored, as the tile is already gone by
            // then.
            failed = failed || (f < d && f <= now && prev < f);
        }
        if (failed) {
            const Vec3 c = tile_center(k);
            world.fx(FxKind::shock, {c.x, 0.1f, c.z}, 2.6f, kRed);
        }
    }

    // Cells vanish with their floor, and this happens before the pickup test, so nobody collects
    // from a tile that failed in this tick.
    std::erase_if(cells,
                  [&](const auto& c) { return gone_or_returning(floor(drops, c.second, now)); });
    for (const auto& [id, p] : world.bodies()) {
        if (!(p.y < 2.5f))
            continue;
        const std::size_t before = cells.size();
        // Removing the cell at once means that two players in reach cannot both score it; the one
        // who comes first in bodies() gets it.
        std::erase_if(cells,
                      [&](const auto& c) { return ground(tile_center(c.second), p) < 2.2f; });
        if (const std::size_t got = before - cells.size(); got > 0) {
            collected[id] += got;
            world.fx(FxKind::spark, {p.x, p.y + 1.2f, p.z}, 2.0f, kAmber);
        }
    }

    if (now >= next_cell && cells.size() < 3) {
        // Set before the search, so a try without a free tile also waits 3 s. With three cells
        // lying about the timer is left alone, and a replacement can follow as soon as one
        // disappears.
        next_cell = now + 3000;
        const std::size_t ring = current_band(now);
        std::vector<std::size_t> candidates;
        for (std::size_t k = 0; k < kTiles; ++k) {
            // Cells appear only on the band that is currently failing, and only on tiles that are
            // solid now and still there 3 s later.
            if (band(k) != ring || !holds(drops, k, now, 3000))
                continue;
            if (std::any_of(cells.begin(), cells.end(),
                            [k](const auto& c) { return c.second == k; }))
                continue;
            candidates.push_back(k);
        }
        if (!candidates.empty()) {
            ++serial;
            cells.emplace_back(
                serial,
                static_cast<std::uint16_t>(
                    candidates[kit::pick(seed, 6000 + std::uint64_t{serial}, candidates.size())]));
        }
    }

    // Counts ring drops still to come. Tiles out through a single are included because they
    // return, and the spared tile counts until the end.
    const auto left = static_cast<std::size_t>(
        std::count_if(drops.begin(), drops.end(), [now](std::uint64_t d) { return d > now; }));
    std::int64_t base = 60;
    if (now >= world.duration) {
        base = 360;
    } else if (now > 0) {
        // Survival pays 60 at the start and rises to 360 at full duration. Half way through, with
        // 5 cells, the score is 60 + 150 + 80 = 290.
        base = saturate_i64(static_cast<float>(now) / static_cast<float>(world.duration) * 300.0f) +
               60;
    }
    for (const auto& [id, p] : world.bodies()) {
        const auto it = collected.find(id);
        const std::uint64_t g = it == collected.end() ? 0 : it->second;
        const auto bonus = static_cast<std::int64_t>(std::min<std::uint64_t>(g, 1000)) * 16;
        world.set_score(id, std::clamp<std::int64_t>(base + bonus, 0, 500));
        world.hint(id,
                   fmt::format("Cells {} \xc2\xb7 +{} each \xc2\xb7 {} tiles left", g, 16, left));
        world.progress(id, static_cast<std::uint32_t>(std::min<std::uint64_t>(g, 0xffffffffu)), 5);
    }
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "FELL");
}

void State::timeout(World& world) {
    for (std::uint32_t id : world.live()) {
        const auto it = collected.find(id);
        const std::uint64_t g =
            it == collected.end() ? 0 : std::min<std::uint64_t>(it->second, 1000);
        // Survivors start from 420, so five cells already reach the ceiling of 500.
        world.set_score(id,
                        std::clamp<std::int64_t>(420 + 16 * static_cast<std::int64_t>(g), 0, 500));
        world.finish(id);
    }
}

// On floor that lasts another 800 ms, points to the nearest lasting cell within 26 m, or gives no
// goal if there is none. Otherwise it ignores cells and looks for a tile to flee to.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Drops drops = band_drops(seed);
    const Vec3 q = pawn.pos;
    std::optional<Vec3> goal;
    const auto under = tile_at(q.x, q.z);
    if (under && holds(drops, *under, t, 800)) {
        float best = 0.0f;
        for (const auto& [serial_no, tile] : cells) {
            if (!holds(drops, tile, t, 3000))
                continue;
            const Vec3 c = tile_center(tile);
            const float d = ground(c, q);
            if (!(d < 26.0f))
                continue;
            if (!goal || d < best) {
                goal = c;
                best = d;
            }
        }
    } else {
        float best = 0.0f;
        for (std::size_t k = 0; k < kTiles; ++k) {
            if (!holds(drops, k, t, 800))
                continue;
            const Vec3 c = tile_center(k);
            // Weighs the walk against closeness to the centre, where tiles last longer. A tile 6 m
            // away and 15 m from the centre scores 10.5 and beats one 5 m away and 20 m out, which
            // scores 11.
            const float key = 0.3f * ground(c, Vec3{}) + ground(c, q);
            if (!goal || key < best) {
                goal = c;
                best = key;
            }
        }
    }
    if (!goal)
        return {};
    const float e = ground(*goal, q);
    bool jump = false;
    // Probes the floor 3 m along the way and asks for a jump when there is a hole or the grid
    // ends. The check on e avoids dividing by zero when the player is already at the goal.
    if (!(e < 0.0001f)) {
        const float px = q.x + (goal->x - q.x) / e * 3.0f;
        const float pz = q.z + (goal->z - q.z) / e * 3.0f;
        const auto step = tile_at(px, pz);
        if (!step || gone_or_returning(floor(drops, *step, t)))
            jump = e > 2.0f;
    }
    return {Vec3{goal->x, 0.0f, goal->z}, jump};
}

std::string State::banner(std::uint64_t t) const {
    if (t < 5000)
        return "The rim goes first \xc2\xb7 gold cells sit on the failing band";
    const char* band_text =
        "BAND {} OF 5 FAILING \xc2\xb7 move inward \xc2\xb7 violet floor is next";
    if (t < 19000)
        return fmt::format(fmt::runtime(band_text), 1);
    if (t < 32000)
        return fmt::format(fmt::runtime(band_text), 2);
    if (t < 44000)
        return fmt::format(fmt::runtime(band_text), 3);
    if (t <= 55999)
        return fmt::format(fmt::runtime(band_text), 4);
    if (t <= kKeptLastChance)
        return "LAST BAND FAILING \xc2\xb7 keep moving along it";
    return "LAST TILE MARKED \xc2\xb7 get to the green shaft";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const Drops drops = band_drops(seed);
    const std::size_t ring = current_band(t);
    // Only the first window is affected: band 0 turns violet at 2000, 3 s before it opens. For the
    // later bands the condition already holds when current_band switches to them.
    const bool next_up = saturating_add_u64(t, 3000) >= kWindows[ring].start;
    for (std::size_t k = 0; k < kTiles; ++k) {
        const std::size_t b = band(k);
        if (b >= 5)
            continue;
        const Vec3 c = tile_center(k);
        const auto id = static_cast<std::uint32_t>(0x10000 + k);
        const TileState s = floor(drops, k, t);
        switch (s.kind) {
            case TileState::solid: {
                Prop& p = props.tile(id, c, kTileHalf, kTileHalf);
                const bool failing = b == ring && next_up;
                p.color = failing ? kViolet : kCyan;
                p.emissive = failing ? 0.5f : 0.25f;
                break;
            }
            case TileState::warning: {
                Prop& p = props.tile(id, c, kTileHalf, kTileHalf);
                p.color = s.fraction > 0.6f ? kRed : kAmber;
                // Flashing speeds up with the warning: fraction 0.5 gives a 200 ms period. The
                // clamp keeps the period at 100 or more, so the division below cannot be by zero.
                const std::uint64_t period =
                    saturate_u64(300.0f - 200.0f * std::clamp(s.fraction, 0.0f, 1.0f));
                p.emissive = (t / period) % 2 == 0 ? 2.2f : 0.6f;  // period 100..300 ms
                break;
            }
            case TileState::gone: {
                // The falling tile is drawn for 700 ms only. Squaring w makes it accelerate: half
                // way through it has sunk 3.5 m, at the end 14 m.
                if (s.since >= 700)
                    break;
                const float w = static_cast<float>(s.since) / 700.0f;
                Prop& p = props.add(id, shape::tile, {c.x, -0.2f - 14.0f * w * w, c.z},
                                    {kTileHalf, 0.2f, kTileHalf});
                p.color = kRed;
                p.emissive = 1.5f * (1.0f - w);
                p.alpha = 1.0f - w;
                break;
            }
            case TileState::returning: {
                Prop& p =
                    props.add(id, shape::tile, {c.x, -0.2f, c.z}, {kTileHalf, 0.2f, kTileHalf});
                p.emissive = 0.8f;
                p.alpha = 0.15f + 0.4f * s.fraction;
                break;
            }
        }
    }
    for (const auto& [s, tile] : cells) {
        const Vec3 c = tile_center(tile);
        // The modulo keeps a growing serial inside its own block of 65536 ids, clear of the
        // columns that start at 0x30000.
        props.gem(0x20000 + s % 65536, {c.x, 1.1f, c.z});
        Prop& column = props.column(0x30000 + s % 65536, c.x, c.z, 0.0f, 9.0f, 0.3f);
        column.color = kAmber;
        column.alpha = 0.3f;
    }
    if (t >= kKeptMarked) {
        const Vec3 c = tile_center(last_tile(seed));
        Prop& shaft = props.add(0x40000, shape::column, {c.x, 11.0f, c.z}, {0.8f, 11.0f, 0.8f});
        shaft.color = kGreen;
        shaft.alpha = 0.5f;
        Prop& ring_prop = props.add(0x40001, shape::ring, {c.x, 0.07f, c.z}, {2.3f, 0.05f, 2.3f});
        ring_prop.color = kGreen;
        ring_prop.emissive = 2.5f;
    }
}

}  // namespace kovali_gameplay::show::erosion
