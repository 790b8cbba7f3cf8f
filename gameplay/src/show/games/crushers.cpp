/*
 * Runs a survival round in which walls sweep across a square floor, and a player must stand in a
 * gap, or jump through a low one, as a wall passes. launch_wave picks a pattern that hardens with
 * the clock, and launch turns it into walls whose position is worked out from the time, not
 * stored. Each tick launches a due wave, sweeps the bodies against the moving walls, updates the
 * texts and only then drops finished walls, so the wall pointers inside Threat hold while they are
 * used. The guide, the banner and the scene read the same walls without changing them.
 */
#include "kovali/gameplay/show/crushers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::crushers {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirst = 2000;
// Lies outside 0 to 3, so the first wave's direction is never taken for a repeat in launch_wave.
constexpr std::uint8_t kNoDir = 9;
constexpr std::uint64_t kHold = 250;   // unbroken deep contact before a crush
constexpr std::uint64_t kSpark = 350;  // between two contact sparks
// Milliseconds a wall stays in the list after crossed(), when sweep already ignores it.
constexpr std::uint64_t kLinger = 200;

// Indexed by Wall::dir, and other code leans on the order: values below 2 move along x and the
// rest along z, and flipping the lowest bit gives the opposite direction, as launch_wave does for
// head_on.
constexpr std::array<std::array<float, 2>, kDirections> kTravel = {{
    {1.0f, 0.0f},
    {-1.0f, 0.0f},
    {0.0f, 1.0f},
    {0.0f, -1.0f},
}};

// A point at along s, across w and height y on the wall's axes.
Vec3 wall_point(const Wall& w, float s, float across, float y) {
    // Undoes Wall::along and Wall::across: only the travel axis changes sign with the direction.
    // For dir 1, s = -33 gives x = 33, which along() turns back into -33.
    switch (w.dir % kDirections) {
        case 0:
            return {s, y, across};
        case 1:
            return {-s, y, across};
        case 2:
            return {across, y, s};
        default:
            return {across, y, -s};
    }
}

Vec3 wall_half(const Wall& w, float along, float across, float up) {
    return w.dir < 2 ? Vec3{along, up, across} : Vec3{across, up, along};
}

}  // namespace

// A dot product with the travel direction, so a larger result is further along the wall's path
// whichever way it moves. With dir 3, z = -10 gives 10.
float Wall::along(Vec3 p) const {
    const auto d = travel();
    return d[0] * p.x + d[1] * p.z;
}

float Wall::across(Vec3 p) const {
    return dir < 2 ? p.z : p.x;
}

std::array<float, 2> Wall::travel() const {
    return kTravel[dir % kDirections];
}

// Before go the subtraction saturates to zero, so the front waits at -33, three units outside the
// -30 edge that scene draws from. At v = 9 it has reached -24 one second after go.
float Wall::front(std::uint64_t t) const {
    return v * static_cast<float>(saturating_sub(t, go)) / 1000.0f - 33.0f;
}

// The front runs from -33 to 33, hence 66 units; at v = 16.5 that takes 4000 ms. v is a divisor
// here and in threats, so it must stay above zero; launch_wave passes at least 9.
std::uint64_t Wall::crossed() const {
    return saturating_add_u64(go, saturate_u64(66.0f / v * 1000.0f));
}

// The edges do not count as inside: with c = 5 and h = 3, 7.9 is in and 8 is out. sweep uses the
// same strict test, so text and collision agree. The pointer leads into gaps and lasts only while
// that vector is untouched.
const Gap* Wall::gap_at(float a) const {
    for (const Gap& g : gaps) {
        if (g.h > std::fabs(a - g.c))
            return &g;
    }
    return nullptr;
}

