/*
 * Runs a two-team floor-painting round on a 12 by 12 grid: pawns claim tiles they step on, pulses
 * claim and lock a square at once, and drones paint for the smaller side. start sets the drones
 * and the scoring par from the team sizes; tick then advances the round in a fixed order of
 * expiry, pulse spawning, pawns, drones and status text. Pawns, pulses and drones change the floor
 * through paint, which keeps the two ownership bitsets disjoint. scene, hint and banner read that
 * state without changing it, and timeout turns the final tile counts into bonus points.
 */
#include "kovali/gameplay/show/territory.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/teams.hpp"

namespace kovali_gameplay::show::territory {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

// Times here are in milliseconds, as the division by 1000 in Drone::pos shows.
constexpr std::uint64_t kDuration = 80000;
constexpr std::uint64_t kSurge = 15000;
// A tile earns its painter credit only if this long has passed since its previous flip.
constexpr std::uint64_t kCredit = 2000;
constexpr std::uint64_t kLockFor = 5000;
constexpr std::uint64_t kFlash = 350;
constexpr std::size_t kMostFresh = 40;
constexpr std::uint64_t kStun = 2500;
// Counted from the hit, not from the end of the stun, so a drone has 8000 - 2500 = 5500 ms of
// moving freely before it can be stunned again.
constexpr std::uint64_t kSafe = 8000;
constexpr std::uint64_t kFellFreeze = 1200;
constexpr std::uint32_t kBonusTiles = 8;
// Distance of the home rows from the middle; it falls on tile centres, since row 1 gives 5 * 1.5 -
// 30 = -22.5 and row 10 gives 22.5.
constexpr float kSide = 22.5f;

std::uint64_t col(std::uint64_t tile) {
    return tile % 12;
}
std::uint64_t row(std::uint64_t tile) {
    return tile / 12;
}

// Tests a square, not a circle: both the column gap and the row gap must be within reach, so reach
// 1 covers 3 by 3 tiles and reach 2 covers 5 by 5.
bool covers(const Lock& l, std::uint64_t tile) {
    // Subtracts the smaller from the larger because the operands are unsigned and a negative gap
    // would wrap to a huge number.
    const auto gap = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
    return gap(col(l.tile), col(tile)) <= l.reach && gap(row(l.tile), row(tile)) <= l.reach;
}

// The tiles of the square of reach r around a tile, clipped to the grid, row by row.
std::vector<std::uint64_t> square(std::uint64_t tile, std::uint64_t r) {
    std::vector<std::uint64_t> out;
    const std::uint64_t c = col(tile);
    const std::uint64_t w = row(tile);
    // The lower bound is tested before subtracting so it cannot wrap below zero. For tile 0 and
    // reach 1 both loops run from 0 to 1, giving tiles 0, 1, 12 and 13.
    for (std::uint64_t y = w > r ? w - r : 0; y <= std::min<std::uint64_t>(w + r, 11); ++y) {
        for (std::uint64_t x = c > r ? c - r : 0; x <= std::min<std::uint64_t>(c + r, 11); ++x)
            out.push_back(x + 12 * y);
    }
    return out;
}

float ground(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Tiles are 5 units wide and the grid is centred on the origin, so tile 0 lies at (-27.5, -27.5)
// and tile 143 at (27.5, 27.5).
Vec3 centre(std::uint64_t tile) {
    return {5.0f * (static_cast<float>(col(tile)) + 0.5f) - 30.0f, 0.0f,
            5.0f * (static_cast<float>(row(tile)) + 0.5f) - 30.0f};
}

// Passes the grid's own height, so the answer depends on x and z alone. tick uses the real body
// height for pawns instead, which lets a jumping pawn be off the floor.
std::optional<std::uint64_t> under(float x, float z) {
    return kGrid.standing({x, kGrid.y, z});
}

// Position is computed from the leg's start, end and start time rather than stored, so tick and
// scene can ask for different moments. At speed 7.5 a leg of 15 units is half done after 1000 ms.
// Before t0 the result is the start, and past the end it stays at the target.
Vec3 Drone::pos(std::uint64_t now) const {
    const float dx = to[0] - from[0];
    const float dz = to[1] - from[1];
    const float len = std::sqrt(dx * dx + dz * dz);
    float f = 1.0f;
    // A leg of almost no length keeps f at 1, which avoids dividing by zero and leaves a parked
    // drone on its target.
    if (len >= 0.01f)
        f = std::min(1.0f, static_cast<float>(saturating_sub(now, t0)) * speed / 1000.0f / len);
    return {from[0] + f * dx, 0.0f, from[1] + f * dz};
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next_pulse = 5000;
    return s;
}

Stage State::stage() const {
    // No plain deck floor: the solid tiles are the floor.
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

// Consecutive indices form pairs facing each other across the floor: 0 and 1 share x = -17.5 at z
// = -22.5 and 22.5, and 2 and 3 stand 5 units further along.
Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index / 2) - 3.5f) * 5.0f, 0.1f, index % 2 == 0 ? -kSide : kSide};
}

