/*
 * Runs a round in which bombers cross a square deck of ten by ten cells along lit lanes while its
 * outer rings fall away. State::tick calls salvo when next is due, and salvo picks a pattern and
 * lists its flights through add. tick then drops the bombs whose time has come, removes finished
 * runs and writes hints and scores. A Run holds its timing and lane, and its methods derive bomber
 * position and bomb times from those, so hits, guidance and drawing follow one schedule. rings
 * gives the size of the deck, but its collapse times are also written out elsewhere.
 */
#include "kovali/gameplay/show/airstrike.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::airstrike {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirst = 2200;
constexpr std::uint64_t kDedup = 1600;
// Longer than kBurst, so a run stays listed until the burst of its last bomb has been drawn.
constexpr std::uint64_t kLinger = 600;
constexpr std::uint64_t kBurst = 450;
// Distance from the lane centre that kills; from there to kKnock a pawn is pushed. A lane reaches
// 3 m to either side, so the push extends 0.2 m into its neighbours.
constexpr float kKill = 1.9f;
constexpr float kKnock = 3.2f;
constexpr float kHigh = 4.5f;

// Centre of cell i along either axis: ten cells of 6 m span -30 to 30, so cell 0 is at -27 and
// cell 9 at 27.
float cell(std::uint64_t i) {
    return 6.0f * static_cast<float>(i) - 27.0f;
}

// The lane range of new salvos at clock: narrower as the rings fall.
std::uint64_t low_lane(std::uint64_t clock) {
    return clock >= 50500 ? 2 : clock >= 30500 ? 1 : 0;
}

// Finds the lane that holds coordinate q and clamps it to lo..hi: 12 gives lane 7, which spans 12
// to 18. Negative values are raised to 0 before the unsigned conversion.
std::uint64_t lane_of(float q, std::uint64_t lo, std::uint64_t hi) {
    return std::clamp(saturate_u64(std::max((q + 30.0f) / 6.0f, 0.0f)), lo, hi);
}

bool even(std::uint64_t a, std::uint64_t b) {
    return (a + b) % 2 == 0;  // a - b even
}

float heading(const Run& r) {
    if (r.col)
        return r.rev ? kPi : 0.0f;
    return r.rev ? -kPi / 2.0f : kPi / 2.0f;
}

// The deck point at travel coordinate q (already mirrored) on the run's lane.
Vec3 on_lane(const Run& r, float q, float y) {
    return r.col ? Vec3{r.centre(), y, q} : Vec3{q, y, r.centre()};
}

// A box half size with `length` along the run and `width` across it.
Vec3 lane_half(const Run& r, float length, float h, float width) {
    return r.col ? Vec3{width, h, length} : Vec3{length, h, width};
}

bool inside(Vec3 p, float b) {
    return std::fabs(p.x) < b && std::fabs(p.z) < b;
}

// A pawn's place relative to a run: along it from the entry side, and off the lane centre.
struct Offset {
    float along;
    float across;
};

Offset offset(const Run& r, Vec3 p) {
    return r.col ? Offset{r.mirrored(p.z), p.x - r.centre()}
                 : Offset{r.mirrored(p.x), p.z - r.centre()};
}

}  // namespace

float Run::centre() const {
    return 6.0f * static_cast<float>(lane) - 27.0f;
}

// Travel coordinate before mirroring: -30 until go, then rising to 30 at crossed.
float Run::bomber(std::uint64_t t) const {
    return static_cast<float>(saturating_sub(t, go)) * v / 1000.0f - 30.0f;
}

// The bomb for cell i falls as the bomber passes the cell's centre, 6 * i + 3 metres from the
// entry edge. At 40 m/s, cell 2 is hit 375 ms after go.
std::uint64_t Run::bomb_time(std::uint64_t i) const {
    return saturating_add_u64(go, saturate_u64(static_cast<float>(6 * i + 3) / v * 1000.0f));
}

std::uint64_t Run::crossed() const {
    return saturating_add_u64(go, saturate_u64(60000.0f / v));
}

// Number of outer rings already gone. The same times appear in tick, banner and scene, which must
// follow a change here.
std::uint32_t rings(std::uint64_t t) {
    return t >= 56000 ? 2 : t >= 36000 ? 1 : 0;
}

float standing(std::uint64_t t) {
    return 30.0f - 6.0f * static_cast<float>(rings(t));
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next = kFirst;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 9.0f);
}