// On equal eta the earlier threat stays, because only a smaller one replaces it. An empty span
// gives nullopt.
std::optional<Threat> most_imminent(std::span<const Threat> threats) {
    std::optional<Threat> best;
    for (const Threat& t : threats) {
        if (!best || total_less(t.eta, best->eta))
            best = t;
    }
    return best;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next = kFirst;
    s.last_dir = kNoDir;
    struct Cell {
        int a;
        int b;
        float key;
    };
    std::vector<Cell> cells;
    for (int a = -2; a <= 2; ++a) {
        for (int b = -2; b <= 2; ++b) {
            // Keeps the 16 outer cells and the four inner diagonal ones, 20 in all. The centre and
            // its four direct neighbours are left out, so no block rises in the middle.
            if (std::max(std::abs(a), std::abs(b)) == 2 || (std::abs(a) == 1 && std::abs(b) == 1))
                cells.push_back(
                    {a, b,
                     kit::unit(seed, static_cast<std::uint64_t>(900 + 5 * (a + 2) + (b + 2)))});
        }
    }
    // Sorting on drawn keys shuffles the cells, and taking them from the front gives each block a
    // cell of its own. The stable sort leaves equal keys in grid order, so the result does not
    // depend on the library's sort.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& x, const Cell& y) { return total_less(x.key, y.key); });
    for (std::size_t i = 0; i < kBlocks; ++i) {
        // Cells lie 10 units apart and the offset is at most 2 either way, so two block centres
        // stay at least 6 apart on some axis, more than the 3.2 that two half-widths of 1.6 take
        // up in scene.
        s.blocks[i] = {
            kit::unit(seed, 930 + i) * 4.0f - 2.0f + 10.0f * static_cast<float>(cells[i].a),
            kit::unit(seed, 940 + i) * 4.0f - 2.0f + 10.0f * static_cast<float>(cells[i].b)};
    }
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 9.0f);
}

// half is the half-width of an open gap. The wall can end up with fewer gaps than lows has
// entries, but they leave here sorted by c and free of overlap, which scene relies on when it
// fills the wall between them.
void State::launch(std::uint8_t dir, std::uint64_t t0, std::uint64_t lead, float v,
                   std::span<const bool> lows, float half, Vec3 target, std::uint64_t salt) {
    ++count;
    const float q = dir < 2 ? target.z : target.x;
    std::vector<Gap> gaps;
    for (std::uint64_t i = 0; i < lows.size(); ++i) {
        const float w = lows[i] ? half + 1.2f : half;
        float c = 0.0f;
        for (std::uint64_t j = 0; j < 16; ++j) {
            // Centres range from w - 25 to 25 - w, which keeps the whole gap within 25 units of
            // the middle. For w = 3.6 that is -21.4 to 21.4.
            c = (w - 25.0f) + kit::unit(seed, salt + 17 * i + 131 * j) * (50.0f - 2.0f * w);
            // The target must be more than 3 units outside the gap's edge, so that player has to
            // move, and more than 9 units of wall must remain between this gap and those already
            // placed.
            const bool clear = std::fabs(c - q) > w + 3.0f &&
                               std::all_of(gaps.begin(), gaps.end(), [&](const Gap& g) {
                                   return std::fabs(g.c - c) > g.h + w + 9.0f;
                               });
            if (clear)
                break;  // otherwise the last attempt stands
        }
        gaps.push_back({c, w, lows[i]});
    }
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const Gap& a, const Gap& b) { return total_less(a.c, b.c); });
    std::vector<Gap> kept;
    // A last attempt that stood without passing can overlap a neighbour. Going up in c, a gap that
    // starts less than 0.5 past the end of the last kept one is dropped, whatever its low flag.
    for (const Gap& g : gaps) {
        if (!kept.empty() && g.c - g.h < kept.back().c + kept.back().h + 0.5f)
            continue;
        kept.push_back(g);
    }
    walls.push_back(Wall{count, dir, t0, saturating_add_u64(t0, lead), v, std::move(kept)});
}

// The results point into walls, so use them before walls changes; a launch or the cleanup in tick
// can leave them dangling.
std::vector<Threat> State::threats(std::uint64_t clock, Vec3 point) const {
    std::vector<Threat> out;
    for (const Wall& w : walls) {
        if (!w.active(clock))
            continue;
        // The front stands still until go, so the wait still to come is added as a second term. At
        // v = 9 and one second before go, a point at along 0 gets 33 / 9 + 1, about 4.67 seconds.
        const float eta = (w.along(point) - w.front(clock)) / w.v +
                          static_cast<float>(saturating_sub(w.go, clock)) / 1000.0f;
        if (eta > -0.25f)
            out.push_back({&w, eta});
    }
    return out;
}

