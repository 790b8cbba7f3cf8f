/*
 * Runs a race over three beams, each higher than the last and joined by step pads, with a sideways
 * gust that returns at shrinking intervals. `tick` moves the gust along, then takes each body
 * through pad arrival, best distance, wind, sweepers and gates before it stores the run and
 * handles falls. The const methods `banner`, `hint` and `scene` read the same gust, `runs` and
 * `advance` that `tick` writes, and take the time as an argument. Sweeper positions are computed
 * from that time and never stored, so rules, guide and drawing agree when given the same clock.
 * The layout tables near the top feed all of them, so moving a gate or gap there changes play,
 * advice and picture together.
 */
#include "kovali/gameplay/show/vertigo.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::vertigo {
namespace {

using namespace kovali_gameplay::show::palette;

// The centre of the top surface, and in `r` the half-width along x. The half-depth along z is the
// same for all pads, `kPadDepth`.
struct Pad {
    float x, y, z, r;
};

// Start, span ends and landing pads, the step pads between spans, and the finish.
constexpr std::array<Pad, 8> kPads = {{{-7.0f, 0.0f, 27.25f, 3.0f},
                                       {-7.5f, 0.0f, -27.25f, 2.5f},
                                       {-3.5f, 3.0f, -27.25f, 1.5f},
                                       {0.0f, 6.0f, -27.25f, 2.0f},
                                       {0.0f, 6.0f, 27.25f, 2.0f},
                                       {3.5f, 9.0f, 27.25f, 1.5f},
                                       {7.0f, 12.0f, 27.25f, 2.0f},
                                       {7.0f, 12.0f, -27.25f, 2.5f}}};
// Matched to `kPads` by index, so both tables must keep the same order.
constexpr std::uint32_t kPadColours[8] = {kCyan,  kAmber, kCyan, kCyan,
                                          kAmber, kCyan,  kCyan, kGreen};
constexpr std::size_t kLanding[3] = {0, 1, 4};  // the pad a fall on each span returns to
constexpr std::size_t kFinish = 7;
// Half-depth along z. A pad centred at 27.25 reaches in to 24.5, where the beams begin, so there
// is no gap to jump between pad and beam.
constexpr float kPadDepth = 2.75f;

// A stretch of plank in along positions. Segments must be listed in ascending order, because
// `for_gaps` compares each one with its predecessor: 9 to 13 after 0 to 9 touches, while 26 after
// 21 leaves a 5 m gap.
struct Segment {
    float from, to;
    bool shelter;
};

// Period and offset are in milliseconds, speed in metres per second.
struct Sweeper {
    std::uint64_t period;
    float speed;
    std::uint64_t offset;
};

// `x` is the centre line, `y` the walking surface and `half` the half-width of the open planks.
// The members of type `std::span` own nothing and point at the constant tables below.
struct Span {
    float x, y, half;
    std::span<const Segment> segments;
    std::span<const float> gates;
    std::span<const Sweeper> sweepers;
    std::span<const float> stops;  // waypoints of the guide; 51 lies beyond the far end
};

constexpr Segment kSeg0[] = {{0, 9, false},   {9, 13, true},  {13, 21, false},
                             {26, 34, false}, {34, 38, true}, {38, 49, false}};
constexpr Segment kSeg1[] = {
    {0, 7, false}, {12, 16, true}, {16, 29, false}, {34, 38, true}, {38, 49, false}};
constexpr Segment kSeg2[] = {
    {0, 8, false}, {13, 20, false}, {20, 24, true}, {29, 36, false}, {41, 49, false}};
// Gates must be listed in ascending order, since `hint` stops at the first one in reach. Each
// stands on a plank and not over a gap, so it can be passed at ground level.
constexpr float kGates0[] = {17.0f, 43.0f};
constexpr float kGates1[] = {22.0f, 43.0f};
constexpr float kGates2[] = {16.5f, 32.5f, 45.0f};
constexpr Sweeper kSweep1[] = {{6000, 10.0f, 0}};
constexpr Sweeper kSweep2[] = {{7000, 12.0f, 0}, {7000, 12.0f, 3500}};
constexpr float kStops0[] = {11.0f, 36.0f, 51.0f};
constexpr float kStops1[] = {14.0f, 36.0f, 51.0f};
// 22 is the middle of the sheltered stretch. 14.3, 30.5 and 42.5 lie just past the gaps that end
// at 13, 29 and 41, so the guide aims each jump beyond the far edge.
constexpr float kStops2[] = {14.3f, 22.0f, 30.5f, 42.5f, 51.0f};

constexpr std::array<Span, 3> kSpans = {{
    {-7.0f, 0.0f, 0.8f, kSeg0, kGates0, {}, kStops0},
    {0.0f, 6.0f, 0.6f, kSeg1, kGates1, kSweep1, kStops1},
    {7.0f, 12.0f, 0.6f, kSeg2, kGates2, kSweep2, kStops2},
}};

// Times from here to `kClear` are in milliseconds.
constexpr std::uint64_t kBlow = 1000;
constexpr float kKnockSide = 18.0f;
constexpr std::uint64_t kStun = 600;
// Longer than `kStun`, so a player gets 300 ms to move again before another hit counts. `hint` has
// that 300 written in, so change the three together.
constexpr std::uint64_t kClear = 900;
constexpr float kRun = 12.0f;  // the guide's running speed, m/s

// The along position of z on span s: 0 at the span's starting end, 49 at its far end.
float along(std::size_t s, float z) {
    // Span 1 is run towards +z and the other two towards -z. On span 0, z = 13.5 gives 11, the
    // middle of its first shelter; on span 1 the same z gives 38.
    return s == 1 ? z + 24.5f : 24.5f - z;
}

float z_of(std::size_t s, float a) {
    return s == 1 ? a - 24.5f : 24.5f - a;
}

float sweeper_at(const Sweeper& w, std::uint64_t t) {
    // Reducing `t` before adding the offset keeps the sum small even for a huge clock.
    const std::uint64_t m = (t % w.period + w.offset) % w.period;
    // Starts at the far end and runs back towards the player. With period 6000 and speed 10 it
    // covers 60 m a cycle, so the result goes negative late in the cycle; callers treat values of
    // 0 or less as no sweeper.
    return kSpan - w.speed * static_cast<float>(m) / 1000.0f;
}

bool on_pad(const Pad& p, Vec3 q) {
    // The 2.95 is `kPadDepth` plus the same 0.2 of slack that x gets. The tight height test means
    // that passing well above or below a pad does not count as reaching it.
    return std::fabs(q.x - p.x) <= p.r + 0.2f && std::fabs(q.z - p.z) <= 2.95f &&
           std::fabs(q.y - p.y) < 0.4f;
}

Vec3 top_of(const Pad& p) {
    return {p.x, p.y, p.z};
}

// Each gap as (end of the segment before it, start of the one after).
template <class F>
void for_gaps(const Span& s, F&& f) {
    for (std::size_t j = 1; j < s.segments.size(); ++j) {
        // The 0.1 slack stops touching segments from being reported as a gap.
        if (s.segments[j].from > s.segments[j - 1].to + 0.1f)
            f(s.segments[j - 1].to, s.segments[j].from);
    }
}

}  // namespace