// Each team's tiles are held in 64-bit words that use 48 bits each; tile 100 is bit 4 of word 2.
// Empty means neither team owns the tile.
std::optional<std::uint8_t> State::owner(std::uint64_t tile) const {
    const std::uint64_t bit = 1ull << (tile % 48);
    for (std::uint8_t k = 0; k < 2; ++k) {
        if (own[k][tile / 48] & bit)
            return k;
    }
    return std::nullopt;
}

std::uint32_t State::tiles(std::uint8_t team) const {
    std::uint32_t n = 0;
    for (std::uint64_t w : own[team & 1u])
        n += static_cast<std::uint32_t>(std::popcount(w));
    return n;
}

// A lock holds off the other team only, so its own team can still paint inside it. Expiry is
// tested here as well, so the answer does not depend on tick having removed old locks.
bool State::locked(std::uint64_t tile, std::uint8_t team, std::uint64_t now) const {
    return std::any_of(locks.begin(), locks.end(), [&](const Lock& l) {
        return l.team != team && now < l.until && covers(l, tile);
    });
}

// Returns whether the flip earns credit, not whether the tile changed: a tile flipped again too
// soon changes owner but returns false. A tile already owned by the team, or locked against it, is
// left untouched.
bool State::paint(std::uint64_t tile, std::uint8_t team, std::uint64_t now) {
    if (owner(tile) == team || locked(tile, team, now))
        return false;
    const auto t8 = static_cast<std::uint8_t>(tile);
    bool credited = true;
    // A tile with no recorded flip gets one and is credited at once.
    const auto [at, fresh_entry] = flipped_at.try_emplace(t8, now);
    if (!fresh_entry) {
        credited = now >= saturating_add_u64(at->second, kCredit);
        // The time moves forward even without credit, so quick trading keeps the wait running:
        // after flips at 1000 and 2500, one at 4000 is still uncredited because only 1500 ms have
        // passed.
        at->second = now;
    }
    const std::uint64_t bit = 1ull << (tile % 48);
    // Setting one team's bit and clearing the other's must go together; otherwise owner would
    // report team 0 for a shared tile and tiles would count it twice.
    own[team & 1u][tile / 48] |= bit;
    own[teams::other(team)][tile / 48] &= ~bit;
    // Dropping this tile's earlier entry keeps at most one flash per tile. When the list is full
    // the new flash is skipped, but the change of owner stands.
    std::erase_if(fresh, [&](const auto& f) {
        return f.first == t8 || now >= saturating_add_u64(f.second, kFlash);
    });
    if (fresh.size() < kMostFresh)
        fresh.emplace_back(t8, now);
    return credited;
}

// Picks the tile with the lowest score, where distance is reduced by 4 for enemy tiles, so one 10
// units away competes like an unowned tile at 6. The seeded term varies by drone index, which
// helps drones of one team spread out, and it repeats for the same seed. Empty means no other tile
// is open to the team.
std::optional<std::uint64_t> State::target(std::size_t drone, Vec3 p, std::uint64_t now) const {
    const std::uint8_t team = drones[drone].team;
    const auto here = under(p.x, p.z);
    std::optional<std::uint64_t> best;
    float best_score = 0.0f;
    for (std::uint64_t t = 0; t < kTiles; ++t) {
        const auto o = owner(t);
        if (t == here || o == team || locked(t, team, now))
            continue;
        const Vec3 c = centre(t);
        const float score = ground_distance(c, p) - (o ? 4.0f : 0.0f) +
                            3.0f * kit::unit(seed, t + 1000 * static_cast<std::uint64_t>(drone));
        if (!best || total_less(score, best_score)) {
            best = t;
            best_score = score;
        }
    }
    return best;
}

