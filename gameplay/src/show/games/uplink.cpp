/*
 * Runs a round in which pawns score by standing alone in circular zones that hop between fixed
 * sites and shrink slot by slot. `make` draws the whole route from the seed, and `start` then fits
 * zone count, scoring rate and drones to the number of pawns. Each `tick` takes one snapshot of
 * the bodies, resolves charges in `collide`, moves drones in `fly`, and only then judges the
 * zones, so a lockout or a drone knock counts in the same tick. `scene`, `hint` and `banner` read
 * the resulting state without changing it.
 */
#include "kovali/gameplay/show/uplink.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::uplink {

// The order matters: plans store indices into this list, and `kRaised` relies on the raised sites
// being the last three. Their heights match the tops of the boxes built in `scene`, for example
// 1.75 + 1.75 = 3.5 for site 6. The closest pair, sites 0 and 5, is about 13.3 apart, more than
// two radii of 6, so zones on different sites do not overlap.
const std::array<Vec3, kSites> kSiteList{{
    {0.0f, 0.0f, 0.0f},
    {-17.0f, 0.0f, 17.0f},
    {20.0f, 0.0f, -2.0f},
    {-3.0f, 0.0f, 19.0f},
    {-20.0f, 0.0f, 2.0f},
    {-3.0f, 0.0f, -13.0f},
    {-18.0f, 3.5f, -16.0f},
    {18.0f, 3.5f, 15.0f},
    {19.0f, 7.0f, -18.0f},
}};

namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr std::uint64_t kLastSlot = 6;
constexpr std::uint64_t kFinal = kLastSlot * kSlot;  // the zones stop moving
constexpr std::uint64_t kWarn = 4000;
// The exact value also serves as a marker: `collide` gives a mutual throw a lock of `kLock - 1`,
// and any lock other than `kLock` gets the weaker push.
constexpr std::uint64_t kLock = 2500;
constexpr std::uint64_t kRecent = 1500;
constexpr std::uint64_t kThrowerRest = 700;
constexpr std::uint64_t kFellFreeze = 1500;
constexpr std::uint8_t kRaised = 6;  // sites from here up stand on platforms
// One radius for each slot from 0 to `kLastSlot`, so a change to `kLastSlot` needs a matching
// change in the number of entries.
constexpr float kRadii[] = {6.0f, 6.0f, 6.0f, 5.5f, 5.0f, 5.0f, 4.5f};
constexpr std::uint32_t kPlatform = 0x2f6bff;

// The zone colour for a status code, as the viewer sees it.
std::uint32_t zone_color(std::pair<std::uint8_t, std::uint32_t> status,
                         std::optional<std::uint32_t> viewer) {
    switch (status.first) {
        case kHeld:
            return viewer && *viewer == status.second ? kGreen : kAmber;
        case kContested:
            return kRed;
        case kJammed:
            return kPink;
        default:
            return kCyan;
    }
}

// The velocity of a pawn along the ground direction (nx, nz); 0 for an unknown pawn.
float along(const World& world, std::uint32_t id, float nx, float nz) {
    const Pawn* p = world.pawn(id);
    return p ? p->vel.x * nx + p->vel.z * nz : 0.0f;
}

// Rounds up, so a countdown shows 1 until the moment has come: 3001 ms left gives 4, 3000 gives 3.
// A `next` already in the past gives 0.
std::uint64_t seconds_to(std::uint64_t next, std::uint64_t now) {
    return (saturating_sub(next, now) + 999) / 1000;
}

}  // namespace

// Position is computed from the current leg instead of being stored, so `tick` and `scene` can ask
// for different times. With a speed of 26 and a leg 26 long, 500 ms gives p = 0.5, the midpoint.
// Times before `t0` give `from`, and times after arrival stay at `to`.
Vec3 Drone::pos(std::uint64_t t) const {
    const Vec3 d = to - from;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated test so that a length that is not a number also ends here, together
    // with legs too short to divide by.
    if (!(len >= 0.01f))
        return to;
    const float e = static_cast<float>(saturating_sub(t, t0));
    const float p = std::min(1.0f, e * speed / 1000.0f / len);
    return from + d * p;
}

