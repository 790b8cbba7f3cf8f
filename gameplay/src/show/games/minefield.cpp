/*
 * Runs a race over three mined fields, crossed in alternating directions, where mines are shown
 * briefly and then hidden. Layouts are drawn from the seed, and a detonation removes the mine for
 * everybody and returns the runner to the start line. Each tick takes every body through a pending
 * return, landing detection, the goal test and the mine test, in that order, then rebuilds the
 * list of fields whose mines may be drawn. The scene reads that list together with each runner's
 * viewing window, while the guide steers by a partial memory of the layout.
 */
#include "kovali/gameplay/show/minefield.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::minefield {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::size_t kMines[kFields] = {34, 56, 80};
constexpr std::uint64_t kOpening[kFields] = {2600, 2300, 2000};
constexpr std::uint64_t kPeriod[kFields] = {4000, 5000, 6000};
// lay uses two samples per draw from a block of 10000 per field, so 4000 draws take 8000 of them.
// More than 5000 draws would run into the next field's samples.
constexpr std::size_t kMaxDraws = 4000;
constexpr std::uint64_t kSendBack = 650;
constexpr std::uint64_t kAfterSendBack = 1100;
// The cells enter the shown list 400 before a flash and stay until 850 after it began, which
// covers the 450 pulse the scene draws. For a period of 4000 that is from 3600 up to 4850, with
// the pulse from 4000 up to 4450.
constexpr std::uint64_t kFlashLead = 400;
constexpr std::uint64_t kFlashLength = 1250;
constexpr std::uint64_t kPulse = 450;
constexpr std::uint64_t kPadWait = 1200;
constexpr float kTrigger = 1.3f;
constexpr float kLandingTrigger = 2.6f;
constexpr float kGoal = 24.4f;
constexpr float kArmed = 24.0f;
// Must not exceed kFields: a runner's k below this value indexes the layouts, opening times and
// periods.
constexpr std::uint8_t kCrossings = 3;

struct Laid {
    std::vector<Cell> cells;
    std::size_t draws = 0;
};

// Cells hold half units in eight bits, so 13.5 is stored as 27. The clamp keeps larger values from
// wrapping.
std::int8_t to_cell(float v) {
    return static_cast<std::int8_t>(std::clamp<std::int64_t>(round_saturate_i64(v), -128, 127));
}

// The same seed and field give the same cells, as each attempt takes fixed sample numbers. The
// draw cap ends the loop when there is no room left, so a field can hold fewer mines than kMines
// asks for.
Laid lay(std::uint64_t seed, std::uint8_t f) {
    Laid out;
    const std::uint64_t base = (static_cast<std::uint64_t>(f) + 1) * 10000;
    while (out.cells.size() < kMines[f] && out.draws < kMaxDraws) {
        const std::uint64_t i = out.draws++;
        const float ux = kit::unit(seed, base + 2 * i);
        const float uz = kit::unit(seed, base + 2 * i + 1);
        const Cell c{to_cell(2.0f * (ux * 54.0f - 27.0f)), to_cell(2.0f * (uz * 41.0f - 20.5f))};
        // The distance is in half units: a squared value of 50 is about 3.54 world units, and a
        // candidate at exactly 50 is rejected too.
        const bool crowded = std::any_of(out.cells.begin(), out.cells.end(), [&](const Cell& m) {
            const int dx = c[0] - m[0];
            const int dz = c[1] - m[1];
            return dx * dx + dz * dz <= 50;
        });
        if (!crowded)
            out.cells.push_back(c);
    }
    return out;
}

float mx(const Cell& c) {
    return static_cast<float>(c[0]) / 2.0f;
}

float mz(const Cell& c) {
    return static_cast<float>(c[1]) / 2.0f;
}

// The start line of crossing k (crossings run towards -z when k is even).
float line(std::uint8_t k) {
    return k % 2 == 0 ? 26.5f : -26.5f;
}

// Turns z into a value that grows towards the goal on either kind of crossing, so one comparison
// with kGoal serves both directions.
float progress_coordinate(std::uint8_t k, float z) {
    return k % 2 == 0 ? -z : z;
}

}  // namespace

// Unique only while both coordinates lie in -64..63, which holds for the -54..54 by -41..41 that
// lay produces. Cell {-54, 41} gives 10 * 128 + 105 = 1385.
std::uint16_t cell_key(Cell cell) {
    const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(cell[0]) + 64);
    const auto z = static_cast<std::uint32_t>(static_cast<std::int32_t>(cell[1]) + 64);
    return static_cast<std::uint16_t>(x * 128u + z);
}

