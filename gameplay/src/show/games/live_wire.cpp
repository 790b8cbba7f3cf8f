/*
 * Runs a tag game in which holders carry a charge on a fuse and are eliminated when it runs out;
 * the last player left must instead carry the charge to a node. start fills alive and base, then
 * begin plans a round in advance: ring, arcs, holders, and the times pick_at, live_at and blow_at.
 * tick compares the clock with those times to pass the charge, blow it or ground it, and calls
 * begin again while play goes on. scene, hint and banner are const and work out the same phases
 * from the stored times, so their conditions must stay in step with tick.
 */
#include "kovali/gameplay/show/live_wire.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::live_wire {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr std::uint64_t kChoosing = 2200;  // pick to live
constexpr std::uint64_t kSet = 700;        // the holders show before going live
// Starts when a player gives the charge away; until it ends, touch cannot hand the charge back to
// them.
constexpr std::uint64_t kTagback = 1500;
// Serves both as the freeze on a new holder and as the time before that holder can pass the charge
// on.
constexpr std::uint64_t kGrace = 500;
constexpr std::uint64_t kJump = 800;  // outside the ring this long, the charge jumps
constexpr std::uint64_t kStun = 700;
// Counted from the same moment as kStun, so a struck player has 1600 - 700 = 900 ms of free
// movement before an arc can stun them again.
constexpr std::uint64_t kRestun = 1600;
constexpr float kGrounding = 2.2f;

bool has(std::span<const std::uint32_t> ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A missing entry counts as expired, so callers need not clean the maps up. The end time itself is
// already outside the interval.
bool before(const std::map<std::uint32_t, std::uint64_t>& until, std::uint32_t id,
            std::uint64_t now) {
    const auto it = until.find(id);
    return it != until.end() && now < it->second;
}

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// A share of an interval of unsigned times as a float; 0 for an empty interval.
float share(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0)
        return 0.0f;
    return static_cast<float>(part) / static_cast<float>(whole);
}

}  // namespace

// Gives 1 holder for 2 to 5 players, 2 for 6 to 10 and 3 from 11 up. The result stays below c, so
// a full blast leaves someone standing, and it is at least 1 from c = 2, which the countdown loop
// in base_fuse needs in order to end.
std::uint64_t holders_for(std::uint64_t c) {
    if (c < 2)
        return 0;
    const std::uint64_t k = c < 6 ? 1 : (c <= 10 ? 2 : 3);
    return std::min(c - 1, k);
}

// Takes 10% off per round after the first: base 15000 in round 3 gives 15000 * 0.81, about 12150.
// Rounds 0 and 1 leave the base as it is.
std::uint64_t shortened(std::uint64_t base, std::uint64_t r) {
    float f = 1.0f;
    // Repeated single-precision multiplication; past underflow the factor stays 0.
    for (std::uint64_t j = 1; j < r && f > 0.0f; ++j)
        f *= 0.9f;
    return saturate_u64(f * static_cast<float>(base));
}

// Picks a first fuse so that a full game has a roughly fixed length. Eight players go 8, 6, 4, 3,
// 2, 1, which is 5 rounds with weights summing to 4.0951; (62000 - 17000) / 4.0951 is just under
// 11000 ms. Four players would get about 19100 and are clamped to 15000.
std::uint64_t base_fuse(std::uint64_t n) {
    if (n < 2)
        return 10000;
    std::uint64_t rounds = 0;
    for (std::uint64_t c = n; c > 1; c -= holders_for(c))
        ++rounds;
    // Adds up the same 0.9 factors that shortened applies, so the two must change together.
    float sum = 0.0f;
    float f = 1.0f;
    for (std::uint64_t j = 0; j < rounds; ++j) {
        sum += f;
        f *= 0.9f;
    }
    const float fuse = (62000.0f - 3400.0f * static_cast<float>(rounds)) / sum;
    return std::clamp<std::uint64_t>(saturate_u64(fuse), 10000, 15000);
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.ring = Ring{27.0f, 27.0f, 0};
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 8.0f);
}

