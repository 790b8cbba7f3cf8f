/*
 * Runs a survival round in which pylons send out rings that pawns must jump while the deck shrinks
 * in timed steps. The tick schedules waves as pulses, sweeps each pulse over the bodies between
 * the previous and current time, throws those caught low, and then drops spent pulses. A pulse
 * stores only its times, speed and reach, so its radius and arrival times are computed on demand
 * by the sweep, the pawn guidance and the drawing. Waves depend on the seed, the wave number and
 * the clock, and they get faster and denser as the round goes on.
 */
#include "kovali/gameplay/show/shockwave.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::shockwave {
namespace {

constexpr std::uint32_t kCyan = 0x19d3ff;
constexpr std::uint32_t kAmber = 0xffb02e;
constexpr std::uint32_t kPink = 0xff3d9a;
constexpr std::uint32_t kRed = 0xff2d43;
constexpr std::uint32_t kViolet = 0x8a5cff;

constexpr std::uint64_t kFirstWave = 3000;
constexpr std::uint64_t kLinger = 200;  // a ring stays listed this long after its travel
constexpr std::uint64_t kShove = 450;
constexpr std::uint64_t kFrozen = 600;
constexpr std::uint64_t kBlink = 3500;
constexpr std::uint64_t kFall = 900;
// Half thickness of the ring when testing for contact. A pawn at kClear or higher at that moment
// has jumped it.
constexpr float kBand = 0.6f;
constexpr float kClear = 1.2f;
constexpr float kReach = 46.0f;

constexpr std::array<std::array<float, 2>, 5> kPylons = {
    {{0.0f, 0.0f}, {9.0f, 9.0f}, {-9.0f, 9.0f}, {-9.0f, -9.0f}, {9.0f, -9.0f}}};

// A square frame of deck between two half widths, with the time in ms at which it drops. Each
// frame's inner edge is the next one's outer edge, ending at the core's 12.
struct Section {
    float inner;
    float outer;
    std::uint64_t fails;
};
constexpr std::array<Section, 3> kSections = {
    {{22.0f, 27.0f, 18000}, {17.0f, 22.0f, 36000}, {12.0f, 17.0f, 54000}}};

// The warning fraction of [t0, fire) at t: 0 at t0.
float warned(const Pulse& p, std::uint64_t t) {
    if (t <= p.t0)
        return 0.0f;
    return static_cast<float>(t - p.t0) / static_cast<float>(p.fire - p.t0);
}

// Horizontal distance only. Height is judged separately in sweep().
float ground_from(std::array<float, 2> p, Vec3 q) {
    const float dx = q.x - p[0];
    const float dz = q.z - p[1];
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

std::array<float, 2> pylon(std::uint8_t c) {
    return kPylons[c % 5];
}

// Time in ms to cover the full reach: 46 at speed 9 takes about 5.1 s.
std::uint64_t Pulse::travel() const {
    return saturate_u64(reach / v * 1000.0f);
}

std::uint64_t Pulse::end() const {
    return saturating_add_u64(fire, travel());
}

// Before the pulse fires the elapsed time is held at 0, which gives 0 for an outward ring and the
// full reach for an inward one.
float Pulse::radius(std::uint64_t t) const {
    const float w = v * static_cast<float>(saturating_sub(t, fire)) / 1000.0f;
    return inward ? std::max(reach - w, 0.0f) : w;
}

// When the ring gets to distance d from its pylon, or nothing if d lies beyond its reach. Outward
// at speed 9, d = 18 is met 2000 ms after firing. Inward from 40.34 at speed 7.2, d = 4.34 is met
// after about 5000 ms.
std::optional<std::uint64_t> Pulse::arrival(float d) const {
    const float x = inward ? reach - d : d;
    if (!(0.0f <= x && x <= reach))
        return std::nullopt;
    return saturating_add_u64(fire, saturate_u64(x / v * 1000.0f));
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next = kFirstWave;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

// Each index steps 5/16 of a turn around a circle of radius 6. As 5 and 16 share no factor,
// sixteen indexes fill sixteen different places, with neighbours in number 112.5 degrees apart.
// Index 16 lands on index 0 again.
Vec3 State::spawn(std::uint64_t index) const {
    const float a = static_cast<float>(index) * 6.2831855f * 0.0625f * 5.0f;
    return {6.0f * std::cos(a), 0.1f, 6.0f * std::sin(a)};
}

// Adds one wave of pulses and sets when the next is due. Draws are salted by the wave number, so
// the result doesn't depend on what pawns do.
void State::schedule_wave(World& world) {
    const std::uint64_t clock = world.t;
    // Raised before use, because both the salt and the pattern table below read the new number.
    ++wave;
    // Share of the round played. The first case also covers a duration of 0, which would otherwise
    // divide by zero.
    const float p =
        clock >= world.duration
            ? 1.0f
            : std::min(static_cast<float>(clock) / static_cast<float>(world.duration), 1.0f);
    // Over the round the warning shrinks from 1700 to 1000 ms and ring speed rises from 9 to 12.
    const std::uint64_t w = saturate_u64(1700.0f - 700.0f * p);
    const float s = 3.0f * p + 9.0f;
    const std::uint64_t f = saturating_add_u64(clock, w);
    const std::uint64_t salt = 97ull * wave;
    // The min keeps the index at 4 even if the draw comes out as exactly 1.
    const auto a = static_cast<std::uint8_t>(
        std::min<std::uint64_t>(saturate_u64(kit::unit(seed, salt) * 5.0f), 4));
    // Adds 1 to 4 modulo 5, so b differs from a. With a = 3 and a draw of 2, (3 + 1 + 2) % 5 = 1.
    const auto b = static_cast<std::uint8_t>(
        (a + 1 + std::min<std::uint64_t>(saturate_u64(kit::unit(seed, salt + 1) * 4.0f), 3)) % 5);

    // Patterns by stage of the round, cycled by wave number. In the second stage wave 4 takes
    // kPairs[4 % 3], which is 0, a single ring.
    static constexpr std::uint8_t kEarly[] = {0};
    static constexpr std::uint8_t kPairs[] = {1, 0, 1};
    static constexpr std::uint8_t kDoubles[] = {2, 1, 2, 1};
    static constexpr std::uint8_t kCollapse[] = {3, 2, 1, 3, 1};
    static constexpr std::uint8_t kLate[] = {4, 3, 4};
    std::span<const std::uint8_t> table = kLate;
    if (clock < 12000)
        table = kEarly;
    else if (clock < 26000)
        table = kPairs;
    else if (clock < 40000)
        table = kDoubles;
    else if (clock < 57000)
        table = kCollapse;
    kind = table[wave % table.size()];

    // Charging starts w before the ring's own fire time, so delayed rings in a wave also begin to
    // glow later. The running count gives each pulse its own number, which touched relies on.
    auto ring = [&](std::uint8_t c, std::uint64_t fire) {
        ++count;
        pulses.push_back(Pulse{count, c, saturating_sub(fire, w), fire, s, kReach, false});
    };
    // Delay of the wave's last ring after f. It pushes the next wave back by the same amount.
    std::uint64_t m = 0;
    switch (kind) {
        case 0:
            ring(a, f);
            break;
        case 1: {
            const std::uint64_t g = saturate_u64(kit::unit(seed, salt + 2) * 950.0f + 350.0f);
            ring(a, f);
            ring(b, saturating_add_u64(f, g));
            m = g;
            break;
        }
        case 2:
            ring(a, f);
            ring(a, saturating_add_u64(f, 1500));
            // This pattern also turns up after 40 s, and then a ring from the second pylon fires
            // midway between the two.
            if (clock >= 40000)
                ring(b, saturating_add_u64(f, 750));
            m = 1500;
            break;
        case 3: {
            const std::uint64_t fire = saturating_add_u64(f, 600);
            // Chosen by the fire time, not the current time, as a section may drop in between.
            // Each value lies about 2 beyond the corner of the deck left then: half width 27 has
            // its corner at 38.2, and the ring starts at 40.34.
            const float reach = fire < 18000   ? 40.34f
                                : fire < 36000 ? 33.24f
                                : fire < 54000 ? 26.14f
                                               : 19.04f;
            ++count;
            // The collapse ring charges from now on, so its warning is 600 ms longer than an
            // ordinary one, and it travels at 0.8 of the speed.
            pulses.push_back(Pulse{count, 0, clock, fire, 0.8f * s, reach, true});
            m = 600;
            if (clock >= 57000) {
                // b % 4 + 1 gives 1 to 4, so the extra ring comes from an outer pylon and not from
                // the centre, where the collapse ends.
                ring(static_cast<std::uint8_t>(b % 4 + 1), saturating_add_u64(f, 1500));
                m = 1500;
            }
            break;
        }
        default:
            for (std::uint64_t i = 0; i < 5; ++i)
                ring(static_cast<std::uint8_t>((a + i) % 5), saturating_add_u64(f, 550 * i));
            m = 2200;
            break;
    }
    // Early in the round this falls 2500 ms after the last ring fires (4200 - 1700), and at the
    // end 1700 ms after (2700 - 1000).
    next = saturating_add_u64(saturating_add_u64(clock, m), saturate_u64(4200.0f - 1500.0f * p));
}

// Tests one ring against the bodies over the step from prev to now, and throws those it catches
// near the ground.
void State::sweep(World& world, const Pulse& ring, std::uint64_t prev) {
    const std::uint64_t clock = world.t;
    const std::array<float, 2> p = pylon(ring.c);
    // True in just the one tick that passes the fire time, so the burst plays once per ring.
    if (prev < ring.fire && ring.fire <= clock) {
        world.fx(FxKind::shock, {p[0], 0.1f, p[1]}, ring.inward ? ring.reach : 6.0f,
                 ring.inward ? kPink : kAmber);
    }
    if (!(ring.fire <= clock && clock <= ring.end()))
        return;
    const float r1 = ring.radius(clock);
    const float r0 = prev < ring.fire ? (ring.inward ? ring.reach : 0.0f) : ring.radius(prev);
    // Covers the whole distance travelled in the step, so a long tick can't carry the ring past a
    // pawn. Moving from 9.0 to 9.45 tests 8.4 to 10.05.
    const float lo = std::min(r0, r1) - kBand;
    const float hi = std::max(r0, r1) + kBand;
    for (const auto& [id, q] : world.bodies()) {
        const float d = ground_from(p, q);
        if (!(lo <= d && d <= hi) || !(q.y >= -1.5f))
            continue;
        // Each ring judges a pawn once, at first contact. The band can overlap a pawn for several
        // ticks, and without this a jumper would be hit on landing or one ring would be counted
        // twice.
        if (!touched.emplace(ring.n, id).second)
            continue;
        if (q.y >= kClear) {
            ++cleared[id];
            continue;
        }
        // Throw direction, away from the pylon for inward rings too. A pawn right on the pylon has
        // no direction, so it goes along +x.
        std::array<float, 2> u{1.0f, 0.0f};
        if (!(d < 0.0001f)) {
            u = {(q.x - p[0]) / d, (q.z - p[1]) / d};
            if (u[0] == 0.0f && u[1] == 0.0f)
                u = {1.0f, 0.0f};
        }
        world.push(id, {30.0f * u[0], 3.5f, 30.0f * u[1]});
        world.freeze(id, kFrozen);
        world.fx(FxKind::zap, {q.x, q.y + 1.0f, q.z}, 2.2f, kAmber);
        thrown[id] = Thrown{u, saturating_add_u64(clock, kShove)};
    }
}

// New waves come first so their pulses are swept in the same tick. Throws from earlier ticks are
// pushed before the sweep, so a pawn hit now gets its first follow-up push next tick.
void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    const std::uint64_t prev = saturating_sub(clock, world.dt);
    if (clock >= next)
        schedule_wave(world);

    std::erase_if(thrown, [clock](const auto& e) { return e.second.until <= clock; });
    // Scaled by the tick length, so the total follow-up push barely depends on tick rate: 50 ms
    // gives 5.25 per tick.
    const float k = static_cast<float>(world.dt) / 1000.0f * 105.0f;
    for (const auto& [id, th] : thrown)
        world.push(id, {th.dir[0] * k, 0.0f, th.dir[1] * k});

    for (const Pulse& ring : pulses)
        sweep(world, ring, prev);

    std::erase_if(
        pulses, [clock](const Pulse& p) { return clock >= saturating_add_u64(p.end(), kLinger); });
    // Runs after the pulses are trimmed, so the records of a ring go in the same tick as the ring
    // and the set stays small.
    std::erase_if(touched, [this](const auto& pair) {
        return std::none_of(pulses.begin(), pulses.end(),
                            [&](const Pulse& p) { return p.n == pair.first; });
    });

    for (std::uint32_t id : world.live()) {
        if (thrown.contains(id)) {
            world.hint(id, "Hit \xc2\xb7 get back to the core");
        } else {
            const auto it = cleared.find(id);
            world.hint(id, fmt::format("Rings cleared {} \xc2\xb7 jump as the ring reaches you",
                                       it == cleared.end() ? 0u : it->second));
        }
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

// Times at which the rings this pawn notices will reach where it stands, earliest first. Sorting
// is needed because pulses are listed in scheduling order, not in order of arrival.
std::vector<std::uint64_t> State::arrivals(std::uint64_t clock, const Pawn& pawn) const {
    // Share of rings a pawn overlooks, rising from 1.2% to 4.2% over 70 s. At 35 s it is 2.7%.
    const float e = clock == 0      ? 0.012f
                    : clock < 70000 ? 0.012f + 0.03f * static_cast<float>(clock) / 70000.0f
                                    : 0.042f;
    std::vector<std::uint64_t> out;
    for (const Pulse& ring : pulses) {
        // Drawn from seed, pawn and ring number, so an overlooked ring stays overlooked on later
        // calls, though the rising share can add rings.
        if (kit::unit(seed, 17ull * pawn.id + 131ull * ring.n) < e)
            continue;
        const auto at = ring.arrival(ground_from(pylon(ring.c), pawn.pos));
        // An arrival stays listed for 100 ms after its time, so the jump is still asked for if the
        // pawn is slightly late.
        if (!at || clock >= saturating_add_u64(*at, 100))
            continue;
        out.push_back(*at);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sends the pawn to its own place on a circle of radius 5 inside the core, and asks for a jump
// only while it is grounded. A thrown pawn gets an empty Guide.
Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    if (thrown.contains(pawn.id))
        return {};
    const float b = static_cast<float>(pawn.id) * 1.9f;
    Guide guide{Vec3{5.0f * std::cos(b), 0.0f, 5.0f * std::sin(b)}, false};
    const auto at = arrivals(clock, pawn);
    if (at.empty() || !pawn.grounded)
        return guide;
    const std::uint64_t t0 = at[0];
    // Two arrivals 1450 to 2149 ms apart widen the jump window from 350 to 1650 ms. At 10000 with
    // arrivals at 10900 and 12400, the gap of 1500 makes it jump now, while a lone ring at 10900
    // would have it wait until 10550.
    const bool pair = at.size() > 1 && at[1] - t0 >= 1450 && at[1] - t0 <= 2149;
    guide.jump = t0 <= saturating_add_u64(clock, pair ? 1650 : 350);
    return guide;
}

// Messages go by urgency: a failing section, then a collapse ring, then the latest pattern.
std::string State::banner(std::uint64_t clock) const {
    for (const Section& s : kSections) {
        // The subtraction can't wrap, as the earliest section fails at 18000, well above kBlink.
        if (clock >= s.fails - kBlink && clock < s.fails)
            return "DECK SECTION FAILING \xe2\x80\x94 move inward";
    }
    bool pending = false;
    for (const Pulse& p : pulses) {
        if (clock < p.end()) {
            if (p.inward)
                return "COLLAPSE RING \xe2\x80\x94 it closes on the centre, jump it";
            pending = true;
        }
    }
    if (!pending)
        return "Watch the pylons";
    // kind belongs to the latest wave. A collapse wave gets the default text once its inward ring
    // has ended but its extra ring is still running.
    switch (kind) {
        case 1:
            return "Two pylons charging \xe2\x80\x94 rings will cross";
        case 2:
            return "DOUBLE PULSE \xe2\x80\x94 two rings from one pylon";
        case 4:
            return "OVERLOAD \xe2\x80\x94 every pylon fires";
        default:
            return "Pylon charging \xe2\x80\x94 jump the ring";
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Prop& core = props.platform(0x10000, {0.0f, 0.0f, 0.0f}, 12.0f, 12.0f, 1.0f);
    core.color = kCyan;
    core.emissive = 1.0f;

    for (std::uint32_t s = 0; s < kSections.size(); ++s) {
        const auto [a, b, o] = kSections[s];
        if (t >= o + kFall)
            continue;
        const float mid = (a + b) / 2.0f;
        const float h = (b - a) / 2.0f;
        // Four slabs make a frame without overlapping: two span the full width, and two fit
        // between them. For 22 to 27, the first pair covers x to 27 and z from 22 to 27, the
        // second x from 22 to 27 and z to 22.
        const std::array<std::array<float, 4>, 4> slabs = {
            {{0.0f, mid, b, h}, {0.0f, -mid, b, h}, {mid, 0.0f, h, a}, {-mid, 0.0f, h, a}}};
        for (std::uint32_t k = 0; k < 4; ++k) {
            const auto [x, z, hx, hz] = slabs[k];
            const std::uint32_t id = 0x10001 + 4 * s + k;
            if (t < o) {
                Prop& slab = props.platform(id, {x, 0.0f, z}, hx, hz, 1.0f);
                if (t + kBlink < o) {
                    slab.color = kCyan;
                    slab.emissive = 0.7f;
                } else {
                    slab.color = kRed;
                    slab.emissive = (t / 160) % 2 == 0 ? 2.4f : 0.5f;
                }
            } else {
                const float f = static_cast<float>(t - o) / static_cast<float>(kFall);
                // Keeps the slab's id while it drops, with the fall growing as the square of f and
                // the slab fading out over 900 ms.
                Prop& slab =
                    props.add(id, shape::box, {x, -16.0f * f * f - 0.5f, z}, {hx, 0.5f, hz});
                slab.color = kRed;
                slab.emissive = 1.5f * (1.0f - f);
                slab.alpha = 1.0f - f;
            }
        }
    }

    for (std::uint8_t i = 0; i < 5; ++i) {
        const auto p = kPylons[i];
        float charge = 0.0f;
        for (const Pulse& ring : pulses) {
            // Takes the ring furthest into its warning, as one pylon may have several waiting.
            // Inward rings have their own warning further down.
            if (!ring.inward && ring.c == i && ring.t0 <= t && t < ring.fire)
                charge = std::max(charge, warned(ring, t));
        }
        props.wall(0x20000u + i, p[0], p[1], 0.0f, 0.9f, 0.9f, 7.0f);
        Prop& head = props.orb(0x30000u + i, {p[0], 7.9f, p[1]}, 0.8f + 0.7f * charge);
        if (charge > 0.0f) {
            head.color = kAmber;
            head.emissive = 3.0f * charge + 2.0f;
            Prop& disc = props.disc(0x40000u + i, p[0], p[1], 0.0f, 3.4f);
            disc.color = kAmber;
            disc.set_fill(charge);
            disc.emissive = charge + 1.5f;
            Prop& column =
                props.column(0x50000u + i, p[0], p[1], 8.5f, 9.0f + 14.0f * charge, 0.5f);
            column.color = kAmber;
            column.alpha = 0.25f + 0.5f * charge;
        } else {
            head.color = kCyan;
            head.emissive = 1.2f;
        }
    }

    for (const Pulse& ring : pulses) {
        // Wrapped to 16 bits so that each ring family's ids stay below the next family's base.
        const std::uint32_t j = ring.n % 65536;
        const auto p = pylon(ring.c);
        if (ring.inward && ring.t0 <= t && t < ring.fire) {
            const float l = warned(ring, t);
            Prop& warn = props.ring(0x60000 + j, p[0], p[1], 0.0f, ring.reach);
            warn.color = kPink;
            warn.emissive = l + 1.0f;
            warn.alpha = 0.25f * l + 0.2f;
            Prop& disc = props.disc(0x70000 + j, p[0], p[1], 0.0f, 3.4f);
            disc.color = kPink;
            disc.set_fill(l);
            disc.emissive = l + 1.5f;
        }
        if (!(ring.fire <= t && t <= ring.end()))
            continue;
        const float w = ring.v * static_cast<float>(t - ring.fire) / 1000.0f;
        const float r = ring.inward ? std::max(ring.reach - w, 0.0f) : w;
        float o = 1.0f;
        if (!ring.inward) {
            // The fade runs on whole centimetres of radius.
            const std::int64_t wc = saturate_i64(100.0f * w);
            const std::int64_t lc = saturate_i64(100.0f * (ring.reach - 8.0f));
            const std::int64_t rc = saturate_i64(100.0f * ring.reach);
            float g = 0.0f;
            if (wc >= rc) {
                g = 1.0f;
            } else if (wc > lc) {
                // Exact in unsigned arithmetic: both differences are positive here.
                const auto num = static_cast<std::uint64_t>(wc) - static_cast<std::uint64_t>(lc);
                const auto den = static_cast<std::uint64_t>(rc) - static_cast<std::uint64_t>(lc);
                g = static_cast<float>(num) / static_cast<float>(den);
            }
            // Outward rings fade over their last 8 units. With reach 46 the fade starts at 38, and
            // at 42 the ring is half gone.
            o = 1.0f - g;
            if (o <= 0.02f)
                continue;
        }
        Prop& body = props.ring(0x80000 + j, p[0], p[1], 0.0f, std::max(r, 0.3f));
        body.color = ring.inward ? kPink : kAmber;
        body.emissive = 3.5f;
        body.alpha = o;
        // A second ring trails 0.8 behind the front: outside an inward ring, inside an outward
        // one. It is left out until there is room for it.
        const float edge = ring.inward ? r + 0.8f : w - 0.8f;
        if (edge > 0.3f) {
            Prop& e = props.ring(0x90000 + j, p[0], p[1], 0.0f, edge);
            e.color = ring.inward ? kViolet : kRed;
            e.emissive = 1.6f;
            e.alpha = 0.5f * o;
        }
    }
}

}  // namespace kovali_gameplay::show::shockwave