void State::start(World& world) {
    sides.clear();
    std::uint64_t p[2] = {0, 0};
    for (const Pawn& pawn : world.pawns) {
        sides.emplace_back(pawn.id, pawn.team);
        ++p[pawn.team & 1u];
    }
    // The credited tiles needed for full marks shrink as the larger team grows: 330 for one pawn,
    // 165 for four. The floor of 1 avoids dividing by zero when there are no pawns.
    par = 330.0f / std::sqrt(static_cast<float>(std::max<std::uint64_t>({p[0], p[1], 1})));
    const std::uint64_t gap = p[0] > p[1] ? p[0] - p[1] : p[1] - p[0];
    // Drones make up the difference in head count, so 5 against 3 gives two. If a side is empty
    // the number is held between 2 and 4; equal non-empty sides get none.
    const std::uint64_t d = std::min(p[0], p[1]) == 0 ? std::clamp<std::uint64_t>(gap, 2, 4) : gap;
    const std::uint8_t team = p[0] >= p[1] ? 1 : 0;
    const float z = team == 1 ? kSide : -kSide;
    drones.clear();
    for (std::uint64_t i = 0; i < d; ++i) {
        // Spreads the drones 10 units apart around x = 0; two of them start at -5 and 5.
        const float x = (static_cast<float>(i) - static_cast<float>(d - 1) / 2.0f) * 10.0f;
        // Start and end are equal, so the first tick sees the target as reached and picks a real
        // one. The final 255 is no grid tile, so the first tile below counts as newly entered.
        drones.push_back(Drone{team, {x, z}, {x, z}, 0, 7.5f, 0, 0, 255});
    }
}

