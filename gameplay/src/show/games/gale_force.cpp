/*
 * Plans a series of gusts from the seed and pushes pawns downwind unless a barrier shields them.
 * make lays out the barriers first and then the gusts, because each gust carries a bit mask of
 * barrier positions that it lowers. active finds the gust for a moment, and current and blowing
 * give its direction and phase. tick and hint both judge cover through sheltered, so guided pawns
 * follow the same rule that decides who is pushed. The plan stays fixed after make; the only thing
 * tick stores in State is the time of each player's last lift.
 */
#include "kovali/gameplay/show/gale_force.hpp"

#include <algorithm>
#include <cmath>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::gale_force {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirstGust = 2500;
constexpr std::uint64_t kPlanEnd = 74600;
constexpr std::uint64_t kShowEnd = 75000;
constexpr std::uint64_t kLiftEvery = 700;
constexpr std::uint64_t kLiftAfter = 400;  // no lift this early in a blow
constexpr std::uint64_t kRise = 900;
constexpr float kShelterTop = 2.6f;

// The twelve perimeter cells of the 4 × 4 grid, in slot order (column, row).
constexpr int kSlots[12][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1},
                               {0, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};

struct Rect {
    float cx, cz, hx, hz;
};

// A rectangle round the barrier: `across` and `along` its long side.
Rect around(const Barrier& b, float across, float along) {
    return b.ns ? Rect{b.x, b.z, across, along} : Rect{b.x, b.z, along, across};
}

// The slab test of the segment a–b against the rectangle, clipped to the segment. An axis on which
// the segment barely extends meets only when the start lies within the half extent there.
bool meets(float ax, float az, float bx, float bz, const Rect& r) {
    float lo = 0.0f;
    float hi = 1.0f;
    const float d[2] = {bx - ax, bz - az};
    const float o[2] = {ax - r.cx, az - r.cz};
    const float h[2] = {r.hx, r.hz};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::fabs(d[axis]) < 0.00001f) {
            if (std::fabs(o[axis]) > h[axis])
                return false;
            continue;
        }
        // Along each axis the segment is inside between two parameters, and the overlap of both
        // ranges with 0 to 1 is the part inside the rectangle. Going from -2 to 2 against a half
        // extent of 1 gives 0.25 and 0.75. A negative direction swaps t1 and t2, hence the min and
        // max.
        const float t1 = (-h[axis] - o[axis]) / d[axis];
        const float t2 = (h[axis] - o[axis]) / d[axis];
        lo = std::max(lo, std::min(t1, t2));
        hi = std::min(hi, std::max(t1, t2));
        if (lo > hi)
            return false;
    }
    return true;
}

// Each step turns 5/16 of a circle, or 112.5 degrees. As 5 and 16 share no factor, sixteen
// consecutive numbers give sixteen different angles, with neighbours in number well apart; 16
// lands on the angle of 0 again.
float spiral(std::uint64_t n) {
    return static_cast<float>(n) * 6.2831855f * 0.0625f * 5.0f;
}

// The whole must not be 0; callers pass the length of a phase that has a positive duration.
float fraction(std::uint64_t part, std::uint64_t whole) {
    return static_cast<float>(part) / static_cast<float>(whole);
}

}  // namespace

// Eight directions of 45 degrees each. Callers use (sin, cos) as (x, z), so 0 blows towards +z, 2
// towards +x, and odd values are diagonals.
float angle(std::uint8_t dir) {
    return static_cast<float>(dir) * 0.7853982f;
}

// Diagonal winds are stopped by either orientation. A wind along x (2 or 6) needs a barrier whose
// long side runs along z, which is what ns means, and a wind along z (0 or 4) needs the other
// kind.
bool Barrier::counters(std::uint8_t dir) const {
    return dir % 2 == 1 || ns == ((dir & 2) != 0);
}

