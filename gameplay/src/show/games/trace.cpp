/*
 * Runs a memory walk over a tile grid: each round lights a generated path, then opens a gate and
 * sends back runners who step off it. tick drives the State: it first decides whether the round is
 * over, then handles the lighting, then judges each body. begin resets the round and the runners,
 * and gate() is the moment that separates watching from walking. The route follows from seed and
 * round alone, so path gives the same tiles on each call. scene, banner, hint and slip only read
 * what tick and begin have stored.
 */
#include "kovali/gameplay/show/trace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::trace {
namespace {

using namespace kovali_gameplay::show::palette;

struct RoundRow {
    // Accepted path length in tiles, counting both the first and the last one.
    std::size_t min, max;
    float side;            // weight of a sideways step
    std::uint64_t show;    // how long the path is lit
    std::uint64_t latest;  // the round's latest end on the show clock (none in the last)
};

// Later rounds have longer paths, more sideways steps and more time to look. The 0 in the last row
// would count as already passed, so tick reads latest only while round is below kRounds - 1.
constexpr RoundRow kTable[kRounds] = {
    {16, 20, 0.5f, 5000, 30000},
    {22, 27, 0.9f, 6000, 64000},
    {28, 34, 1.5f, 7000, 0},
};

// Times are in milliseconds. This one runs from begin to the first lit tile, so round 0 lights up
// at 1500 and its gate opens at 1500 + 5000 = 6500.
constexpr std::uint64_t kLead = 1500;
// How long a runner may stand on a wrong tile it reached straight from another tile.
constexpr std::uint64_t kGrace = 100;
constexpr std::uint64_t kBack = 700;
// scene divides the fall of an opened tile by a literal 900, so the two values must change
// together.
constexpr std::uint64_t kOpenFor = 900;
// Counted from the first runner across; the round can still end earlier through latest or once all
// live players are done.
constexpr std::uint64_t kClosing = 10000;
constexpr std::uint64_t kBlink = 1200;
// Tile n of the path lights n * 70 after t0, so a path of 34 tiles is complete after 33 * 70 =
// 2310.
constexpr std::uint64_t kLightStep = 70;
constexpr std::uint32_t kAcross = 300;

// Clamps the round, so a value past the table reads the last row instead of running out of bounds.
const RoundRow& row_of(std::uint8_t round) {
    return kTable[std::min<std::uint8_t>(round, kRounds - 1)];
}

std::uint8_t capped(std::uint8_t round) {
    return std::min<std::uint8_t>(round, kRounds - 1);
}

bool contains(const std::vector<std::uint8_t>& list, std::uint8_t tile) {
    return std::find(list.begin(), list.end(), tile) != list.end();
}

std::optional<std::size_t> position(const std::vector<std::uint8_t>& list, std::uint8_t tile) {
    const auto at = std::find(list.begin(), list.end(), tile);
    if (at == list.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - list.begin());
}

// Builds one candidate path from the last row to row 0 by weighted random steps forward, left or
// right, with no step back. The same g and side give the same walk, and the result holds at least
// its first tile.
std::vector<std::uint8_t> walk(std::uint64_t g, float side) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(72 + kit::pick(g, 1, kSide))};
    Tiles in{};
    insert(in, out.back());
    // A sideways tile joins only when it touches the walk at m alone.
    auto free = [&](std::uint8_t m, std::uint8_t t) {
        if (has(in, t))
            return false;
        for (std::uint8_t n : neighbours(t)) {
            if (n != m && has(in, n))
                return false;
        }
        return true;
    };
    // Each pass adds at most one tile, so a walk has at most 81. The step number salts the draw,
    // which gives each step its own random value.
    for (std::uint64_t o = 0; o < 80; ++o) {
        const std::uint8_t m = out.back();
        const std::uint8_t col = m % kSide;
        struct Option {
            int tile;
            float weight;
        };
        // Forward needs no check: the walk does not go back, so the row ahead is still empty. It
        // is also the fallback if the draw below matches no option.
        std::vector<Option> options{{m - kSide, 1.0f}};
        if (col > 0 && free(m, m - 1))
            options.push_back({m - 1, side});
        if (col < kSide - 1 && free(m, m + 1))
            options.push_back({m + 1, side});
        float total = 0.0f;
        for (const Option& c : options)
            total += c.weight;
        // Picks by weight in list order. With side 0.5 and both sides free the total is 2.0; a
        // draw of 0.6 gives 1.2, which passes forward (1.0), leaves 0.2 and takes left.
        float x = kit::unit(g, 10 + o) * total;
        int taken = options.front().tile;
        for (const Option& c : options) {
            if (c.weight > x) {
                taken = c.tile;
                break;
            }
            x -= c.weight;
        }
        if (taken < 0)
            break;  // forward out of row 0: the walk is over
        const auto t = static_cast<std::uint8_t>(taken);
        out.push_back(t);
        insert(in, t);
    }
    return out;
}

}  // namespace

