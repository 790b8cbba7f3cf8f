/*
 * Runs a survival game in which beams and curtains sweep a square deck while its edge closes in.
 * Each tick may launch a pattern of walls, tests bodies against the walls and then the edge, and
 * drops walls that have left. Hits and falls both spend from the lives map and set shield_until,
 * which the collision loop reads to skip a body. Wall positions are computed from the clock, not
 * stored, so hint, banner and scene derive the same geometry from the walls list without changing
 * state. Random choices depend on seed and the draws counter, which has to move past every index
 * used.
 */
#include "kovali/gameplay/show/laser_grid.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::laser_grid {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirst = 1500;
constexpr std::uint64_t kHitShield = 1200;
constexpr std::uint64_t kFallShield = 1800;
// The edge starts to move and to hurt at this clock value; banner and scene announce it from
// 36000, four seconds earlier.
constexpr std::uint64_t kPerimeterFrom = 40000;
// Lies outside the pattern numbers 0 to 10, so the first launch is never taken for a repeat.
constexpr std::uint8_t kNone = 255;
constexpr float kDiagonal = 0.70710677f;
constexpr float kJump = 1.1f;  // the height that clears a low beam

// The order matters: launch draws straight directions from 0 to 3 and diagonals from 4 to 7, and
// it reverses a straight one with dir ^ 1, which needs opposites to sit in pairs 0/1 and 2/3. Each
// heading has unit length, so frame and deck_point undo each other.
constexpr std::array<std::array<float, 2>, kDirections> kHeadings = {{
    {1.0f, 0.0f},
    {-1.0f, 0.0f},
    {0.0f, 1.0f},
    {0.0f, -1.0f},
    {kDiagonal, kDiagonal},
    {-kDiagonal, kDiagonal},
    {-kDiagonal, -kDiagonal},
    {kDiagonal, -kDiagonal},
}};

// How far from 40 s a clock (shifted by `ahead` ms) has shrunk the perimeter, 0..1.
float shrink(std::uint64_t clock, std::int64_t ahead) {
    // The cap at 2^62 keeps a huge clock positive after the cast. Signed arithmetic lets a clock
    // below 40000 go negative here, which the clamp then turns into 0.
    const std::int64_t c = saturating_add(
        static_cast<std::int64_t>(std::min<std::uint64_t>(clock, 1ull << 62)), ahead);
    return std::clamp(static_cast<float>(c - static_cast<std::int64_t>(kPerimeterFrom)) / 22000.0f,
                      0.0f, 1.0f);
}

// Half-width of the permitted square: 30 up to 40000, 25 at 51000 (shrink is 11000 / 22000 = 0.5)
// and 20 from 62000 on.
float bound(std::uint64_t clock) {
    return 30.0f - 10.0f * shrink(clock, 0);
}

// A deck position seen from a wall: u is measured along its direction of travel, v along its
// length.
struct Frame {
    float u;
    float v;
};

// Rotates deck coordinates into the wall's own. With heading {0, 1}, the point x = 3, z = 5
// becomes u = 5, v = -3.
Frame frame(const std::array<float, 2>& d, float x, float z) {
    return {x * d[0] + z * d[1], z * d[0] - x * d[1]};
}

// Inverse of frame, with a height added: heading {0, 1}, u = 5, v = -3 gives back x = 3, z = 5.
Vec3 deck_point(const std::array<float, 2>& d, float u, float v, float y) {
    return {u * d[0] - v * d[1], y, u * d[1] + v * d[0]};
}

}  // namespace

std::array<float, 2> Wall::heading() const {
    return kHeadings[dir % kDirections];
}

// Position of the wall on the u axis. The saturating subtraction holds it at the start line until
// go; a straight wall at speed 12 is at -31 + 12 = -19 one second later.
float Wall::along(std::uint64_t t) const {
    const float start = diagonal() ? -30.0f : -31.0f;
    return start + static_cast<float>(saturating_sub(t, go)) * speed / 1000.0f;
}