std::vector<Cell> layout(std::uint64_t seed, std::uint8_t field) {
    return lay(seed, field).cells;
}

std::size_t layout_draws(std::uint64_t seed, std::uint8_t field) {
    return lay(seed, field).draws;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    for (std::uint8_t f = 0; f < kFields; ++f)
        s.layouts[f] = layout(seed, f);
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Eight to a row, 3.2 apart, with further rows behind: index 9 stands at x = -8, z = 28.
Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index % 8) - 3.5f) * 3.2f, 0.1f,
            26.0f + 2.0f * static_cast<float>(index / 8)};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        who[p.id] = Runner{0, world.t, saturating_add_u64(world.t, kOpening[0])};
}

// mine is an index into the current layouts[k] and is stale once this returns, because the entry
// is erased. The cell is copied out first for the effects and the scorch mark.
void State::detonate(World& world, std::uint32_t id, std::uint8_t k, std::size_t mine) {
    const std::uint64_t now = world.t;
    const Cell cell = layouts[k][mine];
    layouts[k].erase(layouts[k].begin() + static_cast<std::ptrdiff_t>(mine));
    scorch.emplace_back(k, cell, now);
    if (scorch.size() > kScorchLimit)
        scorch.erase(scorch.begin());
    const float x = mx(cell);
    const float z = mz(cell);
    world.fx(FxKind::blast, {x, 0.8f, z}, 4.5f, kAmber);
    world.fx(FxKind::shock, {x, 0.1f, z}, 5.0f, kRed);
    world.push(id, {0.0f, 9.0f, k % 2 == 0 ? 13.0f : -13.0f});
    // Set before the loop below, so the runner who set off the mine is skipped there and does not
    // get a second push. Others already waiting to be sent back are skipped as well.
    sent_back[id] = saturating_add_u64(now, kSendBack);
    for (const auto& [other, p] : world.bodies()) {
        if (sent_back.contains(other))
            continue;
        const float dx = p.x - x;
        const float dz = p.z - z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!(d < 3.5f && p.y < 3.0f))
            continue;
        // A body exactly on the mine has no direction to be pushed in; it goes straight up instead
        // of dividing by zero.
        const bool centred = d < 0.0001f;
        world.push(other, {centred ? 0.0f : 9.0f * dx / d, 4.0f, centred ? 0.0f : 9.0f * dz / d});
    }
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    for (const auto& [id, pos] : world.bodies()) {
        const auto [x, y, z] = std::array{pos.x, pos.y, pos.z};
        const auto known = who.find(id);
        // r is a working copy, so any path that changes it has to store it in who before leaving
        // the loop body.
        Runner r = known != who.end() ? known->second
                                      : Runner{0, now, saturating_add_u64(now, kOpening[0])};
        if (r.k >= kCrossings)
            continue;

        if (const auto back = sent_back.find(id); back != sent_back.end()) {
            // Until the delay runs out the body is left alone: no goal, mine or score handling,
            // and the detonation hint stays.
            if (now < back->second)
                continue;
            sent_back.erase(back);
            aloft[id] = false;
            world.respawn(id, {std::clamp(x, -27.0f, 27.0f), 0.1f, line(r.k)});
            // The return opens a fresh viewing window of 1100, shorter than the opening window for
            // a new field.
            r.from = now;
            r.until = saturating_add_u64(now, kAfterSendBack);
            who[id] = r;
            continue;
        }

        bool& up = aloft[id];
        // Read before the flag is cleared, so the tick of a landing gets the wide radius once.
        // Heights of 1.5, 0.8 and 0.2 set the flag, keep it, then test with 2.6; the next grounded
        // tick uses 1.3. Hops that stay at or below 1.2 never set it.
        const float radius = up && y < 0.35f ? kLandingTrigger : kTrigger;
        if (y > 1.2f) {
            up = true;
        } else if (y < 0.35f) {
            up = false;
        }

        // Tested ahead of the mines. Advancing k reverses the direction, so the far side just
        // reached becomes the start of the next crossing.
        if (y < 0.5f && progress_coordinate(r.k, z) > kGoal) {
            const auto k = static_cast<std::uint8_t>(r.k + 1);
            r.k = k;
            world.fx(FxKind::spark, {x, 1.0f, z}, 2.5f, kGreen);
            furthest[id] = static_cast<float>(k);
            if (k == kCrossings) {
                who[id] = r;
                world.progress(id, kCrossings, kCrossings);
                world.hint(id, "Field cleared");
                kit::finish_race(world, id);
                continue;
            }
            r.from = now;
            // k is below kCrossings here because the final crossing has already left the loop
            // body, which keeps the index inside the table.
            r.until = saturating_add_u64(now, kOpening[k]);
        } else if (y < 0.6f && std::fabs(z) < kArmed) {
            const std::vector<Cell>& mines = layouts[r.k];
            std::optional<std::size_t> nearest;
            float best = 0.0f;
            for (std::size_t m = 0; m < mines.size(); ++m) {
                const float dx = x - mx(mines[m]);
                const float dz = z - mz(mines[m]);
                const float d = std::sqrt(dx * dx + dz * dz);
                // Only the nearest mine in reach goes off, so one body sets off at most one per
                // tick.
                if (d < radius && (!nearest || d < best)) {
                    nearest = m;
                    best = d;
                }
            }
            if (nearest)
                detonate(world, id, r.k, *nearest);
        }

        const float s = progress_coordinate(r.k, z);
        // Capped at 0.99 so that a whole crossing is credited only by passing the goal line, not
        // by standing close to it.
        const float fraction = std::min(0.99f, std::clamp((s + 24.0f) / 48.0f, 0.0f, 1.0f));
        float& reach = furthest[id];
        // Keeps the best distance reached, so being sent back never lowers the score. A reach of
        // 1.5 scores 40 + 100 = 140.
        reach = std::max(reach, static_cast<float>(r.k) + fraction);
        world.set_score(id, 40 + saturate_i64(reach * 200.0f / 3.0f));
        world.progress(id, r.k, kCrossings);
        const unsigned n = r.k + 1u;
        if (sent_back.contains(id)) {
            world.hint(id,
                       fmt::format("Crossing {}/{} \xc2\xb7 detonated \xc2\xb7 back to the line", n,
                                   kCrossings));
        } else if (now < r.until) {
            world.hint(id, fmt::format("Crossing {}/{} \xc2\xb7 mines lit \xc2\xb7 memorise", n,
                                       kCrossings));
        } else {
            const std::uint64_t p = kPeriod[r.k];
            // Rounds up to whole seconds: at now = 5200 with a period of 4000, 2800 remain and the
            // text says 3.
            world.hint(id, fmt::format("Crossing {}/{} \xc2\xb7 dark \xc2\xb7 flash in {} s", n,
                                       kCrossings, (p - now % p + 999) / 1000));
        }
        who[id] = r;
    }

    // Rebuilt after all bodies have moved on, so it reflects this tick's detonations and new
    // windows. Fields with no runner on them are left out.
    shown.clear();
    for (std::uint8_t f = 0; f < kFields; ++f) {
        bool crossing = false;
        bool lit = false;
        for (const auto& [id, r] : who) {
            if (r.k != f)
                continue;
            crossing = true;
            lit = lit || now < r.until;
        }
        if (!crossing)
            continue;
        const std::uint64_t lead = saturating_add_u64(now, kFlashLead);
        // Requiring a full period first stops the lead from opening a flash window at the very
        // start, where 400 % 4000 would already pass the length test.
        lit = lit || (lead >= kPeriod[f] && lead % kPeriod[f] < kFlashLength);
        if (lit)
            shown.emplace_back(f, layouts[f]);
    }
}