// Drops a run if one on the same axis and lane enters within 1.6 s of it, so patterns may name a
// lane twice. count rises only for accepted runs and becomes the run number behind the prop ids.
void State::add(bool col, std::uint64_t lane, std::uint64_t t0, std::uint64_t go, bool rev,
                float v) {
    const bool close = std::any_of(runs.begin(), runs.end(), [&](const Run& r) {
        const std::uint64_t gap = r.go > go ? r.go - go : go - r.go;
        return r.col == col && r.lane == lane && gap < kDedup;
    });
    if (close)
        return;
    ++count;
    runs.push_back(Run{count, col, static_cast<std::uint8_t>(lane), rev, t0, go, v});
}

void State::salvo(World& world) {
    // Progress through the round from 0 to 1; the first branch also keeps a zero duration out of
    // the division.
    const std::uint64_t t = world.t;
    const float big_v =
        t >= world.duration
            ? 1.0f
            : std::min(static_cast<float>(t) / static_cast<float>(world.duration), 1.0f);
    const std::uint32_t w = ++wave;
    // Draws are keyed by wave and k, not by the order of calls, so a new draw needs an unused k.
    // Keeping k below 97 stops waves from sharing keys.
    auto draw = [&](std::uint64_t k) { return kit::unit(seed, 97ull * w + k); };
    auto index = [&](std::uint64_t n, std::uint64_t k) {
        return kit::pick(seed, 97ull * w + k, n);
    };
    auto rev = [&](std::uint64_t k) { return draw(k) < 0.5f; };
    auto at = [](std::uint64_t a, std::uint64_t b) { return saturating_add_u64(a, b); };
    // Pace rises with progress: halfway, the warning lasts 1900 ms, the basic gap between waves is
    // 2900 ms and bombers fly at 41 m/s.
    const std::uint64_t warn = saturate_u64(2500.0f - 1200.0f * big_v);
    const std::uint64_t interval = saturate_u64(3600.0f - 1400.0f * big_v);
    const float speed = 34.0f + 14.0f * big_v;

    const std::uint64_t lo = low_lane(t);
    const std::uint64_t hi = 9 - lo;
    const auto bodies = world.bodies();
    float x = 0.0f;
    float z = 0.0f;
    if (bodies.empty()) {
        x = 40.0f * draw(3) - 20.0f;
        z = 40.0f * draw(4) - 20.0f;
    } else {
        // Cycles through the bodies from wave to wave, so the aim doesn't stay on one pawn while
        // others are in play.
        const Vec3 p = bodies[w % bodies.size()].second;
        x = p.x;
        z = p.z;
    }
    const std::uint64_t lx = lane_of(x, lo, hi);
    const std::uint64_t lz = lane_of(z, lo, hi);
    const bool col = draw(1) < 0.5f;
    const std::uint64_t l = col ? lx : lz;

    // Repeats in these lists act as weights: pattern 0 holds two of the three early places.
    static constexpr std::uint8_t kEarly[] = {0, 0, 1};
    static constexpr std::uint8_t kSecond[] = {1, 2, 3, 2};
    static constexpr std::uint8_t kThird[] = {2, 3, 4, 5};
    static constexpr std::uint8_t kLate[] = {3, 4, 5, 6, 7};
    std::span<const std::uint8_t> list = kLate;
    if (t < 12000)
        list = kEarly;
    else if (t < 30000)
        list = kSecond;
    else if (t < 50000)
        list = kThird;
    const std::uint8_t pattern = list[index(list.size(), 2)];
    auto spare = [&](std::uint64_t k) { return lo + index(hi - lo + 1, k); };

    std::uint64_t after = at(t, interval);
    switch (pattern) {
        case 0:
            add(col, l, t, at(t, warn), rev(20), speed);
            if (w >= 3)
                add(!col, spare(40), at(t, 500), at(t, warn + 500), rev(21), speed);
            break;
        case 1:
            add(false, lz, t, at(t, warn), rev(20), speed);
            add(true, lx, at(t, 250), at(t, warn + 250), rev(21), speed);
            break;
        case 2: {
            // First of three adjacent lanes around l, shifted inward at the edges. With lo 0, l of
            // 4 gives lanes 3 to 5 and l of 9 gives 7 to 9.
            const std::uint64_t s = l <= lo ? lo : std::min(l, 8 - lo) - 1;
            const bool r = rev(20);
            for (std::uint64_t k = 0; k < 3; ++k) {
                const std::uint64_t t0 = at(t, 120 * k);
                add(col, s + k, t0, at(t0, warn), r, speed);
            }
            break;
        }
        case 3:
            add(false, lz, t, at(t, warn), rev(20), speed);
            add(true, lx, at(t, 200), at(t, warn + 200), rev(21), speed);
            // A spare lane may equal the target lane; add then drops the repeat.
            add(false, spare(40), at(t, 500), at(t, warn + 500), rev(22), speed);
            add(true, spare(41), at(t, 700), at(t, warn + 700), rev(23), speed);
            break;
        case 4:
            // Lanes of l's parity are two apart, so b & 2 flips from one to the next and
            // neighbouring bombers fly in opposite directions.
            for (std::uint64_t b = lo; b <= hi; ++b) {
                if (even(b, l))
                    add(col, b, t, at(t, warn + 200), (b & 2) == 0, speed);
            }
            break;
        case 5: {
            std::vector<std::uint64_t> dark;
            // The lane that stays dark is taken 2 to 4 lanes from the target, so reaching it takes
            // a move but not a run across the deck.
            for (std::uint64_t b = lo; b <= hi; ++b) {
                const std::uint64_t d = b > l ? b - l : l - b;
                if (2 <= d && d <= 4)
                    dark.push_back(b);
            }
            const std::uint64_t k =
                dark.empty() ? (l == lo ? hi : lo) : dark[index(dark.size(), 5)];
            // Lanes light from the outside in, those beside the dark one last. With lanes 0 to 9
            // and k at 4, m is 5: lane 9 lights at once, lanes 3 and 5 after 880 ms.
            const std::uint64_t m = std::max(k - lo, hi - k);
            for (std::uint64_t b = lo; b <= hi; ++b) {
                if (b == k)
                    continue;
                const std::uint64_t d = b > k ? b - k : k - b;
                const std::uint64_t t0 = at(t, 220 * (m - d));
                add(col, b, t0, at(t0, warn + 700), b % 2 == 0, speed);
            }
            after = at(after, 1500);
            break;
        }
        case 6:
            // Rows and columns of one parity leave a quarter of the cells dark, where both miss.
            // Columns light 600 ms after the rows.
            for (std::uint64_t b = lo; b <= hi; ++b) {
                if (even(b, lz))
                    add(false, b, t, at(t, warn + 300), (b & 2) == 0, speed);
            }
            for (std::uint64_t b = lo; b <= hi; ++b) {
                if (even(b, lx))
                    add(true, b, at(t, 600), at(t, warn + 900), (b & 2) == 0, speed);
            }
            after = at(after, 1200);
            break;
        default: {
            const bool up = draw(23) >= 0.5f;
            const bool r = rev(20);
            // Lanes light one by one from one side. With ten lanes the last starts 3420 ms in, and
            // the next wave is put back by the same amount.
            for (std::uint64_t i = 0; i <= hi - lo; ++i) {
                const std::uint64_t lane = up ? lo + i : hi - i;
                const std::uint64_t t0 = at(t, 380 * i);
                add(col, lane, t0, at(t0, warn + 200), r, speed);
            }
            after = at(after, 380 * (hi - lo));
            break;
        }
    }
    next = after;
    kind = pattern;
}