// Slides from ring.from to ring.to over 1500 ms after ring.since. Times at or before since return
// from, which also keeps the unsigned subtraction from wrapping.
float State::radius(std::uint64_t t) const {
    float m = 1.0f;
    if (t <= ring.since)
        m = 0.0f;
    else if (t - ring.since < 1500)
        m = static_cast<float>(t - ring.since) / 1500.0f;
    return ring.from + (ring.to - ring.from) * m;
}

// Arms are spread evenly, so two arcs lie half a turn apart, and turn at arcs.speed radians per
// second. The result is not wrapped; callers that compare angles wrap the difference. The floor of
// 1 avoids dividing by zero when there are no arcs.
float State::arc_angle(std::uint64_t t, std::uint64_t k) const {
    const float spoke =
        static_cast<float>(k) * kTwoPi / static_cast<float>(std::max<std::uint8_t>(arcs.count, 1));
    return spoke + arcs.angle +
           static_cast<float>(saturating_sub(t, arcs.since)) * arcs.speed / 1000.0f;
}

// Seconds until the next arm sweeps over angle a, or infinity with no arcs. Wrapping a minus the
// arm's angle measures forwards along the turn, so an arm that has just passed counts as almost a
// full turn away.
float State::arc_in(std::uint64_t t, float a) const {
    float best = std::numeric_limits<float>::infinity();
    for (std::uint64_t k = 0; k < arcs.count; ++k)
        best = std::min(best, wrap_two_pi(a - arc_angle(t, k)) / std::max(arcs.speed, 0.1f));
    return best;
}

void State::start(World& world) {
    alive.clear();
    for (const Pawn& p : world.pawns)
        alive.push_back(p.id);
    const std::uint64_t n = alive.size();
    // Three groundings win for a last survivor. A game started with one player gets 0, which
    // switches that win off and lets rounds go on until the fuse runs out.
    seal = n >= 2 ? 3 : 0;
    base = base_fuse(n);
    begin(world, n < 2 ? 2300 : 800);
}

// Plans the whole next round from the current alive list, which must already be pruned. The times
// are stored at once, and delay only moves pick_at. grace and zapped are left alone, so freezes
// and stuns in progress carry over into the new round.
void State::begin(World& world, std::uint64_t delay) {
    const std::uint64_t now = world.t;
    const std::uint64_t c = alive.size();
    if (round < std::numeric_limits<std::uint32_t>::max())
        ++round;
    const std::uint64_t r = round;
    solo = c < 2;

    // Read before ring is replaced, so the new slide starts from the radius now in force, even
    // halfway through an earlier slide, and the edge does not snap. Five players give a target of
    // 1.6 * 5 + 9 = 17.
    const float r_now = radius(now);
    ring = Ring{r_now, solo ? 26.0f : std::clamp(1.6f * static_cast<float>(c) + 9.0f, 12.0f, 27.0f),
                now};

    std::uint8_t count = 0;
    if (!solo)
        count = r <= 2 ? 0 : (r <= 4 ? 1 : 2);
    else
        count = r <= 1 ? 0 : (r <= 3 ? 1 : (r <= 5 ? 2 : 3));
    // Arm 0 keeps its present direction across the change of speed and count; it has to be read
    // before arcs is overwritten.
    const float angle = wrap_two_pi(arc_angle(now, 0));
    arcs = Arcs{count, angle, std::min(0.6f + 0.05f * static_cast<float>(r), 1.05f), now};

    tagback.clear();
    outside.clear();
    pick_at = saturating_add_u64(now, delay);

    if (!solo) {
        // Holders are fixed here, before the choosing display starts. The cap at c - 1 covers a
        // product that rounds up to c. Spacing by i * c / k keeps the picks distinct: with c = 10,
        // k = 2 and first = 3 the indices are 3 and 8.
        const std::uint64_t k = holders_for(c);
        const std::uint64_t first = std::min<std::uint64_t>(
            c - 1, saturate_u64(static_cast<float>(c) * kit::unit(seed, 31 * r)));
        holders.clear();
        for (std::uint64_t i = 0; i < k; ++i)
            holders.push_back(alive[(first + i * c / k) % c]);
        live_at = saturating_add_u64(pick_at, kChoosing);
        // The 4500 ms floor takes over late: from base 15000, round 12 still gives about 4700, and
        // round 13 would give about 4240.
        blow_at = saturating_add_u64(live_at, std::max<std::uint64_t>(4500, shortened(base, r)));
        return;
    }

    holders = alive;
    const std::uint64_t fuse = std::max<std::uint64_t>(3600, shortened(base, r));
    live_at = saturating_add_u64(pick_at, kSet);
    blow_at = saturating_add_u64(live_at, fuse);
    Vec3 p{};
    if (!alive.empty())
        p = world.pos(alive[0]);
    // Aims for a node distance that the fuse leaves time to cover: 11.5 units per second with half
    // a second spare. The shortest fuse, 3600 ms, gives 3.1 * 11.5 = 35.65; from 4500 ms the cap
    // of 46 applies.
    const float d = std::min((static_cast<float>(fuse) / 1000.0f - 0.5f) * 11.5f, 46.0f);
    std::optional<float> best;
    // Tries ten seeded points 6 to 24 units from the centre, inside the solo ring of 26, and keeps
    // the one whose distance from the player is closest to d. The first candidate is taken
    // unconditionally, so node is always set. Each round uses 20 consecutive draws, and the stride
    // of 53 keeps rounds from sharing them.
    for (std::uint64_t j = 0; j < 10; ++j) {
        const float theta = kTwoPi * kit::unit(seed, 53 * r + 2 * j);
        const float rho = 6.0f + 18.0f * kit::unit(seed, 53 * r + 2 * j + 1);
        const Vec3 q{rho * std::cos(theta), 0.0f, rho * std::sin(theta)};
        const float off = std::fabs(ground_distance(p, q) - d);
        if (!best || total_less(off, *best)) {
            best = off;
            node = {q.x, q.z};
        }
    }
}

