/*
 * Runs a raid between two sides that steal cells from each other's vault and bank them in their
 * own. Each `tick` posts guards at a vault whose side has no pawns, moves them, then handles tags,
 * beam hits, banking and theft pawn by pawn, and ends the round once a side has lost all its
 * cells. A cell is either counted in `cells` or listed in `carry` under the vault it came from, so
 * each change must move it from one to the other to keep the total of 16. Patrol routes and the
 * beams are pure functions of time, which lets `hint` look ahead.
 */
#include "kovali/gameplay/show/vault_raid.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/teams.hpp"

namespace kovali_gameplay::show::vault_raid {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr std::uint64_t kSecondBeam = 50000;
// Four seconds before the second beam. `scene` divides by a literal 4000 to fade the warning in,
// so these values have to change together.
constexpr std::uint64_t kWarnFrom = 46000;
constexpr std::uint64_t kBannerUntil = 54000;
constexpr std::uint64_t kImmune = 800;
constexpr std::uint64_t kGuardAhead = 400;
constexpr float kReach = 14.0f;

// Folds any team number to 0 or 1 by its lowest bit, so the result can index `cells` directly.
std::uint8_t side_of(std::uint8_t team) {
    return team & 1u;
}

std::uint32_t color(std::uint8_t team) {
    return teams::team(team).color;
}

Vec3 vault(std::uint8_t team) {
    return {0.0f, 0.0f, vault_z(team)};
}

// The quadratic term makes the beam speed up: its turn rate is 1.25 + 0.007 * s radians a second,
// which is 1.25 at the start and 1.6 at 50 s.
float beam_angle(std::uint64_t now) {
    const float s = static_cast<float>(now) / 1000.0f;
    return 1.25f * s + 0.0035f * s * s;
}

bool frozen(const World& world, std::uint32_t id) {
    const Pawn* p = world.pawn(id);
    return p && world.t < p->frozen_until;
}

bool on_beam(Vec3 p, std::uint64_t now, float r) {
    const Vec3 centre{};
    for (const Vec3& tip : beams(now)) {
        if (kit::seg_dist(p, centre, tip) < r)
            return true;
    }
    return false;
}

// A missing entry reads as 0. For `immune` that means the protection ended long ago, for `banked`
// and `tags` that nothing has been counted.
std::uint64_t count_of(const std::map<std::uint32_t, std::uint64_t>& m, std::uint32_t id) {
    const auto it = m.find(id);
    return it == m.end() ? 0 : it->second;
}

// The member of a pawn's marker: its place among the recorded pawns, or, for a pawn recorded
// after the list was taken, a number of its own id that the places never reach.
std::uint32_t member(const std::map<std::uint32_t, std::uint8_t>& side, std::uint32_t id) {
    const auto it = side.find(id);
    if (it == side.end())
        return 0x8000 + (id & 0x7fff);
    return static_cast<std::uint32_t>(std::distance(side.begin(), it)) & 0xffff;
}

}  // namespace

float vault_z(std::uint8_t team) {
    return side_of(team) == 0 ? 21.0f : -21.0f;
}

// Projects the position and velocity stored by the last `move_guards`, so drawing and hints can
// ask for a time between ticks.
Vec3 Guard::at(std::uint64_t now) const {
    return kit::drone_ahead({x, 0.0f, z}, {vx, 0.0f, vz}, t, now, kGuardAhead);
}

std::vector<Vec3> beams(std::uint64_t now) {
    const float a = beam_angle(now);
    std::vector<Vec3> out{{kReach * std::cos(a), 1.0f, kReach * std::sin(a)}};
    if (now >= kSecondBeam)
        out.push_back({-kReach * std::cos(a), 1.0f, -kReach * std::sin(a)});
    return out;
}

