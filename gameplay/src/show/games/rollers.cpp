/*
 * Sends rollers across a square deck whose rim falls away strip by strip, and the players left on
 * it compete to survive. tick plans a new wave when one is due, then applies hits, and after that
 * drops rollers that have crossed. A roller stores its start time and speed rather than a
 * position, so hits, hints, guidance and drawing all work out where it is from the clock. The
 * collapse times appear in several tables and functions here, which have to change together.
 */
#include "kovali/gameplay/show/rollers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::rollers {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirst = 1500;
constexpr std::uint64_t kGuard = 250;  // a second hit this soon does nothing
constexpr std::uint64_t kSoft = 900;   // a hit this soon lifts only a little
constexpr float kHalf = 1.6f;          // half the roller's depth along its travel
constexpr float kHeight = 2.4f;

// Sides 0 and 1 travel along x, 2 and 3 along z, so side ^ 1 is the opposite side. The side < 2
// tests rely on this order.
constexpr std::array<std::array<float, 2>, kSides> kDirections = {{
    {1.0f, 0.0f},
    {-1.0f, 0.0f},
    {0.0f, 1.0f},
    {0.0f, -1.0f},
}};

// The four rim strips: collapse time, centre (x, z) and half size (x, z).
struct Strip {
    std::uint64_t k;
    float x;
    float z;
    float hx;
    float hz;
};
constexpr Strip kStrips[] = {
    {24000, 0.0f, -25.0f, 30.0f, 5.0f},
    {36000, 0.0f, 25.0f, 30.0f, 5.0f},
    {48000, 25.0f, 0.0f, 5.0f, 20.0f},
    {58000, -25.0f, 0.0f, 5.0f, 20.0f},
};
constexpr std::uint64_t kWarn = 3500;
constexpr std::uint64_t kSink = 900;

// On a strip that collapses within its warning.
bool on_falling_strip(std::uint64_t clock, Vec3 q) {
    // Half-open window: the strip at 24000 warns from 20500 and stops at 24000 itself, when it
    // falls.
    auto near = [&](std::uint64_t k) { return k - kWarn <= clock && clock < k; };
    return (near(24000) && std::fabs(q.x) <= 30.0f && std::fabs(q.z + 25.0f) <= 5.0f) ||
           (near(36000) && std::fabs(q.x) <= 30.0f && std::fabs(q.z - 25.0f) <= 5.0f) ||
           (near(48000) && std::fabs(q.x - 25.0f) <= 5.0f && std::fabs(q.z) <= 20.0f) ||
           (near(58000) && std::fabs(q.x + 25.0f) <= 5.0f && std::fabs(q.z) <= 20.0f);
}

bool warning(std::uint64_t clock) {
    return std::any_of(std::begin(kStrips), std::end(kStrips),
                       [clock](const Strip& s) { return s.k - kWarn <= clock && clock < s.k; });
}

// A deck point at along a and lane coordinate l for the roller's side.
Vec3 at_along(const Roller& r, float a, float l, float y) {
    // Undoes along: the components are 1 or -1, so multiplying again gives the world coordinate.
    // On side 1, a = 10 lies at x = -10.
    const auto d = r.direction();
    return r.side < 2 ? Vec3{a * d[0], y, l} : Vec3{l, y, a * d[1]};
}

}  // namespace

std::array<float, 2> Roller::direction() const {
    return kDirections[side % kSides];
}

float Roller::along(Vec3 p) const {
    const auto d = direction();
    return d[0] * p.x + d[1] * p.z;
}

float Roller::lane(Vec3 p) const {
    return side < 2 ? p.z : p.x;
}

// Centre of the roller along its travel. It rests at -32 until go, then moves v units a second, so
// at v = 11 it takes about 5.8 s to reach 32.
float Roller::position(std::uint64_t t) const {
    return static_cast<float>(saturating_sub(t, go)) * v / 1000.0f - 32.0f;
}

// w reaches from the lane's centre to its side, with 0.3 added for the body.
bool Roller::in_lane(Vec3 p) const {
    return std::fabs(lane(p) - c) <= w + 0.3f;
}

// Seconds until the leading face reaches p, including any wait before go; negative once it has
// passed. With go 1 s away, v = 11 and p at 0 along the path, that is 1 + 30.4 / 11, about 3.76.
float Roller::eta(Vec3 p, std::uint64_t t) const {
    return static_cast<float>(saturating_sub(go, t)) / 1000.0f +
           (along(p) - kHalf - position(t)) / v;
}