void State::bomb(World& world, const Run& run, std::uint64_t i) {
    const float b = standing(world.t);
    const Vec3 point = on_lane(run, run.mirrored(cell(i)), 0.8f);
    // The lane's blast effect is drawn for every second cell and where the deck still stands; the
    // hit test below doesn't depend on it.
    if (i % 2 == 0 && inside(point, b))
        world.fx(FxKind::blast, point, 4.2f, kAmber);
    for (const auto& [id, p] : world.bodies()) {
        const auto [along, across] = offset(run, p);
        const float d = along - cell(i);
        // The half-open range lets neighbouring cells meet without overlap, so a pawn on the
        // border belongs to one of them. Above 4.5 m it is missed.
        if (!(-3.0f <= d && d < 3.0f && std::fabs(across) < kKnock && p.y <= kHigh))
            continue;
        if (std::fabs(across) < kKill) {
            world.fx(FxKind::blast, {p.x, p.y + 0.8f, p.z}, 3.0f, kRed);
            world.eliminate(id, "AIRSTRIKE");
            continue;
        }
        const Pawn* pawn = world.pawn(id);
        if (!pawn || pawn->out != 0)
            continue;
        // Pushes away from the lane centre, across the line of flight, with a lift of 7.
        const float side = across < 0.0f ? -14.0f : 14.0f;
        world.push(id, run.col ? Vec3{side, 7.0f, 0.0f} : Vec3{0.0f, 7.0f, side});
        world.fx(FxKind::shock, {p.x, 0.1f, p.z}, 3.0f, kAmber);
    }
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    if (clock >= next)
        salvo(world);

    const std::uint64_t prev = saturating_sub(clock, world.dt);
    const std::vector<Run> now = runs;
    for (const Run& run : now) {
        for (std::uint64_t i = 0; i < kBombs; ++i) {
            const std::uint64_t tb = run.bomb_time(i);
            // A bomb falls in the tick whose window, after prev and up to clock, holds its time,
            // so it isn't dropped twice. With ticks at 10000 and 10050, one due at 10012 falls in
            // the second.
            if (prev < tb && tb <= clock)
                bomb(world, run, i);
        }
    }
    std::erase_if(
        runs, [clock](const Run& r) { return clock >= saturating_add_u64(r.crossed(), kLinger); });

    const auto standing_pawns = static_cast<std::size_t>(std::count_if(
        world.pawns.begin(), world.pawns.end(), [](const Pawn& p) { return p.out == 0; }));
    // The 4.5 s before a ring goes; next_deck is the half width that will remain. This hint takes
    // precedence over the strike hint.
    const bool falling = (31500 <= clock && clock < 36000) || (51500 <= clock && clock < 56000);
    const float next_deck = clock < 51500 ? 24.0f : 18.0f;
    for (const auto& [id, p] : world.bodies()) {
        if (falling && std::max(std::fabs(p.x), std::fabs(p.z)) > next_deck) {
            world.hint(id, "Perimeter falling \xc2\xb7 move inside");
            continue;
        }
        // A lane counts until the bomber is 3 m past the pawn. Runs are listed before their
        // warning starts, hence the test on t0.
        const bool lit = std::any_of(runs.begin(), runs.end(), [&](const Run& r) {
            const auto [along, across] = offset(r, p);
            return r.t0 <= clock && std::fabs(across) < kKnock && along + 3.0f > r.bomber(clock);
        });
        world.hint(id, lit ? std::string("STRIKE LANE \xc2\xb7 get out")
                           : fmt::format("Clear \xc2\xb7 {} standing", standing_pawns));
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

// Rates the cells that will still stand in 6 s by distance, by closeness to a home spot and by
// bombs due there, and returns the cheapest.
Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const std::uint64_t m = rings(saturating_add_u64(clock, 6000));
    // Homes of successive ids lie 5/16 of a turn apart, giving 16 directions before they repeat,
    // so pawns spread out. On the full deck the radius is 13.5 m.
    const float a = ((static_cast<float>(pawn.id) * kTwoPi) * 0.0625f) * 5.0f;
    const float r = 0.45f * (30.0f - 6.0f * static_cast<float>(m));
    const Vec3 home{r * std::cos(a), 0.0f, r * std::sin(a)};
    // Ids notice runs with different delays, 0 to 800 ms. For id 1, 7 % 5 is 2, so runs lit within
    // the last 400 ms are ignored.
    const std::uint64_t tref = saturating_sub(clock, 200 * ((7ull * pawn.id) % 5));
    std::optional<Vec3> best;
    float best_cost = 0.0f;
    for (std::uint64_t i = m; i <= 9 - m; ++i) {
        for (std::uint64_t j = m; j <= 9 - m; ++j) {
            const Vec3 c{cell(j), 0.0f, cell(i)};
            const float d = ground_distance(pawn.pos, c);
            // Assumes 12 m/s, so a cell 24 m away is reached in 2 s.
            const std::uint64_t arrival =
                saturating_add_u64(clock, saturate_u64(d / 12.0f * 1000.0f));
            float cost = d + 0.15f * ground_distance(c, home);
            std::optional<std::uint64_t> first;
            for (const Run& run : runs) {
                if (run.t0 > tref || run.lane != (run.col ? j : i))
                    continue;
                const std::uint64_t along = run.col ? i : j;
                // A reversed run meets the cells in opposite order, hence 9 - along. Bombs due 150
                // ms or more before arrival are ignored, and the earliest of the others is kept.
                const std::uint64_t tb = run.bomb_time(run.rev ? 9 - along : along);
                if (saturating_add_u64(tb, 150) > arrival && (!first || tb < *first))
                    first = tb;
            }
            if (first) {
                const std::uint64_t tb = *first;
                float f = 1.0f;
                if (tb <= clock)
                    f = 0.0f;
                else if (tb - clock < 4000)
                    f = static_cast<float>(tb - clock) / 4000.0f;
                // A bomb 4 s or more away adds 60, one due now adds 100, and one due in a second
                // adds 90.
                cost += 60.0f + 40.0f * (1.0f - f);
            }
            if (!best || cost < best_cost) {
                best = c;
                best_cost = cost;
            }
        }
    }
    return {best, false};
}

std::string State::banner(std::uint64_t t) const {
    if ((31500 <= t && t < 36000) || (51500 <= t && t < 56000))
        return "PERIMETER COLLAPSING \xc2\xb7 move inside";
    // kind stays set after its salvo is over, so its text needs a run that is lit or crossing at
    // t.
    const bool active = std::any_of(runs.begin(), runs.end(),
                                    [t](const Run& r) { return r.t0 <= t && t < r.crossed(); });
    if (!active)
        return "Watch the lanes";
    switch (kind) {
        case 0:
            return "Strike inbound \xc2\xb7 clear the lit lane";
        case 1:
        case 3:
            return "Cross strike \xc2\xb7 leave both lanes";
        case 2:
            return "Wide run \xc2\xb7 three lanes abreast";
        case 4:
            return "Comb run \xc2\xb7 stand between the lanes";
        case 5:
            return "CARPET \xc2\xb7 one lane stays dark";
        case 6:
            return "Checkerboard \xc2\xb7 find a dark cell";
        case 7:
            return "ROLLING CARPET \xc2\xb7 cross behind the bombs";
        default:
            return "Watch the lanes";  // a pattern this build does not know
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Prop& core = props.add(0x10000, shape::box, {0.0f, -0.6f, 0.0f}, {18.0f, 0.6f, 18.0f});
    core.solid = true;

    const struct {
        std::uint32_t r;
        std::uint64_t c;
        float e;
    } kRings[] = {{0, 36000, 30.0f}, {1, 56000, 24.0f}};
    for (const auto& ring : kRings) {
        if (t >= ring.c + 900)
            continue;
        const float f = t > ring.c ? static_cast<float>(t - ring.c) / 900.0f : 0.0f;
        // Sinks with the square of time over 900 ms: at f of 0.5 it has dropped 6 m, to -6.6.
        const float y = -0.6f - 24.0f * f * f;
        const float e = ring.e;
        // Two strips span the full width and the other two stop 6 m short at either end, so the
        // corners don't overlap.
        const Vec3 strips[4][2] = {
            {{0.0f, y, e - 3.0f}, {e, 0.6f, 3.0f}},
            {{0.0f, y, -(e - 3.0f)}, {e, 0.6f, 3.0f}},
            {{e - 3.0f, y, 0.0f}, {3.0f, 0.6f, e - 6.0f}},
            {{-(e - 3.0f), y, 0.0f}, {3.0f, 0.6f, e - 6.0f}},
        };
        for (std::uint32_t k = 0; k < 4; ++k) {
            Prop& p = props.add(0x20000 + 4 * ring.r + k, shape::box, strips[k][0], strips[k][1]);
            // The strips are solid up to ring.c, the moment standing shrinks; the blink starts 4.5
            // s earlier, together with the hint in tick.
            if (t < ring.c - 4500) {
                p.solid = true;
                p.color = kCyan;
            } else if (t < ring.c) {
                p.solid = true;
                p.color = kRed;
                p.emissive = (t / 200) % 2 == 0 ? 2.5f : 0.5f;
            } else {
                p.color = kRed;
                p.emissive = 2.0f;
                p.alpha = 1.0f - f;
            }
        }
    }

    const float b = standing(t);
    for (const Run& run : runs) {
        if (t < run.t0)
            continue;
        // Folding the run number keeps a kind of prop inside its block of 65536 ids. Bursts need
        // 16 ids per run and fold at 4000 instead, so their largest offset is 63993.
        const std::uint32_t j = run.n % 65536;
        const float yaw = heading(run);
        // Columns lie 2 cm above rows, so crossing lanes don't share a surface.
        const float strip_y = run.col ? 0.11f : 0.09f;
        const float lane_y = run.col ? 0.07f : 0.05f;
        auto craft = [&](float q, float y) {
            Prop& p = props.add(0xD0000 + j, shape::drone, on_lane(run, q, y), {1.7f, 1.7f, 1.7f});
            p.yaw = yaw;
            p.color = kRed;
            p.emissive = 3.0f;
        };
        const std::uint64_t end = run.crossed();
        if (t < run.go) {
            // Here t0 <= t < go, so the divisor is above zero.
            const float p = static_cast<float>(t - run.t0) / static_cast<float>(run.go - run.t0);
            Prop& lit = props.add(
                0xA0000 + j, shape::tile,
                run.col ? Vec3{run.centre(), 0.07f, 0.0f} : Vec3{0.0f, 0.05f, run.centre()},
                lane_half(run, b, 0.03f, 2.9f));
            lit.color = kRed;
            lit.emissive = run.go - t <= 400 && (t / 80) % 2 == 0 ? 2.5f : 0.4f + 1.1f * p;
            lit.alpha = 0.45f;
            // The strip grows from the entry edge across the deck with p. With b 30 and p 0.5 it
            // is centred on -15 with half length 15, covering -30 to 0.
            Prop& strip = props.add(0xB0000 + j, shape::tile,
                                    on_lane(run, run.mirrored(b * (p - 1.0f)), strip_y),
                                    lane_half(run, std::max(b * p, 0.05f), 0.03f, 1.9f));
            strip.color = kRed;
            strip.emissive = 2.0f;
            strip.alpha = 0.8f;
            const float marks[] = {4.0f - b, 0.0f, b - 4.0f};
            for (std::uint32_t k = 0; k < 3; ++k) {
                Prop& m =
                    props.add(0xC0000 + (4 * run.n) % 65536 + k, shape::streak,
                              on_lane(run, run.mirrored(marks[k]), 0.16f), {2.2f, 0.05f, 2.2f});
                m.yaw = yaw;
                m.color = kAmber;
                m.emissive = 1.5f + p;
            }
            // Metres still to fly before the deck edge. The craft appears within 50 m and descends
            // to height 9 at go, where the crossing branch takes over.
            const float d = static_cast<float>(run.go - t) * run.v / 1000.0f;
            if (d < 50.0f)
                craft(run.mirrored(-(30.0f + d)), 9.0f + 0.25f * d);
        } else if (t < end) {
            const float s = run.bomber(t);
            if (s < b - 0.1f) {
                // Lights the part still ahead of the bomber. With b 30 and s 0 it runs from 0 to
                // 30, so mid and half are 15; an s short of the standing deck is raised to -b.
                const float m = std::max(s, -b);
                const float mid = run.mirrored((b + m) / 2.0f);
                const float half = std::max((b - m) / 2.0f, 0.05f);
                Prop& lit = props.add(0xA0000 + j, shape::tile, on_lane(run, mid, lane_y),
                                      lane_half(run, half, 0.03f, 2.9f));
                lit.color = kRed;
                lit.emissive = 1.6f;
                lit.alpha = 0.9f;
                Prop& strip = props.add(0xB0000 + j, shape::tile, on_lane(run, mid, strip_y),
                                        lane_half(run, half, 0.03f, 1.9f));
                strip.color = kRed;
                strip.emissive = 3.0f;
                strip.alpha = 0.95f;
            }
            craft(run.mirrored(s), 9.0f);
            props.beam(0xE0000 + j, on_lane(run, run.mirrored(s), 8.4f),
                       on_lane(run, run.mirrored(s + 2.5f), 0.1f), 0.22f);
            Prop& trail = props.beam(0x100000 + j, on_lane(run, run.mirrored(s), 9.0f),
                                     on_lane(run, run.mirrored(s - 7.0f), 9.4f), 0.3f);
            trail.color = kAmber;
            trail.alpha = 0.4f;
        }
        // Stands outside the branches above because the last bomb falls 3 m before the far edge,
        // so its burst can outlast the crossing.
        for (std::uint64_t i = 0; i < kBombs; ++i) {
            const std::uint64_t tb = run.bomb_time(i);
            if (t < tb || t >= saturating_add_u64(tb, kBurst))
                continue;
            const Vec3 c = on_lane(run, run.mirrored(cell(i)), 0.9f);
            if (!inside(c, b))
                continue;
            props.burst(0xF0000 + 16 * (run.n % 4000) + static_cast<std::uint32_t>(i), c, 3.6f,
                        std::min(1.0f, static_cast<float>(t - tb) / 450.0f));
        }
    }
}

}  // namespace kovali_gameplay::show::airstrike
