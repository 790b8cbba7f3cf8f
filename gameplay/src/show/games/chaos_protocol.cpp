/*
 * Runs a survival mode in timed phases, each with one or two hazards picked from the seed. The
 * tick method first queues and lands meteors, then applies lasers, shock rings, blade, wind and
 * hunter drones to the bodies. Damaging contacts go through one routine that takes integrity
 * points and grants a short guard. Lasers, rings, blade, wind and floor failures are recomputed
 * from seed and time, so damage, drawing and movement advice read the same schedule. Only meteors,
 * drones and integrity carry over between ticks, so their updates depend on the order within a
 * tick.
 */
#include "kovali/gameplay/show/chaos_protocol.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::chaos_protocol {
namespace {

using namespace kovali_gameplay::show::palette;

// Offset of the phase clock. With P = base(g), phase g becomes current at P + 1000, and the
// offsets added to P elsewhere count from P, not from that moment.
constexpr std::uint64_t kFirstPhase = 1000;
constexpr std::uint64_t kLead = 3000;     // a phase is announced this long before it starts
constexpr std::uint64_t kWindow = 13000;  // a phase's activity ends at P + 13000
constexpr std::uint8_t kPoints = 3;
// Milliseconds after a counted hit during which further hits on the same player are ignored.
constexpr std::uint64_t kGuard = 1200;
// A strike stays in the list this long after its impact before tick drops it.
constexpr std::uint64_t kLinger = 400;
// Strike radius, which land scales: damage reaches 0.55 of it and the blast push 1.5 of it. Here
// that gives 1.87 and 5.1.
constexpr float kMeteor = 3.4f;
// With the same scaling, the heavy meteor hurts within 4.4 and pushes within 12.
constexpr float kHeavy = 8.0f;
constexpr float kRingReach = 38.0f;
// Slightly under half the 5 unit tile pitch, which leaves a gap of 0.16 between neighbouring
// tiles.
constexpr float kTileHalf = 2.42f;
constexpr float kOffDeck = 100000.0f;
constexpr std::uint32_t kDroneBlue = 0x2f6bff;

struct ThreatText {
    std::string_view name;
    std::string_view advice;
};

// Indexed by the threat ids stored in the plan, so the row order must match the numeric values
// that has compares against.
constexpr ThreatText kText[kThreats] = {
    {"METEOR STRIKE", "leave the red discs"},
    {"LASER SWEEP", "jump red, run the door in magenta"},
    {"SHOCK RINGS", "jump each ring"},
    {"FLOOR FAILURE", "get off the amber tiles"},
    {"BLADE", "jump the arms"},
    {"WIND SHEAR", "run against the arrows"},
    {"HUNTERS", "sidestep the lock line"},
};

// The phase's reference time P. It lies 1000 ms before phase_at starts to report g.
std::uint64_t base(std::uint64_t g) {
    return kPhaseMs * g;
}

// The phase's intensity: 0 in phase 0, 1 in phase 7.
float intensity(std::uint64_t g) {
    return std::min(1.0f, static_cast<float>(g) / 7.0f);
}

// Like intensity but without the cap, and used for thresholds. With g / 7, a limit of 0.4 is first
// met in phase 3, 0.5 in phase 4 and 0.6 in phase 5.
float share(std::uint64_t g) {
    return static_cast<float>(g) / 7.0f;
}

float ms(std::uint64_t a) {
    return static_cast<float>(a);
}

// Drops the fraction, so computed durations become whole milliseconds and can be compared exactly
// with the clock.
std::uint64_t ms_floor(float v) {
    return saturate_u64(std::floor(v));
}

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// The tile under a deck point, if the point lies on the 12 × 12 grid.
std::optional<std::uint64_t> tile_at(float x, float z) {
    // Tiles are 5 wide and numbered row by row. The point (2, -8) gives column 6 and row 4, so
    // tile 6 + 12 * 4 = 54, whose tile_center is (2.5, -7.5).
    const float c = std::floor((x + 30.0f) / 5.0f);
    const float r = std::floor((z + 30.0f) / 5.0f);
    // The negated test also rejects NaN, since comparisons with NaN are false. Without it the
    // casts below could receive a value that has no integer form.
    if (!(c >= 0.0f && c <= 11.0f && r >= 0.0f && r <= 11.0f))
        return std::nullopt;
    return static_cast<std::uint64_t>(c) + 12 * static_cast<std::uint64_t>(r);
}

std::array<float, 2> tile_center(std::uint64_t i) {
    return {(static_cast<float>(i % 12) + 0.5f) * 5.0f - 30.0f,
            (static_cast<float>(i / 12) + 0.5f) * 5.0f - 30.0f};
}

// Runs from 0 at the strike's announcement to 1 at impact and is not capped after that. Callers
// ask only while t is before the impact, which also keeps the divisor above zero.
float progress(const Strike& s, std::uint64_t t) {
    if (t <= s.t0)
        return 0.0f;
    return ms(t - s.t0) / ms(s.hit - s.t0);
}

// Brings v into [-30, 30) the way the deck wraps its drifting arrows.
float wrap_deck(float v) {
    float r = std::fmod(v + 30.0f, 60.0f);
    // fmod keeps the sign of its input. For v = -35 it gives -5, which becomes 55 here and 25
    // after the final shift.
    if (r < 0.0f) {
        r += 60.0f;
        // A tiny negative remainder plus 60 can round up to exactly 60, which would return 30 and
        // break the half-open range.
        if (r >= 60.0f)
            r = std::nextafter(60.0f, 0.0f);
    }
    return r - 30.0f;
}

float shock_speed(std::uint64_t g) {
    return 13.0f + 2.0f * intensity(g);
}

// The travel-axis and lateral coordinates of a deck point for a sweep.
std::pair<float, float> sweep_axes(const Sweep& s, float x, float z) {
    // Odd directions travel along x and even ones along z. The gaps of a sweep are measured on the
    // other axis, so callers compare them with the second value.
    return s.dir % 2 == 1 ? std::pair{x, z} : std::pair{z, x};
}

// How far ahead of the sweep at raw position `raw` a travel coordinate m lies.
float ahead_of(const Sweep& s, float raw, float m) {
    // Directions 2 and 3 run toward negative coordinates from the mirrored position -raw. With raw
    // = -31 and m = 10, the beam stands at 31 and the point is 21 ahead. Negative results mean the
    // beam has passed.
    return s.dir < 2 ? m - raw : -(raw + m);
}

float segment_distance(float px, float pz, float ax, float az, float bx, float bz) {
    const float dx = bx - ax;
    const float dz = bz - az;
    const float len2 = dx * dx + dz * dz;
    // A segment with almost no length has no usable direction, and dividing by len2 would blow up,
    // so the distance to its start is used.
    if (std::sqrt(len2) < 0.001f)
        return length(px - ax, pz - az);
    // Fraction along the segment of the closest point. The clamp stops at the end points, so the
    // line is not treated as infinite.
    const float f = std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f);
    return length(px - (ax + f * dx), pz - (az + f * dz));
}

}  // namespace

// Empty before the first phase and after the last one. The hazard functions take an empty result
// to mean that nothing is running.
std::optional<std::uint64_t> phase_at(std::uint64_t t) {
    if (t < kFirstPhase)
        return std::nullopt;
    const std::uint64_t g = (t - kFirstPhase) / kPhaseMs;
    if (g >= kPhases)
        return std::nullopt;
    return g;
}