std::uint64_t slot(std::uint64_t t) {
    return std::min(t / kSlot, kLastSlot);
}

// The clamp lets `scene` ask for the radius of slot k + 1 even in the last slot, where it gets the
// last entry again.
float radius(std::uint64_t k) {
    return kRadii[std::min(k, kLastSlot)];
}

// The height window reaches 1 below and 5.5 above the zone floor, so a jump does not take a pawn
// out of the zone, while ground distance alone would also count pawns far above or below it.
bool inside(Vec3 point, Vec3 centre, float r) {
    const float dy = point.y - centre.y;
    return ground_distance(point, centre) <= r && dy >= -1.0f && dy < 5.5f;
}

// Builds a route for four zones whatever the number of pawns; `active` later decides how many of
// them are used. The same seed gives the same plan, because the order of sites in each slot comes
// only from `kit::unit` keys. Each row ends with seven entries: the fixed first site and one for
// each of slots 1 to 6.
State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.zones = 1;
    s.rate = 6.5f;
    s.plan = {{0}, {6}, {3}, {2}};
    auto d = [](std::uint8_t a, std::uint8_t b) {
        return ground_distance(kSiteList[a], kSiteList[b]);
    };
    for (std::uint64_t b = 1; b <= kLastSlot; ++b) {
        std::array<std::uint8_t, kSites> order{};
        std::iota(order.begin(), order.end(), std::uint8_t{0});
        std::array<float, kSites> key{};
        // Steps of 16 per slot keep the key numbers of different slots apart, as there are only
        // nine sites: slot 1 uses 16 to 24, slot 2 uses 32 to 40.
        for (std::uint8_t s2 = 0; s2 < kSites; ++s2)
            key[s2] = kit::unit(seed, 16 * b + s2);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint8_t x, std::uint8_t y) { return key[x] < key[y]; });
        // Holds the sites taken in this slot only, so no two zones share a site at the same time,
        // yet one zone may move to where another has just been.
        std::vector<std::uint8_t> used;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint8_t prev = s.plan[i][b - 1];
            // In even slots zone 0 prefers a platform if it is coming from the ground. It picks
            // before the other zones, so none of them can have taken the platforms first.
            const bool climb = i == 0 && b % 2 == 0 && prev < kRaised;
            auto free = [&](std::uint8_t c) {
                return c != prev && std::find(used.begin(), used.end(), c) == used.end();
            };
            // The looser test applies only when no site passes the stricter ones.
            auto passes = [&](int level, std::uint8_t c) {
                if (!free(c))
                    return false;
                if (level == 3)
                    return true;
                const float far = d(c, prev);
                if (level == 2)
                    return far >= 13.0f;
                return far >= 18.0f && (level == 1 || !climb || c >= kRaised);
            };
            std::uint8_t chosen = 0;
            // Levels loosen from 0 to 3: far and raised if climbing, then 18 away, then 13 away,
            // then merely free. From site 0 only site 5, about 13.3 away, fails the 18 test. At
            // most three sites are used and one is the previous one, so some site is always free
            // and the initial 0 in `chosen` is not a fallback that gets used.
            for (int level = 0; level < 4; ++level) {
                const auto it = std::find_if(order.begin(), order.end(),
                                             [&](std::uint8_t c) { return passes(level, c); });
                if (it != order.end()) {
                    chosen = *it;
                    break;
                }
            }
            used.push_back(chosen);
            s.plan[i].push_back(chosen);
        }
    }
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 9.5f);
}

// Yields between 1 and 4 even for a state with no plan or no zone count, so there is always a zone
// 0 for the drones to fly to.
std::size_t State::active() const {
    std::size_t count = plan.empty() ? 1 : std::min<std::size_t>(plan.size(), 4);
    return zones == 0 ? 1 : std::min<std::size_t>(zones, count);
}

// Falls back to the first site when the zone, slot or stored index is out of range, so callers may
// pass k + 1 or a zone the plan lacks.
Vec3 State::zone(std::size_t j, std::uint64_t k) const {
    const std::uint64_t at = std::min(k, kLastSlot);
    if (j >= plan.size() || at >= plan[j].size() || plan[j][at] >= kSites)
        return kSiteList[0];
    return kSiteList[plan[j][at]];
}