// Tile t is bit t % 64 of word t / 64, so tile 75 is bit 11 of word 1. Numbers from 128 up read as
// absent here and are ignored by insert.
bool has(const Tiles& set, std::uint64_t tile) {
    return tile < 128 && (set[tile / 64] >> (tile % 64) & 1u) != 0;
}

void insert(Tiles& set, std::uint64_t tile) {
    if (tile < 128)
        set[tile / 64] |= std::uint64_t{1} << (tile % 64);
}

// Tiles are 5 units wide and the grid starts at -22.5, so column 0 is centred on 0.5 * 5 - 22.5 =
// -20. cell_of is the inverse and must use the same numbers.
Vec3 tile_center(std::uint64_t tile) {
    return {(static_cast<float>(tile % kSide) + 0.5f) * 5.0f - 22.5f, 0.0f,
            (static_cast<float>(tile / kSide) + 0.5f) * 5.0f - 22.5f};
}

std::optional<std::uint8_t> cell_of(float x, float z) {
    // Tested before the division, because a point just outside, such as x = -23, gives -0.1 and
    // could end up in column 0.
    if (!(x + 22.5f >= 0.0f) || !(z + 22.5f >= 0.0f))
        return std::nullopt;  // NaN too
    const std::uint64_t col = saturate_u64((x + 22.5f) / 5.0f);
    const std::uint64_t row = saturate_u64((z + 22.5f) / 5.0f);
    if (col >= kSide || row >= kSide)
        return std::nullopt;
    return static_cast<std::uint8_t>(row * kSide + col);
}

// The order is fixed: row before, row after, left, right. slip returns the first match, so another
// order would change its choice.
std::vector<std::uint8_t> neighbours(std::uint8_t tile) {
    std::vector<std::uint8_t> out;
    const std::uint8_t row = tile / kSide;
    const std::uint8_t col = tile % kSide;
    if (row > 0)
        out.push_back(tile - kSide);
    if (row < kSide - 1)
        out.push_back(tile + kSide);
    if (col > 0)
        out.push_back(tile - 1);
    if (col < kSide - 1)
        out.push_back(tile + 1);
    return out;
}

// Tries up to 80 walks and returns the first whose length fits the round. If none fits, it returns
// the one closest to the middle of the range, for example 18 for 16 to 20, so the result is not
// empty.
std::vector<std::uint8_t> path(std::uint64_t seed, std::uint8_t round) {
    const RoundRow& r = row_of(round);
    const std::size_t target = (r.min + r.max) / 2;
    // Distance from target, with the larger value first because unsigned subtraction would wrap.
    auto off = [&](std::size_t n) { return n > target ? n - target : target - n; };
    std::vector<std::uint8_t> best;
    for (std::uint64_t e = 0; e < 80; ++e) {
        const std::uint64_t g = (e * 104729 + std::uint64_t{round} * 7919 + 7919) ^ seed;
        std::vector<std::uint8_t> w = walk(g, r.side);
        if (w.size() >= r.min && w.size() <= r.max)
            return w;
        if (best.empty() || off(w.size()) < off(best.size()))
            best = std::move(w);
    }
    return best;
}

