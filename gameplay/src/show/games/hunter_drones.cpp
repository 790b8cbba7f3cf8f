/*
 * Runs an elimination round in which drones fly in from the rim, chase the pawns they can see past
 * the pillars and dash at them; a touch puts a pawn out. make lays out the pillars and start sizes
 * the drone cap to the pawns. tick then spawns, runs update on each drone, spreads crowded drones
 * and tests for catches. update is a state machine: inbound, searching, tracking, aiming, dashing,
 * recovering, then searching again. Pillars tie this together, since they block sight and movement
 * until rams wear them down. scene, banner and hint read the state without changing it.
 */
#include "kovali/gameplay/show/hunter_drones.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::hunter_drones {
namespace {

using namespace kovali_gameplay::show::palette;
using Pair = std::pair<std::uint32_t, Vec3>;
using Bodies = std::vector<Pair>;

constexpr std::uint64_t kFirstDrone = 2500;
constexpr std::uint64_t kInboundMs = 1800;
constexpr std::uint64_t kCollapseAfter = 1400;
// scene divides the fall time by a literal 900, so both numbers must change together.
constexpr std::uint64_t kFallMs = 900;
constexpr std::uint64_t kDrawAhead = 250;
constexpr float kDeck = 28.5f;
// Pillars are grown by 0.15 for sight but by 0.9 for movement and dashes, so a drone can see past
// a corner that it cannot fly straight past.
constexpr float kSight = 0.15f;
constexpr float kLine = 0.9f;
constexpr float kCatch = 1.3f;
constexpr float kFlyTop = 2.4f;  // players this high are out of reach
constexpr float kAimTop = 3.0f;
constexpr float kLargest = 3.4028235e38f;

constexpr Point kRim[8] = {{-27.0f, -27.0f}, {0.0f, -27.5f}, {27.0f, -27.0f}, {27.5f, 0.0f},
                           {27.0f, 27.0f},   {0.0f, 27.5f},  {-27.0f, 27.0f}, {-27.5f, 0.0f}};

float dist(Point a, Point b) {
    const float dx = a[0] - b[0];
    const float dz = a[1] - b[1];
    return std::sqrt(dx * dx + dz * dz);
}

Point flat(Vec3 p) {
    return {p.x, p.z};
}

// The distance from q to the segment a–b, by projection clamped to the segment.
float line_dist(Point a, Point b, Point q) {
    const float abx = b[0] - a[0];
    const float abz = b[1] - a[1];
    const float len2 = abx * abx + abz * abz;
    // A segment of almost no length is treated as a point, which avoids dividing by zero.
    // Otherwise s is clamped to the ends: for (0, 0) to (10, 0) and q at (12, 3), s becomes 1 and
    // the distance is about 3.6.
    if (len2 < 1e-6f)
        return dist(a, q);
    const float s = std::clamp(((q[0] - a[0]) * abx + (q[1] - a[1]) * abz) / len2, 0.0f, 1.0f);
    return dist({a[0] + abx * s, a[1] + abz * s}, q);
}

// The entry fraction of the segment a–b into the pillar's footprint grown by m, if it enters.
std::optional<float> entry(const Pillar& pl, Point a, Point b, float m) {
    // Narrows the range of fractions for which the segment lies within the box on both axes. From
    // (-10, 0) to (10, 0) through a pillar at the origin with half size 2 and m = 0, x allows 0.4
    // to 0.6 and the result is 0.4. A start inside the box returns 0.
    float lo = 0.0f;
    float hi = 1.0f;
    for (int axis = 0; axis < 2; ++axis) {
        const float d = b[axis] - a[axis];
        const float e = pl.h[axis] + m;
        const float o = a[axis] - pl.c[axis];
        // Parallel to a pair of faces there is nothing to divide by: the segment is either outside
        // them for its whole length, touching included, or not limited by this axis.
        if (std::fabs(d) < 1e-6f) {
            if (e <= std::fabs(o))
                return std::nullopt;
            continue;
        }
        const float t1 = (e - o) / d;
        const float t2 = (-e - o) / d;
        lo = std::max(lo, std::min(t1, t2));
        hi = std::min(hi, std::max(t1, t2));
        if (lo > hi)
            return std::nullopt;
    }
    return lo;
}

float spiral(std::uint64_t n) {
    // A step of 5/16 turn, 112.5 degrees, keeps neighbouring indices well apart and returns to the
    // first direction after 16.
    return static_cast<float>(n) * 6.2831855f * 0.0625f * 5.0f;
}

// What the clock sets: the ramp toward the last quarter of the show and what follows from it.
struct Pace {
    float speed;
    std::uint64_t aim;
    std::uint64_t scan;
    std::uint64_t cooldown;
    std::uint64_t allowance;
};

Pace pace(std::uint64_t now, std::uint64_t duration, std::uint64_t cap) {
    // Dividing first keeps a large duration from overflowing. A duration of 10 gives 6 + 1 = 7.
    const std::uint64_t q = duration / 4 * 3 + (duration % 4) * 3 / 4;  // floor(3 · duration / 4)
    float r = 1.0f;
    if (now == 0) {
        r = 0.0f;
    } else if (now < q) {
        r = static_cast<float>(now) / static_cast<float>(q);
    }
    Pace p{};
    // Between the start and q the speed rises from 9.4 to 11.5, while aim falls from 1000 to 720
    // ms, scan from 3200 to 2000 and cooldown from 5200 to 3200.
    p.speed = 9.4f + 2.1f * r;
    p.aim = saturate_u64(1000.0f - 280.0f * r);
    p.scan = saturate_u64(3200.0f - 1200.0f * r);
    p.cooldown = saturate_u64(5200.0f - 2000.0f * r);
    float extra = 0.0f;
    // Two drones are allowed for the first 6000 ms, then the number climbs to cap at q. With cap
    // 8, q = 66000 and now = 36000, extra is 6 * 30000 / 60000 = 3 and the allowance is 5.
    if (now > 6000) {
        const auto k = static_cast<float>(std::max<std::uint64_t>(cap, 3) - 2);
        const bool ramps = q > 6000 && now < q;
        extra = ramps ? k * static_cast<float>(now - 6000) / static_cast<float>(q - 6000) : k;
    }
    p.allowance = saturate_u64(std::floor(extra)) + 2;
    return p;
}

// The modes in which a drone can catch a pawn, and the ones hint steers away from. An inbound or
// recovering drone does neither.
bool hunting(std::uint8_t mode) {
    return mode == kTracking || mode == kSearching || mode == kAiming || mode == kDashing;
}

// The progress of a timed mode at t: 0 at its start, 1 at its end.
float progress(const Drone& d, std::uint64_t t) {
    // Getting past both tests implies that until is later than since, so the division is defined
    // even when the two are equal.
    if (t <= d.since)
        return 0.0f;
    if (t >= d.until)
        return 1.0f;
    return static_cast<float>(t - d.since) / static_cast<float>(d.until - d.since);
}

}  // namespace