void State::launch_wave(World& world) {
    const std::uint64_t clock = world.t;
    // Progress through the round, from 0 to 1, drives the difficulty below. Testing for the end
    // first also keeps a duration of 0 from being a divisor.
    const float p =
        clock >= world.duration
            ? 1.0f
            : std::min(static_cast<float>(clock) / static_cast<float>(world.duration), 1.0f);
    const std::uint64_t k = ++wave;
    // Gives each wave its own salt base: offsets 1 to 3 feed the choices here, and 10, 20 and 30
    // start the salts of its walls.
    const std::uint64_t s = 1009 * k;
    auto u = [&](std::uint64_t salt) { return kit::unit(seed, s + salt); };
    // The cap at 3 covers a draw that scales to exactly 4. A repeat of the last direction moves on
    // to the next one, so the first walls of two waves in a row come from different sides.
    auto d = static_cast<std::uint8_t>(std::min<std::uint64_t>(saturate_u64(u(1) * 4.0f), 3));
    if (d == last_dir)
        d = static_cast<std::uint8_t>((d + 1) % 4);
    last_dir = d;
    const auto e = static_cast<std::uint8_t>(((d ^ 2) + saturate_u64(u(2) * 2.0f)) % 4);
    const auto head_on = static_cast<std::uint8_t>(d ^ 1);
    const auto bodies = world.bodies();
    // The wave number rotates the targets through the bodies, so t1 and t2 are different bodies
    // when there are at least two. With none, the default Vec3 stands in.
    const Vec3 t1 = bodies.empty() ? Vec3{} : bodies[k % bodies.size()].second;
    const Vec3 t2 = bodies.empty() ? Vec3{} : bodies[(k + 1) % bodies.size()].second;
    const auto r = std::min<std::uint64_t>(saturate_u64(u(3) * 3.0f), 2);
    // Rows follow the clock, and repeated entries act as weights: from 14 to 32 seconds, two of
    // the three draws give pattern 1. The first row gives pattern 0 whatever r is.
    static constexpr std::uint8_t kRows[4][3] = {{0, 0, 0}, {1, 2, 1}, {2, 3, 4}, {3, 4, 5}};
    const std::size_t row = clock < 14000 ? 0 : clock < 32000 ? 1 : clock < 52000 ? 2 : 3;
    const std::uint8_t pattern = kRows[row][r];

    // Over the round the warning shrinks from 3000 to 1500 ms, the speed grows from 9 to 16.5, the
    // half-gap shrinks from 3.6 to 1.9 and the interval from 5200 to 2700 ms. Halfway that is 2250
    // ms, 12.75, 2.75 and 3950 ms.
    const std::uint64_t lead = saturate_u64(3000.0f - 1500.0f * p);
    const float v = 9.0f + 7.5f * p;
    const float h = 3.6f - 1.7f * p;
    const std::uint64_t interval = saturate_u64(5200.0f - 2500.0f * p);
    static constexpr bool kOpenOpen[] = {false, false};
    static constexpr bool kOpenLow[] = {false, true};
    static constexpr bool kOpen[] = {false};
    static constexpr bool kLowLow[] = {true, true};
    auto at = [&](std::uint64_t delay) { return saturating_add_u64(clock, delay); };
    // Pushes the next wave back when a pattern has walls that start late, so they do not eat up
    // the interval.
    std::uint64_t extra = 0;
    switch (pattern) {
        case 0:
            launch(d, clock, lead, v, kOpenOpen, h, t1, s + 10);
            break;
        case 1:
            launch(d, clock, lead, v, kOpenLow, h, t1, s + 10);
            break;
        case 2:
            launch(d, clock, lead, v, kOpenLow, h, t1, s + 10);
            launch(e, at(1300), lead, v, kOpenOpen, h, t2, s + 20);
            extra = 1300;
            break;
        case 3:
            launch(d, clock, lead, v, kOpen, h + 0.4f, t1, s + 10);
            launch(d, at(1700), lead, v, kOpenLow, h, t2, s + 20);
            extra = 1700;
            break;
        case 4:
            launch(d, clock, lead, v, kOpenOpen, h, t1, s + 10);
            launch(head_on, at(300), lead, v, kOpenLow, h, t2, s + 20);
            extra = 600;
            break;
        default:
            launch(d, clock, lead, v, kLowLow, h, t1, s + 10);
            launch(e, at(900), lead, v, kOpen, h + 0.4f, t2, s + 20);
            launch(head_on, at(2200), lead, v, kOpenOpen, h, t1, s + 30);
            extra = 2200;
            break;
    }
    kind = pattern;
    next = saturating_add_u64(at(interval), extra);
}