// Distance from the centre to the deck's edge on -x, +x, -z and +z, as positive numbers. The times
// must match kStrips.
Edges edges(std::uint64_t t) {
    return {t >= 58000 ? 20.0f : 30.0f, t >= 48000 ? 20.0f : 30.0f, t >= 24000 ? 20.0f : 30.0f,
            t >= 36000 ? 20.0f : 30.0f};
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

// Adds one wave and sets when the next is due. As the match goes on, the notice shrinks from 2200
// to 1100 ms, the speed grows from 11 to 20 and the gap between waves drops from 4200 to 2700 ms.
void State::plan(World& world) {
    const std::uint64_t clock = world.t;
    const float p = clock >= world.duration
                        ? 1.0f
                        : static_cast<float>(clock) / static_cast<float>(world.duration);
    const float m = std::min(p, 1.0f);
    const std::uint64_t k = ++wave;
    const std::uint64_t go = saturating_add_u64(clock, saturate_u64(2200.0f - 1100.0f * m));
    const float speed = 11.0f + 9.0f * m;

    const auto bodies = world.bodies();
    // The wave number walks through the bodies, so the target changes from wave to wave; with
    // nobody left it is the centre.
    const Vec3 target = bodies.empty() ? Vec3{} : bodies[k % bodies.size()].second;
    // Waves are 53 apart and s runs from 2 to 7, so two draws do not share an index.
    auto u = [&](std::uint64_t s) { return kit::unit(seed, 53 * k + s); };
    const auto side1 =
        static_cast<std::uint8_t>(std::min<std::uint64_t>(saturate_u64(4.0f * u(2)), 3));
    const auto b = static_cast<std::uint8_t>(saturate_u64(2.0f * u(3)));
    const auto side2 = static_cast<std::uint8_t>(((side1 ^ 2) + b) % 4);
    auto lane_of = [&](std::uint8_t side) { return side < 2 ? target.z : target.x; };
    const float o = 7.0f * u(4) + (p > 0.75f ? 15.0f : 10.0f);
    const float c1 =
        std::clamp(lane_of(side1) + (1.3f * u(5) - 0.65f) * o, -30.0f + o / 2.0f, 30.0f - o / 2.0f);
    const float o2 = 7.0f * u(6) + 10.0f;
    const float c2 = std::clamp(lane_of(side2) + (1.3f * u(7) - 0.65f) * o2, -30.0f + o2 / 2.0f,
                                30.0f - o2 / 2.0f);

    const float v = std::round(10.0f * speed) / 10.0f;
    auto add = [&](std::uint8_t side, float c, float w, std::uint64_t at) {
        // The serial is the roller's identity: hint uses it to tell rollers apart and scene builds
        // prop ids from it.
        ++serial;
        rollers.push_back(Roller{serial, side, std::round(c), std::round(w), clock, at, v});
    };
    auto first = [&](std::uint64_t at) { add(side1, c1, o, at); };
    // Times two rollers by when they reach the target, not by when they start, so that the second
    // arrives gap ms after the first.
    auto crossing = [&](std::int64_t gap) {
        auto arrival = [&](std::uint8_t side) {
            const auto d = kDirections[side];
            return (d[0] * target.x + d[1] * target.z - kHalf + 32.0f) / speed;
        };
        // With gap 0, speed 11 and the target 10 along the first path and -5 along the second, the
        // trips take 3.67 and 2.31 s, so d is about 1364 and the second starts that much later.
        const std::int64_t d =
            saturating_add(gap, saturate_i64((arrival(side1) - arrival(side2)) * 1000.0f));
        // The first rolls |d| later when d < 0, the second d later when d > 0.
        first(d < 0 ? saturating_add_u64(go, static_cast<std::uint64_t>(-(d + 1)) + 1) : go);
        add(side2, c2, o2, d > 0 ? saturating_add_u64(go, static_cast<std::uint64_t>(d)) : go);
    };

    // The row is the stage of the match and the column is the wave number modulo 4. Wave 5 at 30
    // percent takes row 1, column 1, which is pattern 1: two rollers in one lane, 1500 ms apart.
    static constexpr std::uint8_t kTables[4][4] = {
        {0, 0, 0, 0}, {0, 1, 0, 2}, {1, 3, 2, 4}, {5, 4, 6, 3}};
    const std::size_t row = p < 0.22f ? 0 : p < 0.5f ? 1 : p < 0.75f ? 2 : 3;
    switch (kTables[row][k % 4]) {
        case 0:
            first(go);
            break;
        case 1:
            first(go);
            first(saturating_add_u64(go, 1500));
            break;
        case 2:
            first(go);
            add(static_cast<std::uint8_t>(side1 ^ 1), c1, o, go);
            break;
        case 3:
            crossing(0);
            break;
        case 4:
            crossing(1600);
            break;
        case 5:
            crossing(0);
            first(saturating_add_u64(std::max(go, rollers.back().go), 1700));
            break;
        default:
            first(go);
            first(saturating_add_u64(go, 1500));
            first(saturating_add_u64(go, 3000));
            break;
    }
    next = saturating_add_u64(clock, saturate_u64(4200.0f - 1500.0f * m));
}

void State::hits(World& world) {
    const std::uint64_t clock = world.t;
    const std::uint64_t prev = saturating_sub(clock, world.dt);
    for (const Roller& r : rollers) {
        if (clock < r.go)
            continue;
        // Covers the whole stretch from the back face a tick ago to the front face now, so a fast
        // roller or a long tick cannot skip over a body.
        const float back = r.position(prev) - kHalf;
        const float front = r.position(clock) + kHalf;
        // Sideways push, at least 16: a roller at 11 pushes with 16, one at 20 with 25.
        const float h = std::max(r.v + 5.0f, 16.0f);
        const auto d = r.direction();
        for (const auto& [id, q] : world.bodies()) {
            const float a = r.along(q);
            if (!(r.in_lane(q) && q.y < kHeight && back <= a && a <= front))
                continue;
            float lift = 5.0f;
            bool shown = true;
            if (const auto it = struck.find(id); it != struck.end()) {
                // Leaves the stored time alone, so the guard runs from the last hit that took
                // effect and not from contact since.
                if (clock < saturating_add_u64(it->second, kGuard))
                    continue;
                // Soft hits do renew the time, so a body that stays in contact keeps getting the
                // small lift rather than being thrown up again.
                if (clock <= saturating_add_u64(it->second, kSoft)) {
                    lift = 1.3f;
                    shown = false;
                }
            }
            world.push(id, {d[0] * h, lift, d[1] * h});
            if (shown)
                world.fx(FxKind::blast, {q.x, q.y + 1.0f, q.z}, 2.5f, kAmber);
            struck[id] = clock;
        }
    }
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    if (clock >= next)
        plan(world);

    const std::uint64_t prev = saturating_sub(clock, world.dt);
    static constexpr Vec3 kCollapse[] = {
        {0.0f, 0.2f, -25.0f}, {0.0f, 0.2f, 25.0f}, {25.0f, 0.2f, 0.0f}, {-25.0f, 0.2f, 0.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        // True only in the tick that steps over the collapse time, so the effect plays once
        // whatever the tick length. kCollapse must keep the order of kStrips.
        if (prev < kStrips[i].k && kStrips[i].k <= clock)
            world.fx(FxKind::shock, kCollapse[i], 14.0f, kRed);
    }

    hits(world);
    // Runs after hits, so a roller still strikes in the tick in which it leaves.
    std::erase_if(rollers, [clock](const Roller& r) { return r.position(clock) > 32.0f; });

    kit::score_survivors(world);
    for (const auto& [id, q] : world.bodies()) {
        // Rollers waiting to start count as well, so the warning comes before anything moves.
        const auto k = std::count_if(rollers.begin(), rollers.end(), [&](const Roller& r) {
            return r.in_lane(q) && r.eta(q, clock) > -0.1f;
        });
        const char* text = "Clear";
        if (on_falling_strip(clock, q))
            text = "FLOOR FALLING \xc2\xb7 move to the centre";
        else if (k > 1)
            text = "In two lanes \xc2\xb7 jump both";
        else if (k == 1)
            text = "In the lane \xc2\xb7 jump it or get out";
        world.hint(id, text);
    }
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

// Gets off doomed or outer floor first, then sidesteps the nearest roller if there is time, and
// otherwise holds its place or drifts to a spot of its own. The jump flag is worked out up front
// and goes along with whichever move wins.
Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 q{pawn.pos.x, 0.0f, pawn.pos.z};
    // Looks 4 s ahead, so a strip due at 24000 is left from 20000 on, half a second before its
    // warning shows.
    const std::uint64_t ahead = saturating_add_u64(clock, 4000);

    struct Threat {
        const Roller* r;
        float e;
    };
    std::vector<Threat> threats;
    for (const Roller& r : rollers) {
        const float e = r.eta(q, clock);
        if (r.in_lane(q) && e > -0.15f)
            threats.push_back({&r, e});
    }
    std::optional<float> emin;
    bool gap = false;  // a threat arriving 1.72..2.4 s out
    for (const Threat& t : threats) {
        if (t.e > 0.3f && (!emin || t.e < *emin))
            emin = t.e;
        gap = gap || (1.72f <= t.e && t.e < 2.4f);
    }
    // A jump normally starts up to 1.25 s before contact. If another roller is due in 1.72 to 2.4
    // s, it waits until 0.42 s. Threats at 0.3 s or closer no longer set emin.
    const bool jump = emin && (*emin <= 0.42f || (*emin <= 1.25f && !gap));

    // Bounds in the order -x, +x, -z, +z, with the inner value on sides that will have fallen by
    // then.
    auto box = [&](float inner, float outer) {
        return std::array<float, 4>{ahead < 58000 ? -outer : -inner, ahead < 48000 ? outer : inner,
                                    ahead < 24000 ? -outer : -inner, ahead < 36000 ? outer : inner};
    };
    // Three units inside the edge, both for the full deck at 30 and the small one at 20.
    const auto safe = box(17.0f, 27.0f);
    const Vec3 g{std::clamp(q.x, safe[0], safe[1]), 0.0f, std::clamp(q.z, safe[2], safe[3])};
    if (ground_distance(g, q) >= 0.5f)
        return {g, jump};

    if (!threats.empty()) {
        const Threat* first = &threats[0];
        for (const Threat& t : threats) {
            if (t.e < first->e)
                first = &t;
        }
        const Roller& r = *first->r;
        if (first->e < 2.6f) {
            const float o = r.lane(q) - r.c;
            // Leaves by the nearer side, two units clear of the lane.
            const float l = o >= 0.0f ? r.c + (r.w + 2.0f) : r.c - (r.w + 2.0f);
            const Vec3 escape = r.side < 2 ? Vec3{q.x, 0.0f, l} : Vec3{l, 0.0f, q.z};
            const float run = (r.w + 2.0f) - std::fabs(o);
            const auto room = box(18.0f, 28.0f);
            const bool inside = room[0] < escape.x && escape.x < room[1] && room[2] < escape.z &&
                                escape.z < room[3];
            // Rejects an escape spot that another roller reaches within 2.5 s.
            const bool crossed = std::any_of(rollers.begin(), rollers.end(), [&](const Roller& x) {
                const float e = x.eta(escape, clock);
                return x.n != r.n && x.in_lane(escape) && 0.0f <= e && e < 2.5f;
            });
            // Allows 12 units a second plus 0.35 s in reserve: a run of 5 needs about 0.42 s, so
            // the roller must be more than 0.77 s away.
            if (run < 9.0f && first->e - 0.35f > run / 12.0f && inside && !crossed)
                return {escape, jump};
        }
        return {g, jump};
    }
    const float id = static_cast<float>(pawn.id);
    // The id sets an angle on a circle of radius 7, so idle players spread out; id 1 goes to about
    // (-5.2, 4.7).
    const Vec3 wander{7.0f * std::cos(2.4f * id), 0.0f, 7.0f * std::sin(2.4f * id)};
    if (ground_distance(wander, q) > 4.0f)
        return {wander, jump};
    return {g, jump};
}

std::string State::banner(std::uint64_t clock) const {
    if (warning(clock))
        return "RIM COLLAPSING \xc2\xb7 get off the red floor";
    if (rollers.empty())
        return "Watch the floor";
    const auto k = std::count_if(rollers.begin(), rollers.end(),
                                 [clock](const Roller& r) { return clock < r.go; });
    if (k > 1)
        return fmt::format("{} rollers inbound \xc2\xb7 read the lanes", k);
    if (k == 1)
        return "Roller inbound \xc2\xb7 jump it or clear the lane";
    return "Feet above the roller as it passes";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Prop& centre = props.add(0x10000, shape::box, {0.0f, -0.6f, 0.0f}, {20.0f, 0.6f, 20.0f});
    centre.solid = true;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const Strip& s = kStrips[i];
        if (t < s.k) {
            Prop& p = props.add(0x10001 + i, shape::box, {s.x, -0.6f, s.z}, {s.hx, 0.6f, s.hz});
            p.solid = true;
            // Adding to t instead of subtracting from s.k gives the same window that warning uses.
            if (t + kWarn >= s.k) {
                p.color = kRed;
                p.emissive = (t / 200) % 2 == 0 ? 2.5f : 0.5f;
            } else {
                p.color = kCyan;
            }
        } else if (t < s.k + kSink) {
            // Drops ever faster and fades: halfway through it is 5 units down at half alpha. The
            // 900 has to equal kSink for f to end at 1.
            const float f = static_cast<float>(t - s.k) / 900.0f;
            Prop& p = props.add(0x10001 + i, shape::box, {s.x, -0.6f - 20.0f * f * f, s.z},
                                {s.hx, 0.6f, s.hz});
            p.color = kRed;
            p.alpha = 1.0f - f;
        }
    }

    const Edges e = edges(t);
    for (const Roller& r : rollers) {
        // Each roller has 16 ids: 0 and 1 for the lane lines, 2 for the body, 3 to 7 for the
        // arrows. The modulo keeps the ids below 0x30000, and they repeat after 4096 rollers.
        const std::uint32_t base = 0x20000 + 16 * (r.n % 4096);
        float start = 0.0f;
        float end = 0.0f;
        // Turns the world edges into the roller's own direction. On side 1 travel runs towards -x,
        // so the path starts at the +x edge: at t = 50000 that is -20, and it ends at 30.
        switch (r.side % kSides) {
            case 0:
                start = -e.minus_x;
                end = e.plus_x;
                break;
            case 1:
                start = -e.plus_x;
                end = e.minus_x;
                break;
            case 2:
                start = -e.minus_z;
                end = e.plus_z;
                break;
            default:
                start = -e.plus_z;
                end = e.minus_z;
                break;
        }
        const bool waiting = t < r.go;
        for (std::uint32_t k = 0; k < 2; ++k) {
            const float l = k == 0 ? r.c - r.w : r.c + r.w;
            Prop& p = props.beam(base + k, at_along(r, start, l, 0.12f), at_along(r, end, l, 0.12f),
                                 0.07f);
            p.color = kAmber;
            p.emissive = 1.5f;
            p.alpha = waiting ? 0.4f : 0.25f;
        }
        auto roller = [&](float a) -> Prop& {
            // Centred at half of kHeight, so what is drawn fits the height a player has to clear.
            Prop& p = props.beam(base + 2, at_along(r, a, r.c - r.w, 1.2f),
                                 at_along(r, a, r.c + r.w, 1.2f), 1.2f);
            p.color = kAmber;
            return p;
        };
        if (!waiting) {
            roller(r.position(t)).emissive = 3.0f;
            continue;
        }
        const auto d = r.direction();
        const float m = std::min(r.w, 5.0f);
        const std::uint64_t lit = (t / 150) % 5;
        for (std::uint32_t k = 0; k < 5; ++k) {
            const float a = 12.0f * static_cast<float>(k) - 24.0f;
            // Skips arrows within 2 units of the present edge, so none floats where a strip has
            // gone: with the start at -20 the one at -24 is left out.
            if (!(start + 2.0f <= a && a <= end - 2.0f))
                continue;
            Prop& p =
                props.add(base + 3 + k, shape::streak, at_along(r, a, r.c, 0.1f), {m, 0.05f, m});
            p.yaw = std::atan2(d[0], d[1]);
            p.color = kAmber;
            p.emissive = k == lit ? 3.0f : 1.0f;
            p.alpha = k == lit ? 0.9f : 0.5f;
        }
        // Share of the notice that has run. This is reached only while t < go, so once t is past
        // t0 the divisor is above zero.
        const float f =
            t <= r.t0 ? 0.0f : static_cast<float>(t - r.t0) / static_cast<float>(r.go - r.t0);
        Prop& p = roller(-32.0f);
        p.emissive = 1.0f + 1.5f * f;
        p.alpha = 0.2f + 0.3f * f;
    }
}

}  // namespace kovali_gameplay::show::rollers

// Refuses a side outside the table. direction would wrap it while lane and at_along test side < 2,
// so side 4 would travel along x and also measure its lane along x.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::rollers::State>::check(const State& s) {
    for (const auto& r : s.rollers) {
        if (r.side >= kovali_gameplay::show::rollers::kSides)
            return fmt::format("roller side {}", r.side);
    }
    return std::nullopt;
}