void State::spawn_pulse(World& world) {
    const std::uint64_t now = world.t;
    const bool surge = saturating_add_u64(now, kSurge) >= world.duration;
    std::uint64_t interval = 2200;
    std::size_t cap = 4;
    if (!surge) {
        const float f =
            now == 0 ? 0.0f
                     : std::min(1.0f, static_cast<float>(now) / static_cast<float>(world.duration));
        // The gap shrinks steadily with time: halfway through the round it is 6000 - 1100 = 4900
        // ms, until the surge fixes it at 2200.
        interval = saturate_u64(6000.0f - 2200.0f * f);
        cap = 3;
    }
    // Rescheduled before the cap check, so a full floor skips this turn and waits a whole interval
    // instead of trying again on the next tick.
    next_pulse = saturating_add_u64(now, interval);
    if (pulses.size() >= cap)
        return;
    const Bodies bodies = world.bodies();
    std::uint64_t tile = 0;
    // Tries up to 12 seeded spots for one more than 9 units from every body and more than 11 from
    // every pulse. If none qualifies, the last one tried is used, so a pulse still appears.
    for (std::uint64_t t = 0; t < 12; ++t) {
        const std::uint64_t salt = 31 * static_cast<std::uint64_t>(count) + 1 + 7 * t;
        // The upper bound keeps the index on the grid should the scaled value come out as 144.
        tile = std::min<std::uint64_t>(143, saturate_u64(144.0f * kit::unit(seed, salt)));
        const Vec3 c = centre(tile);
        const bool clear =
            std::all_of(bodies.begin(), bodies.end(),
                        [&](const auto& b) { return ground_distance(c, b.second) > 9.0f; }) &&
            std::all_of(pulses.begin(), pulses.end(),
                        [&](const Pulse& p) { return ground_distance(c, centre(p.tile)) > 11.0f; });
        if (clear)
            break;
    }
    count += 1;
    pulses.push_back(Pulse{count, static_cast<std::uint8_t>(tile), surge, now});
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    std::erase_if(locks, [&](const Lock& l) { return now >= l.until; });
    std::erase_if(fresh,
                  [&](const auto& f) { return now >= saturating_add_u64(f.second, kFlash); });
    if (now >= next_pulse)
        spawn_pulse(world);

    const Bodies bodies = world.bodies();
    for (const auto& [id, at] : bodies) {
        const std::uint8_t k = world.team(id) & 1u;
        std::uint32_t gained = 0;
        const auto tile = kGrid.standing(at);
        if (tile) {
            const auto [foot, first] = underfoot.try_emplace(id, *tile);
            // Painting happens on entering a tile, not while standing on it. A pawn whose tile is
            // taken under it, or was locked when it arrived, must leave and come back to claim it.
            if (first || foot->second != *tile) {
                foot->second = *tile;
                gained += paint(*tile, k, now) ? 1 : 0;
            }
        } else {
            // Forgetting the tile when the body is off the floor makes a landing on the same tile
            // count as a new step.
            underfoot.erase(id);
        }

        const auto taken = std::find_if(pulses.begin(), pulses.end(), [&](const Pulse& p) {
            return ground_distance(centre(p.tile), at) < 1.8f && at.y < 3.0f;
        });
        if (taken != pulses.end()) {
            // Copied before the erase, which invalidates the iterator; the tile and size are still
            // needed below.
            const Pulse p = *taken;
            pulses.erase(taken);
            const std::uint8_t reach = p.big ? 2 : 1;
            // Tiles locked by the other team refuse the paint, and the rest add to the pawn's
            // credit one by one, up to 9 for a small pulse or 25 for a big one.
            for (std::uint64_t t : square(p.tile, reach))
                gained += paint(t, k, now) ? 1 : 0;
            locks.push_back(Lock{p.tile, k, reach, saturating_add_u64(now, kLockFor)});
            const Vec3 c = centre(p.tile);
            world.fx(FxKind::shock, {c.x, 0.1f, c.z}, p.big ? 14.0f : 9.0f, teams::team(k).color);
            world.fx(FxKind::spark, {c.x, 1.2f, c.z}, 2.5f, kWhite);
        }

        for (Drone& d : drones) {
            if (d.team == k || now < d.safe)
                continue;
            const Vec3 p = d.pos(now);
            // Written as negated comparisons so that a NaN distance or height counts as no
            // contact.
            if (!(ground_distance(p, at) < 1.5f) || !(at.y < 3.0f))
                continue;
            // Making both ends the contact point holds the drone there while stunned, and makes it
            // choose a new target once the stun ends.
            d.from = d.to = {p.x, p.z};
            d.t0 = now;
            d.stun = saturating_add_u64(now, kStun);
            d.safe = saturating_add_u64(now, kSafe);
            world.fx(FxKind::zap, {p.x, 1.2f, p.z}, 1.8f, kWhite);
        }

        std::uint32_t& total = painted[id];
        // Adds in 64 bits and caps at the 32-bit maximum, so the total cannot wrap back to a small
        // number.
        total = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            std::uint64_t{total} + gained, std::numeric_limits<std::uint32_t>::max()));
        if (total != 0) {
            // Score runs from 30 up to 300, reached at par. With a par of 165, 33 credited tiles
            // give a share of 0.2 and 30 + 54 = 84. A pawn without credit has no score set here.
            const float share = std::min(1.0f, static_cast<float>(total) / std::max(1.0f, par));
            world.set_score(id, 30 + saturate_i64(270.0f * share));
        }
    }

    for (std::size_t i = 0; i < drones.size(); ++i) {
        Drone& d = drones[i];
        if (now < d.stun)
            continue;
        const Vec3 p = d.pos(now);
        if (const auto t = under(p.x, p.z); t && *t != d.on) {
            // The credit result is ignored, as a drone's tiles count for the team and for no pawn.
            // The tile is remembered even if the paint was refused, so it is not retried on each
            // tick.
            paint(*t, d.team, now);
            d.on = static_cast<std::uint8_t>(*t);
        }
        const auto aim = under(d.to[0], d.to[1]);
        // Painting comes first, so a drone that has just claimed its target turns away at its edge
        // without flying on to the centre. It also turns when the target becomes locked against
        // it.
        const bool again = !aim || owner(*aim) == d.team || locked(*aim, d.team, now) ||
                           ground(p.x, p.z, d.to[0], d.to[1]) < 0.05f;
        if (!again)
            continue;
        const auto next = target(i, p, now);
        // With nowhere to go the drone stays put; its leg then has no length, so it searches again
        // on the next tick.
        const Vec3 to = next ? centre(*next) : p;
        d.from = {p.x, p.z};
        d.t0 = now;
        d.to = {to.x, to.z};
    }

    // Counted after pawns and drones have painted, so everyone is shown the same final figures for
    // this tick.
    const std::uint32_t c[2] = {tiles(0), tiles(1)};
    for (const auto& [id, at] : bodies) {
        const std::uint8_t k = world.team(id) & 1u;
        const auto n = painted.find(id);
        const std::uint32_t mine = n == painted.end() ? 0 : n->second;
        world.progress(id, c[k], static_cast<std::uint32_t>(kTiles));
        const std::string extra =
            mine < kBonusTiles ? fmt::format(" · paint {} to share the win", kBonusTiles) : "";
        world.hint(id, fmt::format("{} · {} to {} · you painted {}{}", teams::team(k).name, c[k],
                                   c[k ^ 1u], mine, extra));
    }
}