bool State::is_locked(std::uint32_t id, std::uint64_t now) const {
    return std::any_of(locked.begin(), locked.end(),
                       [&](const auto& e) { return e.first == id && now < e.second; });
}

// Zones grow with the crowd, and the rate grows with the pawns per zone, rounded up, to make up
// for the time lost to contests. Seven pawns get 2 zones, so p = (7 + 1) / 2 = 4 and the rate is
// 6.5 * 3.0 = 19.5 points a second. Eight get 3 zones, p = 3 and 14.3.
void State::start(World& world) {
    const std::size_t n = world.pawns.size();
    zones = n < 4 ? 1 : n <= 7 ? 2 : n <= 11 ? 3 : 4;
    const std::size_t p = std::max<std::size_t>((n + zones - 1) / zones, 1);
    static constexpr float kFactor[] = {1.0f, 1.5f, 2.2f, 3.0f};
    rate = 6.5f * kFactor[std::min<std::size_t>(p, 4) - 1];
    std::vector<std::uint64_t> births;
    // Drones stand in for missing rivals: a lone pawn meets four over the first minute, two or
    // three pawns meet two, and larger groups none.
    if (n < 2) {
        births = {2500, 2500, 30000, 60000};
    } else if (n <= 3) {
        births = {2500, 50000};
    }
    drones.clear();
    for (std::size_t j = 0; j < births.size(); ++j) {
        const float a = 2.1f * static_cast<float>(j) + 1.3f;
        // The leg starts and ends at the same point, so `Drone::pos` keeps the drone waiting on
        // the rim until `fly` gives it a target after its birth time.
        const Vec3 at{27.0f * std::cos(a), 0.0f, 27.0f * std::sin(a)};
        drones.push_back(Drone{at, at, 0, 5.0f, 0, births[j]});
    }
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t k = slot(now);
    const std::size_t n = active();
    const float r = radius(k);
    // True on the tick that crosses into slot k, when the previous time, now - dt, was still
    // before the start of the slot. As `slot` stops at 6, nothing fires after the last move.
    const bool moved = now >= kSlot && saturating_sub(now, world.dt) < k * kSlot;

    if (moved) {
        for (std::size_t j = 0; j < n; ++j)
            world.fx(FxKind::shock, zone(j, k) + Vec3{0.0f, 0.1f, 0.0f}, 1.3f * r, kCyan);
    }
    std::erase_if(locked, [&](const auto& e) { return !(e.second > now); });

    const Bodies bodies = world.bodies();
    collide(world, bodies);
    fly(world, bodies, moved);

    // Zones.
    status.clear();
    std::map<std::uint32_t, std::uint8_t> occ;
    const Vec3 c0 = zone(0, k);
    for (std::size_t j = 0; j < n; ++j) {
        const Vec3 c = zone(j, k);
        std::vector<std::uint32_t> in;
        for (const auto& [id, at] : bodies) {
            if (inside(at, c, r) && !is_locked(id, now))
                in.push_back(id);
        }
        // One pawn holds, two or more contest. Locked pawns were left out above, so throwing the
        // only rival turns a contested zone into a held one within this tick.
        std::uint8_t code = in.empty() ? kEmpty : in.size() == 1 ? kHeld : kContested;
        // Drones fly only to zone 0, so the others cannot be jammed. A stunned or unborn drone
        // does not count, and an empty zone stays empty even with a drone inside, since there is
        // nobody to block.
        if (j == 0) {
            const bool jammed = std::any_of(drones.begin(), drones.end(), [&](const Drone& d) {
                return d.born <= now && d.stun <= now && ground_distance(d.pos(now), c0) <= r;
            });
            if (jammed)
                code = in.empty() ? kEmpty : kJammed;
        }
        status.emplace_back(code, code == kHeld ? in.front() : 0u);
        for (std::uint32_t id : in) {
            occ[id] = code;
            auto& [fraction, entered] = credit[id];
            // The entry bonus of 30 is paid once per pawn for the whole round, and a contested or
            // jammed zone pays it too.
            if (!entered) {
                entered = true;
                world.add_score(id, 30);
            }
            if (code == kHeld) {
                recent_hold[id] = saturating_add_u64(now, kRecent);
                // Scores are whole numbers, so the remainder is carried over. At 6.5 a second and
                // ticks of 50 ms each tick adds 0.325; the fourth reaches 1.3, pays 1 and keeps
                // 0.3. Rounding each tick instead would pay nothing.
                fraction += rate * static_cast<float>(world.dt) / 1000.0f;
                const float whole = std::floor(fraction);
                fraction -= whole;
                world.add_score(id, saturate_i64(whole));
            }
        }
    }

    // Hints.
    const std::uint64_t next = (k + 1) * kSlot;
    const bool warn = now < kFinal && now + kWarn >= next;
    const std::uint64_t s = seconds_to(next, now);
    for (const auto& [id, at] : bodies) {
        const auto o = occ.find(id);
        const std::uint8_t code = o == occ.end() ? kEmpty : o->second;
        const auto held = recent_hold.find(id);
        const bool recent = held != recent_hold.end() && now < held->second;
        std::string text;
        // The order of the cases sets their priority. A locked pawn was kept out of `occ`, so its
        // code is `kEmpty` and it gets past the three zone cases to the lockout text.
        if (code == kHeld) {
            text = warn ? fmt::format("UPLINK HELD · moves in {} s", s)
                        : std::string("UPLINK HELD · scoring");
        } else if (code == kContested) {
            text = recent ? "CONTESTED · face the intruder and charge"
                          : "CONTESTED · sprint into a rival to throw them out";
        } else if (code == kJammed) {
            text = "JAMMED · touch the drone to knock it out";
        } else if (is_locked(id, now)) {
            text = "LOCKED OUT · thrown, the uplink ignores you for a moment";
        } else if (warn) {
            text = fmt::format("Zone moves in {} s · next position is marked", s);
        } else {
            text = "Get into the uplink zone";
        }
        world.hint(id, std::move(text));
    }
}