// An ellipse around the vault, 10.5 wide and 7 deep to each side, with the places a third of a
// turn apart. It depends only on its arguments, so `gap` can ask where a guard will be two seconds
// from now. The team number shifts the phase, so the two vaults are not in step.
Vec3 patrol(std::uint8_t team, std::uint8_t n, std::uint64_t now) {
    const float s = static_cast<float>(now) / 1000.0f;
    const float a = static_cast<float>(n) * kTwoPi / 3.0f + 0.55f * s + 0.0015f * s * s +
                    static_cast<float>(team);
    return {10.5f * std::cos(a), 0.0f, vault_z(team) + 7.0f * std::sin(a)};
}

State State::make(std::uint64_t) {
    State s{};
    s.cells = {8, 8};
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Even indices start on side 0's half and odd ones on side 1's, in rows 2.6 apart: indices 0 and 1
// both get x = -9.1, at z = 15.5 and -15.5.
Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index / 2) - 3.5f) * 2.6f, 0.1f, index % 2 == 0 ? 15.5f : -15.5f};
}

// Returns a carried cell to the vault it was taken from, then freezes the pawn. It also works for
// a pawn with empty hands, which is simply frozen. `immune` outlasts the freeze by 800 ms, giving
// the pawn time to get away from a guard, but it also blocks taking a cell until then.
void State::strip(World& world, std::uint32_t id, std::uint64_t ms) {
    const std::uint64_t now = world.t;
    if (const auto c = carry.find(id); c != carry.end()) {
        // The origin has to be read before the erase, which invalidates the iterator.
        const std::uint8_t origin = side_of(c->second);
        carry.erase(c);
        ++cells[origin];
        world.fx(FxKind::spark, {0.0f, 2.0f, vault_z(origin)}, 2.0f, color(origin));
    }
    const Pawn* p = world.pawn(id);
    world.fx(FxKind::zap, (p ? p->pos : Vec3{}) + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kWhite);
    if (Pawn* me = world.pawn(id); me && me->out == 0)
        me->frozen_until = saturating_add_u64(now, ms);
    held[id] = saturating_add_u64(now, ms);
    immune[id] = saturating_add_u64(now, ms + kImmune);
}

void State::fell(World& world, std::uint32_t id) {
    const Pawn* p = world.pawn(id);
    if (!p || p->out != 0)
        return;
    world.respawn(id, {5.0f, 0.1f, 0.75f * vault_z(p->team)});
    strip(world, id, 1000);
}

void State::timeout(World& world) {
    conclude(world);
}

std::int64_t State::play_score(std::uint32_t id) const {
    // Eight banked cells already pass the 300 cap, and tags count up to eight.
    const std::uint64_t bank = std::min<std::uint64_t>(count_of(banked, id), 8);
    // Capping both counts before multiplying keeps the sum small however large the stored numbers
    // are. Two banked cells and three tags give 40 + 80 + 30 = 150, and the most this can return
    // is 340.
    const std::uint64_t tagged = std::min<std::uint64_t>(count_of(tags, id), 8);
    return 40 + static_cast<std::int64_t>(std::min<std::uint64_t>(40 * bank + 10 * tagged, 300));
}

// Ends the round once; the flag matters because the time limit and the checks at the end of `tick`
// can each call it. Cells still being carried count for neither side.
void State::conclude(World& world) {
    if (concluded)
        return;
    concluded = true;
    for (std::uint32_t id : world.live()) {
        const std::uint8_t own = side_of(world.team(id));
        const int mine = cells[own];
        const int theirs = cells[own ^ 1u];
        // A win by 10 to 6 pays 100 + 15 * 4 = 160 on top of the pawn's own score. The lead counts
        // up to 8, so the bonus tops out at 220, and 340 + 220 is cut to 500 by the clamp below.
        const std::int64_t bonus = mine > theirs    ? 100 + 15 * std::min(mine - theirs, 8)
                                   : mine == theirs ? 50
                                                    : 0;
        world.set_score(id, std::clamp<std::int64_t>(bonus + play_score(id), 0, 500));
        world.finish(id);
    }
}