// Used both by `tick` to spare a body from the wind and by `hint` to judge where to wait, so the
// guide's idea of cover is the one the gust obeys. Height matters too: from 0.5 below the surface
// up to 3 above it.
bool sheltered(Vec3 p) {
    for (const Pad& pad : kPads) {
        const float dy = p.y - pad.y;
        if (std::fabs(p.x - pad.x) <= pad.r + 0.2f && std::fabs(p.z - pad.z) <= 2.95f &&
            -0.5f <= dy && dy < 3.0f)
            return true;
    }
    for (std::size_t s = 0; s < kSpans.size(); ++s) {
        const Span& span = kSpans[s];
        const float dy = p.y - span.y;
        if (!(std::fabs(p.x - span.x) <= 2.2f && -0.5f <= dy && dy < 3.0f))
            continue;
        const float a = along(s, p.z);
        for (const Segment& seg : span.segments) {
            if (seg.shelter && seg.from - 0.2f <= a && a <= seg.to + 0.2f)
                return true;
        }
    }
    return false;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    // Salts 81 and 41 are the 80 + n and 40 + n of `reschedule` for n = 1, so the first gust
    // belongs to the same seeded sequence as the later ones.
    const std::uint64_t j = saturate_u64(kit::unit(seed, 81) * 900.0f);
    s.gust = {1, 5374 + j, 6965 + j,
              static_cast<std::int8_t>(kit::unit(seed, 41) >= 0.5f ? 1 : -1)};
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    // Rows of four across the start pad: players 0 to 3 stand at x = -8.95, -7.65, -6.35 and
    // -5.05, and player 5 is second in the next row, at z = 27.15.
    return {(static_cast<float>(i % 4) - 1.5f) * 1.3f - 7.0f, 0.1f,
            static_cast<float>(i / 4) * 1.1f + 26.05f};
}