float Wall::half_length(std::uint64_t t) const {
    if (!diagonal())
        return 30.0f;
    return std::max(42.426407f - std::fabs(along(t)), 0.0f);
}

bool Wall::on_deck(std::uint64_t t) const {
    return along(t) <= (diagonal() ? 42.0f : 31.0f);
}

// Slots holding 98 or more count as unused, so the result can be shorter than the array or empty,
// and callers must handle both. The stored order is kept, which need not be ascending.
std::vector<float> Wall::gap_list() const {
    std::vector<float> out;
    for (float g : gaps) {
        if (g < 98.0f)
            out.push_back(g);
    }
    return out;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next = kFirst;
    s.last = kNone;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 9.0f);
}

// A player without an entry still has all 3 lives; entries appear with the first hit or fall.
std::uint8_t State::lives_of(std::uint32_t id) const {
    const auto it = lives.find(id);
    return it == lives.end() ? 3 : it->second;
}

void State::push_wall(std::uint8_t kind, std::uint8_t dir, std::uint64_t t0, std::uint64_t go,
                      float speed, std::array<float, 2> gaps, float gap_half) {
    // Incremented before use, so the first wall is number 1. scene derives its prop ids from this
    // number.
    ++count;
    walls.push_back(Wall{count, kind, dir, t0, go, speed, gaps, gap_half});
}