// Eight places across the starting pad, from x = -17.5 to 17.5; ids that are equal modulo 8 share
// one.
Vec3 start_point(std::uint32_t id) {
    return {(static_cast<float>(id % 8) - 3.5f) * 5.0f, 0.1f, 25.5f};
}

// Sets the same route and t0 that start will set through begin, so the state can already be drawn
// before start is called.
State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.route = path(seed, 0);
    s.t0 = kLead;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -5.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index % 8) - 3.5f) * 5.0f, 0.1f,
            static_cast<float>(index / 8) * 2.0f + 24.0f};
}

std::uint64_t State::gate() const {
    return saturating_add_u64(t0, row_of(round).show);
}

void State::start(World& world) {
    begin(world, 0, 0);
}

// Moves to round r with its clock starting at now. rounds in each Runner is kept, since
// score_progress builds on it, and nobody is moved in round 0.
void State::begin(World& world, std::uint8_t r, std::uint64_t now) {
    round = r;
    route = path(seed, r);
    t0 = saturating_add_u64(now, kLead);
    shown.clear();
    known.clear();
    burnt.clear();
    open.clear();
    closing = 0;
    // Every player in play starts afresh, also one briefly without input: a stale `done` would
    // skip it for the whole round. Only the present ones are put back on the pad.
    for (const Pawn& p : world.pawns) {
        if (p.out != 0)
            continue;
        Runner& runner = runners[p.id];
        runner.on.reset();
        runner.best = 0;
        runner.back_at = 0;
        runner.done = false;
        if (r > 0 && p.present)
            world.respawn(p.id, start_point(p.id));
    }
}