// Checks each pair of bodies once, with (nx, nz) pointing from a to b, so a charges with a
// positive speed and b with a negative one. Throws take effect before the next pair is examined,
// so the order of the bodies can decide who wins in a pile-up.
void State::collide(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    struct Throw {
        std::uint32_t victim;
        std::uint32_t thrower;
        float sign;
        std::uint64_t lock;
    };
    for (std::size_t ia = 0; ia < bodies.size(); ++ia) {
        for (std::size_t ib = ia + 1; ib < bodies.size(); ++ib) {
            const auto& [a, pa] = bodies[ia];
            const auto& [b, pb] = bodies[ib];
            const float d = ground_distance(pa, pb);
            // Not a number is no contact either.
            if (!(d <= 1.3f) || !(std::fabs(pa.y - pb.y) <= 1.8f))
                continue;
            float nx = 0.0f;
            float nz = 0.0f;
            // Pawns on the same spot have no direction between them. The normal stays zero, both
            // speeds come out as 0 and no throw results.
            if (!(d < 0.0001f)) {
                nx = (pb.x - pa.x) / d;
                nz = (pb.z - pa.z) / d;
            }
            const float va = along(world, a, nx, nz);
            const float vb = along(world, b, nx, nz);
            std::vector<Throw> throws;
            // A throw needs a speed of at least 6 and a lead of more than 1.5 over the other's
            // approach. With va = 9 and vb = -7, 9 > 8.5 and a throws b. With va = 8 the test 8 >
            // 8.5 fails, and the pair falls through to the even clash below.
            if (va >= 6.0f && va > 1.5f - vb) {
                throws.push_back({b, a, 1.0f, kLock});
            } else if (va < 6.0f && vb <= -6.0f && -vb > va + 1.5f) {
                throws.push_back({a, b, -1.0f, kLock});
            } else if (va >= 6.0f && va <= 1.5f - vb && vb <= -6.0f) {
                if (-vb > va + 1.5f) {
                    throws.push_back({a, b, -1.0f, kLock});
                } else {
                    // In an even clash the pawn that held a zone within the last 1500 ms wins. If
                    // both or neither did, both are thrown, with the shorter lock that selects the
                    // push of 14 instead of 22.
                    auto recent = [&](std::uint32_t id) {
                        const auto h = recent_hold.find(id);
                        return h != recent_hold.end() && now < h->second;
                    };
                    const bool ha = recent(a);
                    const bool hb = recent(b);
                    if (ha && !hb) {
                        throws.push_back({b, a, 1.0f, kLock});
                    } else if (hb && !ha) {
                        throws.push_back({a, b, -1.0f, kLock});
                    } else {
                        throws.push_back({b, a, 1.0f, kLock - 1});
                        throws.push_back({a, b, -1.0f, kLock - 1});
                    }
                }
            }
            // All throws are filtered before any is carried out. Testing them one at a time would
            // let the first half of a mutual throw lock the second thrower and cancel the other
            // half.
            std::erase_if(throws, [&](const Throw& t) {
                const auto v = clash.find(t.victim);
                const auto th = clash.find(t.thrower);
                return (v != clash.end() && v->second.first > now) ||
                       (th != clash.end() && th->second.second > now) || is_locked(t.thrower, now);
            });
            for (const Throw& t : throws) {
                const float push = t.lock == kLock ? 22.0f : 14.0f;
                world.push(t.victim, {nx * t.sign * push, 5.0f, nz * t.sign * push});
                world.fx(FxKind::shock, world.pos(t.victim) + Vec3{0.0f, 0.2f, 0.0f}, 2.5f, kWhite);
                // Protection lasts 500 ms longer than the lockout, so a thrown pawn has a moment
                // to come back before it can be thrown again: 2500 + 500 = 3000 ms after a full
                // throw.
                clash[t.victim].first = saturating_add_u64(now, t.lock + 500);
                clash[t.thrower].second = saturating_add_u64(now, kThrowerRest);
                // Dropping the old entry first keeps one lockout per pawn, so the newest end time
                // is the one that counts.
                std::erase_if(locked, [&](const auto& e) { return e.first == t.victim; });
                locked.emplace_back(t.victim, saturating_add_u64(now, t.lock));
            }
        }
    }
}