// Shuffles the seven threats and gives the first five to phases 0 to 4, one each. Later phases get
// two different threats, neither of them taken from the phase before. The result depends on the
// seed alone.
std::vector<std::pair<std::uint8_t, std::uint8_t>> plan(std::uint64_t seed) {
    std::array<std::uint8_t, kThreats> list{0, 1, 2, 3, 4, 5, 6};
    // Fisher-Yates shuffle from the top down, swapping slot k with one of the slots 0 to k.
    // Stopping at 1 also keeps the unsigned counter from wrapping below zero.
    for (std::uint64_t k = 6; k >= 1; --k)
        std::swap(list[k], list[kit::pick(seed, 900 + k, k + 1)]);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (std::size_t g = 0; g < 5; ++g)
        out.emplace_back(list[g], kNoThreat);
    for (std::uint64_t r = 5; r < kPhases; ++r) {
        const auto [a, b] = out.back();
        const auto fresh = [&](std::uint8_t id) { return id != a && id != b; };
        // The first slot is limited to ids 0, 3, 5 and 6, so two of 1, 2 and 4 cannot share a
        // phase. The previous pair removes at most two candidates, which leaves at least two to
        // pick from.
        std::vector<std::uint8_t> firsts;
        for (std::uint8_t id : {0, 3, 5, 6}) {
            if (fresh(id))
                firsts.push_back(id);
        }
        const std::uint8_t first = firsts[kit::pick(seed, 950 + r, firsts.size())];
        // Seven ids less the first pick and at most two from the previous phase leave at least
        // four, so the list is not empty when it is indexed.
        std::vector<std::uint8_t> seconds;
        for (std::uint8_t id = 0; id < kThreats; ++id) {
            if (id != first && fresh(id))
                seconds.push_back(id);
        }
        out.emplace_back(first, seconds[kit::pick(seed, 960 + r, seconds.size())]);
    }
    return out;
}

// Time to cover the 62 units from -31 to 31. At speed 14 that is 4428 ms.
std::uint64_t Sweep::crossing() const {
    return ms_floor(62.0f / speed * 1000.0f);
}

// Distance along the path before any mirroring. It starts at -31, one unit outside the deck edge,
// and is not capped when the crossing is over.
float Sweep::raw(std::uint64_t elapsed) const {
    return speed * ms(elapsed) / 1000.0f - 31.0f;
}

float Sweep::position(std::uint64_t elapsed) const {
    const float p = raw(elapsed);
    return dir >= 2 ? -p : p;
}

// Only the seed and the plan are filled in. Integrity entries appear later, on a player's first
// hit.
State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.plan = chaos_protocol::plan(seed);
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

// Each index turns 5/16 of a circle from the last. As 5 and 16 share no factor, the first 16
// players get separate spots on a circle of radius 9, with consecutive ones 112.5 degrees apart;
// index 16 is back at the first spot.
Vec3 State::spawn(std::uint64_t index) const {
    const float a = static_cast<float>(index) * 5.0f * kTwoPi / 16.0f;
    return {9.0f * std::cos(a), 0.1f, 9.0f * std::sin(a)};
}

bool State::has(std::uint64_t g, Threat threat) const {
    // A phase beyond the plan counts as having no threats, which keeps the index below in range.
    if (g >= plan.size())
        return false;
    const auto id = static_cast<std::uint8_t>(threat);
    return plan[g].first == id || plan[g].second == id;
}

// The shared path for damaging contacts. A hit inside the guard time does nothing, not even a
// push. A hit at 5000 blocks others until 6200, so an overlapping beam or a touch that lasts
// several ticks costs one point.
void State::hurt(World& world, std::uint32_t id, Vec3 push, std::string_view reason) {
    // try_emplace creates the entry with full points on the first hit and leaves an existing one
    // alone. The names are references into the map, so the assignments below change the stored
    // values.
    auto& [points, guard_until] = integrity.try_emplace(id, kPoints, 0).first->second;
    if (world.t < guard_until)
        return;
    points = points > 0 ? static_cast<std::uint8_t>(points - 1) : 0;
    guard_until = saturating_add_u64(world.t, kGuard);
    const Pawn* pawn = world.pawn(id);
    world.fx(FxKind::zap, pawn ? pawn->pos + Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f}, 1.8f,
             kRed);
    // The last point leads to elimination instead of the push.
    if (points > 0) {
        world.push(id, push);
    } else {
        world.eliminate(id, reason);
    }
}

// Meteor strikes: new volleys and the heavy meteor of a meteor phase.
void State::meteors(World& world) {
    const std::uint64_t t = world.t;
    const auto g = phase_at(t);
    if (!g || !has(*g, Threat::Meteors))
        return;
    const std::uint64_t p = base(*g);
    const float k = intensity(*g);
    // Warning time from announcement to impact, falling from 1500 ms in phase 0 to 1050 ms at full
    // intensity. The interval between volleys shrinks by the same 450 ms.
    const std::uint64_t lead = ms_floor(1500.0f - 450.0f * k);
    const std::uint64_t interval = ms_floor(1300.0f - 450.0f * k);
    const std::uint64_t hit = saturating_add_u64(t, lead);
    // Numbers the strike and keeps its centre within 28 of the middle on both axes, so aiming at a
    // body near the edge still marks the deck. The number later serves for prop ids.
    auto add = [&](float x, float z, std::uint64_t at, float r) {
        ++count;
        strikes.push_back(
            Strike{count, {std::clamp(x, -28.0f, 28.0f), std::clamp(z, -28.0f, 28.0f)}, t, at, r});
    };
    // The limits apply to the impact, not the announcement. In phase 0, with a lead of 1500 ms,
    // the first volley can be announced at P + 2500 so that it lands at P + 4000.
    if (hit >= p + 4000 && hit + 300 < p + kWindow && t >= next) {
        next = saturating_add_u64(t, interval);
        const auto bodies = world.bodies();
        const std::size_t n = bodies.size();
        if (n > 0) {
            // Aims ahead by 55 percent of the distance the target would cover before impact: 0.825
            // s of its velocity for a 1500 ms lead. A player who keeps running therefore outruns
            // the centre.
            const float ahead = ms(lead) / 1000.0f * 0.55f;
            // One aimed strike for up to five bodies, two for six to eleven, and so on.
            for (std::size_t j = 0; j < std::min(n, n / 6 + 1); ++j) {
                const auto& [id, pos] = bodies[(5 * j + count) % n];
                const Pawn* pawn = world.pawn(id);
                const Vec3 v = pawn ? pawn->vel : Vec3{};
                add(pos.x + v.x * ahead, pos.z + v.z * ahead, hit, kMeteor);
            }
        }
        // Strikes at random places: one in phases 0 to 2, two from phase 3 and three from phase 6.
        // Each lands 150 ms after the one before.
        const auto random =
            static_cast<std::uint64_t>(std::floor(2.5f * static_cast<float>(*g) / 7.0f)) + 1;
        for (std::uint64_t j = 0; j < random; ++j) {
            // Taken before add raises the counter, so x and z come from the same strike number.
            // The factor 3 keeps the two series of salts from meeting.
            const std::uint64_t c = count;
            add(kit::unit(seed, 5000 + 3 * c) * 54.0f - 27.0f,
                kit::unit(seed, 5001 + 3 * c) * 54.0f - 27.0f, saturating_add_u64(hit, 150 * j),
                kMeteor);
        }
    }
    const std::uint64_t heavy = p + 6500;
    const std::uint64_t prev = saturating_sub(t, world.dt);
    // True only in the tick whose span (prev, t] contains P + 6500, so the heavy meteor is queued
    // once. It lands 2600 ms after that tick.
    if (prev < heavy && heavy <= t) {
        const std::uint64_t salt = 14000 + 12000 * *g;
        add(kit::unit(seed, salt) * 28.0f - 14.0f, kit::unit(seed, salt + 1) * 28.0f - 14.0f,
            saturating_add_u64(t, 2600), kHeavy);
    }
}

// Resolves impacts whatever the current phase is, so a strike that has been queued lands even if
// its phase is over.
void State::land(World& world, std::uint64_t prev) {
    const std::uint64_t t = world.t;
    const std::vector<Strike> landing = strikes;
    for (const Strike& s : landing) {
        // The span excludes prev and includes t, so with ticks that follow on from each other an
        // impact counts in exactly one of them.
        if (!(prev < s.hit && s.hit <= t))
            continue;
        const float x = s.at[0];
        const float z = s.at[1];
        world.fx(FxKind::blast, {x, 0.6f, z}, 1.5f * s.r, kAmber);
        world.fx(FxKind::shock, {x, 0.1f, z}, 1.8f * s.r, kRed);
        for (const auto& [id, p] : world.bodies()) {
            const float d = length(p.x - x, p.z - z);
            // The core costs a point. A body over the core but between 3.5 and 5 high misses this
            // test and falls through to the plain push below.
            if (d < 0.55f * s.r && p.y < 3.5f) {
                // At the exact centre there is no outward direction, so the push goes along +x.
                // The outer branch uses zero there and only lifts.
                const float ux = d < 0.0001f ? 1.0f : (p.x - x) / d;
                const float uz = d < 0.0001f ? 0.0f : (p.z - z) / d;
                hurt(world, id, {12.0f * ux, 8.0f, 12.0f * uz}, "METEOR");
            } else if (d < 1.5f * s.r && p.y < 5.0f) {
                // The push fades from 15 at the centre to 6 at the rim. For a radius of 3.4 and a
                // distance of 2.55, halfway to the rim, it is 10.5.
                const float f = 15.0f - 9.0f * std::clamp(d / (1.5f * s.r), 0.0f, 1.0f);
                const float ux = d < 0.0001f ? 0.0f : (p.x - x) / d;
                const float uz = d < 0.0001f ? 0.0f : (p.z - z) / d;
                world.push(id, {f * ux, 6.5f, f * uz});
            }
        }
    }
}