void State::launch(World& world) {
    const std::uint64_t clock = world.t;
    // Progress through the show, 0 to 1, which scales the difficulty below. A zero duration takes
    // the first branch and so never reaches the division.
    const float v =
        clock >= world.duration
            ? 1.0f
            : std::min(static_cast<float>(clock) / static_cast<float>(world.duration), 1.0f);
    // The pause between launches falls from 4600 ms towards 2500 ms; halfway through it is 3550
    // ms.
    next = saturating_add_u64(clock, saturate_u64(4600.0f - 2100.0f * v));

    static constexpr std::uint8_t kEarly[] = {0, 1};
    static constexpr std::uint8_t kSecond[] = {0, 1, 2, 3, 4};
    static constexpr std::uint8_t kThird[] = {1, 2, 3, 5, 6, 7};
    static constexpr std::uint8_t kFourth[] = {3, 5, 6, 7, 8, 9};
    // Pattern 10 is listed twice to give it two of the six slots.
    static constexpr std::uint8_t kLate[] = {6, 7, 8, 9, 10, 10};
    std::span<const std::uint8_t> list = kLate;
    if (clock < 15000)
        list = kEarly;
    else if (clock < 30000)
        list = kSecond;
    else if (clock < 45000)
        list = kThird;
    else if (clock < 60000)
        list = kFourth;

    std::uint64_t c = draws + 1;
    std::uint8_t pattern = list[kit::pick(seed, c, list.size())];
    // One redraw on a repeat makes the same pattern twice in a row rarer but not impossible, since
    // the second draw is not checked. The extra index moves c, and all later draws are counted
    // from it.
    if (pattern == last) {
        ++c;
        pattern = list[kit::pick(seed, c, list.size())];
    }
    last = pattern;

    auto u = [&](std::uint64_t k) { return kit::unit(seed, k); };
    const std::uint64_t w = saturate_u64(1700.0f - 700.0f * v);
    const float speed = 12.0f + 9.0f * v;
    const float half = 3.4f - 0.9f * v;
    // Gaps are placed for the deck size three seconds ahead, because the edge keeps moving while
    // the wall waits and crosses.
    const float r = 30.0f - 10.0f * shrink(clock, 3000);
    const auto dir1 = static_cast<std::uint8_t>(kit::pick(seed, c + 1, 4));
    const auto b = static_cast<std::uint8_t>(saturate_u64(u(c + 2) * 2.0f));
    // Picks a heading at right angles to dir1: 0 or 1 leads to 2 or 3, and 2 or 3 leads to 0 or 1.
    const auto dir2 = static_cast<std::uint8_t>(dir1 < 2 ? 2 + b : b);
    const auto diag = static_cast<std::uint8_t>(4 + kit::pick(seed, c + 3, 4));
    // Covers the indices c to c + 3 used so far. A case that draws more must raise this to its
    // last index, or the next launch would reuse those values; pair(k) consumes both k and k + 1.
    draws = c + 3;
    // One gap on each side of the middle, between 0.4 and 0.57 of r away: 12 to 17.1 for r = 30,
    // and 8 to 11.4 for r = 20.
    auto pair = [&](std::uint64_t k) {
        return std::array<float, 2>{-(0.4f + 0.17f * u(k)) * r, (0.4f + 0.17f * u(k + 1)) * r};
    };
    const std::array<float, 2> none{kNoGap, kNoGap};
    const std::uint64_t t = clock;
    auto at = [](std::uint64_t a, std::uint64_t b) { return saturating_add_u64(a, b); };
    auto low = [&](std::uint8_t dir, std::uint64_t t0, float s) {
        push_wall(kLowBeam, dir, t0, at(t0, w), s, none, 0.0f);
    };
    auto curtain = [&](std::uint8_t dir, std::uint64_t t0, std::array<float, 2> gaps) {
        push_wall(kCurtain, dir, t0, at(t0, w), speed, gaps, half);
    };

    switch (pattern) {
        case 0:
            low(dir1, t, speed);
            break;
        case 1:
            curtain(dir1, t, pair(c + 4));
            draws = c + 5;
            break;
        case 2:
            low(dir1, t, speed);
            low(dir1, at(t, 1250), speed);
            low(dir1, at(t, 2500), speed);
            break;
        case 3:
            curtain(dir1, t, pair(c + 4));
            low(dir2, at(t, 300), speed);
            draws = c + 5;
            break;
        // A single gap near the middle, at most 0.3 r off centre. The wall is slower, waits 700 ms
        // longer and has a wider opening, as there is no second gap to choose.
        case 4:
            push_wall(kCurtain, dir1, t, at(at(t, w), 700), 0.7f * speed,
                      {r * (0.6f * u(c + 4) - 0.3f), kNoGap}, half + 0.4f);
            draws = c + 4;
            break;
        case 5:
            low(diag, t, speed);
            break;
        case 6:
            curtain(dir1, t, pair(c + 4));
            curtain(dir2, at(t, 500), pair(c + 6));
            draws = c + 7;
            break;
        case 7:
            low(dir1, t, speed);
            // The opposite beam is slower, so the two cross about 2.5 units beyond the centre in
            // dir1's direction rather than on it.
            low(static_cast<std::uint8_t>(dir1 ^ 1), t, 0.85f * speed);
            break;
        case 8:
            push_wall(kGated, dir1, t, at(at(t, w), 300), 0.85f * speed, pair(c + 4), half + 0.5f);
            draws = c + 5;
            break;
        case 9:
            low(diag, t, speed);
            curtain(dir1, at(t, 400), pair(c + 4));
            draws = c + 5;
            break;
        default:
            curtain(dir1, t, pair(c + 4));
            curtain(dir2, at(t, 600), pair(c + 6));
            low(diag, at(t, 1200), speed);
            draws = c + 7;
            break;
    }
}