void State::reschedule(std::uint64_t t, std::uint64_t duration) {
    float f = 1.0f;
    // Testing for zero first, and dividing only while `t` is below `duration`, means a zero
    // duration never becomes a divisor.
    if (t == 0)
        f = 0.0f;
    else if (t < duration)
        f = std::min(1.0f, static_cast<float>(t) / static_cast<float>(duration));
    const std::uint32_t n = gust.n == UINT32_MAX ? gust.n : gust.n + 1;
    const std::uint64_t jitter = saturate_u64(kit::unit(seed, 80 + std::uint64_t{n}) * 900.0f);
    // The wait shrinks from 5500 to 3200 ms over the show and the warning from 1600 to 1000 ms.
    // Halfway through, f = 0.5 gives 4350 ms plus jitter, with 1300 ms of warning.
    gust.at =
        saturating_add_u64(saturating_add_u64(t, saturate_u64(5500.0f - 2300.0f * f)), jitter);
    gust.warn = saturating_sub(gust.at, saturate_u64(1600.0f - 600.0f * f));
    gust.dir = static_cast<std::int8_t>(kit::unit(seed, 40 + std::uint64_t{n}) >= 0.5f ? 1 : -1);
    gust.n = n;
}

// Spreads players over a 4 by 4 grid by id, at most 1.05 from the pad's centre in x and 1.35 in z,
// which fits the narrowest landing pad. Ids that differ by 16 share a place. The span is clamped,
// so a larger number cannot index past `kLanding`.
void State::put_back(World& world, std::uint32_t id, std::uint64_t span) const {
    const Pad& l = kPads[kLanding[std::min<std::uint64_t>(span, 2)]];
    world.respawn(id, {l.x + (static_cast<float>(id % 4) - 1.5f) * 0.7f, l.y + 0.1f,
                       l.z + (static_cast<float>((id / 4) % 4) - 1.5f) * 0.9f});
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    const std::uint64_t dt = world.dt;
    const std::uint64_t before = saturating_sub(t, dt);
    // True just in the tick that crosses the gust's start, so the shock effect is not repeated
    // while the wind blows.
    if (t >= gust.at && before < gust.at) {
        for (const Span& s : kSpans)
            world.fx(FxKind::shock, {s.x, s.y, 0.0f}, 9.0f, kWhite);
    }
    const bool blowing = gust.at <= t && t < saturating_add_u64(gust.at, kBlow);
    const std::int8_t dir = gust.dir;
    // Waits for the whole blow to end, because `reschedule` overwrites the start and direction
    // that the gust in progress is still using.
    if (t >= saturating_add_u64(gust.at, kBlow))
        reschedule(t, world.duration);

    for (const auto& [id, p] : world.bodies()) {
        Run run = runs.contains(id) ? runs[id] : Run{};
        std::uint64_t s = std::min<std::uint64_t>(run.span, 2);
        float b = run.best;
        std::uint64_t c = run.clear_at;

        // Tests just the pad that ends the current span, so a later pad reached out of turn does
        // not advance the run. The best distance is set to the start of the new span: 49 m per
        // span already crossed.
        if (s <= 1 && on_pad(kPads[s == 0 ? 1 : 4], p)) {
            world.fx(FxKind::spark, {p.x, p.y + 1.0f, p.z}, 2.2f, kAmber);
            ++s;
            b = kSpan * static_cast<float>(s);
        }
        // A finisher's run is stored here and the rest of the loop is skipped, so wind, gates and
        // the ordinary score update no longer touch that body while it stands on the finish pad.
        if (s == 2 && on_pad(kPads[kFinish], p)) {
            runs[id] = Run{2, kCourse, c};
            world.progress(id, 147, 147);
            world.hint(id, "Across");
            kit::finish_race(world, id);
            continue;
        }

        const Span& span = kSpans[s];
        const float dy = p.y - span.y;
        // Distance counts only near the current beam, and the clamp keeps the pads beyond its ends
        // from adding any. On span 1, z = 0 is 24.5 along, so best becomes 73.5. Taking the
        // maximum means turning back or falling loses nothing.
        if (std::fabs(p.x - span.x) < 3.0f && -1.0f <= dy && dy < 6.0f) {
            b = std::max(b, kSpan * static_cast<float>(s) + std::clamp(along(s, p.z), 0.0f, kSpan));
        }

        if (blowing && !sheltered(p)) {
            // Scaled by `dt`, so the pushes over a whole gust add up to about the same amount,
            // 29.75, at any tick length.
            world.push(
                id, {static_cast<float>(dir) * 8.5f * 3.5f * static_cast<float>(dt) / 1000.0f, 0.0f,
                     0.0f});
        }

        const Pawn* pawn = world.pawn(id);
        const float vz = pawn ? pawn->vel.z : 0.0f;
        // Checks all the spans, not just the current one, so a body on an earlier beam still meets
        // its hazards. Beams are 7 apart in x, so at most one can match.
        for (std::size_t k = 0; k < kSpans.size(); ++k) {
            const Span& h = kSpans[k];
            if (!(std::fabs(p.x - h.x) <= 2.6f) || t < c)
                continue;
            const float hy = p.y - h.y;
            const float a = along(k, p.z);
            // Half the distance covered in this tick plus 0.3, so a fast runner cannot skip over a
            // gate between two ticks. At 12 m/s and 50 ms it is 0.6.
            const float tol = std::fabs(vz) * static_cast<float>(dt) / 1000.0f * 0.5f + 0.3f;
            std::optional<float> up;
            // A body 1 m or more above the beam clears the sweeper, which is what the jump is for.
            if (-1.0f <= hy && hy < 1.0f && k != 0) {
                for (const Sweeper& w : h.sweepers) {
                    const float p1 = sweeper_at(w, t);
                    const float p0 = sweeper_at(w, before);
                    // Tests the stretch swept since the last tick, with 0.4 on either side, not
                    // just the present position. When a sweeper restarts at the far end, p1
                    // exceeds p0 and the tick is ignored; otherwise the jump back would read as a
                    // sweep along the whole beam.
                    if (p1 <= p0 && p1 > 0.0f && p0 > 0.0f && p1 - 0.4f < a && a < p0 + 0.4f) {
                        up = 4.0f;
                        break;
                    }
                }
            }
            // A body on the plank is below this band and passes under the gate; one that jumps
            // into the band is hit.
            if (!up && 1.0f < hy && hy < 6.2f &&
                std::any_of(h.gates.begin(), h.gates.end(),
                            [&](float g) { return std::fabs(a - g) <= tol; })) {
                up = 0.0f;
            }
            if (!up)
                continue;
            // Throws the body away from the centre line, towards +x when it is exactly on it.
            // Sweepers add a lift of 4, gates none.
            world.push(id, {p.x < h.x ? -kKnockSide : kKnockSide, *up, 0.0f});
            world.freeze(id, kStun);
            c = saturating_add_u64(t, kClear);
            world.fx(FxKind::zap, {p.x, p.y + 0.8f, p.z}, 1.8f, kRed);
        }

        runs[id] = Run{s, b, c};
        const auto [seen, fresh] = advance.try_emplace(id, Advance{b, t});
        // Compares with the best at the last recorded advance, so slow progress still adds up to 1
        // m and renews the time. `hint` uses that time to tell when a player has stalled.
        if (!fresh && b > seen->second.best + 1.0f)
            seen->second = Advance{b, t};

        // Measured from the landing pad and not the beam: on span 2 the pad is at 6, so the body
        // returns once it drops below 2.5. The run was stored above and keeps its best distance.
        if (kPads[kLanding[s]].y - p.y > 3.5f)
            put_back(world, id, s);

        world.set_score(id,
                        std::clamp<std::int64_t>(40 + saturate_i64(b * 260.0f / kCourse), 0, 500));
        world.progress(
            id, static_cast<std::uint32_t>(std::min<std::uint64_t>(saturate_u64(b), UINT32_MAX)),
            147);
        world.hint(id, fmt::format("Span {}/3 \xc2\xb7 {:.0f} m to go", s + 1,
                                   std::max(0.0f, kSpan * static_cast<float>(s) + kSpan - b)));
    }
}