// Moves the charge in one slot to id, for both touch and ring jumps. slot must be a valid index
// into holders, and id must not hold a charge already, or one player would fill two slots.
void State::hand(World& world, std::size_t slot, std::uint32_t id) {
    const std::uint64_t now = world.t;
    const std::uint32_t old = holders[slot];
    const Vec3 from = world.pos(old) + Vec3{0.0f, 1.2f, 0.0f};
    const Vec3 to = world.pos(id) + Vec3{0.0f, 1.2f, 0.0f};
    holders[slot] = id;
    tagback[old] = saturating_add_u64(now, kTagback);
    grace[id] = saturating_add_u64(now, kGrace);
    // The new holder's time outside starts from zero if they later give the charge away while
    // still beyond the ring.
    outside.erase(id);
    world.freeze(id, kGrace);
    world.fx(FxKind::zap, to, 2.2f, kAmber);
    world.fx(FxKind::spark, from, 1.4f, kWhite);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    std::erase_if(alive, [&](std::uint32_t id) {
        const Pawn* p = world.pawn(id);
        return !p || p->out != 0;
    });
    // Snapshot of this tick's players, used to prune holders and to limit who can be tagged.
    const std::vector<std::uint32_t> in = alive;
    std::erase_if(holders, [&](std::uint32_t id) { return !has(in, id); });
    if (in.empty())
        return;

    // Losing one of two holders does not restart the round; the other charge plays on. Stepping
    // round back first cancels the increment in begin, so fuse length and arc count stay as they
    // were.
    if (holders.empty() || (in.size() == 1 && !solo)) {
        // The holder left or fell, or one player is left outside a blast: the same round again.
        round = round > 0 ? round - 1 : 0;
        begin(world, 300);
    }

    const float ring_now = radius(now);
    // True only on the tick that crosses live_at, so the flash fires once per charge.
    if (now >= live_at && saturating_sub(now, world.dt) < live_at) {
        for (std::uint32_t id : holders)
            world.fx(FxKind::zap, world.pos(id) + Vec3{0.0f, 1.5f, 0.0f}, 2.5f, kRed);
    }

    // The window excludes blow_at, so on the blast tick no pass is made first: whoever held the
    // charge after the previous tick takes the blast.
    if (live_at <= now && now < blow_at) {
        arcs_strike(world, ring_now);
        if (solo) {
            // holders[0] exists here: in solo play holders is a copy of the one-player alive list,
            // and an empty list was dealt with above.
            const Vec3 p = world.pos(holders[0]);
            if (ground_distance(p, {node[0], 0.0f, node[1]}) < kGrounding && p.y < 3.5f) {
                world.fx(FxKind::zap, {node[0], 1.0f, node[1]}, 3.0f, kGreen);
                world.fx(FxKind::shock, {node[0], 0.1f, node[1]}, 5.0f, kGreen);
                if (grounded < std::numeric_limits<std::uint32_t>::max())
                    ++grounded;
                if (seal >= 1 && grounded >= seal) {
                    const std::uint32_t id = holders[0];
                    world.hint(id, "Charge grounded · the round is yours");
                    world.set_score(id, 500);
                    world.finish(id);
                    // Emptying alive ends the game: later ticks return early at the empty check.
                    // The return also keeps report from replacing the winning hint.
                    alive.clear();
                    holders.clear();
                    return;
                }
                begin(world, 1200);
            }
        } else {
            pass_by_touch(world, in);
            ring_jumps(world, ring_now);
        }
    }

    // begin may have run earlier in this tick and moved both times into the future, so they are
    // read afresh here.
    if (now >= blow_at && now >= live_at) {
        blow(world);
        // No one may be left even in a group game: if six players with two holders shrink to just
        // those two, the blast removes both.
        if (alive.empty()) {
            holders.clear();
            return;
        }
        begin(world, 1200);
    }

    report(world);
}