// Brings a pawn back at the middle of its team's home row, frozen briefly. Unknown pawns and those
// with out set are left alone.
void State::fell(World& world, std::uint32_t id) {
    const Pawn* p = world.pawn(id);
    if (!p || p->out != 0)
        return;
    world.respawn(id, {0.0f, 0.1f, (p->team & 1u) == 0 ? -kSide : kSide});
    world.freeze(id, kFellFreeze);
}

// Pays 200 for winning and 100 for a draw on top of the score from tick, but only to pawns with at
// least 8 credited tiles. All live pawns are finished either way.
void State::timeout(World& world) {
    const std::uint32_t c[2] = {tiles(0), tiles(1)};
    for (std::uint32_t id : world.live()) {
        const std::uint8_t k = world.team(id) & 1u;
        const auto n = painted.find(id);
        std::int64_t bonus = 0;
        if (n != painted.end() && n->second >= kBonusTiles)
            bonus = c[k] > c[k ^ 1u] ? 200 : c[k] == c[k ^ 1u] ? 100 : 0;
        world.add_score(id, bonus);
        world.finish(id);
    }
}

// Draws from the state at time t. Each kind of prop has its own id range, such as 0x10000 for
// tiles and 0x20000 for lock beams, so ids of different kinds do not clash.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    // Glow per tile: raised under a live lock of its owner, flashing after a change.
    std::array<float, kTiles> glow{};
    std::array<std::optional<std::uint8_t>, kTiles> owners{};
    for (std::uint64_t i = 0; i < kTiles; ++i) {
        owners[i] = owner(i);
        glow[i] = owners[i] ? 0.9f : 0.2f;
    }
    for (const Lock& l : locks) {
        if (!(t < l.until))
            continue;
        for (std::uint64_t i : square(l.tile, l.reach)) {
            if (owners[i] == l.team)
                glow[i] = std::max(glow[i], 1.8f);
        }
    }
    // Runs after the locks so that a flash of 2.5 overrides the lock glow of 1.8.
    for (const auto& [tile, at] : fresh) {
        if (owners[tile] && at <= t && t < saturating_add_u64(at, kFlash))
            glow[tile] = 2.5f;
    }
    for (std::uint64_t i = 0; i < kTiles; ++i) {
        const Vec3 c = centre(i);
        Prop& p = props.tile(0x10000 + static_cast<std::uint32_t>(i), c, 2.42f, 2.42f);
        p.color = owners[i] ? teams::team(*owners[i]).color : kDim;
        p.emissive = glow[i];
    }

    for (std::size_t k = 0; k < locks.size(); ++k) {
        const Lock& l = locks[k];
        if (!(t < l.until))
            continue;
        const Vec3 c = centre(l.tile);
        // Half a tile beyond the reach puts the beams on the outer edge of the square: 7.5 units
        // for reach 1, 12.5 for reach 2.
        const float o = (static_cast<float>(l.reach) + 0.5f) * 5.0f;
        const std::uint64_t began = saturating_sub(l.until, kLockFor);
        // Fades the outline from 0.5 to 0.05 as the lock runs out, with 0.275 at 2500 ms. The
        // divisor repeats kLockFor, so the two must change together.
        const float e = t > began ? static_cast<float>(t - began) / 5000.0f : 0.0f;
        const float alpha = (1.0f - e) * 0.45f + 0.05f;
        const Vec3 ends[4][2] = {
            {{c.x + o, 0.5f, c.z + o}, {c.x - o, 0.5f, c.z + o}},
            {{c.x + o, 0.5f, c.z - o}, {c.x + o, 0.5f, c.z + o}},
            {{c.x - o, 0.5f, c.z - o}, {c.x + o, 0.5f, c.z - o}},
            {{c.x - o, 0.5f, c.z + o}, {c.x - o, 0.5f, c.z - o}},
        };
        for (std::uint64_t s = 0; s < 4; ++s) {
            const auto id = static_cast<std::uint32_t>(
                (64 * static_cast<std::uint64_t>(l.tile) + 4 * k + s) & 0xffff);
            Prop& b = props.beam(0x20000 + id, ends[s][0], ends[s][1], 0.1f);
            b.color = teams::team(l.team).color;
            b.alpha = alpha;
        }
    }

    for (const Pulse& p : pulses) {
        const std::uint32_t n = p.n & 0xffff;
        const std::uint32_t color = p.big ? kWhite : kAmber;
        const Vec3 c = centre(p.tile);
        props.gem(0x30000 + n, {c.x, 1.1f, c.z}).color = color;
        float r = 1.8f;
        // Tested first so the unsigned subtraction below cannot wrap when t is before the birth
        // time. The ring then grows over 400 ms to 1.8, the pickup distance in tick, passing 1.05
        // at 200 ms.
        if (t <= p.born) {
            r = 0.3f;
        } else if (t < saturating_add_u64(p.born, 400)) {
            r = 0.3f + 1.5f * static_cast<float>(t - p.born) / 400.0f;
        }
        Prop& ring = props.ring(0x40000 + n, c.x, c.z, 0.0f, r);
        ring.color = color;
        ring.emissive = 2.0f;
        const float h = p.big ? 8.0f : 5.0f;
        props.column(0x50000 + n, c.x, c.z, 0.0f, 2.0f * h, 0.35f).color = color;
    }

    for (std::size_t i = 0; i < drones.size(); ++i) {
        const Drone& d = drones[i];
        const Vec3 p = d.pos(t);
        Prop& body = props.add(0x60000 + static_cast<std::uint32_t>(i & 0xffff), shape::drone,
                               {p.x, 1.1f, p.z}, {0.8f, 0.8f, 0.8f});
        // Faces along the leg, with 0 meaning +z; a parked drone has equal ends and so gets 0.
        body.yaw = std::atan2(d.to[0] - d.from[0], d.to[1] - d.from[1]);
        const bool stunned = t < d.stun;
        body.color = stunned ? kDim : teams::team(d.team).color;
        body.emissive = stunned ? 0.3f : 3.0f;
    }

    for (std::size_t j = 0; j < sides.size(); ++j) {
        Prop& orb = props.orb(0x70000 + static_cast<std::uint32_t>(j & 0xffff), {}, 0.22f);
        orb.anchor = sides[j].first;
        orb.color = teams::team(sides[j].second).color;
    }

    const float c0 = static_cast<float>(tiles(0));
    const float c1 = static_cast<float>(tiles(1));
    // Places the border between the two colours by team 0's share of painted tiles: 30 against 10
    // gives 0.75 * 28 - 14 = 7. With nothing painted it sits in the middle. Near either end the
    // shorter beam is left out.
    const float q = c0 + c1 > 0.0f ? c0 / (c0 + c1) * 28.0f - 14.0f : 0.0f;
    for (std::uint32_t bar = 0; bar < 2; ++bar) {
        const float z = bar == 0 ? -31.5f : 31.5f;
        if (q > -13.9f) {
            props.beam(0x80000 + 2 * bar, {-14.0f, 7.0f, z}, {q, 7.0f, z}, 0.3f).color =
                teams::team(0).color;
        }
        if (q < 13.9f) {
            props.beam(0x80001 + 2 * bar, {q, 7.0f, z}, {14.0f, 7.0f, z}, 0.3f).color =
                teams::team(1).color;
        }
    }
}