// A single gust has stop, back and end at the same time, which leaves the second window empty.
bool Gust::blowing(std::uint64_t t) const {
    return (go <= t && t < stop) || (back <= t && t < end);
}

// The switch comes at stop, not at back, so during the pause of a twin gust cover is already
// judged against the second direction.
std::uint8_t Gust::current(std::uint64_t t) const {
    return twin() && t >= stop ? dir2 : dir;
}

bool Gust::lowers(std::size_t k) const {
    // The mask has 16 bits; further barriers are never lowered.
    return k < 16 && ((down >> k) & 1u) != 0;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    auto u = [seed](std::uint64_t salt) { return kit::unit(seed, salt); };
    auto pick = [seed](std::uint64_t salt, std::uint64_t n) { return kit::pick(seed, salt, n); };

    const std::uint64_t gap1 = std::min<std::uint64_t>(pick(1, 12), 11);
    // The second gap lies 5 to 7 slots further on, wrapped at 12: 9 + 6 = 15 becomes 3. The two
    // gaps therefore differ, and ten outer cells remain.
    std::uint64_t gap2 = gap1 + pick(2, 3) + 5;
    if (gap2 >= 12)
        gap2 -= 12;
    const bool coin = pick(3, 2) == 1;
    struct Cell {
        int c, r;
        float jitter;
    };
    std::vector<Cell> cells;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            for (std::uint64_t slot = 0; slot < 12; ++slot) {
                if (kSlots[slot][0] == c && kSlots[slot][1] == r && slot != gap1 && slot != gap2)
                    cells.push_back({c, r, 2.2f});
            }
            const bool inner = (r == 1 || r == 2) && (c == 1 || c == 2);
            // Takes one diagonal pair of the four inner cells, so there are twelve barriers in
            // all, which fits the 16 bits of the mask.
            if (inner && ((c == r) != coin))
                cells.push_back({c, r, 1.0f});
        }
    }
    const std::uint64_t flip = pick(4, 2);
    for (std::uint64_t n = 0; n < cells.size(); ++n) {
        const Cell& cell = cells[n];
        const float j = cell.jitter;
        s.barriers.push_back(
            Barrier{static_cast<float>(cell.c) * 12.0f - 18.0f + (u(10 + n) * 2.0f * j - j),
                    static_cast<float>(cell.r) * 12.0f - 18.0f + (u(30 + n) * 2.0f * j - j),
                    (n + flip) % 2 == 0});
    }

    std::uint64_t t0 = kFirstGust;
    for (std::uint64_t l = 0;; ++l) {
        // Progress through the show from 0 to 1. It makes later gusts stronger and shortens their
        // warnings and the pauses between them.
        const float i = std::min(static_cast<float>(t0) / 75000.0f, 1.0f);
        const std::uint64_t salt = 37 * l;
        std::uint8_t d = l < 3 ? static_cast<std::uint8_t>(2 * pick(100 + salt, 4))
                               : static_cast<std::uint8_t>(pick(100 + salt, 8));
        // The first three gusts use even directions, so a repeat moves on by 2 to stay even; later
        // ones move by 3. With 6 before and 6 drawn, that gives 0 or 1.
        if (!s.gusts.empty() && d == s.gusts.back().dir)
            d = static_cast<std::uint8_t>((d + (l < 3 ? 2 : 3)) % 8);
        const bool twin =
            l >= 5 && !(s.gusts.empty() || s.gusts.back().twin()) && u(160 + salt) < 0.7f;
        std::uint8_t d2 = d;
        if (twin) {
            // Half a turn, or 45 degrees to either side of it. None of these is 0 modulo 8, so
            // dir2 differs from dir in a twin gust.
            constexpr std::uint8_t kTurns[3] = {4, 3, 5};
            d2 = static_cast<std::uint8_t>((d + kTurns[pick(161 + salt, 3)]) % 8);
        }

        std::uint16_t down = 0;
        if (l >= 2) {
            // The share of lowered barriers starts at 0.2 with the third gust and grows by 0.06
            // for each gust, up to 0.75; gust index 4 gets 0.32.
            const float p = std::min(0.2f + 0.06f * static_cast<float>(l - 2), 0.75f);
            for (std::uint64_t k = 0; k < s.barriers.size(); ++k) {
                if (u(101 + salt + k) < p)
                    down = static_cast<std::uint16_t>(down | (1u << k));
            }
            // Barriers are raised again until enough standing ones stop both directions. For each
            // pair of directions chosen above at least six barriers qualify, so the loop can reach
            // the required 3 or 2.
            const std::size_t need = l < 5 ? 3 : 2;
            auto both = [&](const Barrier& b) { return b.counters(d) && b.counters(d2); };
            auto standing = [&] {
                std::size_t n = 0;
                for (std::size_t k = 0; k < s.barriers.size(); ++k) {
                    if (((down >> k) & 1u) == 0 && both(s.barriers[k]))
                        ++n;
                }
                return n;
            };
            for (std::size_t k = 0; k < s.barriers.size() && standing() < need; ++k) {
                if (((down >> k) & 1u) != 0 && both(s.barriers[k]))
                    down = static_cast<std::uint16_t>(down & ~(1u << k));
            }
        }

        Gust g{};
        g.t0 = t0;
        g.dir = d;
        g.dir2 = d2;
        g.down = down;
        g.v = 15.0f + 6.0f * i;
        // At t0 = 37500 progress is 0.5: the wind is 18, the warning 2100 ms, a single blow 3100
        // ms and the pause after it 575 ms.
        const std::uint64_t warn = saturate_u64(2700.0f - 1200.0f * i);
        if (twin) {
            // A twin gust gets 600 ms of extra warning, blows for 2000 ms, pauses for 900 ms while
            // the wind turns, and blows again for 2200 ms.
            const std::uint64_t b = t0 + warn;
            g.go = b + 600;
            g.stop = b + 2600;
            g.back = b + 3500;
            g.end = b + 5700;
        } else {
            g.go = t0 + warn;
            g.end = g.go + saturate_u64(2800.0f + 600.0f * i);
            g.stop = g.end;
            g.back = g.end;
        }
        // A gust that would outlast the plan is dropped whole, not shortened, and planning ends
        // there.
        if (g.end > kPlanEnd)
            break;
        s.gusts.push_back(g);
        // The pause keeps gusts in time order without overlap, which lets active return the first
        // match.
        t0 = g.end + saturate_u64(900.0f - 650.0f * i);
        if (t0 + 4000 >= kShowEnd)
            break;
    }
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    const float a = spiral(index);
    return {3.5f * std::cos(a), 0.1f, 3.5f * std::sin(a)};
}