// Stuns bodies that a turning arm has just swept over. Being at height 1.1 or more clears the arm,
// and the area within 3 units of the centre is out of its reach.
void State::arcs_strike(World& world, float ring_now) {
    if (arcs.count == 0)
        return;
    const std::uint64_t now = world.t;
    const float sweep = static_cast<float>(world.dt) / 1000.0f * arcs.speed;
    for (const auto& [id, p] : world.bodies()) {
        if (!(p.y < 1.1f))
            continue;
        const float g = length(p.x, p.z);
        if (g < 3.0f || g > ring_now + 0.5f)
            continue;
        const float b = std::atan2(p.z, p.x);
        // Dividing by g keeps the arm about half a unit thick at any distance. Adding the angle
        // turned in one tick catches bodies the arm skipped over: at g = 10, speed 1 and a 50 ms
        // tick, w is 0.05 + 0.05 = 0.1 radians.
        const float w = 0.5f / g + sweep;
        bool hit = false;
        for (std::uint64_t k = 0; k < arcs.count && !hit; ++k)
            hit = wrap_two_pi(arc_angle(now, k) - b) < w;
        if (!hit || before(zapped, id, now))
            continue;
        zapped[id] = saturating_add_u64(now, kRestun);
        world.freeze(id, kStun);
        world.fx(FxKind::zap, {p.x, p.y + 0.8f, p.z}, 1.8f, kRed);
    }
}

// Gives each charge to the nearest eligible player within reach. Reach stays at 1.5 for the first
// half of the fuse, then grows to 2.6 at the blast; three quarters of the way through it is 2.05.
// scene draws the touch ring with the same formula, so change both together.
void State::pass_by_touch(World& world, std::span<const std::uint32_t> in) {
    const std::uint64_t now = world.t;
    const std::uint64_t mid = live_at + (blow_at - live_at) / 2;
    const float q = now > mid ? std::min(1.0f, share(now - mid, blow_at - mid)) : 0.0f;
    const float reach = 1.5f + 1.1f * q;
    const Bodies bodies = world.bodies();
    for (std::size_t j = 0; j < holders.size(); ++j) {
        const std::uint32_t holder = holders[j];
        if (before(grace, holder, now))
            continue;
        const Vec3 hp = world.pos(holder);
        const std::pair<std::uint32_t, Vec3>* pick = nullptr;
        float pick_d = 0.0f;
        for (const auto& b : bodies) {
            // holders is read live, so a player tagged by an earlier slot in this loop is already
            // excluded and two charges cannot land on one person.
            if (b.first == holder || has(holders, b.first) || before(tagback, b.first, now) ||
                !has(in, b.first))
                continue;
            const float d = ground_distance(b.second, hp);
            // The negated comparisons also reject NaN distances, which would pass a plain
            // greater-than test.
            if (!(d <= reach) || !(std::fabs(b.second.y - hp.y) <= 2.5f))
                continue;
            if (!pick || total_less(d, pick_d)) {
                pick = &b;
                pick_d = d;
            }
        }
        if (pick)
            hand(world, j, pick->first);
    }
}