void State::fell(World& world, std::uint32_t id) {
    // Without this, the pending return would move the runner to the line a second time when its
    // delay ran out.
    sent_back.erase(id);
    const auto r = who.find(id);
    const std::uint8_t k = r != who.end() ? r->second.k : 0;
    const Vec3 at = world.pos(id);
    world.respawn(id, {std::clamp(at.x, -27.0f, 27.0f), 0.1f, line(k)});
}

bool State::remembered(std::uint32_t id, std::uint8_t k, std::uint16_t key) const {
    // Mixing in the id gives each pawn its own draws, and repeated calls agree, so the guide does
    // not change its mind about a mine. The share remembered lies between 0.5 and 0.72.
    const std::uint64_t own = seed ^ (static_cast<std::uint64_t>(id) << 20);
    const float memory = 0.5f + 0.22f * kit::unit(own, 1);
    return kit::unit(own, static_cast<std::uint64_t>(k) * 77777 + key) < memory;
}

Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn>) const {
    const auto found = who.find(pawn.id);
    if (found == who.end() || found->second.k >= kCrossings || sent_back.contains(pawn.id))
        return {};
    const Runner& r = found->second;
    const float x = pawn.pos.x;
    const float z = pawn.pos.z;
    const float d = r.k % 2 == 0 ? -1.0f : 1.0f;
    // Holds the pawn on the start side for 1200 after its window opens, giving no target. Once
    // near the far side, the next test sends it straight on to z = 27 * d, beyond the goal line.
    if (std::fabs(z) >= 24.0f && d * z < 0.0f && now < saturating_add_u64(r.from, kPadWait))
        return {};
    if (std::fabs(z) >= 23.0f && d * z > 0.0f)
        return {Vec3{x, 0.0f, 27.0f * d}, false};

    std::vector<Vec3> obstacles;
    for (const Cell& c : layouts[r.k]) {
        const Vec3 m{mx(c), 0.0f, mz(c)};
        if (ground_distance(m, pawn.pos) < 12.0f && remembered(pawn.id, r.k, cell_key(c)))
            obstacles.push_back(m);
    }
    const Vec3 here{x, 0.0f, z};
    Vec3 best;
    float best_cost = 0.0f;
    // Tries eleven headings, straight ahead first and then left and right in steps of 0.3 up to
    // 1.5 radians.
    for (int i = 0; i <= 10; ++i) {
        const float a = 0.3f * static_cast<float>((i + 1) / 2);
        const float theta = i % 2 == 1 ? -a : a;
        const Vec3 p{x + 7.0f * std::sin(theta), 0.0f, z + 7.0f * d * std::cos(theta)};
        float clearance = std::numeric_limits<float>::max();
        for (const Vec3& m : obstacles)
            clearance = std::min(clearance, kit::seg_dist(m, here, p));
        // A path passing within 2 of a remembered mine costs more than 6, so it loses to any clear
        // heading inside the side limits, which costs 1.5 at most. If all are blocked, wider
        // clearance brings the cost down.
        const float cost = a + (std::fabs(p.x) > 27.0f ? 6.0f : 0.0f) +
                           (clearance < 2.0f ? 8.0f - clearance : 0.0f);
        if (i == 0 || cost < best_cost) {
            best = p;
            best_cost = cost;
        }
    }
    return {best, false};
}