// A gust counts as active from the start of its warning, not just while it blows. The pointer
// refers into gusts, and null means calm.
const Gust* State::active(std::uint64_t t) const {
    for (const Gust& g : gusts) {
        if (g.t0 <= t && t < g.end)
            return &g;
    }
    return nullptr;
}

// Looks 5 units upwind from the point for a standing barrier, with the point on the lee side of
// its centre. For wind 0 and a barrier at the origin lying along x, a point at x = 0 is covered
// for z above 0 up to 5.8, as the rectangle reaches 0.8. Above kShelterTop nothing shields.
bool State::sheltered(const Gust& gust, std::uint8_t dir, Vec3 point) const {
    if (!(point.y <= kShelterTop))
        return false;
    const float a = angle(dir);
    const float sx = std::sin(a);
    const float cz = std::cos(a);
    const float ux = point.x - 5.0f * sx;
    const float uz = point.z - 5.0f * cz;
    for (std::size_t k = 0; k < barriers.size(); ++k) {
        const Barrier& b = barriers[k];
        // A lowered barrier gives no cover for the whole gust, even while its wall is still
        // sinking in scene.
        if (gust.lowers(k))
            continue;
        // Without this test a point just upwind of the centre but inside the widened rectangle
        // would count as covered.
        if (!((point.z - b.z) * cz + (point.x - b.x) * sx > 0.0f))
            continue;
        if (meets(point.x, point.z, ux, uz, around(b, 0.8f, 4.3f)))
            return true;
    }
    return false;
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t prev = saturating_sub(now, world.dt);
    const Gust* g = active(now);
    if (g) {
        // Comparing with the previous tick's time makes each blow raise its shock once, whatever
        // the tick length.
        const bool went = now >= g->go && prev < g->go;
        const bool came_back = g->twin() && now >= g->back && prev < g->back;
        if (went || came_back)
            world.fx(FxKind::shock, {0.0f, 0.2f, 0.0f}, 26.0f, kWhite);
    }
    for (const auto& [id, pos] : world.bodies()) {
        if (!g) {
            world.hint(id, "Calm · watch for the arrows");
            continue;
        }
        const std::uint8_t dir = g->current(now);
        const bool blowing = g->blowing(now);
        const bool safe = sheltered(*g, dir, pos);
        if (blowing) {
            world.hint(id, safe ? "Sheltered · hold" : "EXPOSED · carried downwind");
        } else if (!safe) {
            world.hint(id, now < g->go ? "EXPOSED · get behind a barrier"
                                       : "EXPOSED · wind is turning, cross to the lee");
        } else {
            world.hint(id, g->twin() && now < g->go ? "Sheltered · violet shows where it turns next"
                                                    : "Sheltered · hold here");
        }
        if (!blowing || safe)
            continue;

        const float a = angle(dir);
        const float sx = std::sin(a);
        const float cz = std::cos(a);
        // Scaling by dt keeps the added speed per second the same at any tick length: v = 20 and
        // 50 ms give 3.5.
        const float e = g->v * 3.5f * static_cast<float>(world.dt) / 1000.0f;
        const Pawn* pawn = world.pawn(id);
        // For the second blow of a twin gust the time before the first lift is measured from back,
        // so both blows begin with a moment without lifts.
        const std::uint64_t blow = g->twin() && now >= g->back ? g->back : g->go;
        const auto last = lifted.find(id);
        // Throws up a grounded pawn that the wind is not moving, meaning its speed along the wind
        // is under 45% of v (8.1 at v = 18). kLiftEvery spaces the lifts separately for each
        // player through lifted.
        const bool lift = pawn && pawn->grounded &&
                          pawn->vel.x * sx + pawn->vel.z * cz < 0.45f * g->v &&
                          now > saturating_add_u64(blow, kLiftAfter) &&
                          (last == lifted.end() || saturating_sub(now, last->second) >= kLiftEvery);
        if (lift) {
            lifted[id] = now;
            world.push(id, {sx * e, 9.0f, cz * e});
            world.fx(FxKind::spark, {pos.x, pos.y + 1.0f, pos.z}, 1.4f, kWhite);
        } else {
            world.push(id, {sx * e, 0.0f, cz * e});
        }
    }
    // Calm only skips the pushes inside the loop, so these two calls run on each tick, after the
    // wind has been applied.
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "BLOWN_OFF");
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