// Rebuilds the phase's sweep list from the seed on each call, so damage, drawing and hints agree
// without storing it. Phases up to 3 have three sweeps 1900 ms apart, later ones four at 1500 ms.
// In phase 0 the last one ends at P + 4000 + 3800 + 4428 = P + 12228, inside the phase's activity
// window.
std::vector<Sweep> State::sweeps(std::uint64_t g) const {
    const bool early = share(g) < 0.5f;
    const std::uint32_t n = early ? 3 : 4;
    const std::uint64_t spacing = early ? 1900 : 1500;
    const std::uint64_t salt = 1000 * g;
    const auto d0 = static_cast<std::uint8_t>(kit::pick(seed, 10100 + salt, 4));
    // Steps of 1 and 3 both visit four different directions modulo 4, so no two sweeps of a phase
    // come from the same side. With d0 = 2 and step 3 the order is 2, 1, 0, 3.
    const std::uint32_t step = kit::pick(seed, 10101 + salt, 2) == 1 ? 3 : 1;
    const float speed = 14.0f + 1.5f * intensity(g);
    std::vector<Sweep> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        Sweep s{};
        // Of three sweeps only the last is a door; of four, the second and fourth are.
        s.door = n == 3 ? i == 2 : i % 2 == 1;
        const float a = kit::unit(seed, 10110 + salt + 3 * i);
        const float b = kit::unit(seed, 10111 + salt + 3 * i);
        // A door has one gap between -20 and -10 and one between 10 and 20, in ascending order,
        // which scene relies on when it cuts the beams. A plain sweep has one gap, and 99 fills
        // the unused slot with a place too far out to shelter anyone on the deck.
        s.gaps = s.door ? std::array{a * 10.0f - 20.0f, b * 10.0f + 10.0f}
                        : std::array{a * 44.0f - 22.0f, 99.0f};
        s.t0 = base(g) + 4000 + i * spacing;
        s.index = i;
        s.speed = speed;
        s.dir = static_cast<std::uint8_t>((i * step + d0) % 4);
        out.push_back(s);
    }
    return out;
}

void State::laser(World& world, std::uint64_t g, std::uint64_t prev) {
    const std::uint64_t t = world.t;
    for (const Sweep& s : sweeps(g)) {
        // Keeps sweeps whose crossing overlaps this tick, including the tick in which the crossing
        // ends.
        if (!(s.t0 < t && prev < s.t0 + s.crossing()))
            continue;
        // The beam's places at the start and end of the tick form one band, widened by 0.6 on both
        // sides, so a long tick cannot carry it past a body unnoticed. At speed 14 a 50 ms tick
        // gives a band 1.9 wide. The subtraction stops at zero when the sweep began during the
        // tick.
        const float p1 = s.position(saturating_sub(prev, s.t0));
        const float p2 = s.position(t - s.t0);
        const float lo = std::min(p1, p2) - 0.6f;
        const float hi = std::max(p1, p2) + 0.6f;
        // A plain beam is cleared by feet at 1.5 or higher. A door reaches 6.6, so the way through
        // is a gap.
        const float height = s.door ? 6.6f : 1.5f;
        const float clear = s.door ? 4.5f : 4.0f;
        // Sign of the travel direction, so the push carries the body along with the beam.
        const float sigma = s.dir < 2 ? 1.0f : -1.0f;
        const Vec3 push =
            s.dir % 2 == 1 ? Vec3{12.0f * sigma, 5.0f, 0.0f} : Vec3{0.0f, 5.0f, 12.0f * sigma};
        for (const auto& [id, p] : world.bodies()) {
            const auto [m, l] = sweep_axes(s, p.x, p.z);
            // A body is hit only if it lies outside both gaps, each measured as a half-width from
            // its centre.
            if (m >= lo && m <= hi && p.y < height && std::fabs(l - s.gaps[0]) >= clear &&
                std::fabs(l - s.gaps[1]) >= clear) {
                hurt(world, id, push, "LASER");
            }
        }
    }
}

// Lists the ring launches in time order. From phase 4 on each launch has a twin 450 ms later; even
// ids are the first rings and odd ids the twins.
std::vector<Ring> State::rings(std::uint64_t g) const {
    const float k = intensity(g);
    const std::uint64_t travel = ms_floor(kRingReach / shock_speed(g) * 1000.0f);
    const std::uint64_t spacing = ms_floor(2000.0f - 300.0f * k);
    const bool doubled = share(g) >= 0.5f;
    const std::uint64_t p = base(g);
    std::vector<Ring> out;
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint64_t s = p + 4000 + spacing * i;
        // Stops at the first launch that could not reach full radius inside the activity window,
        // counting its twin. In phase 0 the travel time is 2923 ms, so launches at P + 4000, 6000,
        // 8000 and 10000 fit and the one at 12000 is dropped.
        if (p + kWindow < s + (doubled ? 450 : 0) + travel)
            break;
        out.push_back({2 * i, s});
        if (doubled)
            out.push_back({2 * i + 1, s + 450});
    }
    return out;
}

void State::shock(World& world, std::uint64_t g, std::uint64_t prev) {
    const std::uint64_t t = world.t;
    const float v = shock_speed(g);
    for (const Ring& ring : rings(g)) {
        if (!(ring.start < t))
            continue;
        // Holds only in the first tick after the launch, so the flash at the centre plays once.
        if (prev <= ring.start)
            world.fx(FxKind::zap, {0.0f, 2.5f, 0.0f}, 3.0f, kViolet);
        // Ring radius at the start of the tick, with r2 at its end. Testing the span between them,
        // plus 0.7 on each side, catches bodies the ring crossed within the tick. In the launch
        // tick it stops at zero.
        const float r1 = ms(saturating_sub(t - ring.start, world.dt)) * v / 1000.0f;
        const float r2 = ms(t - ring.start) * v / 1000.0f;
        if (r1 > kRingReach)
            continue;
        for (const auto& [id, p] : world.bodies()) {
            const float rho = length(p.x, p.z);
            // Being at least 1 high as the ring goes by avoids the hit.
            if (r1 - 0.7f < rho && rho < r2 + 0.7f && p.y < 1.0f) {
                const Vec3 push = rho < 0.0001f ? Vec3{0.0f, 6.0f, 0.0f}
                                                : Vec3{9.0f * p.x / rho, 6.0f, 9.0f * p.z / rho};
                hurt(world, id, push, "SHOCK RING");
            }
        }
    }
}