// Sends the nearest charge to a player who stays outside the ring for 800 ms without a break;
// stepping back in resets the count. Tagback is not consulted, so someone who has just passed the
// charge can get it back this way.
void State::ring_jumps(World& world, float ring_now) {
    for (const auto& [id, p] : world.bodies()) {
        if (has(holders, id) || length(p.x, p.z) <= ring_now) {
            outside.erase(id);
            continue;
        }
        // Refers to the map entry that hand erases, so ms must not be used after that call.
        std::uint64_t& ms = outside[id];
        ms = saturating_add_u64(ms, world.dt);
        if (ms < kJump || holders.empty())
            continue;
        std::size_t slot = 0;
        float slot_d = 0.0f;
        for (std::size_t s = 0; s < holders.size(); ++s) {
            const Pawn* h = world.pawn(holders[s]);
            const float d = ground_distance(h ? h->pos : Vec3{}, p);
            if (s == 0 || total_less(d, slot_d)) {
                slot = s;
                slot_d = d;
            }
        }
        hand(world, slot, id);
    }
}

void State::blow(World& world) {
    // A fixed copy of the holders: they are not pushed by each other's blasts, and the same list
    // removes them from alive at the end. holders itself is left for tick to clear or refill.
    const std::vector<std::uint32_t> out = holders;
    for (std::uint32_t id : out) {
        const Vec3 p = world.pos(id);
        world.fx(FxKind::blast, {p.x, p.y + 1.0f, p.z}, 9.0f, kAmber);
        world.fx(FxKind::shock, {p.x, 0.1f, p.z}, 8.0f, kRed);
        for (const auto& [other, q] : world.bodies()) {
            if (has(out, other))
                continue;
            const Vec3 d = q - p;
            const float d3 = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (!(d3 <= 8.0f))
                continue;
            const float g = length(d.x, d.z);
            float ux = 1.0f;
            float uz = 0.0f;
            // With the two bodies nearly on top of each other there is no usable direction, so the
            // push defaults to +x instead of dividing by almost zero.
            if (!(g < 0.0001f)) {
                ux = d.x / g;
                uz = d.z / g;
                if (ux == 0.0f && uz == 0.0f) {
                    ux = 1.0f;
                }
            }
            // Falls from 24 at the centre to 12 at the 8-unit edge. Distance includes height,
            // while the sideways direction ignores it and the lift is a fixed 6.
            const float s = 24.0f - 12.0f * std::min(1.0f, d3 / 8.0f);
            world.push(other, {ux * s, 6.0f, uz * s});
        }
        world.hint(id, "The fuse ran out");
        world.eliminate(id, "FUSE_OUT");
    }
    std::erase_if(alive, [&](std::uint32_t id) { return has(out, id); });
}