// Returns each touched id once, even if two walls touch it. tick needs that list to expire pinned
// and to choose the texts.
std::vector<std::uint32_t> State::sweep(World& world) {
    const std::uint64_t clock = world.t;
    const float f = (static_cast<float>(world.dt) / 1000.0f) * 3.5f;
    std::vector<std::uint32_t> contact;
    for (const Wall& w : walls) {
        if (clock < w.go || clock >= w.crossed())
            continue;
        const float front = w.front(clock);
        const auto d = w.travel();
        for (const auto& [id, p] : world.bodies()) {
            const float rel = w.along(p) - front;
            // rel is how far the body is ahead of the front, negative once the wall has moved past
            // it. Written as a negated range, so a NaN position counts as no contact.
            if (!(-2.2f <= rel && rel <= 0.9f && p.y <= 8.0f))
                continue;
            const float a = w.across(p);
            const bool safe = std::any_of(w.gaps.begin(), w.gaps.end(), [&](const Gap& g) {
                // A low gap lets a body through only above 2.35, just over the 2.2 high bar that
                // scene draws there.
                return g.h > std::fabs(a - g.c) && (!g.low || p.y > 2.35f);
            });
            if (safe)
                continue;
            const Pawn* pawn = world.pawn(id);
            const float u = pawn ? pawn->vel.x * d[0] + pawn->vel.z * d[1] : 0.0f;
            // Pushes only by what the pawn lacks to reach the wanted speed, which grows as the
            // wall gets deeper. At rel = 0, v = 10 and a 20 ms tick that speed is (5.4 + 11) *
            // 1.07, about 17.5, so a pawn already moving at 10 with the wall gets about 7.5.
            const float push =
                std::clamp((6.0f * (0.9f - rel) + 1.1f * w.v) * (1.0f + f) - u, 0.0f, 40.0f);
            if (push > 0.2f)
                world.push(id, {push * d[0], 0.0f, push * d[1]});
            if (std::find(contact.begin(), contact.end(), id) == contact.end())
                contact.push_back(id);
            // try_emplace keeps the time of the first touch, by whichever wall and at whatever
            // depth. Depth matters only when the crush is tested: more than 1.5 units in, and 250
            // ms or more after that first touch.
            const std::uint64_t since = pinned.try_emplace(id, clock).first->second;
            if (rel < -1.5f && clock >= saturating_add_u64(since, kHold)) {
                world.fx(FxKind::blast, {p.x, p.y + 1.0f, p.z}, 3.0f, kPink);
                world.eliminate(id, "CRUSHED");
                continue;
            }
            const auto z = zapped.find(id);
            if (z != zapped.end() && clock < saturating_add_u64(z->second, kSpark))
                continue;
            zapped[id] = clock;
            world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.6f, kPink);
        }
    }
    return contact;
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    if (clock >= next)
        launch_wave(world);

    const auto contact = sweep(world);
    // One tick without contact removes the entry, so the next touch starts its 250 ms from zero.
    std::erase_if(pinned, [&](const auto& e) {
        return std::find(contact.begin(), contact.end(), e.first) == contact.end();
    });

    for (const auto& [id, p] : world.bodies()) {
        const char* text = "Clear";
        if (std::find(contact.begin(), contact.end(), id) != contact.end()) {
            // Contact outranks any incoming wall. The escapes spell a middle dot in UTF-8, and the
            // space after them matters: a hex escape would also take in a following hex digit or a
            // letter from a to f.
            text = "WALL CONTACT \xc2\xb7 slide to the gap";
        } else if (const auto w = most_imminent(threats(clock, p))) {
            const Gap* g = w->wall->gap_at(w->wall->across(p));
            if (!g)
                text = "Wall inbound \xc2\xb7 reach a gap";
            else if (g->low)
                text = "Low section \xc2\xb7 jump as it arrives";
            else
                text = "In the gap \xc2\xb7 hold";
        }
        world.hint(id, text);
    }

    std::erase_if(walls, [clock](const Wall& w) {
        return clock >= saturating_add_u64(w.crossed(), kLinger);
    });
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "SWEPT_OFF");
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 q = pawn.pos;
    // Spreads reactions over 0 to 1000 ms so that pawns do not all move at once: id 1 gives 7 % 5
    // = 2 and waits 500 ms, id 5 does not wait.
    const std::uint64_t delay = ((7ull * pawn.id) % 5) * 250;
    Vec3 goal{q.x, 0.0f, q.z};
    bool found = false;
    bool jump = false;
    // Pass 0 takes walls moving along x, whose gaps lie along z, and pass 1 the others. Each sets
    // a single coordinate of goal, so two crossing walls combine into one point, and an axis
    // without a threat keeps the pawn's own position.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Threat> seen;
        for (const Threat& t : threats(clock, q)) {
            const bool axis = pass == 0 ? t.wall->dir < 2 : t.wall->dir >= 2;
            if (axis && clock >= saturating_add_u64(t.wall->t0, delay))
                seen.push_back(t);
        }
        const auto w = most_imminent(seen);
        if (!w)
            continue;
        found = true;
        const float a = w->wall->across(q);
        const Gap* best = nullptr;
        float best_cost = 0.0f;
        for (const Gap& g : w->wall->gaps) {
            // Standing within the middle half of a gap costs nothing. An open gap with h = 3 at
            // distance 10 costs 8.5 and so beats a low gap the pawn already stands in, at 14.
            const float cost =
                std::max(0.0f, std::fabs(a - g.c) - 0.5f * g.h) + (g.low ? 14.0f : 0.0f);
            if (!best || cost < best_cost) {
                best = &g;
                best_cost = cost;
            }
        }
        // A wall without gaps still counts as found, so the pawn holds its place on this axis and
        // does not head for its station.
        if (!best)
            continue;
        (pass == 0 ? goal.z : goal.x) = best->c;
        jump = jump ||
               (best->low && best->h > std::fabs(a - best->c) && 0.25f <= w->eta && w->eta < 0.7f);
    }
    if (found)
        return {goal, jump};
    // Stations lie on a circle of radius 7, each id 5/16 of a turn after the one before, so 16
    // consecutive ids get 16 different spots. Within 3 units no goal is given, which keeps small
    // drifts from being chased.
    const float b = ((static_cast<float>(pawn.id) * kTwoPi) * 0.0625f) * 5.0f;
    const Vec3 station{7.0f * std::cos(b), 0.1f, 7.0f * std::sin(b)};
    if (ground_distance(q, station) > 3.0f)
        return {station, false};
    return {std::nullopt, false};
}

