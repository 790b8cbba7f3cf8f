/*
 * Runs a race down a shaft of seven floors with holes to a deck at height 0, past turning arms and
 * sliding beams. The holes follow from the seed, and the arms, beams and hatches from the clock,
 * so the tick, the guide and the scene work them out afresh and agree only while they share the
 * same helpers. Play itself adds two maps: the deepest floor of each player, which drives score,
 * hazards, goal and markers, and the time until which a player cannot be hit again.
 */
#include "kovali/gameplay/show/drop_shaft.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::drop_shaft {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint32_t kDeepBlue = 0x2f6bff;
constexpr std::uint64_t kHitGuard = 800;
constexpr float kArmIn = 1.2f;
constexpr float kArmOut = 24.0f;
constexpr float kPush = 13.0f;

// Holes and permanent gaps of each floor; the gaps are placed first.
constexpr std::size_t kHoles[kFloors] = {3, 2, 2, 3, 2, 3, 2};
// Floor 3 has no gaps among its three holes, so all three are hatches; floor 5 has one gap and two
// hatches. Where both counts match, the floor has no hatches.
constexpr std::size_t kGaps[kFloors] = {3, 2, 2, 0, 2, 1, 0};

struct Arms {
    std::uint64_t n;
    float omega;  // rad/s
};

// The rotating arms of a floor; none (n 0) on the floors without.
Arms arms_of(std::uint64_t floor) {
    // The sign of omega is the turning sense, from +x towards +z when positive.
    if (floor == 2)
        return {1, 0.9f};
    if (floor == 5)
        return {2, -1.1f};
    return {0, 0.0f};
}

struct Sweep {
    bool along_x;  // moves along x, lying parallel to z; otherwise the reverse
    std::uint64_t period;
    std::uint64_t offset;
};

std::span<const Sweep> sweeps_of(std::uint64_t floor) {
    static constexpr Sweep kFour[] = {{false, 6000, 0}};
    // Offsets 1200 and 3700 lie half a period apart, so the two crossed beams are at opposite
    // positions on their axes.
    static constexpr Sweep kSix[] = {{false, 5000, 1200}, {true, 5000, 3700}};
    if (floor == 4)
        return kFour;
    if (floor == 6)
        return kSix;
    return {};
}

// Centre of a column, from -20 for 0 to 20 for 5. Cells are 8 wide, so six span -24 to 24; rows
// use the same formula for z.
float cell_x(std::uint64_t col) {
    return 8.0f * static_cast<float>(col) - 20.0f;
}

// The angle grows with t and is not wrapped, so callers wrap the differences they take. It divides
// by a.n, so it may be called only for a floor that has arms.
float arm_angle(std::uint64_t floor, const Arms& a, std::uint64_t j, std::uint64_t t) {
    return a.omega * static_cast<float>(t) / 1000.0f + 1.7f * static_cast<float>(floor) +
           kTwoPi * static_cast<float>(j) / static_cast<float>(a.n);
}

float sweep_phase(const Sweep& s, std::uint64_t t) {
    // Reducing t before adding the offset keeps the sum from overflowing. With period 5000 and
    // offset 3700, t 2000 gives 5700 % 5000 = 700, phase 0.14.
    return static_cast<float>((t % s.period + s.offset) % s.period) / static_cast<float>(s.period);
}

// The beam's position along its axis: out in the first half of its cycle, back in the second.
float sweep_at(const Sweep& s, std::uint64_t t) {
    const float ph = sweep_phase(s, t);
    // Both halves meet at 23.5 and the cycle ends where it began, at -23.5, so the beam never
    // jumps. Phase 0.14 gives -10.34.
    return ph < 0.5f ? -23.5f + 94.0f * ph : 23.5f - 94.0f * (ph - 0.5f);
}

float sweep_dir(const Sweep& s, std::uint64_t t) {
    return sweep_phase(s, t) < 0.5f ? 1.0f : -1.0f;
}

float sweep_speed(const Sweep& s) {
    // A cycle covers 47 out and 47 back; a period of 5000 ms gives 18.8 per second. The 94 must
    // stay in step with sweep_at.
    return 94.0f / (static_cast<float>(s.period) / 1000.0f);
}