// Guards stand in for a side with no pawns left in play and go as soon as it has one. They are
// added in order and removed together, so counting them gives the next unused patrol place.
void State::patrols(World& world) {
    const std::uint64_t now = world.t;
    for (std::uint8_t k = 0; k < 2; ++k) {
        const bool manned = std::any_of(world.pawns.begin(), world.pawns.end(), [&](const Pawn& p) {
            return p.out == 0 && side_of(p.team) == k;
        });
        if (manned) {
            std::erase_if(guards, [&](const Guard& g) { return side_of(g.team) == k; });
            continue;
        }
        const std::size_t wanted = now < kSecondBeam ? 2 : 3;
        const auto have = static_cast<std::size_t>(std::count_if(
            guards.begin(), guards.end(), [&](const Guard& g) { return side_of(g.team) == k; }));
        for (std::size_t n = have; n < wanted; ++n) {
            // Starting on the patrol route with no velocity means a new guard is already where its
            // place in the patrol should be.
            const Vec3 p = patrol(k, static_cast<std::uint8_t>(n), now);
            guards.push_back(
                Guard{k, static_cast<std::uint8_t>(n), p.x, p.z, 0.0f, 0.0f, now, false});
            world.fx(FxKind::shock, {p.x, 0.2f, p.z}, 4.0f, color(k));
        }
    }
}

void State::move_guards(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    const float f =
        now == 0 ? 0.0f
                 : std::min(1.0f, static_cast<float>(now) / static_cast<float>(world.duration));
    const float chase = 9.0f + 2.0f * f;
    // The lower bound avoids a division by zero when a tick has no length.
    const float span = std::max(static_cast<float>(world.dt) / 1000.0f, 0.001f);
    for (Guard& g : guards) {
        const std::uint8_t k = side_of(g.team);
        const Vec3 home = vault(k);
        const Vec3 here = g.at(now);
        // Looks for the nearest unfrozen carrier within 12 of the vault. Pawns without a cell do
        // not draw a guard from its route, though it still hits them if they come close.
        const std::pair<std::uint32_t, Vec3>* thief = nullptr;
        float thief_d = 0.0f;
        for (const auto& b : bodies) {
            if (!carry.contains(b.first) || frozen(world, b.first) ||
                !(ground_distance(b.second, home) <= 12.0f))
                continue;
            const float d = ground_distance(b.second, here);
            if (!thief || total_less(d, thief_d)) {
                thief = &b;
                thief_d = d;
            }
        }
        if (thief) {
            // Leaves the chase to the nearest guard, so the others keep patrolling. Guards earlier
            // in the list have already moved this tick and are compared at their new positions.
            const bool other_nearer =
                std::any_of(guards.begin(), guards.end(), [&](const Guard& o) {
                    return side_of(o.team) == k && o.n != g.n &&
                           total_less(ground_distance(o.at(now), thief->second), thief_d);
                });
            if (other_nearer)
                thief = nullptr;
        }
        const Vec3 target = thief ? thief->second : patrol(k, g.n, now);
        // The chase speed rises from 9 to 11 over the round. The 15 used otherwise is faster than
        // the route itself, which at 60 s moves at no more than 10.5 * 0.73, about 7.7, so a guard
        // that left its place can catch up with it.
        const float speed = thief ? chase : 15.0f;
        const Vec3 from{g.x, 0.0f, g.z};
        const Vec3 next =
            kit::step_toward(from, target, speed * static_cast<float>(world.dt) / 1000.0f);
        g.vx = (next.x - from.x) / span;
        g.vz = (next.z - from.z) / span;
        g.x = next.x;
        g.z = next.z;
        g.t = now;
        g.hot = thief != nullptr;

        for (const auto& [id, p] : bodies) {
            // The reach of 2.6 is the radius of the disc drawn under the guard in `scene`, and a
            // pawn at a height of 3.2 or more passes over it. As `strip` sets `immune`, a second
            // guard cannot hit the same pawn in this loop.
            if (now < count_of(immune, id) || side_of(world.team(id)) == k ||
                !(ground_distance(p, next) <= 2.6f) || !(p.y < 3.2f))
                continue;
            const float d = ground_distance(p, home);
            Vec3 push{0.0f, 4.0f, 0.0f};
            if (!(d < 0.0001f))
                push = {14.0f * (p.x - home.x) / d, 4.0f, 14.0f * (p.z - home.z) / d};
            world.push(id, push);
            strip(world, id, 1000);
        }
    }
}