std::string State::banner(std::uint64_t clock) const {
    // Each window opens 3 seconds before scene raises blocks, at 24000 and 48000, and closes 500
    // ms after they reach full height. Change the times in both places together.
    if ((21000 <= clock && clock < 25500) || (45000 <= clock && clock < 49500))
        return "BLOCKS RISING \xc2\xb7 a wall will crush you against them";
    if (std::none_of(walls.begin(), walls.end(),
                     [clock](const Wall& w) { return w.active(clock); }))
        return "Watch the edges";
    // kind comes from the latest wave, so its text shows even while a wall of an earlier wave is
    // still crossing.
    switch (kind) {
        case 0:
            return "Wall inbound \xc2\xb7 run for a gap";
        case 1:
            return "Green is open \xc2\xb7 amber is low, jump it";
        case 2:
            return "Crossing walls \xc2\xb7 one gap, then the other";
        case 3:
            return "Slalom \xc2\xb7 two walls, gaps apart";
        case 4:
            return "Head on \xc2\xb7 walls from both sides";
        default:
            return "BOX \xc2\xb7 jump the low wall, then find the gaps";
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint32_t i = 0; i < kBlocks; ++i) {
        const std::uint64_t rise = i < 3 ? 24000 : 48000;
        if (t + 3000 < rise)
            continue;
        const auto [bx, bz] = blocks[i];
        // Share of the full height: 0 during the 3 second warning, then up to 1 within a second.
        // It scales centre and half-height alike, so the base stays on the floor; at 0.5 both are
        // 1.25 and the top is at 2.5.
        float o = 1.0f;
        if (t <= rise)
            o = 0.0f;
        else if (t < rise + 1000)
            o = static_cast<float>(t - rise) / 1000.0f;
        if (o < 1.0f) {
            Prop& p = props.add(50 * 65536 + i, shape::tile, {bx, 0.06f, bz}, {1.9f, 0.03f, 1.9f});
            p.color = kRed;
            p.emissive = (t / 150) % 2 == 0 ? 2.5f : 0.6f;
            p.alpha = 0.8f;
        }
        if (o > 0.02f) {
            Prop& p =
                props.add(51 * 65536 + i, shape::wall, {bx, 2.5f * o, bz}, {1.6f, 2.5f * o, 1.6f});
            p.solid = true;
            p.color = o < 1.0f ? kRed : kViolet;
            p.emissive = 1.6f;
        }
    }

    for (const Wall& w : walls) {
        if (!w.active(t))
            continue;
        const bool moving = t >= w.go;
        float charge = 1.0f;
        // The order of the tests keeps the divisor above zero: if go equals t0, one of the first
        // two cases applies.
        if (t <= w.t0)
            charge = 0.0f;
        else if (!moving)
            charge = static_cast<float>(t - w.t0) / static_cast<float>(w.go - w.t0);
        const float front = w.front(t);
        const std::uint32_t q = w.n % 65536;

        // Gap strips cover only the floor still ahead of the front, so they shrink as the wall
        // advances and vanish below half a unit.
        const float k0 = std::max(front, -30.0f);
        std::uint32_t k = 0;
        for (const Gap& g : w.gaps) {
            const std::uint32_t id = (10 + k++) * 65536 + q;
            if (30.0f - k0 < 0.5f)
                continue;
            // Walls along x and along z draw their strips at different heights, so crossing strips
            // do not share a plane.
            Prop& p = props.add(id, shape::tile,
                                wall_point(w, (k0 + 30.0f) / 2.0f, g.c, w.dir < 2 ? 0.05f : 0.08f),
                                wall_half(w, (30.0f - k0) / 2.0f, g.h - 0.15f, 0.03f));
            p.color = g.low ? kAmber : kGreen;
            p.emissive = moving ? 1.4f : charge + 0.5f;
            p.alpha = 0.5f;
        }

        auto stretch = [&](float a, float b, std::uint32_t j, float y, bool low) {
            // Also drops a piece of negative width, which arises when a gap reaches past the end
            // of the wall.
            if (!(b - a >= 0.2f))
                return;
            const std::uint32_t color = low ? kAmber : kPink;
            Prop& slab = props.add((20 + j) * 65536 + q, shape::bar,
                                   wall_point(w, front, (a + b) / 2.0f, y / 2.0f),
                                   wall_half(w, 0.25f, (b - a) / 2.0f, y / 2.0f));
            slab.color = color;
            slab.emissive = moving ? 1.8f : 0.8f * charge + 0.4f;
            slab.alpha = moving ? 0.75f : 0.3f;
            Prop& edge = props.beam((30 + j) * 65536 + q, wall_point(w, front, a, y),
                                    wall_point(w, front, b, y), 0.16f);
            edge.color = color;
            edge.emissive = 3.0f;
            edge.alpha = moving ? 1.0f : 0.4f;
        };
        float from = -30.0f;
        std::uint32_t j = 0;
        for (const Gap& g : w.gaps) {
            // Gap j uses piece numbers 2j and 2j + 1 and the closing stretch uses 8, so prop ids
            // stay distinct for up to four gaps. The 8.0 height matches the limit in sweep.
            stretch(from, g.c - g.h, 2 * j, 8.0f, false);
            if (g.low)
                stretch(g.c - g.h, g.c + g.h, 2 * j + 1, 2.2f, true);
            from = g.c + g.h;
            ++j;
        }
        stretch(from, 30.0f, 8, 8.0f, false);

        if (moving)
            continue;
        static constexpr float kYaw[] = {kPi / 2.0f, -kPi / 2.0f, 0.0f, kPi};
        static constexpr float kMarks[4][3][2] = {
            {{-25.0f, -18.0f}, {-25.0f, 0.0f}, {-25.0f, 18.0f}},
            {{25.0f, -18.0f}, {25.0f, 0.0f}, {25.0f, 18.0f}},
            {{-18.0f, -25.0f}, {0.0f, -25.0f}, {18.0f, -25.0f}},
            {{-18.0f, 25.0f}, {0.0f, 25.0f}, {18.0f, 25.0f}},
        };
        const std::uint8_t dir = w.dir % kDirections;
        for (std::uint32_t m = 0; m < 3; ++m) {
            Prop& p = props.add((40 + m) * 65536 + q, shape::streak,
                                {kMarks[dir][m][0], 0.14f, kMarks[dir][m][1]}, {2.4f, 0.05f, 2.4f});
            p.yaw = kYaw[dir];
            p.color = kPink;
            p.emissive = 1.0f + 2.0f * charge;
        }
    }
}

}  // namespace kovali_gameplay::show::crushers

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::crushers::State>::check(const State& s) {
    for (const auto& w : s.walls) {
        // For a dir of 4 or more the helpers would disagree: 4 wraps to travel along +x, while
        // across() would also return x. Such a state is reported here.
        if (w.dir >= kovali_gameplay::show::crushers::kDirections)
            return fmt::format("wall direction {}", w.dir);
    }
    return std::nullopt;
}