// True for a hole's own cell and its eight neighbours, diagonals included: a hole at column 2, row
// 3 blocks columns 1 to 3 of rows 2 to 4.
bool near_any(const std::vector<Hole>& holes, std::uint64_t col, std::uint64_t row) {
    return std::any_of(holes.begin(), holes.end(), [&](const Hole& h) {
        const auto apart = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
        return apart(h.col, col) <= 1 && apart(h.row, row) <= 1;
    });
}

// The push of the first arm or beam of the floor that swept over p during the tick, if any.
std::optional<Vec3> hazard_push(std::uint64_t floor, Vec3 p, std::uint64_t t, std::uint64_t dt) {
    const Arms arms = arms_of(floor);
    const float rho = std::sqrt(p.x * p.x + p.z * p.z);
    const float theta = std::atan2(p.z, p.x);
    const float s = arms.omega < 0.0f ? -1.0f : 1.0f;
    for (std::uint64_t j = 0; j < arms.n; ++j) {
        // How far the arm has turned past p, positive once it has passed in its own turning sense.
        // With omega 0.9, an arm at 1.00 and p at 0.95 give 0.05.
        const float delta = -s * wrap_pi(theta - arm_angle(floor, arms, j, t));
        // The arm's half thickness as an angle, which shrinks with distance from the hub. At the
        // very centre it is infinite, but the kArmIn test then rejects the hit.
        const float widen = 0.65f / rho;
        if (rho >= kArmIn && rho < kArmOut && -widen < delta &&
            delta < std::fabs(arms.omega) * static_cast<float>(dt) / 1000.0f + widen) {
            // The push is along the circle in the turning sense, with a little lift.
            return Vec3{-kPush * s * std::sin(theta), 2.5f, kPush * s * std::cos(theta)};
        }
    }
    const std::uint64_t before = saturating_sub(t, dt);
    for (const Sweep& sw : sweeps_of(floor)) {
        const float q1 = sweep_at(sw, t);
        const float q0 = sweep_at(sw, before);
        const float c = sw.along_x ? p.x : p.z;
        // Testing the whole stretch covered since the last tick, padded by 0.6, catches a fast
        // beam that would otherwise step over p between two ticks.
        if (std::min(q0, q1) - 0.6f < c && c < std::max(q0, q1) + 0.6f) {
            const float v = kPush * sweep_dir(sw, t);
            return sw.along_x ? Vec3{v, 2.5f, 0.0f} : Vec3{0.0f, 2.5f, v};
        }
    }
    return std::nullopt;
}

// Seconds until a hazard of the floor reaches p, the smallest over the floor's arms and beams.
std::optional<float> hazard_eta(std::uint64_t floor, Vec3 p, std::uint64_t clock) {
    std::optional<float> best;
    const auto keep = [&](float s) {
        if (!best || s < *best)
            best = s;
    };
    const Arms arms = arms_of(floor);
    const float theta = std::atan2(p.z, p.x);
    const float s = arms.omega < 0.0f ? -1.0f : 1.0f;
    for (std::uint64_t j = 0; j < arms.n; ++j) {
        // The angle the arm still has to turn, from 0 up to a full turn, so an arm that has just
        // passed counts as almost a turn away. Thickness and distance from the hub play no part
        // here.
        const float ahead = wrap_two_pi(s * wrap_pi(theta - arm_angle(floor, arms, j, clock)));
        keep(ahead / std::fabs(arms.omega));
    }
    for (const Sweep& sw : sweeps_of(floor)) {
        const float q = sweep_at(sw, clock);
        const float c = sw.along_x ? p.x : p.z;
        // A beam moving away is left out, even though it will come back after its turn.
        if (sweep_dir(sw, clock) * (c - q) > 0.0f)
            keep(std::fabs(c - q) / sweep_speed(sw));
    }
    return best;
}

}  // namespace