std::string State::banner(std::uint64_t) const {
    std::uint8_t leader = 0;
    for (const auto& [id, r] : who)
        leader = std::max(leader, std::min(r.k, kCrossings));
    return fmt::format("Memorise the mines / cross in the dark / leader {} of {}", leader,
                       kCrossings);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    const Runner* vr = nullptr;
    if (viewer) {
        if (const auto found = who.find(*viewer); found != who.end())
            vr = &found->second;
    }
    const bool active = vr && vr->k < kCrossings;
    const float goal_side = active && vr->k % 2 == 0 ? -1.0f : 1.0f;

    for (std::uint32_t i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        // At most one side is the goal, so the gate columns can use ids built from j alone.
        const bool goal = active && side == goal_side;
        Prop& pad =
            props.add(0x10000 + i, shape::tile, {0.0f, -0.16f, 27.0f * side}, {29.5f, 0.2f, 2.9f});
        pad.color = goal ? kGreen : kCyan;
        pad.emissive = goal ? 1.25f : 0.5f;
        Prop& edge = props.beam(0x20000 + i, {-30.0f, 0.08f, 24.0f * side},
                                {30.0f, 0.08f, 24.0f * side}, 0.07f);
        edge.alpha = 0.5f;
        edge.color = goal ? kGreen : kWhite;
        if (goal) {
            const float gate_x[3] = {-22.0f, 0.0f, 22.0f};
            for (std::uint32_t j = 0; j < 3; ++j)
                props.column(0x30000 + j, gate_x[j], 27.0f * side, 0.0f, 18.0f, 0.7f).color =
                    kGreen;
        }
    }

    for (std::uint32_t j = 0; j < 7; ++j) {
        const float x = -24.0f + 8.0f * static_cast<float>(j);
        Prop& l = props.beam(0x40000 + j, {x, 0.03f, -24.0f}, {x, 0.03f, 24.0f}, 0.04f);
        l.color = kCyan;
        l.alpha = 0.2f;
    }
    for (std::uint32_t j = 0; j < 5; ++j) {
        const float z = -16.0f + 8.0f * static_cast<float>(j);
        Prop& l = props.beam(0x50000 + j, {-30.0f, 0.03f, z}, {30.0f, 0.03f, z}, 0.04f);
        l.color = kCyan;
        l.alpha = 0.2f;
    }

    for (const auto& [f, cells] : shown) {
        if (active && f != vr->k)
            continue;
        // A runner's own window decides whether steady markers appear. A field listed because of
        // somebody else's window falls through to the short pulse below, so it does not reveal the
        // mines for longer. Without a known viewer, the latest open window on the field is used.
        std::optional<std::uint64_t> until;
        if (vr) {
            if (vr->from <= t && t < vr->until)
                until = vr->until;
        } else {
            for (const auto& [id, r] : who) {
                if (r.k == f && r.from <= t && t < r.until && (!until || r.until > *until))
                    until = r.until;
            }
        }
        // Cell keys stay below 0x10000, so this step keeps ids from different fields apart.
        const std::uint32_t family = static_cast<std::uint32_t>(f) * 0x10000;
        if (until) {
            const std::uint64_t u = *until;
            // Markers stay bright until the last 500 of the window. For an end at 2600 the fade
            // starts at 2100 and is 0.5 at 2350, where alpha is 0.65 and the ring is still drawn.
            const std::uint64_t c = u < 500 ? 0 : u - 500;
            const float fade =
                t <= c ? 0.0f : static_cast<float>(t - c) / static_cast<float>(u - c);
            for (const Cell& cell : cells) {
                const std::uint16_t key = cell_key(cell);
                Prop& m = props.add(0xA0000 + family + key, shape::marker,
                                    {mx(cell), 0.4f, mz(cell)}, {0.5f, 0.4f, 0.5f});
                m.color = kRed;
                m.emissive = 3.0f - 2.0f * fade;
                m.alpha = 1.0f - 0.7f * fade;
                if (fade < 0.6f) {
                    Prop& ring =
                        props.disc(0x140000 + family + key, mx(cell), mz(cell), 0.0f, kTrigger);
                    ring.emissive = 1.5f;
                    ring.alpha = 1.0f - fade;
                }
            }
            continue;
        }
        const std::uint64_t p = kPeriod[f];  // the record's check keeps f in the table
        const std::uint64_t phase = t % p;
        if (t < p || phase >= kPulse)
            continue;
        // A triangle wave: 0 at phase 0, 1 at 225 and back towards 0 at 450.
        const float pulse =
            1.0f - std::fabs(2.0f * static_cast<float>(phase) / static_cast<float>(kPulse) - 1.0f);
        for (const Cell& cell : cells) {
            Prop& m = props.add(0xA0000 + family + cell_key(cell), shape::marker,
                                {mx(cell), 0.3f, mz(cell)}, {0.4f, 0.3f, 0.4f});
            m.color = kRed;
            m.emissive = pulse + 0.5f;
            m.alpha = 0.25f + 0.25f * pulse;
        }
    }

    if (active && vr->from <= t && t < vr->until) {
        // The window test above guarantees until > from, so the divisor is not zero. The bar
        // shrinks from both ends and vanishes at the middle as time runs out.
        const float q = static_cast<float>(t - vr->from) / static_cast<float>(vr->until - vr->from);
        const float zb = vr->k % 2 == 0 ? 24.0f : -24.0f;
        Prop& bar = props.beam(0x60000, {-30.0f * (1.0f - q), 0.25f, zb},
                               {30.0f * (1.0f - q), 0.25f, zb}, 0.12f);
        bar.color = kAmber;
    }

    for (const auto& [f, cell, ts] : scorch) {
        // A mark stamped later than t is skipped, since t - ts would wrap around.
        if ((active && f != vr->k) || t < ts)
            continue;
        const float g =
            t >= saturating_add_u64(ts, 1500) ? 1.0f : static_cast<float>(t - ts) / 1500.0f;
        Prop& mark = props.disc(0x1E0000 + static_cast<std::uint32_t>(f) * 0x10000 + cell_key(cell),
                                mx(cell), mz(cell), 0.0f, kTrigger);
        mark.color = g < 1.0f ? kAmber : kDim;
        mark.emissive = 2.0f - g;
        mark.set_fill(0.45f);
    }
}

}  // namespace kovali_gameplay::show::minefield

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::minefield::State>::check(const State& s) {
    using namespace kovali_gameplay::show::minefield;
    // The scene indexes kPeriod with these field numbers, so a record outside the table has to be
    // refused here. An empty result means the record is accepted.
    for (const auto& [f, cells] : s.shown) {
        if (f >= kFields)
            return fmt::format("shown names field {}", f);
    }
    for (const auto& [f, cell, t] : s.scorch) {
        if (f >= kFields)
            return fmt::format("scorch names field {}", f);
    }
    return std::nullopt;
}