void State::report(World& world) {
    const std::uint64_t now = world.t;
    const bool live = live_at <= now && now < blow_at;
    // Rounds up to whole seconds, so 2001 ms reads as 3 and the display does not reach 0 while the
    // fuse still burns.
    const std::uint64_t s = (saturating_sub(blow_at, std::max(now, live_at)) + 999) / 1000;
    const std::string choosing =
        fmt::format("Round {} · {} left · the charge is choosing", round, alive.size());
    for (std::uint32_t id : alive) {
        std::string text;
        // Holders see the same choosing text as everyone else until the last 700 ms before
        // live_at, so the pick made in begin is not given away early.
        if (has(holders, id)) {
            if (live && solo && seal >= 1)
                text = fmt::format("LAST ONE STANDING · {} s · ground it at the green node ({}/{})",
                                   s, grounded + 1ull, seal);
            else if (live && solo)
                text = fmt::format(
                    "YOU HOLD THE CHARGE · {} s · reach the green node · grounded {}", s, grounded);
            else if (live)
                text = fmt::format("YOU HOLD THE CHARGE · {} s · touch someone", s);
            else if (solo)
                text = "Charge re-forming · find the green node";
            else if (saturating_add_u64(now, kSet) < live_at)
                text = choosing;
            else
                text = "THE CHARGE IS YOURS · get close to someone";
        } else if (!live) {
            text = solo ? std::string("Charge re-forming · find the green node") : choosing;
        } else if (outside.contains(id)) {
            text = "OUTSIDE THE RING · the charge will jump to you";
        } else if (before(tagback, id, now)) {
            text = fmt::format("Passed · {} s · get clear", s);
        } else {
            text = fmt::format("Stay clear of the charge · {} s", s);
        }
        world.hint(id, std::move(text));
        world.progress(id, round,
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(
                           round + static_cast<std::uint64_t>(alive.size()), UINT32_MAX)));
    }
    kit::score_survivors(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const float r = radius(t);
    const bool live = live_at <= t && t < blow_at;
    // Share of the fuse left, from 1 down to 0, held at 1 outside the live phase. It drives the
    // colour, column height, blink rate and node fill; a 10 s fuse turns red for its last 3 s.
    const float l = live ? share(blow_at - t, std::max<std::uint64_t>(blow_at - live_at, 1)) : 1.0f;
    const bool hot = l < 0.3f;

    Prop& ring_prop = props.ring(0x10000, 0.0f, 0.0f, 0.0f, r);
    ring_prop.color = solo ? kDim : kAmber;
    ring_prop.emissive = solo ? 1.0f : 2.2f;

    Prop& core = props.orb(0x10001, {0.0f, 1.2f, 0.0f}, 0.7f);
    core.color = live ? (hot ? kRed : kAmber) : kDim;
    core.emissive = live ? 3.0f : 0.6f;

    if (live) {
        const float top = 17.0f * l + 3.0f;
        // Centre and half height keep the foot at y = 2 while the top sinks from 20 to 3.
        Prop& fuse = props.add(0x10002, shape::column, {0.0f, (top + 2.0f) / 2.0f, 0.0f},
                               {0.7f, std::fabs(top - 2.0f) / 2.0f, 0.7f});
        fuse.color = hot ? kRed : kAmber;
        fuse.alpha = 0.6f;
    }

    for (std::uint32_t k = 0; k < arcs.count; ++k) {
        const float a = arc_angle(t, k);
        Prop& arc = props.beam(0x20000 + k, {3.0f * std::cos(a), 0.7f, 3.0f * std::sin(a)},
                               {r * std::cos(a), 0.7f, r * std::sin(a)}, 0.12f);
        // Arcs turn before live_at too but only strike while live, so they are drawn faint until
        // then.
        if (!live) {
            arc.emissive = 1.2f;
            arc.alpha = 0.3f;
        }
    }

    const bool picking = pick_at <= t && t < live_at;
    if (picking && !solo && !alive.empty()) {
        const std::size_t n = alive.size();
        if (saturating_add_u64(t, kSet) < live_at) {
            // Purely a show: evenly spaced markers hop one player along every 110 ms and do not
            // depend on who was picked, only on how many. In the last 700 ms the other branch
            // blinks on the real holders.
            const std::size_t k = std::max<std::size_t>(1, holders.size());
            const std::uint64_t j = (t - pick_at) / 110;
            for (std::size_t i = 0; i < k; ++i) {
                Prop& m = props.orb(0x30000 + static_cast<std::uint32_t>(i & 0xffff), {}, 0.22f);
                m.anchor = alive[(i * n / k + j % n) % n];
                m.color = kAmber;
                m.emissive = 1.6f;
            }
        } else if ((t / 100) % 2 == 0) {
            for (std::size_t i = 0; i < holders.size(); ++i) {
                Prop& m = props.orb(0x30000 + static_cast<std::uint32_t>(i & 0xffff), {}, 0.3f);
                m.anchor = holders[i];
                m.color = kAmber;
                m.emissive = 3.5f;
            }
        }
    }

    if (live || (solo && picking)) {
        // Blinking quickens from 420 ms per step on a full fuse to 90 ms at its end. The floor of
        // 40 keeps the division below from ever seeing zero.
        const std::uint64_t period =
            std::max<std::uint64_t>(40, saturate_u64(90.0f + 330.0f * std::min(1.0f, l)));
        const bool lit = (t / period) % 2 == 0;
        float reach = 1.5f;
        if (live && !solo) {
            const std::uint64_t mid = live_at + (blow_at - live_at) / 2;
            const float q = t > mid ? share(t - mid, blow_at - mid) : 0.0f;
            reach = 1.5f + 1.1f * std::min(1.0f, q);
        }
        for (std::size_t i = 0; i < holders.size(); ++i) {
            // The mask keeps slot ids inside their own block of 0x10000, so they cannot run into
            // the next group of props.
            const auto slot = static_cast<std::uint32_t>(i & 0xffff);
            Prop& m = props.orb(0x40000 + slot, {}, 0.32f);
            m.anchor = holders[i];
            m.color = live ? kRed : kAmber;
            m.emissive = lit ? 4.0f : 1.8f;
            if (live && !solo) {
                Prop& touch = props.add(0x50000 + slot, shape::ring, {}, {reach, 0.05f, reach});
                touch.anchor = holders[i];
                touch.color = kRed;
                touch.emissive = 2.0f;
                touch.alpha = 0.7f;
            }
        }
    }

    if (solo && t >= pick_at) {
        const float g =
            live_at > pick_at ? std::min(1.0f, share(t - pick_at, live_at - pick_at)) : 1.0f;
        const float nx = node[0];
        const float nz = node[1];
        // The disc's 2.2 radius matches kGrounding, so the drawn area is the one that counts; keep
        // them equal.
        Prop& disc = props.add(0x60000, shape::disc, {nx, 0.04f, nz}, {2.2f, 0.02f, 2.2f});
        disc.color = kGreen;
        if (live) {
            disc.emissive = 2.5f;
            disc.set_fill(std::min(1.0f, l));
        } else {
            disc.emissive = 1.2f;
            disc.alpha = 0.5f;
            disc.set_fill(std::min(1.0f, g));
        }
        Prop& column = props.add(0x60001, shape::column, {nx, 8.0f, nz}, {0.5f, 8.0f, 0.5f});
        column.color = kGreen;
        column.alpha = live ? 0.55f : 0.2f + 0.2f * g;
        Prop& ring_node = props.add(0x60002, shape::ring, {nx, 0.05f, nz}, {2.8f, 0.05f, 2.8f});
        ring_node.color = kGreen;
        ring_node.emissive = live ? 2.5f : 1.0f;
    }
}