// Guards move before the pawns are judged, so a carrier they hit is already frozen below and
// cannot bank in the same tick.
void State::tick(World& world) {
    if (concluded)
        return;
    const std::uint64_t now = world.t;
    patrols(world);
    // Sides are recorded once, on the first tick with pawns. `scene` has no access to the world
    // and relies on this map for marker ids and for the viewer's side.
    if (side.empty()) {
        for (const Pawn& p : world.pawns)
            side[p.id] = side_of(p.team);
    }
    const Bodies bodies = world.bodies();
    move_guards(world, bodies);

    for (const auto& [id, p] : bodies) {
        // A frozen pawn can neither take, bank nor be tagged, and its score is left as it was
        // until it thaws.
        if (frozen(world, id)) {
            world.hint(id, "FROZEN");
            continue;
        }
        held.erase(id);
        const std::uint8_t own = side_of(world.team(id));
        const std::uint8_t enemy = own ^ 1u;
        if (const auto c = carry.find(id); c != carry.end()) {
            const std::uint8_t origin = side_of(c->second);
            const bool beamed = p.y < 1.6f && on_beam(p, now, 0.6f);
            // Any unfrozen opponent within 1.6 tags the carrier; with several in reach the first
            // in body order gets the credit.
            const auto tagger = std::find_if(bodies.begin(), bodies.end(), [&](const auto& o) {
                return o.first != id && side_of(world.team(o.first)) != own &&
                       !frozen(world, o.first) && ground_distance(o.second, p) <= 1.6f &&
                       std::fabs(o.second.y - p.y) <= 2.5f;
            });
            // A tag is tested before banking, so a carrier caught inside its own vault still loses
            // the cell. It costs 1500 ms, or 1000 if the beam hits at the same time. After `strip`
            // the iterator `c` is no longer valid.
            if (tagger != bodies.end()) {
                ++tags[tagger->first];
                strip(world, id, beamed ? 1000 : 1500);
            } else if (beamed) {
                strip(world, id, 1000);
            } else if (ground_distance(p, vault(own)) <= 4.0f && p.y < 3.0f) {
                carry.erase(c);
                ++cells[own];
                ++banked[id];
                world.fx(FxKind::spark, {p.x, 1.5f, p.z}, 3.0f, color(origin));
                // Touching your own vault turns a carried cell into one of your own, so
                // `cells[own]` can grow past the starting 8, up to 16.
                world.fx(FxKind::shock, {0.0f, 0.2f, vault_z(own)}, 6.0f, color(own));
            }
        } else if (ground_distance(p, vault(enemy)) <= 4.0f && p.y < 3.0f && cells[enemy] >= 1 &&
                   now >= count_of(immune, id)) {
            --cells[enemy];
            carry[id] = enemy;
            world.fx(FxKind::spark, {p.x, 1.5f, p.z}, 2.5f, color(enemy));
        }

        // The score is worked out afresh from the counts, so it is set and not added; adding it
        // would pay the same cells again on each tick.
        world.set_score(id, play_score(id));
        world.progress(id, cells[own], 16);
        const std::string score = fmt::format("{} {} · {} {}", teams::team(own).title, cells[own],
                                              teams::team(enemy).title, cells[enemy]);
        if (carry.contains(id)) {
            world.hint(id, fmt::format("CARRYING · bank it at your vault · {}", score));
        } else if (cells[enemy] > 0) {
            world.hint(id, fmt::format("Take a cell from the {} vault · {}",
                                       enemy == 0 ? "cyan" : "magenta", score));
        } else {
            world.hint(id, fmt::format("Their vault is empty · tag their carriers · {}", score));
        }
    }

    // Returns the cells of carriers that are gone or out. It runs before the end test, so such a
    // cell is back in its vault and does not count as being on the move.
    for (auto it = carry.begin(); it != carry.end();) {
        const Pawn* p = world.pawn(it->first);
        if (!p || p->out != 0) {
            ++cells[side_of(it->second)];
            it = carry.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(held, [&](const auto& h) { return !(h.second > now); });

    for (std::uint8_t k = 0; k < 2; ++k) {
        // An empty vault is not yet lost while one of its cells is being carried, since a tag, a
        // beam or a fall would bring it back.
        const bool moving = std::any_of(carry.begin(), carry.end(),
                                        [&](const auto& c) { return side_of(c.second) == k; });
        if (cells[k] == 0 && !moving)
            conclude(world);
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::optional<std::uint8_t> lit;
    if (viewer) {
        // Lights the vault the viewer should head for: its own while carrying, the enemy's
        // otherwise. A viewer that is not in `side` gets neither.
        if (const auto s = side.find(*viewer); s != side.end())
            lit = carry.contains(*viewer) ? side_of(s->second) : side_of(s->second) ^ 1u;
    }
    for (std::uint8_t v = 0; v < 2; ++v) {
        const bool on = lit == v;
        const float z = vault_z(v);
        Prop& ring = props.ring(0x10000 + v, 0.0f, z, 0.0f, 4.0f);
        ring.color = color(v);
        ring.emissive = on ? 3.0f : 1.5f;
        Prop& column = props.column(0x20000 + v, 0.0f, z, 0.0f, on ? 26.0f : 14.0f, 1.1f);
        column.color = color(v);
        column.alpha = on ? 0.5f : 0.2f;
        props.wall(0x30000 + v, 0.0f, z, 0.0f, 1.0f, 1.0f, 1.2f).color = color(v);
        const std::uint32_t shown = std::min<std::uint32_t>(cells[v], 16);
        // The first eight cells form an inner ring in the side's colour. Further ones can only be
        // captured, so they take the other side's colour and sit on an outer ring, turned by an
        // eighth of pi to fall between the inner ones.
        for (std::uint32_t j = 0; j < shown; ++j) {
            const float a = static_cast<float>(j) * kPi / 4.0f + (j < 8 ? 0.0f : kPi / 8.0f);
            const float r = j < 8 ? 2.3f : 3.3f;
            Prop& gem =
                props.gem(0x40000 + 0x10000 * v + j, {r * std::cos(a), 1.5f, z + r * std::sin(a)});
            gem.color = color(j < 8 ? v : v ^ 1u);
        }
    }
    for (const auto& [id, origin] : carry) {
        Prop& gem = props.gem(0x60000 + member(side, id), {});
        gem.anchor = id;
        gem.color = color(origin);
        gem.emissive = 3.0f;
    }
    for (const auto& [id, until] : held) {
        if (!(until > t))
            continue;
        Prop& orb = props.orb(0x70000 + member(side, id), {}, 0.25f);
        orb.anchor = id;
        orb.color = kWhite;
        orb.emissive = 2.0f;
    }

    const float a = beam_angle(t);
    Prop& head = props.add(0x80000, shape::drone, {0.0f, 2.4f, 0.0f}, {1.4f, 1.4f, 1.4f});
    // Yaw is measured from the z axis here, as in `atan2(x, z)` for the guards, while the beam
    // angle is measured from x. Hence the quarter turn minus a.
    head.yaw = kPi / 2.0f - a;
    head.color = kAmber;
    head.emissive = 2.5f;
    Prop& pillar = props.column(0x80001, 0.0f, 0.0f, 0.0f, 2.4f, 0.3f);
    pillar.color = kAmber;
    pillar.alpha = 0.5f;
    Prop& reach = props.ring(0x80002, 0.0f, 0.0f, 0.0f, kReach);
    reach.color = kAmber;
    reach.alpha = 0.35f;
    const std::vector<Vec3> tips = beams(t);
    for (std::uint32_t b = 0; b < tips.size(); ++b)
        props.beam(0x90000 + b, {0.0f, 1.0f, 0.0f}, tips[b], 0.16f).color = kAmber;
    if (t >= kWarnFrom && t < kSecondBeam) {
        const float w = static_cast<float>(t - kWarnFrom) / 4000.0f;
        // Shares its id with the second real beam. The two do not meet, because `beams` returns a
        // single tip until `kSecondBeam`, and the warning then turns into the beam under the same
        // id.
        Prop& warn = props.beam(0x90001, {0.0f, 1.0f, 0.0f},
                                {-kReach * std::cos(a), 1.0f, -kReach * std::sin(a)}, 0.16f);
        warn.color = kAmber;
        warn.emissive = 1.0f + w;
        warn.alpha = 0.15f + 0.3f * w;
    }

    for (std::uint32_t i = 0; i < 2; ++i) {
        props.wall(0xa0000 + i, i == 0 ? -15.5f : 15.5f, 0.0f, 0.0f, 0.5f, 9.0f, 3.5f);
        const float x = i == 0 ? -22.0f : 22.0f;
        for (std::uint32_t m = 0; m < 3; ++m) {
            const float z = -7.0f + 7.0f * static_cast<float>(m);
            Prop& pad =
                props.add(0xb0000 + 3 * i + m, shape::streak, {x, 0.06f, z}, {1.8f, 0.05f, 1.8f});
            // The arrows in the side lanes point towards the lit vault: half a turn for side 1 at
            // negative z, none for side 0 or when nothing is lit.
            pad.yaw = lit == 1 ? kPi : 0.0f;
            pad.color = kDim;
            pad.alpha = 0.5f;
        }
    }
    const float covers[4][2] = {{10.0f, 12.0f}, {-10.0f, 12.0f}, {10.0f, -12.0f}, {-10.0f, -12.0f}};
    for (std::uint32_t c = 0; c < 4; ++c)
        props.wall(0xc0000 + c, covers[c][0], covers[c][1], 0.0f, 1.5f, 1.5f, 2.5f);

    for (std::size_t g = 0; g < guards.size(); ++g) {
        const Guard& guard = guards[g];
        const Vec3 p = guard.at(t);
        const auto id = static_cast<std::uint32_t>(g & 0xffff);
        const std::uint32_t c = guard.hot ? kRed : color(guard.team);
        const float glow = guard.hot ? 3.0f : 2.0f;
        Prop& body = props.add(0xd0000 + id, shape::drone, {p.x, 1.5f, p.z}, {0.9f, 0.9f, 0.9f});
        body.yaw = std::atan2(guard.vx, guard.vz);
        body.color = c;
        body.emissive = glow;
        Prop& disc = props.disc(0xe0000 + id, p.x, p.z, 0.0f, 2.6f);
        disc.color = c;
        disc.emissive = glow;
    }
}

bool State::gap(Vec3 p, std::uint8_t v, std::uint64_t now) const {
    const std::uint8_t team = side_of(v);
    for (const Guard& g : guards) {
        if (side_of(g.team) != team)
            continue;
        if (g.hot || !(ground_distance(g.at(now), patrol(team, g.n, now)) < 1.5f))
            return false;
    }
    const Vec3 centre = vault(team);
    const float d = ground_distance(p, centre);
    float ux = 0.0f;
    float uz = 0.0f;
    if (!(d < 0.0001f)) {
        ux = (centre.x - p.x) / d;
        uz = (centre.z - p.z) / d;
    }
    // The run stops 3.4 from the centre, inside the 4 needed to take a cell. From 14 away it is
    // 10.6 long, so the way out ends after 10.6 units and the way back after 21.2.
    const float run = std::max(d - 3.4f, 0.0f);
    // The way back asks for more room, 4.8 against 3.2 on the way out, except in one second of
    // every five, when 3.4 is enough and a narrow opening is accepted.
    const float margin = (now / 1000) % 5 == 0 ? 3.4f : 4.8f;
    auto clear = [&](std::uint64_t at, float ran) {
        const bool out = ran <= run;
        const float along = out ? ran : std::max(2.0f * run - ran, 0.0f);
        const Vec3 me{p.x + ux * along, 0.0f, p.z + uz * along};
        const float room = out ? 3.2f : margin;
        // Decided by the time of each step and not by the guards present now, so a dash across 50
        // s already allows for the third guard.
        const std::uint8_t slots = at >= kSecondBeam ? 3 : 2;
        for (std::uint8_t n = 0; n < slots; ++n) {
            if (!(ground_distance(patrol(team, n, at), me) > room))
                return false;
        }
        return true;
    };
    // Samples the dash every 50 ms at 0.6 units a step, which is 12 units a second. The loop
    // covers 0 to 2150 ms, and the last call adds the sample at 2200 ms and 26.4 units.
    for (std::uint64_t o = 0; o < 44; ++o) {
        if (!clear(now + 50 * o, 0.6f * static_cast<float>(o)))
            return false;
    }
    return clear(now + 2200, 26.4f);
}

// Picks one goal in order of urgency: chase a nearby carrier, stay home, dodge guards while
// carrying, follow the side lane, wait for a gap, and finally walk to the vault. The first that
// applies returns.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    if (now < pawn.frozen_until)
        return {};
    const std::uint32_t id = pawn.id;
    const std::uint8_t mine = side_of(pawn.team);
    const std::uint8_t enemy = mine ^ 1u;
    const Vec3 me = pawn.pos;
    // One pair of ids in three defends, such as 4 and 5 or 10 and 11, but only in a side of three
    // or more, so small sides do not give up their attack.
    const bool defender = (id / 2) % 3 == 2;
    const bool carrying = carry.contains(id);

    std::uint8_t target = enemy;
    if (!carrying) {
        // With a cell left to steal, only carriers within 9 are worth a detour. With none left,
        // tagging is the way to gain ground and the range grows to 30.
        float r = cells[enemy] >= 1 ? 9.0f : 30.0f;
        bool stay_home = false;
        if (defender) {
            const auto team_size = std::count_if(all.begin(), all.end(), [&](const Pawn& p) {
                return p.out == 0 && side_of(p.team) == mine;
            });
            if (team_size >= 3) {
                r = 30.0f;
                stay_home = true;
            }
        }
        const Pawn* chased = nullptr;
        float chased_d = 0.0f;
        for (const Pawn& p : all) {
            if (p.out != 0 || !p.present || side_of(p.team) != enemy || !carry.contains(p.id))
                continue;
            const float d = ground_distance(p.pos, me);
            if (d < r && (!chased || total_less(d, chased_d))) {
                chased = &p;
                chased_d = d;
            }
        }
        if (chased) {
            // Aims where the carrier will be in 0.3 s, so the pawn cuts it off instead of trailing
            // behind.
            return Guide{Vec3{chased->pos.x + 0.3f * chased->vel.x, 0.0f,
                              chased->pos.z + 0.3f * chased->vel.z},
                         false};
        }
        if (stay_home || cells[enemy] == 0) {
            const float b = static_cast<float>(id) + static_cast<float>(now) / 2500.0f;
            return Guide{Vec3{7.0f * std::cos(b), 0.0f, 0.7f * vault_z(mine) + 2.0f * std::sin(b)},
                         false};
        }
    } else {
        target = mine;
    }

    const Vec3 centre = vault(target);
    std::vector<std::pair<Vec3, float>> near;
    for (const Guard& g : guards) {
        const Vec3 at = g.at(now);
        const float q = ground_distance(at, me);
        if (q < 8.0f)
            near.emplace_back(at, q);
    }
    // Adds a pull of 2 towards the home vault and a push away from each guard within 8, from 3 at
    // contact down to 0 at the edge. A guard 4 away pushes with 1.5 and bends the path; one closer
    // than about 2.7 outweighs the pull.
    if (carrying && !near.empty()) {
        const float d = ground_distance(me, centre);
        float sx = 0.0f;
        float sz = 0.0f;
        if (!(d < 0.0001f)) {
            sx = 2.0f * (centre.x - me.x) / d;
            sz = 2.0f * (centre.z - me.z) / d;
        }
        for (const auto& [at, q] : near) {
            if (q < 0.0001f)
                continue;
            const float w = (1.0f - q / 8.0f) * 3.0f;
            sx += w * (me.x - at.x) / q;
            sz += w * (me.z - at.z) / q;
        }
        return Guide{Vec3{std::clamp(me.x + 4.0f * sx, -28.0f, 28.0f), 0.0f,
                          std::clamp(me.z + 4.0f * sz, -28.0f, 28.0f)},
                     false};
    }
    // Ids with the second bit set go round by the lane at x = -22, away from the beam's reach of
    // 14. Here u grows towards the target. Starting at z = -15.5 for the vault at 21, u = -15.5
    // gives a first goal at z = -12; once in the lane the goal is z = 12, and from u = 11 the pawn
    // turns to the vault.
    if ((id & 2u) != 0) {
        const float s = me.z < centre.z ? 1.0f : -1.0f;
        const float u = s * me.z;
        if (u < 11.0f) {
            float lane = 12.0f;
            if (u < -12.5f && !(std::fabs(me.x + 22.0f) < 3.0f))
                lane = -12.0f;
            return Guide{Vec3{-22.0f, 0.0f, s * lane}, false};
        }
    }
    if (!carrying) {
        const bool guarded = std::any_of(guards.begin(), guards.end(),
                                         [&](const Guard& g) { return side_of(g.team) == enemy; });
        if (!guarded)
            return Guide{centre, false};
        // Waits on a circle 14 from the vault until `gap` says go. Between 13 and 15 it stands
        // still, and between 7 and 13 it backs out again if the gap closes. From 7 inwards it
        // carries on, as turning back would be no shorter.
        const float d = ground_distance(me, centre);
        Vec3 approach = centre;
        if (!(d < 0.0001f))
            approach = {centre.x + 14.0f * (me.x - centre.x) / d, 0.0f,
                        centre.z + 14.0f * (me.z - centre.z) / d};
        if (d > 15.0f)
            return Guide{approach, false};
        if (d > 7.0f && !gap(me, enemy, now)) {
            if (d > 13.0f)
                return {};
            return Guide{approach, false};
        }
        return Guide{centre, false};
    }
    // Only carriers get here, and only they lose anything to the beam. It looks up to 480 ms ahead
    // in steps of 80 ms, with a margin of 1.3 against the 0.6 that counts in `tick`, so that the
    // jump starts before the beam arrives.
    bool jump = false;
    for (std::uint64_t k = 0; k < 7 && !jump; ++k) {
        const float ahead = 0.08f * static_cast<float>(k);
        const Vec3 p{me.x + ahead * pawn.vel.x, 0.0f, me.z + ahead * pawn.vel.z};
        jump = on_beam(p, now + 80 * k, 1.3f);
    }
    return Guide{centre, jump};
}

std::string State::banner(std::uint64_t t) const {
    const std::string score = fmt::format("Cyan {} · Magenta {}", cells[0], cells[1]);
    if (t >= kWarnFrom && t < kBannerUntil)
        return fmt::format("SENTRY: SECOND BEAM · {}", score);
    return fmt::format("{} · steal one cell at a time", score);
}

}  // namespace kovali_gameplay::show::vault_raid

// Accepts only 0 and 1 as team numbers. `side_of` would quietly fold a larger one onto a side, so
// it is reported here instead.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::vault_raid::State>::check(const State& s) {
    for (const auto& [id, origin] : s.carry) {
        if (origin > 1)
            return fmt::format("pawn {} carries a cell from team {}", id, origin);
    }
    for (const auto& [id, team] : s.side) {
        if (team > 1)
            return fmt::format("pawn {} is on team {}", id, team);
    }
    for (const auto& g : s.guards) {
        if (g.team > 1)
            return fmt::format("a guard watches the vault of team {}", g.team);
    }
    return std::nullopt;
}