// Tells when a tile falls in a floor failure phase: 0 means not at all, 1 the first wave and 2 the
// second. All four patterns leave some tiles at 0, so there is ground left to stand on.
std::uint8_t State::drop_stage(std::uint64_t g, std::uint64_t tile) const {
    std::uint64_t col = tile % 12;
    std::uint64_t row = tile / 12;
    // Turns the tile's coordinates by a seeded number of quarter turns, so each pattern below is
    // written in one orientation but can face four ways.
    switch (kit::pick(seed, 10301 + 1000 * g, 4)) {
        case 1:
            // The pair on the right is built before tie assigns, so both values come from the old
            // column and row.
            std::tie(col, row) = std::pair{row, 11 - col};
            break;
        case 2:
            std::tie(col, row) = std::pair{11 - col, 11 - row};
            break;
        case 3:
            std::tie(col, row) = std::pair{11 - row, col};
            break;
        default:
            break;
    }
    // True from phase 3 on and makes the second wave larger.
    const bool late = share(g) >= 0.4f;
    switch (kit::pick(seed, 10300 + 1000 * g, 4)) {
        // The border falls inward. The two outer rings go first, then a third and, when late, a
        // fourth, leaving a 6 by 6 or 4 by 4 centre.
        case 0: {
            const std::uint64_t e = std::min({col, row, 11 - col, 11 - row});
            if (e < 2)
                return 1;
            return (late ? e < 4 : e < 3) ? 2 : 0;
        }
        // Half the deck goes first, then a strip 3 rows deep of the other half, or 6 rows when
        // late.
        case 1:
            if (col < 6)
                return 1;
            return (late ? row < 6 : row < 3) ? 2 : 0;
        // A checkerboard of 3 by 3 blocks. The even blocks go first, then the remaining ones in
        // the first band of rows and, when late, also in the third band.
        case 2:
            if ((col / 3 + row / 3) % 2 == 0)
                return 1;
            return row < 3 || (late && row >= 6 && row <= 8) ? 2 : 0;
        // The 6 by 6 centre goes first, then the three rows along one edge and, when late, those
        // along the opposite edge.
        default:
            if (col >= 3 && col <= 8 && row >= 3 && row <= 8)
                return 1;
            return row < 3 || (late && row > 8) ? 2 : 0;
    }
}

// State of one tile at time t. The first wave falls at P + 4000 and the second at P + 7000, and
// both are back at P + 11600. In phase 0 a second wave tile warns from P + 4800, is gone from P +
// 7000 and restores from P + 10700.
FloorTile State::floor(std::uint64_t tile, std::uint64_t t) const {
    const auto g = phase_at(t);
    if (!g || !has(*g, Threat::FloorFailure))
        return {};
    const std::uint8_t stage = drop_stage(*g, tile);
    if (stage == 0)
        return {};
    const std::uint64_t p = base(*g);
    const std::uint64_t w = ms_floor(2200.0f - 800.0f * intensity(*g));
    const std::uint64_t d = p + (stage == 1 ? 4000 : 7000);
    // Written as t + w < d because t - d would wrap around in unsigned arithmetic.
    if (t >= p + 11600 || t + w < d)
        return {};
    if (t < d)
        return {FloorTile::Warning, ms(t - (d - w)) / ms(w), 0};
    if (t + 900 < p + 11600)
        return {FloorTile::Gone, 0.0f, t - d};
    return {FloorTile::Restoring, ms(t - (p + 10700)) / 900.0f, 0};
}

// False for a tile that is due to fall in this phase, even before its warning shows, and until it
// has been restored. This is how movement advice can avoid tiles that floor still reports as
// solid.
bool State::stable(std::uint64_t tile, std::uint64_t t) const {
    const auto g = phase_at(t);
    return !(g && has(*g, Threat::FloorFailure) && t < base(*g) + 11600 &&
             drop_stage(*g, tile) != 0);
}

// The blade can be seen from P + 2000, harms from P + 4000 and stops harming at P + 12400. The
// angle follows directly from the time, so skipped or uneven ticks do not make it drift.
std::optional<BladeReading> State::blade(std::uint64_t t) const {
    const auto g = phase_at(t);
    if (!g || !has(*g, Threat::Blade))
        return std::nullopt;
    const std::uint64_t p = base(*g);
    if (t < p + 2000)
        return std::nullopt;
    const float tau = kit::pick(seed, 10400 + 1000 * *g, 2) == 0 ? 1.0f : -1.0f;
    const float omega = 0.85f + 0.35f * intensity(*g);
    const float a0 = kit::unit(seed, 10401 + 1000 * *g) * kTwoPi;
    const bool ends = t + 600 < p + kWindow;
    // Phases from 4 on leave this branch at P + 8200, where the blade has turned for 6.2 s.
    if (share(*g) < 0.5f || t <= p + 8200) {
        return BladeReading{a0 + tau * omega * ms(t - (p + 2000)) / 1000.0f, tau, omega,
                            t >= p + 4000 && ends};
    }
    // Holds the angle reached after 6.2 s until P + 9200, then turns back the other way. The
    // subtraction stays at zero during the pause, so the angle does not jump, and the blade is
    // inactive meanwhile.
    return BladeReading{
        a0 + 6.2f * tau * omega - tau * omega * ms(saturating_sub(t, p + 9200)) / 1000.0f, -tau,
        omega, t >= p + 9200 && ends};
}

void State::spin(World& world) {
    const auto reading = blade(world.t);
    if (!reading || !reading->active)
        return;
    // Angle covered in this tick, which makes the hit test span the arm's path and not just its
    // final place.
    const float arc = reading->omega * ms(world.dt) / 1000.0f;
    for (const auto& [id, p] : world.bodies()) {
        if (!(p.y < 1.5f))
            continue;
        const float rho = length(p.x, p.z);
        // Anyone this close to the hub is hit whatever the arm angle. Leaving early also keeps
        // 0.65 / rho from growing without limit near the centre.
        if (rho < 1.5f) {
            const Vec3 push = rho < 0.1f ? Vec3{10.0f, 5.0f, 0.0f}
                                         : Vec3{10.0f * p.x / rho, 5.0f, 10.0f * p.z / rho};
            hurt(world, id, push, "BLADE");
            continue;
        }
        const float phi = std::atan2(p.z, p.x);
        for (const float arm : {reading->angle, reading->angle + kPi}) {
            // How far the arm is past the body, counted in the turning direction. Zero means the
            // arm is on the body and positive means it has gone by.
            const float v = -reading->turn * wrap_pi(phi - arm);
            // Hits if the arm crossed the body during this tick, with a margin of 0.65 units
            // turned into an angle. At distance 13 that margin is 0.05 rad on both sides.
            if (-0.65f / rho < v && v < arc + 0.65f / rho) {
                // Pushes along the circle in the turning direction, not outward.
                hurt(world, id,
                     {-12.0f * reading->turn * std::sin(phi), 5.0f,
                      12.0f * reading->turn * std::cos(phi)},
                     "BLADE");
            }
        }
    }
}

// Three gusts start at P + 4000, P + 7000 and P + 10000. A reading is given before each start as
// well, so the direction can be shown and planned for before it blows.
std::optional<WindReading> State::wind(std::uint64_t t) const {
    const auto g = phase_at(t);
    if (!g || !has(*g, Threat::WindShear))
        return std::nullopt;
    const std::uint64_t p = base(*g);
    const std::uint64_t salt = 1000 * *g;
    // The cap at 7 keeps the heading in range even if the draw were exactly 1.
    const auto k0 = static_cast<std::uint64_t>(
        std::min(std::floor(kit::unit(seed, 10500 + salt) * 8.0f), 7.0f));
    // Turns in eighths of a circle, so 90, 180 or 270 degrees. Zero is left out, which means a
    // gust cannot blow the same way as the one before. Sums above 7 are fine because only the sine
    // and cosine of the angle are used.
    constexpr std::uint64_t kTurns[] = {2, 4, 6};
    const std::uint64_t turn1 = kTurns[kit::pick(seed, 10501 + salt, 3)];
    const std::uint64_t turn2 = kTurns[kit::pick(seed, 10502 + salt, 3)];
    std::uint64_t d = 0;
    std::uint64_t h = 0;
    if (t >= p + 2000 && t < p + 6100) {
        d = p + 4000;
        h = k0;
    } else if (t >= p + 6100 && t < p + 9100) {
        d = p + 7000;
        h = k0 + turn1;
    } else if (t >= p + 9100 && t < p + 12100) {
        d = p + 10000;
        h = k0 + turn1 + turn2;
    } else {
        return std::nullopt;
    }
    WindReading w{};
    w.theta = static_cast<float>(h) * kTwoPi / 8.0f;
    w.speed = 7.5f + 3.0f * intensity(*g);
    w.elapsed = saturating_sub(t, d);
    if (t >= d) {
        const float since = ms(t - d);
        // Strength climbs to full over 300 ms, holds until 1800 ms and falls to zero at 2100 ms,
        // when the gust's window closes. At 1950 ms it is 0.5.
        float ramp = std::min(since / 300.0f, 1.0f);
        if (t > d + 1800)
            ramp = std::min(ramp, 1.0f - (since - 1800.0f) / 300.0f);
        w.ramp = std::max(ramp, 0.0f);
    }
    return w;
}