// Each finished round is worth 65 on a base of 40, and the current one adds its walked share. A
// runner done in the second round after finishing the first gets 40 + 65 * 2 = 170. The score is
// only ever raised here.
void State::score_progress(World& world, std::uint32_t id, const Runner& r) const {
    const std::size_t length = route.size();
    // Dividing by length + 1 keeps the last tile below a full share, which is left to done.
    const float q =
        r.done ? 1.0f
               : static_cast<float>(r.best) / static_cast<float>(length == 0 ? 2 : length + 1);
    const std::int64_t s = 40 + saturate_i64(65.0f * (static_cast<float>(r.rounds) + q));
    const Pawn* p = world.pawn(id);
    if (p && p->score < s)
        world.set_score(id, std::min<std::int64_t>(s, 500));
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint8_t rr = capped(round);
    const std::uint64_t gate_at = gate();
    const std::size_t length = route.size();

    if (round < kRounds - 1 && now >= gate_at) {
        const std::vector<std::uint32_t> live = world.live();
        // An empty live list must not count as finished, as all_of is true for no elements.
        const bool all_done =
            !live.empty() && std::all_of(live.begin(), live.end(), [&](std::uint32_t id) {
                const auto r = runners.find(id);
                return r != runners.end() && r->second.done;
            });
        if (all_done || now >= kTable[round].latest || (closing != 0 && now >= closing)) {
            for (std::uint32_t id : live) {
                Runner& r = runners[id];
                // Scored before rounds goes up: done already counts as a full share, so increasing
                // rounds first would count this round twice.
                score_progress(world, id, r);
                if (r.done)
                    ++r.rounds;
            }
            begin(world, static_cast<std::uint8_t>(rr + 1), now);
            // gate_at and length still belong to the old round, so the rest of the tick must not
            // run with them.
            return;
        }
    }

    if (now < gate_at) {
        // shown doubles as a latch: it is filled once at t0, and the first tick at or after the
        // gate empties it and fires the sparks once.
        if (now >= t0 && shown.empty())
            shown = route;
    } else if (!shown.empty()) {
        shown.clear();
        for (std::uint32_t id : world.live()) {
            const Pawn* p = world.pawn(id);
            world.fx(FxKind::spark, {p ? p->pos.x : 0.0f, 1.0f, 22.5f}, 1.5f, kAmber);
        }
    }

    std::erase_if(open,
                  [&](const auto& o) { return now >= saturating_add_u64(o.second, kOpenFor); });

    for (const auto& [id, pos] : world.bodies()) {
        Runner& r = runners[id];
        const float x = pos.x;
        const float y = pos.y;
        const float z = pos.z;
        if (now < gate_at) {
            // Puts back anyone who gets onto the grid before the gate opens. A body at y = -1 or
            // below is already falling and is not moved here.
            if (z < 22.3f && y > -1.0f)
                world.respawn(id, start_point(id));
            world.hint(id, now < t0
                               ? fmt::format("Round {}/{} \xc2\xb7 path incoming", rr + 1, kRounds)
                               : fmt::format("Memorise the path \xc2\xb7 {} s",
                                             (gate_at - now + 999) / 1000));
            continue;
        }
        // After a wrong tile the runner is left alone until back_at, then returned to the pad
        // unless it has dropped to -1.5 or lower. fell clears back_at, so a fall in between
        // cancels this second respawn.
        if (r.back_at != 0) {
            if (now < r.back_at)
                continue;
            r.back_at = 0;
            r.on.reset();
            if (y > -1.5f)
                world.respawn(id, start_point(id));
            continue;
        }
        if (r.done) {
            world.hint(id, "Across \xc2\xb7 next path soon");
            continue;
        }

        // A tile counts only near floor height, so a runner in the air touches nothing and its
        // last tile is forgotten below.
        const std::optional<std::uint8_t> cell = std::fabs(y) < 0.6f ? cell_of(x, z) : std::nullopt;
        if (cell) {
            const std::uint8_t i = *cell;
            if (const auto j = position(route, i)) {
                if (!has(known[id], i)) {
                    insert(known[id], i);
                    world.fx(FxKind::spark, {x, 0.4f, z}, 1.2f, kGreen);
                }
                // max keeps earlier progress when the runner steps back to a previous path tile.
                r.best = std::max<std::uint64_t>(r.best, *j + 1);
                r.on = std::pair{std::uint64_t{i}, now};
            } else {
                // With no previous tile, as when landing from a jump, since stays 0 and the tile
                // opens in this tick. Coming from another tile at 10000 starts the grace there, so
                // the tile opens at 10100.
                std::uint64_t since = 0;
                if (r.on)
                    since = r.on->first == i ? r.on->second : now;
                r.on = std::pair{std::uint64_t{i}, since};
                if (now >= saturating_add_u64(since, kGrace)) {
                    insert(burnt[id], i);
                    open.emplace_back(i, now);
                    r.back_at = saturating_add_u64(now, kBack);
                    const Vec3 c = tile_center(i);
                    world.fx(FxKind::zap, {c.x, 0.5f, c.z}, 3.0f, kRed);
                    world.hint(id, "Wrong tile \xc2\xb7 back to the start");
                    continue;
                }
            }
        } else {
            r.on.reset();
            // Past the far edge of the grid, at floor height and within its width, the runner is
            // across.
            if (z < -22.5f && std::fabs(y) < 0.6f && std::fabs(x) <= 23.0f) {
                r.done = true;
                r.best = length + 1;
                world.fx(FxKind::spark, {x, 1.0f, z}, 2.5f, kGreen);
                if (rr == kRounds - 1) {
                    world.progress(id, kAcross, kAcross);
                    kit::finish_race(world, id);
                    continue;
                }
                // Only the first runner across starts the countdown; later ones leave it as it is.
                if (closing == 0)
                    closing = saturating_add_u64(now, kClosing);
            }
        }

        score_progress(world, id, r);
        // best is length + 1 once done, so it is capped to keep the round's share at 100. With 12
        // of 24 tiles in the second round, progress is 100 + 50 of 300.
        const std::uint64_t walked = std::min<std::uint64_t>(r.best, length);
        world.progress(
            id,
            static_cast<std::uint32_t>(rr * 100u + walked * 100 / std::max<std::size_t>(length, 1)),
            kAcross);
        if (!r.done) {
            world.hint(id,
                       fmt::format("Round {}/{} \xc2\xb7 tile {}/{} \xc2\xb7 a wrong tile sends "
                                   "you back",
                                   rr + 1, kRounds, walked, length));
        }
    }
}