// Takes one life and starts the shield, then either pushes the player or, if that was the last
// life, eliminates them. The old count decides, so lives 2 means a push and lives 1 means out. The
// count stops at 0 instead of wrapping.
void State::hit(World& world, std::uint32_t id, Vec3 push, std::string_view reason) {
    const Pawn* pawn = world.pawn(id);
    const Vec3 p = pawn ? pawn->pos : Vec3{};
    const std::uint8_t old = lives_of(id);
    lives[id] = old > 0 ? static_cast<std::uint8_t>(old - 1) : 0;
    shield_until[id] = saturating_add_u64(world.t, kHitShield);
    world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 2.0f, kRed);
    if (old > 1)
        world.push(id, push);
    else
        world.eliminate(id, reason);
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    // No wall is launched in the last 3500 ms of the show.
    if (saturating_add_u64(clock, 3500) < world.duration && clock >= next)
        launch(world);

    for (const auto& [id, p] : world.bodies()) {
        // A shielded body skips the wall test and the edge test alike.
        if (const auto it = shield_until.find(id); it != shield_until.end() && clock < it->second)
            continue;
        bool struck = false;
        for (const Wall& wall : walls) {
            if (clock < wall.go || !wall.on_deck(clock))
                continue;
            const auto d = wall.heading();
            const auto [u, v] = frame(d, p.x, p.z);
            const float s = wall.along(clock);
            const float half = wall.diagonal() ? wall.half_length(clock) + 0.4f : 30.4f;
            // The contact depth grows by half the distance the wall covers in a tick, so a fast
            // wall cannot step over a body standing still. At speed 20 and dt 50 the step is 1 and
            // the reach is 0.45 + 0.5 = 0.95 on either side.
            if (!(std::fabs(u - s) <
                      0.45f + 0.5f * wall.speed * static_cast<float>(world.dt) / 1000.0f &&
                  std::fabs(v) < half))
                continue;
            bool safe = false;
            if (wall.kind == kLowBeam) {
                safe = p.y >= kJump;
            } else {
                for (float g : wall.gap_list()) {
                    // The usable opening is 0.3 narrower on each side than the drawn one: a
                    // gap_half of 3.4 protects up to 3.1 from its middle.
                    if (std::fabs(v - g) < wall.gap_half - 0.3f)
                        safe = true;
                }
                // A gated curtain needs both at once, the right place and enough height.
                safe = safe && (wall.kind != kGated || p.y >= kJump);
            }
            if (!safe) {
                hit(world, id, {7.0f * d[0], 8.5f, 7.0f * d[1]}, "LASERS");
                struck = true;
                break;
            }
        }
        // A body hit by a wall this tick is not also charged for the edge, so one tick costs at
        // most one life here.
        if (struck || clock < kPerimeterFrom)
            continue;
        const float b = bound(clock);
        if ((std::fabs(p.x) > b || std::fabs(p.z) > b) && p.y < 3.0f) {
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            const Vec3 push = r < 0.0001f ? Vec3{0.0f, 6.0f, 0.0f}
                                          : Vec3{-15.0f * p.x / r, 6.0f, -15.0f * p.z / r};
            hit(world, id, push, "PERIMETER");
        }
    }

    // Removal comes one unit after on_deck turns false, so a wall has already stopped hitting and
    // being drawn. Waiting walls stay, as along holds them at the start.
    std::erase_if(
        walls, [clock](const Wall& w) { return w.along(clock) > (w.diagonal() ? 43.0f : 32.0f); });

    // True when the clock enters a new 200 ms slot: with dt 50, 400 qualifies (2 against 1) and
    // 450 does not (2 against 2). The first test also keeps clock - dt from wrapping below zero.
    if (clock < world.dt || clock / 200 != (clock - world.dt) / 200) {
        for (std::uint32_t id : world.live()) {
            std::string text = fmt::format("Lives {}/3", lives_of(id));
            if (const auto it = shield_until.find(id);
                it != shield_until.end() && clock < it->second)
                text += " \xc2\xb7 shielded";
            world.hint(id, std::move(text));
        }
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

// A fall costs a life even while the shield is up, since shield_until is not consulted. Survivors
// return at the centre, far from the edge, with a longer shield than after a hit.
void State::fell(World& world, std::uint32_t id) {
    const std::uint8_t old = lives_of(id);
    lives[id] = old > 0 ? static_cast<std::uint8_t>(old - 1) : 0;
    if (old <= 1) {
        world.eliminate(id, "FELL");
        return;
    }
    shield_until[id] = saturating_add_u64(world.t, kFallShield);
    world.respawn(id, {0.0f, 0.2f, 0.0f});
}

void State::timeout(World& world) {
    for (std::uint32_t id : world.live()) {
        const auto it = lives.find(id);
        // An untouched player gets 500, then 450 for two lives and 400 for one.
        world.set_score(id, it != lives.end() && it->second < 3 ? 350 + 50 * it->second : 500);
        world.finish(id);
    }
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    // Aims 3 units inside the edge as it will be 1.5 seconds from now.
    const float b = 27.0f - 10.0f * shrink(clock, 1500);
    const float x = pawn.pos.x;
    const float z = pawn.pos.z;
    bool low_cue = false;
    std::optional<Vec3> goal;
    bool goal_jump = false;
    float best = 0.0f;
    for (const Wall& wall : walls) {
        const auto d = wall.heading();
        const auto [u, v] = frame(d, x, z);
        const float h = u - wall.along(clock);
        if (h <= -0.6f)
            continue;
        // Seconds until the wall reaches the pawn: remaining wait plus travel. With 1000 ms to go,
        // 18 units and speed 12, that is 1 + 1.5 = 2.5.
        const float a = static_cast<float>(saturating_sub(wall.go, clock)) / 1000.0f +
                        std::max(h, 0.0f) / wall.speed;
        if (a > 4.5f)
            continue;
        const bool window = 0.1f <= a && a < 0.42f;
        if (wall.kind == kLowBeam) {
            low_cue = low_cue || window;
            continue;
        }
        const auto gaps = wall.gap_list();
        if (gaps.empty())
            continue;
        float g = gaps[0];
        for (float other : gaps) {
            if (std::fabs(other - v) < std::fabs(g - v))
                g = other;
        }
        // The wall arriving first sets the goal, and goal_jump is overwritten with it, so a later
        // gated curtain cannot trigger a jump. The goal keeps the pawn's own u, which sends it
        // sideways to the nearest gap and not towards the wall.
        if (!goal || a < best) {
            best = a;
            goal = deck_point(d, u, g, 0.0f);
            goal_jump = window && wall.kind == kGated;
        }
    }
    if (goal) {
        return {Vec3{std::clamp(goal->x, -b, b), 0.0f, std::clamp(goal->z, -b, b)},
                low_cue || goal_jump};
    }
    if (std::fabs(x) > b || std::fabs(z) > b || std::sqrt(x * x + z * z) > 12.0f)
        return {Vec3{}, low_cue};
    return {std::nullopt, low_cue};
}

std::string State::banner(std::uint64_t t) const {
    if (36000 <= t && t < 42500)
        return "PERIMETER CLOSING \xc2\xb7 move inside the amber line";
    std::size_t curtains = 0;
    std::size_t beams = 0;
    bool gated = false;
    for (const Wall& w : walls) {
        // Later walls of a pattern are already in the list, but are left out until their own t0.
        if (t < w.t0 || !(w.along(t) < (w.diagonal() ? 42.0f : 31.0f)))
            continue;
        if (w.kind == kLowBeam)
            ++beams;
        if (w.kind == kCurtain || w.kind == kGated)
            ++curtains;
        gated = gated || w.kind == kGated;
    }
    if (gated)
        return "Gated curtain \xc2\xb7 reach the gap and jump through";
    if (curtains >= 2)
        return "Crossing curtains \xc2\xb7 line up both gaps";
    if (curtains == 1)
        return beams == 0 ? "Curtain inbound \xc2\xb7 run to a green gap"
                          : "Curtain and low beam \xc2\xb7 reach the gap, then jump";
    if (beams >= 2)
        return fmt::format("{} low beams \xc2\xb7 time the jumps", beams);
    if (beams == 1)
        return "Low beam \xc2\xb7 jump it";
    return "Watch the rim";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (const Wall& w : walls) {
        if (t < w.t0 || !w.on_deck(t))
            continue;
        const float hl = w.half_length(t);
        if (w.diagonal() && hl < 0.5f)
            continue;
        const bool moving = t >= w.go;
        float emissive = 3.0f;
        float alpha = 1.0f;
        if (!moving) {
            emissive = 1.0f;
            // During the last 400 ms before go the wall flickers, switching every 80 ms.
            alpha = w.go - t <= 400 && (t / 80) % 2 == 0 ? 0.45f : 0.28f;
        }
        const auto d = w.heading();
        const float s = w.along(t);
        // Ids stay fixed for the life of a wall and repeat after 40 walls. The highest base is
        // 0x280000, below the 0x3C0000 used for the edge.
        const std::uint32_t base = ((w.n % 40) + 1) * 65536;
        std::uint32_t k = 0;
        auto beam = [&](float v0, float y0, float v1, float y1, float r, std::uint32_t color) {
            Prop& p = props.beam(base + k, deck_point(d, s, v0, y0), deck_point(d, s, v1, y1), r);
            p.color = color;
            p.emissive = emissive;
            p.alpha = alpha;
            ++k;
        };
        if (w.kind == kLowBeam) {
            beam(-hl, 0.8f, hl, 0.8f, 0.17f, kRed);
            beam(-hl, 0.3f, hl, 0.3f, 0.08f, kRed);
            continue;
        }
        auto gaps = w.gap_list();
        std::sort(gaps.begin(), gaps.end(), total_less);
        const float gh = w.gap_half;
        auto segment = [&](float from, float to) {
            if (!(to - from > 0.3f))
                return;
            for (float y : {0.6f, 1.9f, 3.2f, 4.5f, 5.8f, 7.1f})
                beam(from, y, to, y, 0.13f, kPink);
        };
        // Walks from one end to the other and leaves the gaps open, which is why they were sorted.
        // With hl 30, gaps -12 and 15 and gh 3, the segments are -30 to -15, -9 to 12 and 18 to
        // 30.
        float m = -hl;
        for (float g : gaps) {
            segment(m, std::min(g - gh, hl));
            m = g + gh;
        }
        segment(m, hl);
        std::uint32_t ring = 0;
        for (float g : gaps) {
            beam(g - gh, 0.0f, g - gh, 7.4f, 0.1f, kGreen);
            beam(g + gh, 0.0f, g + gh, 7.4f, 0.1f, kGreen);
            if (w.kind == kGated)
                beam(g - gh, 0.8f, g + gh, 0.8f, 0.17f, kRed);
            const Vec3 c = deck_point(d, s, g, 0.0f);
            // The offset of 100 clears the beams: two gaps make at most 18 segment beams and 6 gap
            // beams.
            Prop& p = props.ring(base + 100 + ring, c.x, c.z, 0.0f, gh);
            p.color = kGreen;
            p.emissive = moving ? 2.0f : 1.0f;
            p.alpha = moving ? 0.9f : 0.4f;
            ++ring;
        }
    }
    if (t >= 36000) {
        const float b = bound(t);
        const bool closing = t >= kPerimeterFrom;
        const Vec3 corners[] = {{-b, 0, -b}, {b, 0, -b}, {b, 0, b}, {-b, 0, b}};
        std::uint32_t level = 0;
        for (float y : {0.7f, 2.2f}) {
            for (std::uint32_t e = 0; e < 4; ++e) {
                Vec3 from = corners[e];
                Vec3 to = corners[(e + 1) % 4];
                from.y = y;
                to.y = y;
                Prop& p = props.beam(0x3C0000 + 4 * level + e, from, to, 0.12f);
                p.color = kAmber;
                p.emissive = closing ? 2.5f : 1.0f;
                p.alpha = closing ? 1.0f : 0.3f;
            }
            ++level;
        }
    }
}

}  // namespace kovali_gameplay::show::laser_grid

// Reports the first wall whose direction is out of range; no value means the state passes.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::laser_grid::State>::check(const State& s) {
    for (const auto& w : s.walls) {
        if (w.dir >= kovali_gameplay::show::laser_grid::kDirections)
            return fmt::format("wall direction {}", w.dir);
    }
    return std::nullopt;
}