// Sends each drone to its own spot in zone 0 and lets pawns knock it away by touch. As the round
// passes, drones speed up from 8 to 11 and the stun shrinks from 2200 to 1200 ms, so halfway
// through they are 9.5 and 1700.
void State::fly(World& world, const Bodies& bodies, bool moved) {
    const std::uint64_t now = world.t;
    const float m =
        now == 0 ? 0.0f
                 : std::min(1.0f, static_cast<float>(now) / static_cast<float>(world.duration));
    const auto stun_ms = saturate_u64(std::floor(2200.0f - 1000.0f * m));
    const float speed_now = 8.0f + 3.0f * m;
    const std::uint64_t k = slot(now);
    const Vec3 c = zone(0, k);
    const float r = radius(k);
    for (std::size_t i = 0; i < drones.size(); ++i) {
        Drone& d = drones[i];
        if (now < d.born)
            continue;
        const Vec3 pos = d.pos(now);
        const float a = 2.4f * static_cast<float>(i) + 0.8f;
        const Vec3 spot{c.x + 0.45f * r * std::cos(a), c.y, c.z + 0.45f * r * std::sin(a)};
        // A stunned drone keeps its knock-out leg, so it still glides outwards. When the stun ends
        // its target differs from `spot`, and the next lines send it back from where it is,
        // without a jump.
        if (d.stun > now)
            continue;
        if (d.to != spot || moved)
            d = Drone{pos, spot, now, speed_now, d.stun, d.born};
        for (const auto& [id, at] : bodies) {
            const float g = ground_distance(at, pos);
            if (!(g < 1.5f) || !(std::fabs(at.y - pos.y) < 2.5f))
                continue;
            float dx = 0.0f;
            float dz = 0.0f;
            if (!(g < 0.0001f)) {
                dx = (pos.x - at.x) / g;
                dz = (pos.z - at.z) / g;
            }
            // If pawn and drone share a spot, the drone is pushed away from the zone centre
            // instead. If it is on the centre as well, the direction stays zero and it remains
            // there, stunned.
            if (dx == 0.0f && dz == 0.0f) {
                const float h = ground_distance(pos, c);
                if (!(h < 0.0001f)) {
                    dx = (pos.x - c.x) / h;
                    dz = (pos.z - c.z) / h;
                }
            }
            // Aims 6 beyond the rim so that the drone leaves the zone, and the clamp keeps the
            // target within 28 of the middle on each axis.
            const Vec3 to{std::clamp(c.x + dx * (r + 6.0f), -28.0f, 28.0f), c.y,
                          std::clamp(c.z + dz * (r + 6.0f), -28.0f, 28.0f)};
            d = Drone{pos, to, now, 26.0f, saturating_add_u64(now, stun_ms), d.born};
            world.fx(FxKind::zap, pos + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kPink);
            break;
        }
    }
}