bool Pillar::inside(Point p, float margin) const {
    return std::fabs(p[0] - c[0]) < h[0] + margin && std::fabs(p[1] - c[1]) < h[1] + margin;
}

// Finds the standing pillar entered first on the way from a to b, with its index and entry
// fraction. Sight, dash and path tests share it and differ in the margin. On equal fractions the
// lower index wins.
std::optional<Block> first_block(std::span<const Pillar> pillars, std::uint64_t t, Point a, Point b,
                                 float margin) {
    std::optional<Block> best;
    for (std::size_t i = 0; i < pillars.size(); ++i) {
        if (!pillars[i].standing(t))
            continue;
        const auto f = entry(pillars[i], a, b, margin);
        if (f && (!best || *f < best->f))
            best = Block{i, *f};
    }
    return best;
}

// Returns the next point to fly to, not a whole path: the goal itself when the way is clear,
// otherwise a corner of the first pillar in the way. update asks again on later ticks, so a way
// round several pillars emerges corner by corner.
Vec3 route(std::span<const Pillar> pillars, std::uint64_t t, Vec3 from, Vec3 to) {
    constexpr float kMargin = 1.1f;
    const auto hit = first_block(pillars, t, flat(from), flat(to), kMargin);
    if (!hit)
        return to;
    const Pillar& pl = pillars[hit->index];
    const float sx[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float sz[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    Point corner[4];
    for (int j = 0; j < 4; ++j) {
        // Corners lie 1.7 units outside the faces, beyond the 1.1 margin, so a leg between
        // neighbouring corners does not count as crossing this pillar. A half size of 2 puts them
        // 3.7 from its centre.
        corner[j] = {pl.c[0] + sx[j] * (pl.h[0] + 0.9f + 0.8f),
                     pl.c[1] + sz[j] * (pl.h[1] + 0.9f + 0.8f)};
    }
    auto crosses = [&](Point u, Point w) { return entry(pl, u, w, kMargin).has_value(); };
    const Point a = flat(from);
    const Point b = flat(to);
    Vec3 out = to;
    float best = kLargest;
    for (int j = 0; j < 4; ++j) {
        const Point c = corner[j];
        // A corner closer than 0.6 counts as reached and is dropped; otherwise it would stay the
        // cheapest and hold the drone in place. Corners off the deck cannot be flown to, since
        // slide clamps there.
        if (std::fabs(c[0]) > kDeck || std::fabs(c[1]) > kDeck || dist(a, c) < 0.6f)
            continue;
        float onward = dist(c, b);
        // If the goal is still hidden from this corner, the cost runs on through one of its two
        // neighbours, with 30 added when that last leg is blocked as well.
        if (crosses(c, b)) {
            onward = kLargest;
            for (const int nb : {(j + 1) % 4, (j + 3) % 4}) {
                float leg = dist(corner[nb], b) + dist(c, corner[nb]);
                if (crosses(corner[nb], b))
                    leg += 30.0f;
                onward = std::min(onward, leg);
            }
        }
        float cost = dist(a, c) + onward;
        // A penalty rather than a skip: a drone inside the margin crosses the box on each leg, and
        // it must still get a corner to leave by.
        if (crosses(a, c))
            cost += 100.0f;
        if (cost < best) {
            best = cost;
            out = {c[0], 0.0f, c[1]};
        }
    }
    return out;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.cap = 8;
    auto u = [seed](std::uint64_t salt) { return kit::unit(seed, salt); };
    const float a1 = u(1) * 1.5707964f;
    const float a2 = u(2) * 0.8975979f;
    const std::uint64_t pattern = kit::pick(seed, 3, 3);
    // Four pillars stand a quarter turn apart on an inner ring of 11.5, the other seven on an
    // outer ring that starts at 19.5. a1 and a2 turn the two rings independently.
    for (std::uint64_t i = 0; i < 11; ++i) {
        float angle = 0.0f;
        float radius = 11.5f;
        if (i < 4) {
            angle = static_cast<float>(i) * 1.5707964f + a1;
        } else {
            angle = static_cast<float>(i - 4) * 6.2831855f / 7.0f + a2;
            radius = 19.5f + 3.0f * u(10 + i);
        }
        Pillar p{};
        // Shapes follow each other in a fixed cycle and pattern sets where it starts: pattern 1
        // gives cases 1, 2, 0 and so on. The thick square takes three rams, the slabs two.
        switch ((pattern + i) % 3) {
            case 0:
                p.h = {2.0f, 2.0f};
                p.hp = 3;
                break;
            case 1:
                p.h = {3.6f, 1.0f};
                p.hp = 2;
                break;
            default:
                p.h = {1.0f, 3.6f};
                p.hp = 2;
                break;
        }
        // Keeps the outer faces within 25.5 of the centre on both axes; a half size of 3.6 limits
        // the pillar's centre to 21.9.
        p.c = {std::clamp(radius * std::cos(angle), -(25.5f - p.h[0]), 25.5f - p.h[0]),
               std::clamp(radius * std::sin(angle), -(25.5f - p.h[1]), 25.5f - p.h[1])};
        s.pillars.push_back(p);
    }
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    const float a = spiral(index);
    return {5.0f * std::cos(a), 0.1f, 5.0f * std::sin(a)};
}

void State::start(World& world) {
    const std::size_t n = world.pawns.size();
    // Fewer than three pawns face up to 6 drones, three to eight pawns up to 8, more pawns up to
    // 10. pace turns this cap into the allowance of the moment.
    cap = n < 3 ? 6 : n <= 8 ? 8 : 10;
}

// Moves x and z separately, so a drone pressed against a pillar glides along its face instead of
// stopping. A move is refused when it leads from outside a pillar to inside one; a drone that is
// already inside may move, so it can get out.
Point State::slide(std::uint64_t t, Point p, Point step) const {
    auto blocked = [&](float x, float z) {
        return std::any_of(pillars.begin(), pillars.end(), [&](const Pillar& pl) {
            return pl.standing(t) && pl.inside({x, z}, kLine);
        });
    };
    float x1 = std::clamp(p[0] + step[0], -kDeck, kDeck);
    if (blocked(x1, p[1]) && !blocked(p[0], p[1]))
        x1 = p[0];
    float z1 = std::clamp(p[1] + step[1], -kDeck, kDeck);
    if (blocked(x1, z1) && !blocked(x1, p[1]))
        z1 = p[1];
    return {x1, z1};
}

// Picks the rim point with the highest score: distance to the nearest pawn, up to 60, plus half
// the distance to the nearest drone, up to 20, plus a random part. A point 30 from a pawn and 10
// from a drone scores 35 before the draw. Salts advance by 13 per spawn, more than the eight
// points, so spawns do not share draws.
void State::spawn_drone(World& world, const Bodies& bodies) {
    std::size_t winner = 0;
    float best = 0.0f;
    for (std::size_t k = 0; k < 8; ++k) {
        float near_body = 60.0f;
        for (const auto& [id, pos] : bodies)
            near_body = std::min(near_body, dist(kRim[k], flat(pos)));
        float near_drone = 20.0f;
        for (const Drone& d : drones)
            near_drone = std::min(near_drone, dist(kRim[k], d.p));
        const float score = std::min(60.0f, near_body) + 0.5f * std::min(20.0f, near_drone) +
                            6.0f * kit::unit(seed, 13ull * count + k);
        if (k == 0 || score > best) {
            winner = k;
            best = score;
        }
    }
    ++count;
    Drone d{};
    d.n = count;
    d.p = kRim[winner];
    d.mode = kInbound;
    d.since = world.t;
    d.until = saturating_add_u64(world.t, kInboundMs);
    drones.push_back(d);
}

// Advances one drone by one tick. The timed modes are settled in the switch and return; tracking
// and searching go on to the target search below. claims is shared by the whole pass, so drones
// later in the list see what earlier ones have just picked and tend to spread over the pawns.
void State::update(World& world, Drone& d, const Bodies& bodies,
                   std::vector<std::uint32_t>& claims) {
    const std::uint64_t now = world.t;
    const Pace pc = pace(now, world.duration, cap);
    const float secs = static_cast<float>(world.dt) / 1000.0f;
    // Keeps the velocity divisions defined when dt is 0.
    const float per = std::max(secs, 0.001f);
    d.v = {0.0f, 0.0f};

    auto steer = [&](Vec3 w, float speed) {
        const float dx = w.x - d.p[0];
        const float dz = w.z - d.p[1];
        const float len = std::sqrt(dx * dx + dz * dz);
        Point dir{0.0f, 0.0f};
        if (!(len < 1e-4f))
            dir = {dx / len, dz / len};
        const float dtf = static_cast<float>(world.dt);
        const Point next =
            slide(now, d.p, {dir[0] * speed * dtf / 1000.0f, dir[1] * speed * dtf / 1000.0f});
        // Velocity comes from the distance really covered after slide, not from the requested
        // step, so scene does not carry a drone forward along a blocked axis.
        d.v = {(next[0] - d.p[0]) / per, (next[1] - d.p[1]) / per};
        d.p = next;
    };
    auto velocity = [&](std::uint32_t id) {
        const Pawn* p = world.pawn(id);
        return p ? Point{p->vel.x, p->vel.z} : Point{0.0f, 0.0f};
    };

    switch (d.mode) {
        case kInbound:
            if (now >= d.until) {
                d.mode = kSearching;
                d.since = now;
                // A new drone may chase at once but waits 2500 ms for its first dash. Setting scan
                // to now lets it look for the nearest pawn on its next tick.
                d.ready = saturating_add_u64(now, 2500);
                d.scan = now;
            }
            return;
        case kAiming:
            // The drone holds still with d.to already fixed, so a pawn can step off the line. The
            // dash is at most 2 * speed long and flown at 2 * speed, which is where the 1000 ms
            // limit fits.
            if (now >= d.until) {
                d.mode = kDashing;
                d.since = now;
                d.until = saturating_add_u64(now, 1000);
            }
            return;
        case kRecovering:
            if (now >= d.until) {
                d.mode = kSearching;
                d.since = now;
                d.scan = saturating_add_u64(now, 600);
            }
            return;
        case kDashing: {
            const float step = static_cast<float>(world.dt) * (2.0f * pc.speed) / 1000.0f;
            const float rem = dist(d.p, d.to);
            bool reached = false;
            bool ended = false;
            // Snapping to the end when the step covers the rest also keeps rem from being zero in
            // the division below.
            if (step >= rem) {
                d.p = d.to;
                reached = true;
                ended = true;
            } else {
                const Point next{d.p[0] + (d.to[0] - d.p[0]) / rem * step,
                                 d.p[1] + (d.to[1] - d.p[1]) / rem * step};
                d.v = {(next[0] - d.p[0]) / per, (next[1] - d.p[1]) / per};
                d.p = next;
                ended = now >= d.until;
            }
            if (!ended)
                return;
            d.v = {0.0f, 0.0f};
            d.since = now;
            d.mode = kRecovering;
            d.ready = saturating_add_u64(now, pc.cooldown);
            const std::optional<std::size_t> rammed = d.ram;
            d.ram.reset();
            // Counts as a ram when the drone arrived and the pillar noted while aiming still
            // stands; another drone may have brought it down meanwhile. A ram leaves the drone
            // recovering for 2200 ms, any other end of a dash for 550.
            if (reached && rammed && *rammed < pillars.size() && pillars[*rammed].standing(now)) {
                Pillar& pl = pillars[*rammed];
                d.until = saturating_add_u64(now, 2200);
                if (pl.hp > 0)
                    --pl.hp;
                // gone is set once, so a further ram on a failing pillar does not push the
                // collapse back.
                if (pl.hp == 0 && pl.gone == 0)
                    pl.gone = saturating_add_u64(now, kCollapseAfter);
                world.fx(FxKind::zap, {d.p[0], 1.5f, d.p[1]}, 2.5f, kAmber);
                world.fx(FxKind::shock, {d.p[0], 0.1f, d.p[1]}, 3.5f, kAmber);
            } else {
                d.until = saturating_add_u64(now, 550);
            }
            return;
        }
        case kTracking:
        case kSearching:
            break;
        default:
            return;
    }

    // Tracking or searching: look for players.
    const Pair* chosen = nullptr;
    // The lowest score wins: distance, plus 7 per claim on the pawn, minus 11 for the present
    // prey. A tracking drone's own claim is in the list, so its prey at 20 scores 20 + 7 - 11 =
    // 16: an unclaimed pawn at 15 takes over, one at 17 does not.
    float best = 0.0f;
    for (const auto& body : bodies) {
        if (first_block(pillars, now, d.p, flat(body.second), kSight))
            continue;
        const float c = static_cast<float>(std::count(claims.begin(), claims.end(), body.first));
        const float score =
            (d.prey == body.first ? -11.0f : 0.0f) + (dist(d.p, flat(body.second)) + 7.0f * c);
        if (!chosen || score < best) {
            chosen = &body;
            best = score;
        }
    }

    if (!chosen) {
        // This tick's movement uses the old last-seen point even if the scan below replaces it, so
        // a scan result takes effect from the next tick.
        const Point old = d.seen;
        if (d.mode == kTracking) {
            d.mode = kSearching;
            d.since = now;
            d.scan = saturating_add_u64(now, pc.scan);
        }
        // A scan ignores pillars and records where the nearest pawn is at that instant. The pawn
        // can be gone by the time the drone gets there, since the next scan is at least 2000 ms
        // away.
        if (now >= d.scan && !bodies.empty()) {
            const Pair* nearest = &bodies[0];
            for (const auto& body : bodies) {
                if (dist(d.p, flat(body.second)) < dist(d.p, flat(nearest->second)))
                    nearest = &body;
            }
            d.seen = flat(nearest->second);
            d.scan = saturating_add_u64(now, pc.scan);
            world.fx(FxKind::shock, {d.p[0], 0.1f, d.p[1]}, 5.0f, kAmber);
        }
        if (dist(d.p, old) > 0.6f)
            steer(route(pillars, now, {d.p[0], 0.0f, d.p[1]}, {old[0], 0.0f, old[1]}),
                  0.8f * pc.speed);
        return;
    }

    const auto& [id, pos] = *chosen;
    if (d.mode == kSearching)
        d.since = now;
    if (d.prey != id)
        claims.push_back(id);
    d.mode = kTracking;
    d.prey = id;
    d.seen = flat(pos);
    const float gap = dist(d.p, flat(pos));
    if (now >= d.ready && gap >= 4.5f && gap < 15.0f && pos.y < kAimTop) {
        const Point vel = velocity(id);
        // Aims 0.35 s ahead of the pawn: at 4 units per second that is 1.4 units. The reach below
        // is 18.8 at the start of the round, more than the 15 allowed for gap, so a dash normally
        // runs on past its target.
        const Point aim{pos.x + 0.35f * vel[0], pos.z + 0.35f * vel[1]};
        const float len = dist(aim, d.p);
        Point dir{0.0f, 0.0f};
        if (!(len < 1e-4f))
            dir = {(aim[0] - d.p[0]) / len, (aim[1] - d.p[1]) / len};
        const float reach = 2.0f * pc.speed;
        Point end{d.p[0] + dir[0] * reach, d.p[1] + dir[1] * reach};
        d.ram.reset();
        if (const auto hit = first_block(pillars, now, d.p, end, kLine)) {
            // The dash stops where it enters the pillar grown by 0.9: a reach of 20 with f = 0.4
            // ends after 8 units. The index is kept so that the arrival can damage that pillar.
            end = {d.p[0] + dir[0] * reach * hit->f, d.p[1] + dir[1] * reach * hit->f};
            d.ram = hit->index;
        }
        d.to = {std::clamp(end[0], -kDeck, kDeck), std::clamp(end[1], -kDeck, kDeck)};
        d.mode = kAiming;
        d.since = now;
        d.until = saturating_add_u64(now, pc.aim);
        return;
    }
    Vec3 goal = pos;
    // Even-numbered drones head for where the pawn will be, up to 1.3 s ahead, and odd ones for
    // the pawn itself, so a group does not simply trail it. The forecast is dropped when a pillar
    // blocks the straight way there.
    if (d.n % 2 == 0) {
        const Point vel = velocity(id);
        const float lead = std::min(gap / pc.speed, 1.3f);
        const Point ahead{std::clamp(pos.x + vel[0] * lead, -kDeck, kDeck),
                          std::clamp(pos.z + vel[1] * lead, -kDeck, kDeck)};
        if (!first_block(pillars, now, d.p, ahead, kLine))
            goal = {ahead[0], 0.0f, ahead[1]};
    }
    steer(route(pillars, now, {d.p[0], 0.0f, d.p[1]}, goal), pc.speed);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;

    const Pace pc = pace(now, world.duration, cap);
    const auto inbound = static_cast<std::size_t>(std::count_if(
        drones.begin(), drones.end(), [](const Drone& d) { return d.mode == kInbound; }));
    // The first two drones may be inbound together; after that a new one waits until none is
    // inbound.
    if (now >= kFirstDrone && drones.size() < pc.allowance && (inbound == 0 || drones.size() < 2))
        spawn_drone(world, world.bodies());

    const Bodies bodies = world.bodies();
    // Starts from the drones that were tracking at the end of the last tick; update adds new
    // choices as the pass goes on.
    std::vector<std::uint32_t> claims;
    for (const Drone& d : drones) {
        if (d.mode == kTracking && d.prey)
            claims.push_back(*d.prey);
    }
    for (Drone& d : drones)
        update(world, d, bodies, claims);

    const float secs = static_cast<float>(dt) / 1000.0f;
    // Drones closer than 2.6 are pushed apart at 3 units per second. In a pair the later one
    // moves, and just while tracking or searching, so aiming and dashing drones keep to the line
    // already shown. At the same spot the push falls back to +x.
    for (std::size_t i = 1; i < drones.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            Drone& di = drones[i];
            if (di.mode != kTracking && di.mode != kSearching)
                continue;
            const float gap = dist(di.p, drones[j].p);
            if (!(gap < 2.6f))
                continue;
            Point dir{3.0f, 0.0f};
            if (!(gap < 0.01f))
                dir = {3.0f * (di.p[0] - drones[j].p[0]) / gap,
                       3.0f * (di.p[1] - drones[j].p[1]) / gap};
            di.p = slide(now, di.p, {dir[0] * secs, dir[1] * secs});
        }
    }

    const std::uint64_t prev = saturating_sub(now, dt);
    for (const Pillar& pl : pillars) {
        // True in the one tick that passes gone, so the effect plays once. A pillar that has not
        // failed has gone 0, which cannot be above prev.
        if (prev < pl.gone && pl.gone <= now) {
            world.fx(FxKind::blast, {pl.c[0], 3.0f, pl.c[1]}, 6.0f, kRed);
            world.fx(FxKind::shock, {pl.c[0], 0.1f, pl.c[1]}, 6.0f, kRed);
        }
    }

    for (const auto& [id, pos] : bodies) {
        const Drone* catcher = nullptr;
        if (pos.y < kFlyTop) {
            for (const Drone& d : drones) {
                if (hunting(d.mode) && dist(flat(pos), d.p) < kCatch) {
                    catcher = &d;
                    break;
                }
            }
        }
        if (catcher) {
            world.fx(FxKind::blast, {pos.x, pos.y + 1.0f, pos.z}, 3.5f, kRed);
            world.fx(FxKind::zap, {catcher->p[0], 1.5f, catcher->p[1]}, 2.0f, kRed);
            world.eliminate(id, "DRONE");
            continue;
        }
        // A dash line within 3 units takes precedence over the tracking message, since it calls
        // for a different move. A pawn caught above has already skipped this part.
        const bool on_line = std::any_of(drones.begin(), drones.end(), [&](const Drone& d) {
            return (d.mode == kAiming || d.mode == kDashing) &&
                   line_dist(d.p, d.to, flat(pos)) < 3.0f;
        });
        const auto trackers = std::count_if(drones.begin(), drones.end(), [&](const Drone& d) {
            return d.mode == kTracking && d.prey == id;
        });
        if (on_line) {
            world.hint(id, "Dash line on you · sidestep");
        } else if (trackers > 0) {
            world.hint(id, fmt::format("Tracked by {} · break the line", trackers));
        } else {
            world.hint(id, "Out of sight · they scan every few seconds");
        }
    }

    tracked.clear();
    for (const Drone& d : drones) {
        if ((d.mode == kTracking || d.mode == kAiming) && d.prey)
            tracked.push_back(*d.prey);
    }
    // unique removes only neighbouring duplicates, so the sort has to come first. Two drones on
    // one pawn then leave one entry, and scene draws one marker per id.
    std::sort(tracked.begin(), tracked.end());
    tracked.erase(std::unique(tracked.begin(), tracked.end()), tracked.end());
    std::erase_if(tracked, [&](std::uint32_t id) {
        const Pawn* p = world.pawn(id);
        return !p || p->out != 0 || !p->present;
    });
    // scene measures from this time how far to carry drones forward, so it has to belong to the
    // tick that set their positions and velocities.
    stamp = now;
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "FELL");
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

std::string State::banner(std::uint64_t t) const {
    const auto inbound = std::count_if(drones.begin(), drones.end(),
                                       [](const Drone& d) { return d.mode == kInbound; });
    if (inbound > 0) {
        return fmt::format("Drone inbound · {} hunting · break their line of sight",
                           drones.size() - static_cast<std::size_t>(inbound));
    }
    // gone stays 0 until the last hit point is lost, so this matches pillars that are waiting to
    // collapse.
    if (std::any_of(pillars.begin(), pillars.end(), [t](const Pillar& p) { return t < p.gone; }))
        return "Pillar failing · find new cover";
    if (!drones.empty())
        return fmt::format("{} drones hunting · put a pillar between you and them", drones.size());
    return "Drones inbound · get behind a pillar";
}

// Scores 16 points on a ring of 7 around the pawn and returns the lowest. Close drones weigh most
// through 60 / (e * e), a dash line adds 6 and cover takes off 0.5; the remaining terms settle
// near ties.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Point me = flat(pawn.pos);
    std::vector<const Drone*> active;
    for (const Drone& d : drones) {
        if (hunting(d.mode))
            active.push_back(&d);
    }
    if (active.empty())
        return {};
    std::vector<float> gaps(active.size());
    for (std::size_t i = 0; i < active.size(); ++i)
        gaps[i] = dist(active[i]->p, me);
    std::vector<std::size_t> order(active.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(gaps[a], gaps[b]); });

    // With the nearest drone over 24 away and none of the closest three in sight, no move is
    // suggested.
    if (gaps[order[0]] > 24.0f) {
        bool seen = false;
        for (std::size_t j = 0; j < std::min<std::size_t>(3, order.size()); ++j) {
            if (!first_block(pillars, t, active[order[j]]->p, me, kSight))
                seen = true;
        }
        if (!seen)
            return {};
    }

    std::optional<Point> winner;
    float best = 0.0f;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 6.2831855f * 0.0625f;
        // Near the edge the clamp shortens the step, and the first score term charges for it: a
        // pawn at x = 25 stepping along +x gets a point 2 away and pays 5 * 0.3 = 1.5.
        const Point c{std::clamp(me[0] + 7.0f * std::cos(a), -27.0f, 27.0f),
                      std::clamp(me[1] + 7.0f * std::sin(a), -27.0f, 27.0f)};
        const bool in_pillar = std::any_of(pillars.begin(), pillars.end(), [&](const Pillar& p) {
            return p.standing(t) && p.inside(c, 0.6f);
        });
        if (in_pillar || first_block(pillars, t, me, c, 0.5f))
            continue;
        float score = (7.0f - dist(c, me)) * 0.3f + 0.012f * dist(c, {0.0f, 0.0f});
        for (std::size_t j = 0; j < order.size(); ++j) {
            const Drone& d = *active[order[j]];
            // The floor of 0.5 limits one drone's share to 240; at 10 units the share is 0.6.
            const float e = std::max(dist(c, d.p), 0.5f);
            score += 60.0f / (e * e);
            const bool lined =
                d.mode == kDashing || (d.mode == kAiming && t > saturating_add_u64(d.since, 400));
            if (lined && line_dist(d.p, d.to, c) < 3.0f)
                score += 6.0f;
            if (j <= 2 && e < 30.0f && first_block(pillars, t, d.p, c, kSight))
                score -= 0.5f;
        }
        if (!winner || score < best) {
            winner = c;
            best = score;
        }
    }
    // When each of the 16 points is in a pillar or behind one, the pawn is told to stay where it
    // is.
    if (!winner)
        return {pawn.pos, false};
    return {Vec3{(*winner)[0], 0.0f, (*winner)[1]}, false};
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const bool even = (t / 140) % 2 == 0;
    // Ids of a family stay below the next one's however many pillars a state carries.
    const std::size_t shown = std::min<std::size_t>(pillars.size(), 0x10000);
    for (std::size_t k = 0; k < shown; ++k) {
        const Pillar& pl = pillars[k];
        const auto id = static_cast<std::uint32_t>(k);
        const float cx = pl.c[0];
        const float cz = pl.c[1];
        const Vec3 pad_center{cx, -0.16f, cz};
        const Vec3 pad_half{pl.h[0] + 0.5f, 0.2f, pl.h[1] + 0.5f};
        // The body sinks and fades over 900 ms: at s = 0.5 its centre is at 4 - 2.25 = 1.75 with
        // half the alpha. The dim pad stays to mark the spot.
        if (pl.gone != 0 && pl.gone <= t) {
            if (t < saturating_add_u64(pl.gone, kFallMs)) {
                const float s = static_cast<float>(t - pl.gone) / 900.0f;
                Prop& body = props.add(0x10000 + id, shape::wall, {cx, 4.0f - 9.0f * s * s, cz},
                                       {pl.h[0], 4.0f, pl.h[1]});
                body.color = kRed;
                body.emissive = 2.0f * (1.0f - s);
                body.alpha = 1.0f - s;
            }
            Prop& pad = props.add(0x20000 + id, shape::tile, pad_center, pad_half);
            pad.color = kDim;
            pad.emissive = 0.25f;
            continue;
        }
        // Amber on a pillar that is not failing means one more ram brings it down.
        const bool worn = pl.hp < 2;
        const float pad_glow = 0.5f + 0.35f * static_cast<float>(pl.hp);
        Prop& body = props.wall(0x10000 + id, cx, cz, 0.0f, pl.h[0], pl.h[1], 8.0f);
        body.color = worn ? kAmber : kDim;
        body.emissive = worn ? 1.5f : 1.0f;
        if (pl.gone != 0) {  // failing
            body.color = kRed;
            if (even)
                body.emissive = 3.0f;
        }
        Prop& pad = props.add(0x20000 + id, shape::tile, pad_center, pad_half);
        pad.color = pl.gone != 0 ? kRed : worn ? kAmber : kCyan;
        pad.emissive = pl.gone != 0 && even ? 2.5f : pad_glow;
    }

    for (const Drone& d : drones) {
        const std::uint32_t m = d.n % 65536;
        const float e = static_cast<float>(kit::drone_age(t, stamp, kDrawAhead)) / 1000.0f;
        // Carries the drone along its velocity since the last tick: 100 ms at 10 units per second
        // is 1 unit. Drones that hold still have zero velocity and stay in place.
        const Vec3 at{d.p[0] + d.v[0] * e, 1.5f, d.p[1] + d.v[1] * e};
        // A drone with no direction takes its yaw from its number, so waiting ones do not share
        // one heading. atan2 gets x before z, so yaw 0 points along +z, which the sin and cos for
        // the beams below rely on.
        float yaw = static_cast<float>(d.n);
        if (d.mode == kAiming || d.mode == kDashing) {
            yaw = std::atan2(d.to[0] - d.p[0], d.to[1] - d.p[1]);
        } else if (d.v[0] != 0.0f || d.v[1] != 0.0f) {
            yaw = std::atan2(d.v[0], d.v[1]);
        }
        if (d.mode == kInbound) {
            const float o = progress(d, t);
            Prop& pad = props.disc(0x30000 + m, at.x, at.z, 0.0f, 2.2f);
            pad.set_fill(o);
            pad.emissive = 1.5f + o;
            const float w = 0.5f + 0.5f * o;
            Prop& shaft = props.add(0x40000 + m, shape::column, {at.x, 12.0f, at.z}, {w, 12.0f, w});
            shaft.color = kRed;
            shaft.alpha = 0.3f + 0.3f * o;
            continue;
        }
        std::uint32_t color = kDim;
        float glow = 0.5f;
        switch (d.mode) {
            case kTracking:
                color = kRed;
                glow = 2.5f;
                break;
            case kSearching:
                color = kAmber;
                glow = 2.0f;
                break;
            case kAiming:
                color = (t / 90) % 2 == 1 ? kRed : kWhite;
                glow = 4.5f;
                break;
            case kDashing:
                color = kRed;
                glow = 5.0f;
                break;
            case kRecovering:
                break;
            default:
                continue;  // no look for an unknown mode
        }
        Prop& body = props.add(0x50000 + m, shape::drone, at, {0.9f, 0.9f, 0.9f});
        body.yaw = yaw;
        body.color = color;
        body.emissive = glow;
        if (d.mode == kRecovering)
            continue;
        Prop& shadow = props.disc(0x60000 + m, at.x, at.z, 0.0f, 1.3f);
        shadow.color = color;
        shadow.emissive = 1.5f;
        const float sy = std::sin(yaw);
        const float cy = std::cos(yaw);
        const Vec3 end{d.to[0], 1.5f, d.to[1]};
        if (d.mode == kTracking) {
            props.beam(0x70000 + m, at, {at.x + 5.0f * sy, 1.5f, at.z + 5.0f * cy}, 0.06f).alpha =
                0.45f;
        } else if (d.mode == kAiming) {
            // The beam ends at the fixed d.to and widens from 0.45 to 0.8 as the aim runs out, so
            // the pawns see the line the dash will take.
            const float o = progress(d, t);
            props.beam(0x70000 + m, at, end, 0.45f + 0.35f * o).alpha = 0.2f + 0.25f * o;
            Prop& target = props.disc(0x80000 + m, d.to[0], d.to[1], 0.0f, 1.6f);
            target.emissive = 2.0f;
            target.set_fill(o);
        } else if (d.mode == kDashing) {
            props.beam(0x70000 + m, {at.x - 5.0f * sy, 1.5f, at.z - 5.0f * cy}, at, 0.3f).emissive =
                4.0f;
            // Uses the same id as the aiming disc; a drone is in one mode at a time, so the two do
            // not meet in a scene.
            props.beam(0x80000 + m, at, end, 0.3f).alpha = 0.3f;
        }
    }

    for (const std::uint32_t id : tracked) {
        Prop& marker = props.orb(0x90000 + id % 65536, {0.0f, 0.0f, 0.0f}, 0.22f);
        marker.anchor = id;
        marker.color = kRed;
        marker.emissive = 3.0f;
    }
}

}  // namespace kovali_gameplay::show::hunter_drones

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::hunter_drones::State>::check(const State& s) {
    // Relies on kRecovering being the highest mode, so a new mode has to be placed below it or
    // change this test. update and scene skip an unknown mode, which would leave the drone idle
    // and undrawn.
    for (std::size_t k = 0; k < s.drones.size(); ++k) {
        if (s.drones[k].mode > kovali_gameplay::show::hunter_drones::kRecovering)
            return fmt::format("drone {} has mode {}", k, s.drones[k].mode);
    }
    return std::nullopt;
}