std::string State::banner(std::uint64_t t) const {
    const Gust* g = active(t);
    if (!g)
        return "Calm · the wind is turning";
    if (t < g->go) {
        if (g->twin())
            return "TWIN GUST · amber first, then violet";
        // Reached only for single gusts, since a twin gust has returned its own text above.
        for (std::size_t k = 0; k < barriers.size(); ++k) {
            if (g->lowers(k))
                return "Gust building · red barriers are retracting";
        }
        return "Gust building · read the arrows, get behind a barrier";
    }
    // Past go and not blowing leaves only the pause between the two blows of a twin gust.
    if (!g->blowing(t))
        return "WIND TURNING · cross to the new lee";
    return g->current(t) % 2 == 1 ? "CROSSWIND · stay in the lee" : "GUST · stay in the lee";
}

Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const float x = pawn.pos.x;
    const float z = pawn.pos.z;
    // Between gusts a pawn drifts back to its own spot on a circle of radius 5, and is left alone
    // once within 4 units of it.
    auto calm = [&]() -> Guide {
        const float phi = spiral(pawn.id);
        const Vec3 home{5.0f * std::cos(phi), 0.1f, 5.0f * std::sin(phi)};
        if (ground_distance(home, pawn.pos) > 4.0f)
            return {home, false};
        return {};
    };
    const Gust* g = active(t);
    if (!g)
        return calm();
    // Gives pawns a reaction delay from 0 to 4 steps by id: id 3 gives 21 % 5 = 1, or 330 ms. The
    // longest, 1320 ms, is still shorter than the shortest planned warning of 1500 ms.
    const std::uint64_t e = (7 * static_cast<std::uint64_t>(pawn.id)) % 5;
    if (t < saturating_add_u64(g->t0, 330 * e))
        return calm();
    // The turn is noticed late by half of the first delay, at most 660 ms, which is within the 900
    // ms pause. For a single gust both directions are the same.
    const std::uint8_t dir = saturating_sub(t, 165 * e) < g->stop ? g->dir : g->dir2;
    const bool twin_first = g->twin() && t < g->stop;
    const float a = angle(dir);
    const float sx = std::sin(a);
    const float cz = std::cos(a);

    // Until the first blow of a twin gust ends, the search below runs even for a covered pawn, so
    // that it picks a barrier that will also stop the second wind.
    if (sheltered(*g, dir, {x, 0.0f, z}) && !twin_first) {
        // Hold, edging closer to the barrier while the spot stays in its lee.
        const float px = x - 1.2f * sx;
        const float pz = z - 1.2f * cz;
        if (!sheltered(*g, dir, {px, 0.0f, pz}))
            return {};
        for (const Barrier& b : barriers) {
            if (meets(x, z, px, pz, around(b, 1.1f, 4.6f)))
                return {};
        }
        return {Vec3{px, 0.0f, pz}, false};
    }

    const Barrier* best = nullptr;
    Vec3 spot;
    float nearest = 0.0f;
    static constexpr float kAll[] = {0.0f, -3.1f, 3.1f};
    // Before the turn of a twin gust only spots near the two ends are offered, which shortens the
    // way round to the other side.
    const std::span<const float> offsets =
        twin_first ? std::span<const float>(kAll + 1, 2) : std::span<const float>(kAll);
    for (std::size_t k = 0; k < barriers.size(); ++k) {
        const Barrier& b = barriers[k];
        if (g->lowers(k) || !b.counters(dir) || (twin_first && !b.counters(g->dir2)))
            continue;
        for (const float o : offsets) {
            // The candidate lies 2.3 downwind of the centre and is shifted along the long side,
            // which is z for ns and x otherwise.
            const Vec3 c = b.ns ? Vec3{b.x + 2.3f * sx, 0.0f, b.z + 2.3f * cz + o}
                                : Vec3{b.x + 2.3f * sx + o, 0.0f, b.z + 2.3f * cz};
            // The offset or a diagonal wind can carry a candidate out of cover, so each one is
            // tested with the same rule that tick uses.
            if (!(std::fabs(c.x) < 28.0f && std::fabs(c.z) < 28.0f) || !sheltered(*g, dir, c))
                continue;
            const float d = ground_distance(c, pawn.pos);
            if (!best || d < nearest) {
                best = &b;
                spot = c;
                nearest = d;
            }
        }
    }
    if (!best || nearest < 0.5f)
        return {};
    // The corner target is 5.6 from the centre, beyond the 4.5 used for this test. The route is
    // worked out anew on each call, so the pawn turns to the spot once the straight way is clear.
    if (meets(x, z, spot.x, spot.z, around(*best, 1.0f, 4.5f))) {
        // The way crosses the barrier itself: round its nearer end.
        const Vec3 plus =
            best->ns ? Vec3{best->x, 0.0f, best->z + 5.6f} : Vec3{best->x + 5.6f, 0.0f, best->z};
        const Vec3 minus =
            best->ns ? Vec3{best->x, 0.0f, best->z - 5.6f} : Vec3{best->x - 5.6f, 0.0f, best->z};
        return {ground_distance(minus, pawn.pos) < ground_distance(plus, pawn.pos) ? minus : plus,
                false};
    }
    return {spot, false};
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const Gust* g = active(t);
    const bool blink = (t / 120) % 2 == 0;
    for (std::size_t k = 0; k < barriers.size(); ++k) {
        const Barrier& b = barriers[k];
        const float hx = b.ns ? 0.5f : 4.0f;
        const float hz = b.ns ? 4.0f : 0.5f;
        // Height of the wall as a share of full height. The lowest value from any gust that lowers
        // this barrier wins.
        float m = 1.0f;
        for (std::size_t i = 0; i < gusts.size(); ++i) {
            const Gust& gi = gusts[i];
            if (!gi.lowers(k) || t < gi.t0 || t >= saturating_add_u64(gi.end, kRise))
                continue;
            float f = 0.0f;
            if (t < gi.end) {
                // If the gust before lowered it too, the wall stays down instead of popping up to
                // sink again; the matching test on the next gust stops it from rising in between.
                const bool before = i > 0 && gusts[i - 1].lowers(k);
                if (!before) {
                    // Sinking starts 300 ms into the warning and takes 800 ms, so at t0 + 700 the
                    // wall is at half height and it is down before the wind starts.
                    const std::uint64_t sinking = saturating_sub(saturating_sub(t, gi.t0), 300);
                    f = 1.0f - std::clamp(static_cast<float>(sinking) / 800.0f, 0.0f, 1.0f);
                }
            } else {
                const bool after = i + 1 < gusts.size() && gusts[i + 1].lowers(k);
                if (t != gi.end && !after)
                    f = static_cast<float>(t - gi.end) / 900.0f;
            }
            m = std::min(m, f);
        }
        const bool lowered_now = g && g->lowers(k);
        const auto id = static_cast<std::uint32_t>(k);
        Prop& plate = props.add(0x20000 + id, shape::tile, {b.x, 0.04f, b.z},
                                {hx + 0.25f, 0.03f, hz + 0.25f});
        plate.alpha = 0.6f;
        plate.color = lowered_now ? kRed : kCyan;
        plate.emissive = lowered_now ? 1.2f : 0.5f;
        if (m > 0.04f) {
            // Centre and half height shrink together, which keeps the foot of the wall on the
            // ground as it sinks.
            Prop& wall =
                props.add(0x10000 + id, shape::wall, {b.x, 1.5f * m, b.z}, {hx, 1.5f * m, hz});
            wall.solid = true;
            const bool warning = m < 0.999f || lowered_now;
            wall.color = warning ? kRed : kCyan;
            wall.emissive = warning ? (blink ? 2.5f : 0.6f) : 1.2f;
        }
    }
    if (!g)
        return;

    const float a = angle(g->current(t));
    const float sx = std::sin(a);
    const float cz = std::cos(a);
    std::uint64_t start = g->go;
    // Fills from 0 to 1 during the warning and again during the turn, and drives both the glow of
    // the arrows and the gauge.
    float q = 0.0f;
    if (t < g->go) {
        q = fraction(saturating_sub(t, g->t0), g->go - g->t0);
    } else if (t < g->stop) {
        start = g->go;
    } else if (t < g->back) {
        start = g->stop;
        q = fraction(t - g->stop, g->back - g->stop);
    } else {
        start = g->back;
        q = t > g->stop ? 1.0f : 0.0f;
    }
    const bool blowing = g->blowing(t);
    const float since = static_cast<float>(saturating_sub(t, start));
    // Arrows travel at wind speed and jump back after 11 units, the spacing of their grid, so for
    // a wind along x or z the jump lands on the pattern again.
    const float scroll = blowing ? std::fmod(since / 1000.0f * g->v, 11.0f) : 0.0f;
    const std::uint32_t color = blowing ? kWhite : kAmber;
    const float glow = blowing ? 2.5f : 0.8f + 2.0f * q;
    const float alpha = blowing ? 0.9f : 0.5f + 0.5f * q;

    for (std::uint32_t i = 0; i < 5; ++i) {
        for (std::uint32_t j = 0; j < 5; ++j) {
            const float x = (11.0f * static_cast<float>(j) - 22.0f) + scroll * sx;
            const float z = (11.0f * static_cast<float>(i) - 22.0f) + scroll * cz;
            if (!(std::fabs(x) <= 28.5f && std::fabs(z) <= 28.5f))
                continue;
            Prop& arrow =
                props.add(0x30000 + 5 * i + j, shape::streak, {x, 0.12f, z}, {1.9f, 0.05f, 1.9f});
            arrow.yaw = a;
            arrow.color = color;
            arrow.emissive = glow;
            arrow.alpha = alpha;
        }
    }
    if (g->twin() && t < g->stop) {
        for (std::uint32_t s = 0; s < 4; ++s) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                // This grid sits half a spacing off the other one (-16.5 against -22 and -11), so
                // the violet arrows do not cover the amber ones at rest.
                Prop& next = props.add(0x60000 + 4 * s + c, shape::streak,
                                       {11.0f * static_cast<float>(c) - 16.5f, 0.12f,
                                        11.0f * static_cast<float>(s) - 16.5f},
                                       {1.3f, 0.05f, 1.3f});
                next.yaw = angle(g->dir2);
                next.color = kViolet;
                next.emissive = 1.6f;
                next.alpha = 0.7f;
            }
        }
    }
    Prop& gauge = props.disc(0x40000, 0.0f, 0.0f, 0.0f, 2.6f);
    gauge.emissive = 2.0f;
    if (blowing) {
        // The gauge drains over the current blow alone, so a twin gust empties it twice; outside a
        // blow it fills with q.
        const std::uint64_t until = t < g->stop ? g->stop : g->end;
        float h = 1.0f;
        if (t <= start) {
            h = 0.0f;
        } else if (t < until) {
            h = fraction(t - start, until - start);
        }
        gauge.color = kRed;
        gauge.set_fill(1.0f - h);
    } else {
        gauge.color = kAmber;
        gauge.set_fill(std::min(q, 1.0f));
    }
    if (!blowing)
        return;
    for (std::uint32_t j = 0; j < 14; ++j) {
        const float across = kit::unit(seed, 500 + j) * 58.0f - 29.0f;
        // Each streak starts at a seeded offset and moves 45 units per second, wrapping over a
        // length of 80. Position depends only on seed and time, so nothing is stored between
        // frames.
        const float along =
            std::fmod(kit::unit(seed, 600 + j) * 80.0f + since * 0.045f, 80.0f) - 40.0f;
        const float height = kit::unit(seed, 700 + j) * 3.7f + 0.8f;
        // Turns the pair into world axes: along follows the wind (sx, cz) and across follows its
        // perpendicular (cz, -sx).
        const float px = sx * along + cz * across;
        const float pz = cz * along - sx * across;
        if (!(std::fabs(px) <= 31.0f && std::fabs(pz) <= 31.0f))
            continue;
        Prop& streak = props.beam(0x50000 + j, {px, height, pz},
                                  {px + 6.0f * sx, height, pz + 6.0f * cz}, 0.07f);
        streak.color = kWhite;
        streak.alpha = 0.3f;
    }
}

}  // namespace kovali_gameplay::show::gale_force