void State::fell(World& world, std::uint32_t id) {
    const Pawn* p = world.pawn(id);
    if (!p || p->out != 0)
        return;
    world.respawn(id, {0.0f, 0.1f, 0.0f});
    world.freeze(id, kFellFreeze);
}

void State::timeout(World& world) {
    for (std::uint32_t id : world.live())
        world.finish(id);
}

// Each kind of prop has its own block of 0x10000 ids, with the index in the low 16 bits, so props
// keep their ids between calls and kinds do not collide.
void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    auto platform = [&](std::uint32_t id, Vec3 c, Vec3 h) {
        Prop& p = props.add(id, shape::box, c, h);
        p.solid = true;
        p.color = kPlatform;
        p.emissive = 0.8f;
    };
    platform(0x10000, {-18.0f, 1.75f, -16.0f}, {7.0f, 1.75f, 7.0f});
    platform(0x10001, {18.0f, 1.75f, 15.0f}, {7.0f, 1.75f, 7.0f});
    platform(0x10002, {19.0f, 3.5f, -18.0f}, {7.0f, 3.5f, 7.0f});
    // A step beside the tall platform: its top is at 3.5, halfway up to 7, and `hint` sends pawns
    // over it to reach site 8.
    platform(0x10003, {8.5f, 1.75f, -18.0f}, {3.5f, 1.75f, 3.5f});

    const std::uint64_t k = slot(t);
    const std::uint64_t start = k * kSlot;
    const std::uint64_t next = (k + 1) * kSlot;
    const float life =
        t < next ? std::clamp(1.0f - static_cast<float>(t - start) / 15000.0f, 0.0f, 1.0f) : 0.0f;
    float f = 0.0f;
    if (t >= next) {
        f = 1.0f;
    } else if (t + kWarn >= next) {
        // Climbs from 0 to 1 during the warning. The 4000 here repeats `kWarn`, so the two must
        // change together.
        f = static_cast<float>(t + kWarn - next) / 4000.0f;
    }
    const bool warn = t < kFinal && t + kWarn >= next;
    const float r = radius(k);
    const float r2 = radius(k + 1);
    const std::size_t n = active();
    for (std::size_t i = 0; i < n; ++i) {
        const auto id = static_cast<std::uint32_t>(i & 0xffff);
        const Vec3 c = zone(i, k);
        const auto st = i < status.size() ? status[i] : std::pair<std::uint8_t, std::uint32_t>{};
        const std::uint32_t color = zone_color(st, viewer);
        Prop& ring = props.add(0x20000 + id, shape::ring, {c.x, c.y + 0.05f, c.z}, {r, 0.05f, r});
        ring.color = color;
        ring.emissive = 2.5f;
        Prop& disc = props.add(0x30000 + id, shape::disc, {c.x, c.y + 0.04f, c.z},
                               {r - 0.3f, 0.02f, r - 0.3f});
        disc.color = color;
        disc.emissive = 1.5f;
        disc.set_fill(life);
        const float w = st.first == kHeld ? 1.3f : 0.9f;
        Prop& column =
            props.add(0x40000 + id, shape::column, {c.x, c.y + 12.0f, c.z}, {w, 12.0f, w});
        column.color = color;
        column.alpha = 0.35f;
        if (!warn)
            continue;
        const Vec3 c2 = zone(i, k + 1);
        Prop& ring2 =
            props.add(0x50000 + id, shape::ring, {c2.x, c2.y + 0.05f, c2.z}, {r2, 0.05f, r2});
        ring2.color = kWhite;
        ring2.emissive = 1.0f + f;
        ring2.alpha = 0.5f;
        Prop& disc2 = props.add(0x60000 + id, shape::disc, {c2.x, c2.y + 0.04f, c2.z},
                                {r2 - 0.3f, 0.02f, r2 - 0.3f});
        disc2.color = kWhite;
        disc2.set_fill(std::min(1.0f, f));
        disc2.alpha = 0.6f;
        Prop& column2 =
            props.add(0x70000 + id, shape::column, {c2.x, c2.y + 12.0f, c2.z}, {0.5f, 12.0f, 0.5f});
        column2.color = kWhite;
        column2.alpha = 0.2f;
        Prop& beam =
            props.add(0x80000 + id, shape::beam, {c.x, c.y + 14.0f, c.z}, {0.12f, 0.12f, 0.12f});
        beam.to = {c2.x, c2.y + 14.0f, c2.z};
        beam.color = kWhite;
        beam.emissive = 3.0f;
        beam.alpha = 0.3f;
    }
    for (std::size_t i = 0; i < status.size(); ++i) {
        if (status[i].first != kHeld)
            continue;
        Prop& gem = props.add(0xb0000 + static_cast<std::uint32_t>(i & 0xffff), shape::gem, {},
                              {0.45f, 0.45f, 0.45f});
        gem.anchor = status[i].second;
        gem.color = kGreen;
        gem.emissive = 2.5f;
    }
    for (std::size_t i = 0; i < locked.size(); ++i) {
        // `tick` prunes this list at its own time only, so a lockout that has run out by `t` must
        // be skipped here.
        if (!(locked[i].second > t))
            continue;
        Prop& orb = props.add(0xc0000 + static_cast<std::uint32_t>(i & 0xffff), shape::orb, {},
                              {0.3f, 0.3f, 0.3f});
        orb.anchor = locked[i].first;
        orb.color = kRed;
        orb.emissive = 2.5f;
    }
    for (std::size_t i = 0; i < drones.size(); ++i) {
        const Drone& d = drones[i];
        if (t < d.born)
            continue;
        const auto id = static_cast<std::uint32_t>(i & 0xffff);
        const Vec3 p = d.pos(t);
        Prop& body =
            props.add(0x90000 + id, shape::drone, {p.x, p.y + 1.2f, p.z}, {0.8f, 0.8f, 0.8f});
        body.yaw = std::atan2(d.to.x - d.from.x, d.to.z - d.from.z);
        const bool out = t < d.stun;
        body.color = out ? kDim : kPink;
        body.emissive = out ? 0.3f : 3.0f;
        if (out)
            continue;
        Prop& ring =
            props.add(0xa0000 + id, shape::ring, {p.x, p.y + 0.05f, p.z}, {1.5f, 0.05f, 1.5f});
        ring.color = kPink;
        ring.emissive = 1.5f;
        ring.alpha = 0.7f;
    }
}