// Suggests a goal and whether to jump for one pawn: holders chase, others flee or stay inside the
// ring, and a solo player heads for the node. An empty Guide means no advice.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    // The 900 is kRestun - kStun, so this holds exactly during the 700 ms freeze. It has to follow
    // any change to those two constants.
    if (const auto z = zapped.find(pawn.id);
        z != zapped.end() && saturating_add_u64(now, 900) < z->second)
        return {};
    if (before(grace, pawn.id, now))
        return {};
    const Vec3 me = pawn.pos;
    const float r = radius(now);
    const bool live = live_at <= now && now < blow_at;

    bool jump = false;
    const float g = length(me.x, me.z);
    // Drawn anew per pawn every 1.5 s; a value of 0.14 or less means arcs are ignored for that
    // window, so jumps are sometimes missed.
    const float coin =
        kit::unit(seed, 41 * static_cast<std::uint64_t>(pawn.id) + 17 * (now / 1500));
    if (live && coin > 0.14f && pawn.grounded && arcs.count > 0 && g >= 3.0f && g <= r + 0.5f)
        jump = arc_in(now, std::atan2(me.z, me.x)) < 0.35f;

    if (solo) {
        if (now < pick_at)
            return Guide{std::nullopt, jump};
        return Guide{Vec3{node[0], 0.0f, node[1]}, jump};
    }

    if (has(holders, pawn.id)) {
        if (!live)
            return {};
        const Pawn* target = kit::nearest_pawn(pawn, all, [&](const Pawn& p) {
            return !has(holders, p.id) && !before(tagback, p.id, now);
        });
        if (!target)
            return {};
        const Vec3 t = target->pos;
        // Aims at where the target will be in a quarter of a second at its present velocity.
        return Guide{Vec3{t.x + 0.25f * target->vel.x, t.y, t.z + 0.25f * target->vel.z}, jump};
    }

    std::vector<Vec3> threats;
    // Holders count as threats only from the last 700 ms before live_at, when the display reveals
    // them too, so the advice does not leak the pick.
    const bool set = now < live_at && saturating_add_u64(now, kSet) >= live_at;
    if (set || live) {
        for (const Pawn& p : all) {
            if (p.out == 0 && p.present && has(holders, p.id))
                threats.push_back(p.pos);
        }
    }
    // Keeps a 2-unit margin inside the edge.
    const float rs = r - 2.0f;
    float dmin = std::numeric_limits<float>::infinity();
    for (const Vec3& c : threats)
        dmin = std::min(dmin, ground_distance(c, me));
    if (threats.empty() || dmin > 15.0f) {
        if (g > rs)
            return Guide{Vec3{0.0f, me.y, 0.0f}, jump};
        return Guide{std::nullopt, jump};
    }

    const float wander =
        kTwoPi * kit::unit(seed, 131 * static_cast<std::uint64_t>(pawn.id) + now / 4000);
    const float heading = std::atan2(pawn.vel.z, pawn.vel.x);
    const float speed = length(pawn.vel.x, pawn.vel.z);
    Vec3 goal{};
    float best = 0.0f;
    // Scores 16 points 6 units away. Distance from the nearest threat dominates, and leaving the
    // margin is costly: with rs = 15, a point at 12 gains 1.5 and one at 16 loses 5. The wander
    // term, renewed every 4 s, splits near ties differently per pawn.
    for (int j = 0; j < 16; ++j) {
        const float a = static_cast<float>(j) * kTwoPi / 16.0f;
        const Vec3 q{me.x + 6.0f * std::cos(a), me.y, me.z + 6.0f * std::sin(a)};
        const float dq = length(q.x, q.z);
        float lead = std::numeric_limits<float>::infinity();
        for (const Vec3& c : threats) {
            const float d = std::max(0.0f, ground_distance(q, c) - 5.0f);
            if (!std::isnan(d))
                lead = std::min(lead, d);
        }
        float score = lead + 0.6f * std::cos(a - wander) +
                      0.5f * std::min(8.0f, std::max(0.0f, rs - dq)) -
                      5.0f * std::max(0.0f, dq - rs);
        // Favours the present course to avoid dithering; at low speed the heading means little and
        // is left out.
        if (speed > 2.0f)
            score += std::cos(a - heading);
        if (j == 0 || total_less(best, score)) {
            goal = q;
            best = score;
        }
    }
    return Guide{goal, jump};
}