// Returns the player to the pad and drops its current tile and any pending send-back, but keeps
// best and done.
void State::fell(World& world, std::uint32_t id) {
    world.respawn(id, start_point(id));
    if (const auto r = runners.find(id); r != runners.end()) {
        r->second.on.reset();
        r->second.back_at = 0;
    }
}

// Occasionally picks a wrong tile for hint to aim at. The draw depends on seed, id, round and k,
// so repeated calls for one step agree instead of flickering between targets.
std::optional<std::uint8_t> State::slip(std::uint32_t id, std::uint64_t k, Slip mode,
                                        std::uint8_t tile) const {
    const float chance = 0.03f + 0.06f * kit::unit(seed, id);
    const std::uint64_t own = seed ^ (std::uint64_t{id} * 131 + std::uint64_t{round} * 17);
    if (kit::unit(own, k) >= chance)
        return std::nullopt;
    std::vector<std::uint8_t> candidates;
    if (mode == Slip::around) {
        candidates = neighbours(tile);
    } else if (!route.empty()) {
        for (std::uint8_t n : neighbours(route.front())) {
            if (n / kSide == kSide - 1)
                candidates.push_back(n);
        }
    }
    const auto burnt_set = burnt.find(id);
    // One burnt candidate rules out a slip here, so a player is not led into a second mistake at
    // the same place.
    for (std::uint8_t c : candidates) {
        if (burnt_set != burnt.end() && has(burnt_set->second, c))
            return std::nullopt;
    }
    for (std::uint8_t c : candidates) {
        if (!contains(route, c))
            return c;
    }
    return std::nullopt;
}

Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn>) const {
    const auto found = runners.find(pawn.id);
    const bool waiting = found != runners.end() && found->second.back_at != 0;
    const bool done = found != runners.end() && found->second.done;
    if (now < gate() || waiting || done || route.empty())
        return {};
    const float x = pawn.pos.x;
    const float z = pawn.pos.z;
    // On the pad, line up with the target column first and step forward only once within 0.8 of
    // its centre.
    if (z >= 22.3f) {
        const std::uint8_t target = slip(pawn.id, 0, Slip::start, 0).value_or(route.front());
        const Vec3 c = tile_center(target);
        if (std::fabs(x - c.x) > 0.8f)
            return {Vec3{c.x, 0.0f, 25.0f}, false};
        return {Vec3{c.x, 0.0f, c.z}, false};
    }
    const auto cell = cell_of(x, z);
    if (!cell)
        return {};
    const auto j = position(route, *cell);
    if (!j)
        return {};
    // Must come before the lookup of the next tile, which would otherwise read past the end of
    // route.
    if (*j + 1 == route.size())
        return {Vec3{tile_center(route[*j]).x, 0.0f, -25.0f}, false};
    const std::uint8_t target =
        slip(pawn.id, *j + 1, Slip::around, route[*j]).value_or(route[*j + 1]);
    return {tile_center(target), false};
}

std::string State::banner(std::uint64_t t) const {
    const unsigned n = capped(round) + 1u;
    if (t < t0)
        return fmt::format("Round {}/{} \xc2\xb7 watch the grid", n, kRounds);
    if (t < gate())
        return fmt::format("Round {}/{} \xc2\xb7 memorise the path", n, kRounds);
    // closing is 0 until someone is across, so this is skipped before that. Adding 999 rounds up:
    // 2001 left shows as 3 s.
    if (closing > t)
        return fmt::format("Round {}/{} closes in {} s", n, kRounds, (closing - t + 999) / 1000);
    if (capped(round) == kRounds - 1)
        return "Final round \xc2\xb7 first across wins";
    return fmt::format("Round {}/{} \xc2\xb7 walk it from memory", n, kRounds);
}