// Suggests where a pawn should go: choose a slot, choose a zone, then a goal in or near it, and
// last a detour or jump if the zone is above the pawn. The later steps override the earlier ones.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    const std::uint64_t id = pawn.id;
    std::uint64_t g = kLastSlot;
    if (now < kFinal) {
        const std::uint64_t k = now / kSlot;
        // Pawns leave for the next site at different times, 600 to 2000 ms ahead: id 0 leaves 600
        // ms early, id 1 has 7 % 5 = 2 and leaves 1300 ms early.
        g = now + 600 + 350 * ((7 * id) % 5) >= (k + 1) * kSlot ? k + 1 : k;
    }
    const Vec3 me = pawn.pos;
    const float r = radius(g);
    std::size_t best = 0;
    float best_cost = 0.0f;
    for (std::size_t j = 0; j < active(); ++j) {
        const Vec3 c = zone(j, g);
        std::size_t crowd = 0;
        for (const Pawn& p : all) {
            const float dy = p.pos.y - c.y;
            if (p.id != pawn.id && p.out == 0 && p.present &&
                ground_distance(p.pos, c) <= r + 4.0f && dy >= -1.0f && dy < 5.5f)
                ++crowd;
        }
        // Each other pawn near a zone costs as much as 9 units of walking, so an empty zone 15
        // away beats one at 8 with a single rival, 15 against 17.
        const float cost = ground_distance(me, c) + 9.0f * static_cast<float>(crowd);
        if (j == 0 || total_less(cost, best_cost)) {
            best = j;
            best_cost = cost;
        }
    }
    const Vec3 c = zone(best, g);
    const float a = 2.4f * static_cast<float>(pawn.id);
    const float cx = std::cos(a);
    const float cz = std::sin(a);

    // The angle depends on the id, which spreads pawns around the zone instead of stacking them on
    // its centre. A locked pawn waits 1.5 outside the rim on the same angle.
    Vec3 goal{c.x + 0.4f * r * cx, c.y, c.z + 0.4f * r * cz};
    const float dy = me.y - c.y;
    if (is_locked(pawn.id, now)) {
        goal = {c.x + (r + 1.5f) * cx, c.y, c.z + (r + 1.5f) * cz};
    } else if (ground_distance(me, c) <= r + 3.0f && dy >= -1.0f && dy < 5.5f) {
        const Drone* near = nullptr;
        Vec3 near_at;
        float near_d = 0.0f;
        for (const Drone& d : drones) {
            if (now < d.born || now < d.stun)
                continue;
            const Vec3 p = d.pos(now);
            if (!(ground_distance(p, c) < r + 1.5f))
                continue;
            const float dist = ground_distance(p, me);
            if (!near || total_less(dist, near_d)) {
                near = &d;
                near_at = p;
                near_d = dist;
            }
        }
        if (near) {
            goal = near_at;
        } else if (const Pawn* rival = kit::nearest_pawn(pawn, all, [&](const Pawn& p) {
                       return inside(p.pos, c, r) && !is_locked(p.id, now);
                   })) {
            const float j = ground_distance(rival->pos, me);
            float dx = std::cos(static_cast<float>(pawn.id));
            float dz = std::sin(static_cast<float>(pawn.id));
            if (!(j < 0.0001f)) {
                const float ux = (rival->pos.x - me.x) / j;
                const float uz = (rival->pos.z - me.z) / j;
                if (ux != 0.0f || uz != 0.0f) {
                    dx = ux;
                    dz = uz;
                }
            }
            // Aims 3 past the rival, so the pawn is still at speed on contact, as a throw needs.
            // In one of every three 600 ms windows a close pawn backs off by 5 instead, which
            // gives it room for a new run.
            const float reach = (now / 600) % 3 == 0 && j < 4.0f ? -5.0f : 3.0f + j;
            goal = {me.x + dx * reach, c.y, me.z + dz * reach};
        }
    }

    const float top = c.y;
    bool jump = false;
    // Site 8 at height 7 is reached in two jumps. From the ground the goal becomes the step; once
    // on it, me.y is 3.5 and the other branch applies, where the step's centre is 10.5 from the
    // site, inside the 11 limit for jumping.
    if (me.y < top - 0.5f && top > 5.0f && me.y < 3.0f) {
        goal = {8.5f, 3.5f, -18.0f};
        jump = pawn.grounded && ground_distance(me, goal) < 7.5f;
    } else if (me.y < top - 0.5f) {
        jump = pawn.grounded && ground_distance(me, c) < 11.0f;
    }
    return Guide{goal, jump};
}

std::string State::banner(std::uint64_t t) const {
    if (t >= kFinal)
        return "FINAL UPLINK · hold it alone";
    const std::uint64_t s = seconds_to((t / kSlot + 1) * kSlot, t);
    if (s < 5)
        return fmt::format("UPLINK MOVING in {} s · next position is marked", s);
    return "Hold the uplink zone alone · a contested zone pays nobody";
}

}  // namespace kovali_gameplay::show::uplink

// Rejects a state whose plan points past `kSiteList` or whose status code is above `kJammed`, and
// reports the first problem found.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::uplink::State>::check(const State& s) {
    for (std::size_t j = 0; j < s.plan.size(); ++j) {
        for (std::uint8_t site : s.plan[j]) {
            if (site >= kovali_gameplay::show::uplink::kSites)
                return fmt::format("zone {} plans site {}, beyond the nine sites", j, site);
        }
    }
    for (const auto& [code, holder] : s.status) {
        if (code > kovali_gameplay::show::uplink::kJammed)
            return fmt::format("zone status {} is no status", code);
    }
    return std::nullopt;
}