void State::fell(World& world, std::uint32_t id) {
    const auto it = runs.find(id);
    // A body with no run yet goes back to the start pad.
    put_back(world, id, it == runs.end() ? 0 : it->second.span);
}

std::string State::banner(std::uint64_t t) const {
    if (gust.at <= t && t < saturating_add_u64(gust.at, kBlow))
        return "GUST \xe2\x80\x94 hold the green pads";
    if (gust.warn <= t && t < gust.at) {
        return fmt::format("WIND IN {:.1f} \xe2\x80\x94 reach a green pad or a station",
                           static_cast<float>(gust.at - t) / 1000.0f);
    }
    return "Hop the low beams \xe2\x80\x94 run under the gates \xe2\x80\x94 land before the gap";
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const std::uint32_t id = pawn.id;
    const auto rec = runs.find(id);
    const Run run = rec == runs.end() ? Run{} : rec->second;
    // The 300 is `kClear` less `kStun`. After a knock at 10000, `clear_at` is 10900 and advice
    // resumes at 10600, when the stun ends.
    if (saturating_add_u64(clock, 300) < run.clear_at)
        return {};  // stunned by a knock
    const std::size_t c = std::min<std::uint64_t>(run.span, 2);
    const Span& span = kSpans[c];
    const Vec3 q = pawn.pos;
    const float a = along(c, q.z);
    const float y0 = span.y;
    const bool grounded = pawn.grounded;

    // Handles the climb over the step pads before spans 1 and 2.
    if (c > 0 && (q.y < y0 - 1.0f || (a < -0.2f && !grounded))) {
        // Picks the step by height. On span 1, below 2 means pad 1 with pad 2 next; from 2 up it
        // means pad 2 with pad 3 next.
        const std::size_t l = kLanding[c] + (q.y < y0 - 4.0f ? 0 : 1);
        const Pad& hover = kPads[l];
        const Pad& next = kPads[l + 1];
        const float h = q.y - hover.y + 0.3f;
        // In the air just over a pad, steer for its centre and land before trying the next step.
        if (0.0f <= h && h < 2.0f && std::fabs(q.x - hover.x) < 2.6f &&
            std::fabs(q.z - hover.z) < 3.05f && !grounded)
            return {top_of(hover), false};
        return {top_of(next), next.y - q.y > 0.5f && ground_distance(q, top_of(next)) < 18.0f};
    }

    float o = 51.0f;
    for (float stop : span.stops) {
        // The 0.4 margin moves the target on just before a stop is reached: at 10.8 on span 0 the
        // target is already 36, not 11.
        if (stop > a + 0.4f) {
            o = stop;
            break;
        }
    }
    const Vec3 ahead{span.x, y0, z_of(c, o)};
    const Vec3 here{span.x, y0, q.z};
    const bool on_plank = -0.3f <= a && a < kSpan;

    if (!grounded) {
        bool over_gap = false;
        for_gaps(span,
                 [&](float x, float s) { over_gap = over_gap || (x - 0.3f < a && a < s + 0.3f); });
        const bool gate = std::any_of(span.gates.begin(), span.gates.end(),
                                      [&](float g) { return a < g && g < std::min(o, a + 12.0f); });
        // Over a gap this hold is skipped, since stopping there would mean falling in.
        if (gate && on_plank && !over_gap && q.y > y0 + 0.2f)
            return {here, false};  // do not run into the gate while airborne
        return {ahead, false};
    }

    // Sweepers coming down the span; each pass is missed by a given player about one time in 12.
    struct Threat {
        float p;
        float speed;
    };
    // Sized for the two sweepers of span 2, the longest list. A span with more would need a larger
    // array, as the loop below does not check the bound.
    std::array<Threat, 2> threats{};
    std::size_t count = 0;
    if (on_plank) {
        for (std::uint64_t i = 0; i < span.sweepers.size(); ++i) {
            const Sweeper& w = span.sweepers[i];
            const float p = sweeper_at(w, clock);
            const std::uint64_t pass = saturating_add_u64(w.offset, clock) / w.period;
            // The pass number changes when the sweeper restarts, so the choice to notice or miss
            // it holds for that whole pass instead of flickering with the clock. Unsigned
            // wrap-around in the subtraction is well defined.
            const std::uint64_t salt = 7 * i + 31 * pass - 113 * std::uint64_t{id};
            if (p > 0.0f && p > a - 0.3f && kit::unit(seed, salt) > 0.08f)
                threats[count++] = {p, w.speed};
        }
    }
    bool jump = false;
    if (count > 0) {
        // Both sides close in, so their speeds add. On span 1 that is 22 m/s, and the 0.3 s limit
        // asks for the jump at about 6.6 m.
        float soonest = (threats[0].p - a) / (threats[0].speed + kRun);
        for (std::size_t i = 1; i < count; ++i)
            soonest = std::min(soonest, (threats[i].p - a) / (threats[i].speed + kRun));
        jump = soonest < 0.3f;
    }

    // Comes before the plain jump, because a jump under a gate ends in a hit.
    for (float g : span.gates) {
        if (!(a - 0.2f < g && g < a + 3.4f))
            continue;
        const float under = g + 1.2f;
        const bool caught =
            std::any_of(threats.begin(), threats.begin() + count, [&](const Threat& th) {
                // Asks whether the sweeper gets to the point 1.2 m past the gate before the runner
                // does, with 0.35 s to spare. From 20 with the gate at 22, the run takes 0.27 s,
                // so a sweeper at 10 m/s nearer than about 29.4 means waiting 1.8 m short of the
                // gate.
                return (th.p - under) / th.speed < std::max(under - a, 0.0f) / kRun + 0.35f;
            });
        if (caught)
            return {Vec3{span.x, y0, z_of(c, g - 1.8f)}, jump && g - a > 1.0f};
        break;
    }
    if (jump)
        return {here, true};

    const auto seen = advance.find(id);
    const std::uint64_t idle = seen == advance.end() ? 0 : saturating_sub(clock, seen->second.at);
    // Between 5 and 9 seconds depending on id; id 5 gets 5885 ms. Once a player has stalled that
    // long the shelter wait is skipped, so the guide cannot hold anyone there indefinitely.
    const std::uint64_t patience = std::uint64_t{id} * 977 % 4000 + 5000;
    if (idle < patience && sheltered(q) && a < kSpan) {
        const float tg = gust.at > clock ? static_cast<float>(gust.at - clock) / 1000.0f : 0.0f;
        const float margin = 0.5f - 0.6f * kit::unit(seed, c + 71 * std::uint64_t{id});
        float run_time = 0.0f;
        float from = std::max(a, 0.0f);
        const float first = from + 0.4f;
        for (std::size_t k = 0; k < span.stops.size(); ++k) {
            const float v = span.stops[k];
            if (!(v > first))
                continue;
            float leg = (v - from) / kRun;
            for_gaps(span, [&](float x, float) {
                // A leg with a gap takes at least the run to its edge plus 2.05 s for the jump.
                // From 11 to 36 on span 0 is 2.08 s of running, but the gap at 21 raises it to
                // 0.83 + 2.05 = 2.88 s.
                if (from - 0.5f <= x && x < v)
                    leg = std::max(leg, std::max(x - from, 0.0f) / kRun + 2.05f);
            });
            run_time += leg;
            from = v;
            // Adds up legs until the next cover or the end of the span, since stops in the open
            // offer no place to sit out the gust.
            if (v > kSpan || k + 1 == span.stops.size() || sheltered({span.x, y0, z_of(c, v)}))
                break;
        }
        if (tg < margin + run_time)
            return {here, false};  // stay in the shelter until the gust has passed
    }

    bool edge = false;
    // Asks for the jump from 1.1 m before a gap to 0.3 m past its edge, and only if the current
    // target lies beyond it. For the gap at 21 that is 19.9 to 21.3.
    for_gaps(span, [&](float x, float) { edge = edge || (o > x && x - 1.1f < a && a < x + 0.3f); });
    return {ahead, edge};
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    float p = 1.0f;
    if (t <= gust.warn)
        p = 0.0f;
    else if (t < gust.at)
        p = static_cast<float>(t - gust.warn) / static_cast<float>(gust.at - gust.warn);
    const bool warning = gust.warn <= t && t < gust.at;
    const bool blowing = gust.at <= t && t < saturating_add_u64(gust.at, kBlow);
    const float dir = static_cast<float>(gust.dir);

    for (std::uint32_t i = 0; i < kSpans.size(); ++i) {
        const Span& s = kSpans[i];
        for (std::uint32_t j = 0; j < s.segments.size(); ++j) {
            const Segment& seg = s.segments[j];
            const float z = z_of(i, (seg.from + seg.to) / 2.0f);
            Prop& plank =
                props.add(((i + 1) << 16) + j, shape::box, {s.x, s.y - 0.25f, z},
                          {seg.shelter ? 2.0f : s.half, 0.25f, (seg.to - seg.from) / 2.0f});
            plank.solid = true;
            if (!seg.shelter)
                continue;
            plank.color = kGreen;
            plank.emissive = blowing ? 2.4f : warning ? 1.6f : 0.9f;
            Prop& post = props.add(((10 + i) << 16) + j, shape::column, {s.x, s.y + 2.5f, z},
                                   {0.3f, 2.5f, 0.3f});
            post.color = kGreen;
            post.alpha = warning || blowing ? 0.5f : 0.2f;
        }
        if (warning || blowing) {
            // During the warning the streaks creep from 6 to 2.5 m upwind of the beam; in the gust
            // they sweep from 2 m upwind to 7 m downwind.
            const float k = blowing
                                ? dir * (9.0f * static_cast<float>(t - gust.at) / 1000.0f - 2.0f)
                                : dir * (3.5f * p - 6.0f);
            for (std::uint32_t j = 0; j < 8; ++j) {
                Prop& streak =
                    props.add(((20 + i) << 16) + j, shape::streak,
                              {s.x + k, s.y + 0.25f, z_of(i, 3.5f + 6.0f * static_cast<float>(j))},
                              {1.0f, 0.05f, 1.0f});
                streak.yaw = dir * kPi / 2.0f;
                if (blowing) {
                    streak.color = kAmber;
                    streak.emissive = 3.0f;
                } else {
                    streak.color = kWhite;
                    streak.emissive = 1.0f + p;
                    streak.alpha = 0.25f + 0.2f * p;
                }
            }
        }
        for (std::uint32_t j = 0; j < s.gates.size(); ++j) {
            const float z = z_of(i, s.gates[j]);
            // Drawn from 2.7 to 5.8 above the beam, with the two bright edges at those heights.
            // The hit test in `tick` has its own limits, so changing one does not move the other.
            Prop& panel = props.add(((50 + i) << 16) + j, shape::bar, {s.x, s.y + 4.25f, z},
                                    {1.5f, 1.55f, 0.06f});
            panel.color = kRed;
            panel.emissive = 1.2f;
            panel.alpha = 0.22f;
            for (const auto& [family, h] : {std::pair{53u, 2.7f}, std::pair{56u, 5.8f}}) {
                props.beam(((family + i) << 16) + j, {s.x - 1.5f, s.y + h, z},
                           {s.x + 1.5f, s.y + h, z}, 0.09f);
            }
        }
        if (s.sweepers.empty())
            continue;
        const Sweeper& first = s.sweepers[0];
        const float f = static_cast<float>((t % first.period + first.offset) % first.period) /
                        static_cast<float>(first.period);
        // Swells and brightens through the first sweeper's cycle, then drops back as that sweeper
        // leaves. Other sweepers on the span do not affect it.
        const float r = 0.35f + 0.25f * f;
        // Shares its family with the beams below; the index 100 keeps it clear of theirs.
        Prop& launcher = props.add(((30 + i) << 16) + 100, shape::orb,
                                   {s.x, s.y + 0.6f, z_of(i, kSpan)}, {r, r, r});
        launcher.color = kRed;
        launcher.emissive = 1.5f + 2.5f * f;
        for (std::uint32_t k = 0; k < s.sweepers.size(); ++k) {
            const float a = sweeper_at(s.sweepers[k], t);
            if (!(a > 0.0f))
                continue;
            const float z = z_of(i, a);
            Prop& beam = props.beam(((30 + i) << 16) + k, {s.x - 2.4f, s.y + 0.6f, z},
                                    {s.x + 2.4f, s.y + 0.6f, z}, 0.12f);
            beam.emissive = 3.0f;
        }
    }
    for (std::uint32_t k = 0; k < kPads.size(); ++k) {
        const Pad& pad = kPads[k];
        Prop& box = props.add((40u << 16) + k, shape::box, {pad.x, pad.y - 0.3f, pad.z},
                              {pad.r, 0.3f, kPadDepth});
        box.color = kPadColours[k];
        box.emissive = 1.2f;
        box.solid = true;
    }
    // The marker and ring repeat the finish pad's coordinates as literals, so they must be moved
    // by hand if that pad moves.
    Prop& light = props.add(41u << 16, shape::column, {7.0f, 22.0f, -27.25f}, {1.2f, 10.0f, 1.2f});
    light.color = kGreen;
    light.alpha = 0.35f;
    Prop& ring =
        props.add((41u << 16) + 1, shape::ring, {7.0f, 12.05f, -27.25f}, {2.0f, 0.05f, 2.0f});
    ring.color = kGreen;
    ring.emissive = 2.0f;
}

}  // namespace kovali_gameplay::show::vertigo