// Suggests one place, in order of priority: the nearest pulse within 16 units, then the first
// enemy drone in the list that can be stunned within 7, then the best tile to paint. An empty
// guide means no tile is open.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 me = pawn.pos;
    const std::uint8_t k = pawn.team & 1u;

    const Pulse* near = nullptr;
    float near_d = 0.0f;
    for (const Pulse& p : pulses) {
        const float d = ground_distance(centre(p.tile), me);
        if (d < 16.0f && (!near || total_less(d, near_d))) {
            near = &p;
            near_d = d;
        }
    }
    if (near)
        return Guide{centre(near->tile), false};

    for (const Drone& d : drones) {
        if (d.team == k || now < d.safe)
            continue;
        const Vec3 p = d.pos(now);
        if (ground_distance(p, me) < 7.0f)
            return Guide{Vec3{p.x, 0.0f, p.z}, false};
    }

    const auto here = under(me.x, me.z);
    std::optional<std::uint64_t> best;
    float best_score = 0.0f;
    for (std::uint64_t t = 0; t < kTiles; ++t) {
        const auto o = owner(t);
        if (t == here || o == k || locked(t, k, now))
            continue;
        const Vec3 c = centre(t);
        const float dx = c.x - me.x;
        const float dz = c.z - me.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        // Speed of the pawn towards the tile, negative when moving away; the distance check avoids
        // dividing by zero. Moving away faster than 1 costs the tile 7 points, so the guide
        // favours what lies ahead.
        const float toward = dist < 0.0001f ? 0.0f : (dx * pawn.vel.x + dz * pawn.vel.z) / dist;
        const float score = dist - (o ? 4.0f : 0.0f) +
                            4.0f * kit::unit(seed, t + 1000 * static_cast<std::uint64_t>(pawn.id)) +
                            (toward < -1.0f ? 7.0f : 0.0f);
        if (!best || total_less(score, best_score)) {
            best = t;
            best_score = score;
        }
    }
    if (!best)
        return {};
    return Guide{centre(*best), false};
}