// Builds the same holes for the same seed. For each floor it shuffles the 36 cells, then takes
// them in that order, skipping unsuitable ones, until the floor has its number of holes.
Layout layout(std::uint64_t seed) {
    Layout floors;
    for (std::uint64_t i = 0; i < kFloors; ++i) {
        std::array<std::uint64_t, 36> cells{};
        for (std::uint64_t c = 0; c < 36; ++c)
            cells[c] = c;
        for (std::uint64_t k = 35; k >= 1; --k) {
            const float u = kit::unit(seed, 300 + 64 * i + k);
            // The cap at k keeps the index in range should the product round up to k + 1.
            const std::uint64_t j = std::min(saturate_u64(static_cast<float>(k + 1) * u), k);
            std::swap(cells[k], cells[j]);
        }
        std::vector<Hole>& holes = floors[i];
        for (const std::uint64_t c : cells) {
            if (holes.size() == kHoles[i])
                break;
            const std::uint64_t col = c % 6;
            const std::uint64_t row = c / 6;
            if (i == 0 && (col == 2 || col == 3) && (row == 2 || row == 3))
                continue;  // the players start over the centre of floor 0
            // Keeping clear of the holes above, diagonals included, means a player cannot fall
            // straight through two floors.
            if (i > 0 && near_any(floors[i - 1], col, row))
                continue;
            if (near_any(holes, col, row))
                continue;
            // These draws use indices from 900 up, clear of the shuffle's, which end at 719, so
            // delays do not repeat the shuffle's numbers.
            const float u = kit::unit(seed, 900 + 40 * i + c);
            const std::uint64_t delay = std::min<std::uint64_t>(saturate_u64(u * 4600.0f), 4599);
            holes.push_back(Hole{col, row, delay, holes.size() >= kGaps[i]});
        }
    }
    return floors;
}

// Floor 0 is at 42, floor 6 at 6, and 7 or more is the deck at 0.
float floor_top(std::uint64_t l) {
    return 6.0f * static_cast<float>(7 - std::min<std::uint64_t>(l, 7));
}

// The inverse of floor_top with 0.3 of slack: a body counts as on floor 1 from 36.3 down, just
// before it lands at 36. Jumping on floor 0 makes the quotient negative, and saturate_u64 has to
// bring that to 0.
std::uint64_t floor_at(float y) {
    return std::min<std::uint64_t>(saturate_u64(std::floor((42.3f - y) / 6.0f)), 7);
}

Hatch hatch_at(const Hole& hole, std::uint64_t floor, std::uint64_t t) {
    const std::uint64_t phase = (hole.delay % kHatchCycle + t % kHatchCycle) % kHatchCycle;
    // Hatches stay open from here to the end of the cycle, so floor 6 gives 300 ms less. Phase
    // 3500 is open on floor 3 but still a warning on floor 6.
    const std::uint64_t opens = floor == 6 ? 3700 : 3400;
    if (phase >= opens)
        return Hatch::open;
    return phase > opens - 800 ? Hatch::warning : Hatch::closed;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// A 4 by 4 grid around the centre, just above floor 0; from i = 16 the places repeat.
Vec3 State::spawn(std::uint64_t i) const {
    return {1.6f * static_cast<float>(i % 4) - 2.4f, 42.1f,
            1.6f * static_cast<float>((i / 4) % 4) - 2.4f};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns) {
        if (p.out == 0)
            world.set_score(p.id, 40);
        depth[p.id] = 0;
    }
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    for (const auto& [id, p] : world.bodies()) {
        const auto it = depth.find(id);
        const std::uint64_t b = it == depth.end() ? 0 : it->second;
        const std::uint64_t f = floor_at(p.y);
        // Depth only grows, so climbing or bouncing back up neither lowers the score nor earns it
        // twice.
        const std::uint64_t d = std::max(b, f);
        if (b < f) {
            depth[id] = static_cast<std::uint8_t>(d);
            // Integer division: floor 1 gives 40 + 37 = 77, and the deck gives 300.
            world.set_score(id, 40 + static_cast<std::int64_t>(260 * d / 7));
            world.fx(FxKind::spark, {p.x, p.y + 1.0f, p.z}, 2.0f, kGreen);
        }
        if (d >= kFloors) {
            world.progress(id, 7, 7);
            kit::finish_race(world, id);
            continue;
        }
        const float above = p.y - floor_top(d);
        // Only bodies near the floor's surface can be hit: a jump of 1.4 clears the hazards, and a
        // body already falling through a hole is below the band.
        if (-0.3f <= above && above < 1.4f) {
            if (const auto push = hazard_push(d, p, t, world.dt)) {
                std::uint64_t& guard = hit_until.try_emplace(id, 0).first->second;
                // A body can stay in a hazard's reach for several ticks; the guard limits it to
                // one push per 800 ms.
                if (t >= guard) {
                    guard = saturating_add_u64(t, kHitGuard);
                    world.push(id, *push);
                    world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.6f, kRed);
                }
            }
        }
        world.progress(id, static_cast<std::uint32_t>(d), 7);
        world.hint(id, d == 6 ? std::string("Last floor \xc2\xb7 the deck is next")
                              : fmt::format("Floor {} of {} \xc2\xb7 {} to go", d + 1, 7, 7 - d));
    }
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 p = pawn.pos;
    const auto it = depth.find(pawn.id);
    const std::uint64_t d =
        std::max<std::uint64_t>(floor_at(p.y), it == depth.end() ? 0 : it->second);
    if (d >= kFloors)
        return {};
    const Layout floors = layout(seed);
    const std::vector<Hole>& holes = floors[d];
    const Hole* target = nullptr;
    float best = 0.0f;
    for (const Hole& h : holes) {
        // A hatch costs 6 extra because it may be shut: one 10 away counts as 16 and loses to a
        // gap 15 away. Its present state is not considered.
        const float cost =
            ground_distance(p, {cell_x(h.col), 0.0f, cell_x(h.row)}) + (h.hatch ? 6.0f : 0.0f);
        if (!target || cost < best) {
            target = &h;
            best = cost;
        }
    }
    if (!target)
        return {};
    const float top = floor_top(d);
    bool jump = false;
    // A jump is advised only close to the surface, not while already in the air.
    if (std::fabs(p.y - top) < 0.4f) {
        const auto eta = hazard_eta(d, p, clock);
        jump = eta && *eta < 0.4f;
    }
    return {Vec3{cell_x(target->col), top, cell_x(target->row)}, jump};
}