std::string State::banner(std::uint64_t t) const {
    const std::string s1 =
        fmt::format("{:.1f}", static_cast<double>(saturating_sub(blow_at, t)) / 1000.0);
    if (t < live_at) {
        if (solo)
            return "Charge re-forming — the grounding node has moved";
        if (saturating_add_u64(t, kSet) >= live_at)
            return "CHARGE SET";
        return fmt::format("Round {} — {} left — the charge is choosing", round, alive.size());
    }
    // Shows the grounding being attempted, not those done: none so far reads as 1/3.
    if (solo && seal >= 1)
        return fmt::format("FUSE {} — last one standing — ground the charge to seal it ({}/{})", s1,
                           grounded + 1ull, seal);
    if (solo)
        return fmt::format("FUSE {} — run the charge into the green node", s1);
    if (holders.size() > 1)
        return fmt::format("FUSE {} — {} charges live — pass them on", s1, holders.size());
    return fmt::format("FUSE {} — touch someone to pass the charge", s1);
}

}  // namespace kovali_gameplay::show::live_wire

// Refuses a state whose ring, arc or node numbers are NaN or infinite, since these feed straight
// into radii, angles and distances. An empty result means no objection.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::live_wire::State>::check(const State& s) {
    for (float v : {s.ring.from, s.ring.to, s.arcs.angle, s.arcs.speed, s.node[0], s.node[1]}) {
        if (!std::isfinite(v))
            return std::string("a number beyond the float range");
    }
    return std::nullopt;
}