std::string State::banner(std::uint64_t t) const {
    const std::uint64_t remaining = saturating_sub(kDuration, t);
    // The text switches at 65000 ms, when exactly 15000 remain, matching the moment spawn_pulse
    // starts its surge in a round of kDuration.
    if (remaining > kSurge)
        return fmt::format("{} CYAN · {} MAGENTA · take floor, grab the pulses", tiles(0),
                           tiles(1));
    return fmt::format("FINAL SURGE · {} CYAN · {} MAGENTA · pulses cover 5 x 5", tiles(0),
                       tiles(1));
}

}  // namespace kovali_gameplay::show::territory

// Reports the first broken rule as a message, or nothing if these checks pass. Team numbers must
// be 0 or 1, and the tiles of locks, pulses and flashes must lie on the grid.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::territory::State>::check(const State& s) {
    using kovali_gameplay::show::territory::kTiles;
    for (const auto& [id, team] : s.sides) {
        if (team > 1)
            return fmt::format("pawn {} is on team {}", id, team);
    }
    for (const auto& l : s.locks) {
        if (l.team > 1)
            return fmt::format("a lock belongs to team {}", l.team);
        if (l.tile >= kTiles)
            return fmt::format("a lock sits on tile {}, off the grid", l.tile);
    }
    for (const auto& d : s.drones) {
        if (d.team > 1)
            return fmt::format("a drone paints for team {}", d.team);
    }
    for (const auto& p : s.pulses) {
        if (p.tile >= kTiles)
            return fmt::format("pulse {} sits on tile {}, off the grid", p.n, p.tile);
    }
    // scene uses these tile numbers directly as indexes into its per-tile arrays, so one off the
    // grid would read past their end.
    for (const auto& [tile, at] : s.fresh) {
        if (tile >= kTiles)
            return fmt::format("tile {} flashes, off the grid", tile);
    }
    return std::nullopt;
}