std::string State::banner(std::uint64_t t) const {
    if (t < 8000)
        return "First to the deck wins \xc2\xb7 find a gap and drop";
    return "Violet hatches open on a cycle \xc2\xb7 jump the beams \xc2\xb7 green light marks the "
           "gaps of your floor";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::optional<std::uint64_t> marked;
    if (viewer) {
        if (const auto it = depth.find(*viewer); it != depth.end())
            marked = it->second;
    }
    const Layout floors = layout(seed);

    // Each entry is a centre and half sizes. The inner faces stand at 24, flush with the floor's
    // edge, and reach from height 0 to 45.
    const Vec3 walls[4][2] = {{{0.0f, 22.5f, -24.8f}, {24.0f, 22.5f, 0.8f}},
                              {{24.8f, 22.5f, 0.0f}, {0.8f, 22.5f, 24.0f}},
                              {{0.0f, 22.5f, 24.8f}, {24.0f, 22.5f, 0.8f}},
                              {{-24.8f, 22.5f, 0.0f}, {0.8f, 22.5f, 24.0f}}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        Prop& wall = props.add(0x10000 + i, shape::bar, walls[i][0], walls[i][1]);
        wall.emissive = 0.5f;
        wall.alpha = 0.1f;
        wall.solid = true;
    }

    for (std::uint64_t l = 0; l < kFloors; ++l) {
        // Each floor has its own block of prop ids: tiles below 100, then hatches, columns and
        // rings ten apart, so a floor must stay at ten holes or fewer.
        const auto family = static_cast<std::uint32_t>((10 + l) << 16);
        const std::uint32_t colour = l % 2 == 1 ? kDeepBlue : kCyan;
        const float top = floor_top(l);
        const std::vector<Hole>& holes = floors[l];
        for (std::uint64_t o = 0; o < 6; ++o) {
            const float z = cell_x(o);
            std::uint64_t u = 0;
            while (u < 6) {
                const auto open = [&](std::uint64_t col) {
                    return std::any_of(holes.begin(), holes.end(),
                                       [&](const Hole& h) { return h.col == col && h.row == o; });
                };
                if (open(u)) {
                    ++u;
                    continue;
                }
                std::uint64_t v = u;
                // Neighbouring solid cells merge into one box. With a hole at column 2, the row
                // becomes one box from -24 to -8 and another from 0 to 24. Hatches count as holes
                // here, since they get their own prop below.
                while (v + 1 < 6 && !open(v + 1))
                    ++v;
                Prop& tile = props.add(family + static_cast<std::uint32_t>(8 * o + u), shape::box,
                                       {(cell_x(u) + cell_x(v)) / 2.0f, top - 0.25f, z},
                                       {4.0f * static_cast<float>(v - u + 1), 0.25f, 4.0f});
                tile.color = colour;
                tile.emissive = 0.7f;
                tile.solid = true;
                u = v + 1;
            }
        }
        for (std::uint32_t j = 0; j < holes.size(); ++j) {
            const Hole& h = holes[j];
            const float x = cell_x(h.col);
            const float z = cell_x(h.row);
            if (h.hatch) {
                Prop& hatch = props.add(family + 100 + j, shape::bar, {x, top - 0.25f, z},
                                        {4.0f, 0.25f, 4.0f});
                hatch.color = kViolet;
                switch (hatch_at(h, l, t)) {
                    case Hatch::closed:
                        hatch.emissive = 1.2f;
                        hatch.alpha = 0.6f;
                        hatch.solid = true;
                        break;
                    case Hatch::warning:
                        hatch.color = kAmber;
                        hatch.emissive = (t / 110) % 2 == 1 ? 0.8f : 2.5f;
                        hatch.alpha = 0.6f;
                        hatch.solid = true;
                        break;
                    // Solid is not set here, unlike in the other two states.
                    case Hatch::open:
                        hatch.emissive = 0.4f;
                        hatch.alpha = 0.1f;
                        break;
                }
            }
            // An empty marked equals no floor, so without a known viewer nothing is marked.
            if (marked == l) {
                const std::uint32_t mark = h.hatch ? kViolet : kGreen;
                // Reaches from the top of the next floor down to 2.5 above this one, so the hole
                // shows from a distance.
                Prop& column = props.add(family + 110 + j, shape::column, {x, top - 1.75f, z},
                                         {1.2f, 4.25f, 1.2f});
                column.color = mark;
                column.alpha = 0.3f;
                Prop& ring = props.add(family + 120 + j, shape::ring, {x, top + 0.05f, z},
                                       {3.4f, 0.05f, 3.4f});
                ring.color = mark;
                ring.emissive = 2.0f;
            }
        }
        const float h = top + 1.0f;
        const Arms arms = arms_of(l);
        if (arms.n > 0) {
            Prop& hub = props.orb(family + 130, {0.0f, h, 0.0f}, 0.7f);
            hub.color = kRed;
            for (std::uint64_t j = 0; j < arms.n; ++j) {
                // The same angle and radii as in hazard_push, so what is drawn is what hits.
                const float phi = arm_angle(l, arms, j, t);
                const float c = std::cos(phi);
                const float s = std::sin(phi);
                props.beam(family + 131 + static_cast<std::uint32_t>(j),
                           {kArmIn * c, h, kArmIn * s}, {kArmOut * c, h, kArmOut * s}, 0.16f);
            }
        }
        const auto sweeps = sweeps_of(l);
        for (std::uint32_t k = 0; k < sweeps.size(); ++k) {
            const float q = sweep_at(sweeps[k], t);
            Prop& beam = sweeps[k].along_x
                             ? props.beam(family + 140 + k, {q, h, -24.0f}, {q, h, 24.0f}, 0.16f)
                             : props.beam(family + 140 + k, {-24.0f, h, q}, {24.0f, h, q}, 0.16f);
            beam.color = kPink;
        }
    }

    Prop& ring = props.add(0x20000, shape::ring, {0.0f, 0.05f, 0.0f}, {6.0f, 0.05f, 6.0f});
    ring.color = kGreen;
    ring.emissive = 2.5f;
    Prop& disc = props.add(0x20001, shape::disc, {0.0f, 0.04f, 0.0f}, {6.0f, 0.02f, 6.0f});
    disc.color = kGreen;
    disc.set_fill(std::min(1.0f, static_cast<float>(t % 2000) / 2000.0f));
}

}  // namespace kovali_gameplay::show::drop_shaft