// Wind pushes without going through hurt, so it costs no integrity and ignores the guard. There is
// no height test, so jumping does not avoid it.
void State::gust(World& world) {
    const auto w = wind(world.t);
    if (!w || !(w->ramp > 0.0f))
        return;
    // Scaled by the tick length, so the total push of a gust hardly depends on the tick rate. At
    // phase 0 speed and full strength a 50 ms tick gives 1.3125.
    const float q = w->speed * w->ramp * 3.5f * ms(world.dt) / 1000.0f;
    for (std::uint32_t id : world.live())
        world.push(id, {std::cos(w->theta) * q, 0.0f, std::sin(w->theta) * q});
}

// Spawns the phase's drones, then runs each through arriving, hunting, locking, dashing,
// recovering and leaving. Contacts are gathered during the pass and applied at the end.
void State::hunters(World& world) {
    const std::uint64_t t = world.t;
    const auto g = phase_at(t);
    if (!g || !has(*g, Threat::Hunters)) {
        drones.clear();
        return;
    }
    const std::uint64_t p = base(*g);
    if (t < p + 1800)
        return;
    const float k = intensity(*g);
    // The time limit keeps a list emptied later in the phase from being filled again.
    if (t < p + 5000 && drones.empty()) {
        const std::uint32_t c = share(*g) < 0.6f ? 2 : 3;
        const float a0 = kit::unit(seed, 10600 + 1000 * *g) * kTwoPi;
        for (std::uint32_t j = 0; j < c; ++j) {
            const float a = a0 + static_cast<float>(j) * kTwoPi / static_cast<float>(c);
            Drone d{};
            // Places the drones evenly on a circle of radius 38 and clamps them onto the deck near
            // its edge.
            d.pos = {std::clamp(38.0f * std::cos(a), -27.0f, 27.0f),
                     std::clamp(38.0f * std::sin(a), -27.0f, 27.0f)};
            d.at = t;
            d.until = p + 4000;
            d.aim = {-std::cos(a), -std::sin(a)};
            // The first lock is allowed 900 ms later for each further drone, at P + 5600, 6500 and
            // 7400, so they do not all lock at once.
            d.rearm = p + 5600 + 900 * j;
            d.n = j;
            d.mode = Drone::Arriving;
            drones.push_back(d);
        }
    }
    const auto bodies = world.bodies();
    // Bodies already chosen by a hunting drone in this tick. The others look for someone else, and
    // they double up only when every body is taken.
    std::vector<std::uint32_t> claimed;
    // Hits wait here until all drones have moved, so a push or elimination caused by one drone
    // does not affect what the next one does.
    std::vector<std::pair<std::uint32_t, Vec3>> touches;
    const float speed = 8.0f + 2.0f * k;
    for (Drone& d : drones) {
        d.at = t;
        if (d.mode != Drone::Leaving) {
            // Comes before the other modes, so at P + 12200 a drone breaks off whatever it is
            // doing, even a dash.
            if (t + 800 >= p + kWindow) {
                d.mode = Drone::Leaving;
                d.until = p + kWindow;
                d.vel = {0.0f, 0.0f};
            } else if (d.mode == Drone::Arriving || d.mode == Drone::Recovering) {
                if (t >= d.until)
                    d.mode = Drone::Hunting;
            } else if (d.mode == Drone::Hunting) {
                const bool all = claimed.size() >= bodies.size();
                const std::pair<std::uint32_t, Vec3>* target = nullptr;
                float best = 0.0f;
                for (const auto& body : bodies) {
                    if (!all &&
                        std::find(claimed.begin(), claimed.end(), body.first) != claimed.end()) {
                        continue;
                    }
                    const float dist = length(body.second.x - d.pos[0], body.second.z - d.pos[1]);
                    if (!target || dist < best) {
                        target = &body;
                        best = dist;
                    }
                }
                if (!target) {
                    d.vel = {0.0f, 0.0f};
                } else {
                    claimed.push_back(target->first);
                    const Vec3 q = target->second;
                    const float ux = best < 0.0001f ? 0.0f : (q.x - d.pos[0]) / best;
                    const float uz = best < 0.0001f ? 0.0f : (q.z - d.pos[1]) / best;
                    d.vel = {speed * ux, speed * uz};
                    // The aim is kept when the drone is almost on its target, where the direction
                    // would flip with tiny movements.
                    if (best > 0.5f)
                        d.aim = {ux, uz};
                    if (best < 24.0f && t >= d.rearm) {
                        const Pawn* pawn = world.pawn(target->first);
                        const Vec3 v = pawn ? pawn->vel : Vec3{};
                        // Aims where the target will be in 0.3 s at its present velocity. The aim
                        // then stays fixed through lock and dash, which is why stepping aside
                        // works.
                        const float lx = q.x + 0.3f * v.x - d.pos[0];
                        const float lz = q.z + 0.3f * v.z - d.pos[1];
                        const float l = length(lx, lz);
                        if (l >= 0.0001f)
                            d.aim = {lx / l, lz / l};
                        d.mode = Drone::Locking;
                        d.until = t + ms_floor(800.0f - 200.0f * k);
                        d.vel = {0.0f, 0.0f};
                    }
                }
            } else if (d.mode == Drone::Locking) {
                if (t >= d.until) {
                    // Dashes for 650 ms at speed 30, about 19.5 units, which is the length of the
                    // lock line drawn in scene.
                    d.mode = Drone::Dashing;
                    d.until = t + 650;
                    d.vel = {30.0f * d.aim[0], 30.0f * d.aim[1]};
                }
            } else if (d.mode == Drone::Dashing) {
                if (t >= d.until) {
                    d.mode = Drone::Recovering;
                    d.until = t + 600;
                    d.vel = {0.0f, 0.0f};
                    d.rearm = t + ms_floor(3200.0f - 1000.0f * k);
                }
            }
        }
        // Moves after the mode change, so a velocity set above takes effect in this tick.
        const float step = ms(world.dt) / 1000.0f;
        d.pos = {std::clamp(d.pos[0] + d.vel[0] * step, -29.0f, 29.0f),
                 std::clamp(d.pos[1] + d.vel[1] * step, -29.0f, 29.0f)};
        // Arriving and leaving drones cannot touch anyone.
        if (d.mode == Drone::Hunting || d.mode == Drone::Locking || d.mode == Drone::Dashing ||
            d.mode == Drone::Recovering) {
            // Read before the loop changes the mode, so a drone that reaches two bodies in one
            // tick treats both alike.
            const bool hunting = d.mode == Drone::Hunting;
            for (const auto& [id, q] : bodies) {
                const float dist = length(q.x - d.pos[0], q.z - d.pos[1]);
                if (!(dist < 1.7f && q.y < 2.6f))
                    continue;
                const float ux = dist < 0.0001f ? 0.0f : (q.x - d.pos[0]) / dist;
                const float uz = dist < 0.0001f ? 0.0f : (q.z - d.pos[1]) / dist;
                touches.emplace_back(id, Vec3{12.0f * ux, 5.0f, 12.0f * uz});
                // A hunting drone halts for 1000 ms after contact. A dashing one keeps going and
                // can hit others on its way.
                if (hunting) {
                    d.mode = Drone::Recovering;
                    d.until = t + 1000;
                    d.vel = {0.0f, 0.0f};
                }
            }
        }
    }
    std::erase_if(drones, [t](const Drone& d) { return d.mode == Drone::Leaving && t >= d.until; });
    for (const auto& [id, push] : touches)
        hurt(world, id, push, "HUNTER");
}