// Builds the props for time t. Green and red tiles come from the viewer's own sets, so without a
// viewer no such marks are drawn.
void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    const std::uint8_t rr = capped(round);
    const std::uint64_t gate_at = gate();
    props.platform(0x10000, {0.0f, 0.0f, 25.0f}, 22.5f, 2.5f, 0.8f);
    Prop& finish = props.platform(0x10001, {0.0f, 0.0f, -25.0f}, 22.5f, 2.5f, 0.8f);
    finish.color = kGreen;
    finish.emissive = 1.5f;

    Prop& first = props.orb(0x20000, {-4.0f, 5.0f, -27.0f}, 0.6f);
    first.color = rr == 0 ? kAmber : kGreen;
    Prop& second = props.orb(0x20001, {0.0f, 5.0f, -27.0f}, 0.6f);
    second.color = rr == 0 ? kDim : rr == 1 ? kAmber : kGreen;
    second.emissive = rr == 0 ? 0.4f : 2.5f;
    Prop& third = props.orb(0x20002, {4.0f, 5.0f, -27.0f}, 0.6f);
    third.color = rr < 2 ? kDim : kAmber;
    third.emissive = rr < 2 ? 0.4f : 2.5f;

    if (t < gate_at) {
        Prop& gate = props.add(0x10002, shape::bar, {0.0f, 4.5f, 22.5f}, {22.5f, 4.5f, 0.2f});
        gate.color = kAmber;
        gate.alpha = 0.35f;
        gate.solid = true;
    }

    const Tiles* own_known = nullptr;
    const Tiles* own_burnt = nullptr;
    if (viewer) {
        if (const auto k = known.find(*viewer); k != known.end())
            own_known = &k->second;
        if (const auto b = burnt.find(*viewer); b != burnt.end())
            own_burnt = &b->second;
    }
    const bool blinking = saturating_add_u64(t, kBlink) >= gate_at;
    for (std::uint8_t i = 0; i < kTiles; ++i) {
        const Vec3 c = tile_center(i);
        const auto id = static_cast<std::uint32_t>(0x30000 + i);
        const auto dropping = std::find_if(open.begin(), open.end(), [&](const auto& o) {
            // The start must not lie after t, or the unsigned t - start below would wrap.
            return o.first == i && o.second <= t && t < saturating_add_u64(o.second, kOpenFor);
        });
        if (dropping != open.end()) {
            // q runs from 0 to 1 over the fall and is squared so the tile speeds up. At 450 it is
            // 0.5, which puts the tile at -0.2 - 2.25 = -2.45 with alpha 0.6.
            const float q = static_cast<float>(t - dropping->second) / 900.0f;
            Prop& p =
                props.add(id, shape::tile, {c.x, -0.2f - 9.0f * q * q, c.z}, {2.42f, 0.2f, 2.42f});
            p.color = kRed;
            p.emissive = 2.5f * (1.0f - q);
            p.alpha = 1.0f - 0.8f * q;
            continue;
        }
        Prop& p = props.tile(id, c, 2.42f, 2.42f);
        const auto lit = position(shown, i);
        if (lit && saturating_add_u64(t0, kLightStep * *lit) <= t && t < gate_at) {
            p.color = kAmber;
            p.emissive = blinking && (t / 150) % 2 == 0 ? 0.6f : 2.2f;
        } else if (own_known && has(*own_known, i)) {
            p.color = kGreen;
            p.emissive = 1.6f;
        } else if (own_burnt && has(*own_burnt, i)) {
            p.color = kRed;
            p.emissive = 0.7f;
        } else {
            p.color = 0x2f6bff;
            p.emissive = 0.2f;
        }
    }
}

}  // namespace kovali_gameplay::show::trace