// Advances the mode by one tick. Landing comes before old strikes are dropped, so an impact inside
// a tick longer than the linger time is still resolved.
void State::tick(World& world) {
    const std::uint64_t t = world.t;
    const std::uint64_t prev = saturating_sub(t, world.dt);
    const auto g = phase_at(t);
    meteors(world);
    land(world, prev);
    std::erase_if(strikes,
                  [t](const Strike& s) { return t >= saturating_add_u64(s.hit, kLinger); });
    if (g && has(*g, Threat::LaserSweep))
        laser(world, *g, prev);
    if (g && has(*g, Threat::ShockRings))
        shock(world, *g, prev);
    spin(world);
    gust(world);
    hunters(world);

    for (std::uint32_t id : world.live()) {
        const auto entry = integrity.find(id);
        // No entry means the player has not been hit yet and still has full points. The lookup
        // does not create one.
        const unsigned points = entry == integrity.end() ? kPoints : entry->second.first;
        if (!g) {
            world.hint(id, fmt::format("Integrity {}/{}", points, kPoints));
            world.progress(id, 0, kPhases);
            continue;
        }
        const bool incoming = t < base(*g) + 4000;
        world.hint(id, fmt::format("Integrity {}/{} \xc2\xb7 threat {} of {}{}", points, kPoints,
                                   *g + 1, kPhases, incoming ? " incoming" : ""));
        world.progress(id, static_cast<std::uint32_t>(*g + 1), kPhases);
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

std::string State::banner(std::uint64_t t) const {
    const auto g = phase_at(t);
    if (!g && t < kFirstPhase)
        return "CHAOS PROTOCOL \xc2\xb7 adapt and survive";
    std::string names;
    std::string advice;
    if (g && *g < plan.size()) {
        for (std::uint8_t id : {plan[*g].first, plan[*g].second}) {
            // Skips the empty second slot of a phase that has a single threat.
            if (id >= kThreats)
                continue;
            names += names.empty() ? "" : " + ";
            names += kText[id].name;
            advice += advice.empty() ? "" : " \xc2\xb7 ";
            advice += kText[id].advice;
        }
    }
    // Past the end of the show's phases, and in a phase without threats.
    if (names.empty())
        return "Clear \xc2\xb7 stand by";
    // A name was found, so a current phase exists and reading it is valid.
    const std::uint64_t start = base(*g) + 4000;
    if (t < start) {
        // Rounds the countdown up to whole seconds: 2001 ms left shows 3 and 1 ms shows 1, so 0 is
        // not displayed.
        return fmt::format("INCOMING {} \xc2\xb7 {} \xc2\xb7 {}", (start - t + 999) / 1000, names,
                           advice);
    }
    return fmt::format("{} \xc2\xb7 {}", names, advice);
}

// Rates how bad it is to stand at a point, lower being better. The hint method compares these
// values between candidate points, so only their relative size matters, and wind can push them
// below zero.
float State::cost(std::uint64_t t, float x, float z) const {
    // Rules out points within 2.5 of the deck edge, and NaN as well, without weighing anything
    // else.
    if (!(std::fabs(x) <= 27.5f && std::fabs(z) <= 27.5f))
        return kOffDeck;
    const float rho = length(x, z);
    // A mild pull toward the middle that starts 14 units out.
    float c = std::max(rho - 14.0f, 0.0f) * 1.5f;
    if (const auto tile = tile_at(x, z)) {
        if (floor(*tile, t).kind != FloorTile::Solid) {
            c += 3000.0f;
        } else if (!stable(*tile, t)) {
            c += 600.0f;
        }
    }
    const auto g = phase_at(t);
    // Keeps players off the hub and the ring source in the centre, where the penalty reaches 480.
    if (g && (has(*g, Threat::Blade) || has(*g, Threat::ShockRings)))
        c += std::max(6.0f - rho, 0.0f) * 80.0f;
    for (const Strike& s : strikes) {
        // Marked ground gets worse as impact nears, from 270 at the announcement to just under
        // 900. The test reaches 1.25 radii, beyond the core that costs a point.
        if (t < s.hit && length(x - s.at[0], z - s.at[1]) < 1.25f * s.r)
            c += t > s.t0 ? 900.0f * (0.3f + 0.7f * progress(s, t)) : 270.0f;
    }
    for (const Drone& d : drones) {
        c += std::max(12.0f - length(x - d.pos[0], z - d.pos[1]), 0.0f) * 40.0f;
        // Adds a penalty along the dash path, taken slightly longer than the dash itself and 3
        // wide on both sides.
        if ((d.mode == Drone::Locking || d.mode == Drone::Dashing) &&
            segment_distance(x, z, d.pos[0], d.pos[1], d.pos[0] + 21.0f * d.aim[0],
                             d.pos[1] + 21.0f * d.aim[1]) <= 3.0f) {
            c += 700.0f;
        }
    }
    if (g && has(*g, Threat::LaserSweep)) {
        for (const Sweep& s : sweeps(*g)) {
            // Only doors matter here, from 1600 ms before they start. Plain sweeps are answered
            // with a jump in hint instead.
            if (!s.door || t + 1600 < s.t0 || t >= s.t0 + s.crossing())
                continue;
            const auto [m, l] = sweep_axes(s, x, z);
            // Once the beam is more than 1 unit past the point, the lanes no longer matter.
            if (ahead_of(s, s.raw(saturating_sub(t, s.t0)), m) > -1.0f) {
                // Costs nothing within 3 of a lane centre, well inside the 4.5 half-width of the
                // gap. A point 10 away from the nearer lane costs 210.
                c += std::max(std::min(std::fabs(l - s.gaps[0]), std::fabs(l - s.gaps[1])) - 3.0f,
                              0.0f) *
                     30.0f;
            }
        }
    }
    // Downwind points cost more, so players are steered against the wind before it starts as well
    // as while it blows.
    if (const auto w = wind(t))
        c += 2.0f * (x * std::cos(w->theta) + z * std::sin(w->theta));
    return c;
}

// Suggests a place to go and whether to jump now. Jumping is decided from the time until the next
// plain beam, ring or blade arm arrives, the place from cost or from the nearest tile that will
// stay.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const float x = pawn.pos.x;
    const float z = pawn.pos.z;
    const float rho = length(x, z);
    const auto g = phase_at(t);

    std::optional<float> soonest;
    const auto consider = [&](float at) {
        if (!soonest || at < *soonest)
            soonest = at;
    };
    if (g && has(*g, Threat::LaserSweep)) {
        for (const Sweep& s : sweeps(*g)) {
            // A door is too tall to jump, so it does not count toward the jump timing.
            if (s.door || t >= s.t0 + s.crossing())
                continue;
            const auto [m, l] = sweep_axes(s, x, z);
            const float ahead = ahead_of(s, s.raw(saturating_sub(t, s.t0)), m);
            if (ahead > 0.0f && std::fabs(l - s.gaps[0]) >= 4.0f &&
                std::fabs(l - s.gaps[1]) >= 4.0f) {
                // Waiting time before the start plus travel time, in seconds. With 500 ms to go,
                // 14 units ahead and speed 14, this is 1.5.
                consider(ms(saturating_sub(s.t0, t)) / 1000.0f + ahead / s.speed);
            }
        }
    }
    if (g && has(*g, Threat::ShockRings) && rho < kRingReach) {
        const float v = shock_speed(*g);
        for (const Ring& ring : rings(*g)) {
            const float r = ms(saturating_sub(t, ring.start)) * v / 1000.0f;
            // A ring with a larger radius than the player's distance has already gone by.
            if (rho >= r)
                consider(ms(saturating_sub(ring.start, t)) / 1000.0f + (rho - r) / v);
        }
    }
    if (const auto b = blade(t); b && b->active) {
        // The wrapped angle is what the arm still has to turn to reach the player, so an arm that
        // has just passed counts as almost a full turn away.
        const float phi = std::atan2(z, x);
        for (const float arm : {b->angle, b->angle + kPi})
            consider(wrap_two_pi(b->turn * (phi - arm)) / b->omega);
    }
    bool jump = soonest && *soonest < 0.42f;

    // Tries eight directions at 6 units and the same eight at 12. Longer moves cost a little more,
    // and moving along the current velocity earns a bonus of 4 at speed 12, which avoids needless
    // turns. Staying put wins ties.
    const auto search = [&]() {
        Vec3 best = pawn.pos;
        float best_score = cost(t, x, z);
        for (int i = 0; i < 16; ++i) {
            const float r = i < 8 ? 6.0f : 12.0f;
            const float theta = static_cast<float>(i) * kPi / 4.0f;
            const float cx = x + r * std::cos(theta);
            const float cz = z + r * std::sin(theta);
            const float score =
                cost(t, cx, cz) + 0.5f * r -
                4.0f * (std::cos(theta) * pawn.vel.x + std::sin(theta) * pawn.vel.z) / 12.0f;
            if (score < best_score) {
                best = {cx, 0.0f, cz};
                best_score = score;
            }
        }
        return best;
    };

    const auto here = tile_at(x, z);
    // On ground that will hold, the search may choose freely. Elsewhere the player is sent to the
    // nearest tile that stays.
    if (here && stable(*here, t))
        return {search(), jump};
    std::optional<std::uint64_t> first;
    for (std::uint64_t i = 0; i < meteor_storm::kCells && !first; ++i) {
        if (stable(i, t))
            first = i;
    }
    if (!first)
        return {search(), jump};
    std::uint64_t nearest = *first;
    float nearest_d = std::numeric_limits<float>::infinity();
    for (std::uint64_t i = *first; i < meteor_storm::kCells; ++i) {
        if (!stable(i, t))
            continue;
        const auto c = tile_center(i);
        const float d = length(c[0] - x, c[1] - z);
        if (d < nearest_d) {
            nearest = i;
            nearest_d = d;
        }
    }
    const auto goal = tile_center(nearest);
    // Looks 3.5 units toward the goal, or at the player's own spot if already at the tile's
    // centre, to see whether there is floor to step on.
    float sx = x;
    float sz = z;
    if (nearest_d >= 0.0001f) {
        sx = x + (goal[0] - x) / nearest_d * 3.5f;
        sz = z + (goal[1] - z) / nearest_d * 3.5f;
    }
    const auto step = tile_at(sx, sz);
    if (!step)
        jump = true;
    else if (const auto kind = floor(*step, t).kind;
             kind == FloorTile::Gone || kind == FloorTile::Restoring) {
        jump = true;
    }
    return {Vec3{goal[0], 0.0f, goal[1]}, jump};
}

// Draws the mode at time t without changing it. Prop ids have a family in the high bits and an
// index in the low 16, so an object keeps its id from frame to frame.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint64_t i = 0; i < meteor_storm::kCells; ++i) {
        const auto [cx, cz] = tile_center(i);
        const auto id = static_cast<std::uint32_t>(0x10000 + i);
        const FloorTile tile = floor(i, t);
        switch (tile.kind) {
            case FloorTile::Solid: {
                // A tile glows with the most advanced strike whose inner 0.62 radius covers its
                // centre.
                float heat = 0.0f;
                for (const Strike& s : strikes) {
                    if (t < s.hit && length(s.at[0] - cx, s.at[1] - cz) < 0.62f * s.r)
                        heat = std::max(heat, progress(s, t));
                }
                Prop& p = props.tile(id, {cx, 0.0f, cz}, kTileHalf, kTileHalf);
                p.color = heat > 0.0f ? kRed : kCyan;
                p.emissive = 0.25f + 1.6f * heat;
                break;
            }
            case FloorTile::Warning: {
                Prop& p = props.tile(id, {cx, 0.0f, cz}, kTileHalf, kTileHalf);
                p.color = tile.fraction > 0.7f ? kRed : kAmber;
                // The blink gets faster as the fall nears, from 320 ms per half cycle to 110. At a
                // fraction of 0.5 it is 215. The clamp keeps the divisor well above zero.
                const std::uint64_t period =
                    ms_floor(320.0f - 210.0f * std::clamp(tile.fraction, 0.0f, 1.0f));
                p.emissive = (t / period) % 2 == 1 ? 0.6f : 2.0f;
                break;
            }
            case FloorTile::Gone: {
                // The falling tile is drawn for 600 ms only. Its drop grows with the square of
                // time, so halfway through it is 3.7 below the deck.
                if (tile.since > 599)
                    break;
                const float a = ms(tile.since) / 600.0f;
                Prop& p = props.add(id, shape::tile, {cx, -14.0f * a * a - 0.2f, cz},
                                    {kTileHalf, 0.2f, kTileHalf});
                p.color = kRed;
                p.emissive = 1.5f * (1.0f - a);
                p.alpha = 1.0f - a;
                break;
            }
            case FloorTile::Restoring: {
                Prop& p = props.add(id, shape::tile, {cx, -0.2f, cz}, {kTileHalf, 0.2f, kTileHalf});
                p.emissive = 0.8f;
                p.alpha = 0.15f + 0.4f * tile.fraction;
                break;
            }
        }
    }

    for (const Strike& s : strikes) {
        if (!(s.t0 <= t && t < s.hit))
            continue;
        const float f = progress(s, t);
        // Keeps the number inside the 16 index bits so that it cannot spill into another family's
        // ids.
        const std::uint32_t m = s.n % 65536;
        Prop& disc = props.disc(0x20000 + m, s.at[0], s.at[1], 0.0f, s.r);
        disc.emissive = 1.5f + f;
        disc.set_fill(std::min(f, 1.0f));
        // Height of the rock, from 70 down to 0 at impact. Halfway it is 29.75. The sideways
        // offset below shrinks with it, so the rock ends over the marked spot.
        const float h = 70.0f * (1.0f - f) * (1.0f - 0.3f * f);
        const Vec3 rock_at{s.at[0] + 0.18f * h, h + 0.3f * s.r, s.at[1] - 0.1f * h};
        Prop& rock = props.orb(0x30000 + m, rock_at, 0.28f * s.r);
        rock.color = kAmber;
        rock.emissive = 4.0f;
        Prop& trail =
            props.beam(0x40000 + m, rock_at, rock_at + Vec3{1.6f, 9.0f, -0.9f}, 0.1f * s.r);
        trail.color = kAmber;
        trail.alpha = 0.45f;
    }

    const auto g = phase_at(t);
    if (g && has(*g, Threat::LaserSweep)) {
        for (const Sweep& s : sweeps(*g)) {
            if (t + (s.door ? 1600 : 1100) < s.t0 || t >= s.t0 + s.crossing())
                continue;
            // Before its start the sweep stands still at the edge, because the elapsed time stops
            // at zero.
            const float k = s.position(saturating_sub(t, s.t0));
            const float h = s.door ? 4.5f : 4.0f;
            // Start and end points of the beam pieces, read in pairs. A plain sweep with its gap
            // at 5 gives -30 to 1 and 9 to 30. The slot filled with 99 fails the range test and
            // cuts nothing.
            std::vector<float> bounds{-30.0f};
            for (float gap : s.gaps) {
                if (std::fabs(gap) < 30.0f) {
                    bounds.push_back(gap - h);
                    bounds.push_back(gap + h);
                }
            }
            bounds.push_back(30.0f);
            const bool odd = s.dir % 2 == 1;
            const auto at = [&](float lateral, float y, float travel) {
                return odd ? Vec3{travel, y, lateral} : Vec3{lateral, y, travel};
            };
            // One id family per sweep. Beam pieces use offsets up to 19, posts start at 40 and
            // floor lanes at 60, so they do not collide.
            const std::uint32_t family = (10 + s.index) * 65536;
            constexpr float kLines[] = {0.9f, 2.7f, 4.5f, 6.3f};
            const std::size_t lines = s.door ? 4 : 1;
            for (std::size_t seg = 0; seg + 1 < bounds.size(); seg += 2) {
                for (std::size_t j = 0; j < lines; ++j) {
                    Prop& beam = props.beam(family + static_cast<std::uint32_t>(8 * (seg / 2) + j),
                                            at(bounds[seg], kLines[j], k),
                                            at(bounds[seg + 1], kLines[j], k), 0.17f);
                    beam.color = s.door ? kPink : kRed;
                    beam.alpha = t < s.t0 ? 0.3f : 1.0f;
                }
            }
            if (!s.door)
                continue;
            for (std::uint32_t q = 0; q < 2; ++q) {
                const float lane = s.gaps[q];
                for (std::uint32_t side = 0; side < 2; ++side) {
                    const float l = side == 0 ? lane - 4.5f : lane + 4.5f;
                    Prop& post = props.beam(family + 40 + 4 * q + side, at(l, 0.0f, k),
                                            at(l, 6.3f, k), 0.12f);
                    post.color = kGreen;
                    post.alpha = 0.5f;
                }
                Prop& floor_lane = props.beam(family + 60 + q, at(lane, 0.08f, -30.0f),
                                              at(lane, 0.08f, 30.0f), 0.1f);
                floor_lane.color = kGreen;
                floor_lane.alpha = 0.25f;
            }
        }
    }

    if (g && has(*g, Threat::ShockRings)) {
        const std::vector<Ring> list = rings(*g);
        if (t >= base(*g) + 1800) {
            float charge = 0.0f;
            // The list is in time order, so this finds the next launch. The source charges up over
            // the 900 ms before it.
            const auto waiting =
                std::find_if(list.begin(), list.end(), [t](const Ring& r) { return t < r.start; });
            if (waiting != list.end() && t > waiting->start - 900)
                charge = ms(t - (waiting->start - 900)) / 900.0f;
            Prop& column = props.column(0x140000, 0.0f, 0.0f, 0.0f, 14.0f, 0.9f);
            column.color = kViolet;
            column.alpha = 0.3f + 0.3f * charge;
            Prop& orb = props.orb(0x140001, {0.0f, 2.5f, 0.0f}, 0.8f + 0.5f * charge);
            orb.color = kViolet;
            orb.emissive = 2.0f + 2.0f * charge;
            Prop& disc = props.disc(0x140002, 0.0f, 0.0f, 0.0f, 3.0f);
            disc.color = kViolet;
            disc.set_fill(std::min(charge, 1.0f));
        }
        const float v = shock_speed(*g);
        for (const Ring& ring : list) {
            if (!(ring.start < t))
                continue;
            const float r = ms(t - ring.start) * v / 1000.0f;
            if (!(r <= kRingReach))
                continue;
            const float cm = std::floor(100.0f * r);
            // The ring stays solid to a radius of about 32.3 and fades out by 38. At 35.15 it is
            // half faded.
            const float fade = cm < 3231.0f ? 0.0f : cm > 3799.0f ? 1.0f : (cm - 3230.0f) / 570.0f;
            const float w = std::max(r, 0.3f);
            Prop& low = props.ring(0x150000 + ring.id, 0.0f, 0.0f, 0.0f, w);
            low.color = kViolet;
            low.emissive = 3.0f;
            low.alpha = 1.0f - fade;
            Prop& high =
                props.add(0x160000 + ring.id, shape::ring, {0.0f, 0.6f, 0.0f}, {w, 0.05f, w});
            high.color = kWhite;
            high.emissive = 1.5f;
            high.alpha = (1.0f - fade) / 2.0f;
        }
    }

    if (const auto b = blade(t)) {
        Prop& hub = props.column(0x1e0000, 0.0f, 0.0f, 0.0f, 9.0f, 1.1f);
        hub.color = kWhite;
        hub.alpha = 0.45f;
        Prop& plate = props.disc(0x1e0001, 0.0f, 0.0f, 0.0f, 1.5f);
        plate.set_fill(b->active ? 1.0f : 0.0f);
        std::uint32_t arm_id = 0x1f0000;
        for (const float a : {b->angle, b->angle + kPi}) {
            const float c = std::cos(a);
            const float s = std::sin(a);
            // The arms reach 43, just past the deck corners, and start at the 1.5 hub radius used
            // for contact.
            Prop& arm = props.beam(arm_id++, {1.5f * c, 0.9f, 1.5f * s},
                                   {43.0f * c, 0.9f, 43.0f * s}, 0.2f);
            arm.alpha = b->active ? 1.0f : 0.3f;
        }
    }

    if (const auto w = wind(t)) {
        const float c = std::cos(w->theta);
        const float s = std::sin(w->theta);
        const float drift = w->speed * 1.6f * ms(w->elapsed) / 1000.0f;
        const bool blowing = w->ramp > 0.0f;
        // Five rows of arrows 12 apart span exactly the 60 units of the wrap, so the spacing stays
        // even when arrows leave one side and return on the other.
        for (std::uint32_t i = 0; i < 25; ++i) {
            const float col = static_cast<float>(i % 5);
            const float row = static_cast<float>(i / 5);
            Prop& arrow = props.add(0x280000 + i, shape::streak,
                                    {wrap_deck(12.0f * col - 24.0f + drift * c), 0.12f,
                                     wrap_deck(12.0f * row - 24.0f + drift * s)},
                                    {2.2f, 0.1f, 2.2f});
            arrow.color = kWhite;
            arrow.yaw = std::atan2(c, s);
            arrow.emissive = blowing ? 2.5f : 1.0f;
            arrow.alpha = blowing ? 1.0f : 0.4f;
        }
        if (blowing) {
            const float e = ms(w->elapsed) / 1000.0f * 34.0f;
            for (std::uint32_t j = 0; j < 10; ++j) {
                const float x = wrap_deck(kit::unit(seed, 70 + j) * 60.0f - 30.0f + e * c);
                const float z = wrap_deck(kit::unit(seed, 80 + j) * 60.0f - 30.0f + e * s);
                const float y = 1.2f + 0.5f * static_cast<float>(j);
                Prop& streak =
                    props.beam(0x290000 + j, {x, y, z}, {x + 6.0f * c, y, z + 6.0f * s}, 0.05f);
                streak.color = kWhite;
                streak.alpha = 0.4f * w->ramp;
            }
        }
    }

    for (const Drone& d : drones) {
        const std::uint32_t m = d.n % 65536;
        // Carries the drone on from its last tick with its velocity, for at most 250 ms, so it
        // moves smoothly between ticks but does not run off if ticks stop.
        const float lag = ms(std::min<std::uint64_t>(saturating_sub(t, d.at), 250)) / 1000.0f;
        const float px = d.pos[0] + d.vel[0] * lag;
        const float pz = d.pos[1] + d.vel[1] * lag;
        float h = 0.0f;
        if (d.mode == Drone::Arriving) {
            // Descends from 14 over the last 2200 ms of arrival. Leaving climbs back in the 800 ms
            // between breaking off and removal.
            const std::uint64_t b = saturating_sub(d.until, 2200);
            h = t <= b ? 14.0f : t >= d.until ? 0.0f : 14.0f * (1.0f - ms(t - b) / ms(d.until - b));
        } else if (d.mode == Drone::Leaving) {
            const std::uint64_t b = saturating_sub(d.until, 800);
            h = t <= b ? 0.0f : t >= d.until ? 14.0f : 14.0f * ms(t - b) / ms(d.until - b);
        }
        const std::uint32_t color = d.mode == Drone::Locking   ? kAmber
                                    : d.mode == Drone::Dashing ? kRed
                                                               : kDroneBlue;
        Prop& body = props.add(0x320000 + m, shape::drone, {px, h + 1.3f, pz}, {1.1f, 1.1f, 1.1f});
        body.color = color;
        body.yaw = std::atan2(d.aim[0], d.aim[1]);
        body.emissive = 2.5f;
        // On the ground the ring shows the 1.7 contact radius. In the air a column of light
        // reaches from the deck up to the drone.
        if (h < 0.5f) {
            Prop& ring = props.ring(0x330000 + m, px, pz, 0.0f, 1.7f);
            ring.color = color;
            ring.emissive = 2.0f;
        } else {
            const float half = (h + 1.3f) / 2.0f;
            Prop& light =
                props.add(0x340000 + m, shape::column, {px, half, pz}, {0.5f, half, 0.5f});
            light.color = kDroneBlue;
            light.alpha = 0.35f;
        }
        if (d.mode == Drone::Locking) {
            Prop& line = props.beam(0x350000 + m, {px, 1.0f, pz},
                                    {px + 19.5f * d.aim[0], 1.0f, pz + 19.5f * d.aim[1]}, 0.5f);
            line.alpha = 0.3f;
        } else if (d.mode == Drone::Dashing) {
            props.beam(0x350000 + m, {px - 5.0f * d.aim[0], 1.3f, pz - 5.0f * d.aim[1]},
                       {px, 1.3f, pz}, 0.3f);
        }
    }
}

}  // namespace kovali_gameplay::show::chaos_protocol

// Checks a state's values and returns a message for the first bad one, or nothing if it passes.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::chaos_protocol::State>::check(const State& s) {
    using namespace kovali_gameplay::show::chaos_protocol;
    // An id must be a known threat or the marker for an empty slot.
    for (const auto& [a, b] : s.plan) {
        for (std::uint8_t id : {a, b}) {
            if (id >= kThreats && id != kNoThreat)
                return fmt::format("plan names threat {}", id);
        }
    }
    for (const Drone& d : s.drones) {
        if (d.mode >= Drone::kModes)
            return fmt::format("drone mode {}", d.mode);
    }
    return std::nullopt;
}
