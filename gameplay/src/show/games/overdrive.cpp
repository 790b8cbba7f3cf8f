/*
 * Runs a lap race round a loop of decks at two heights, with gates to clear in a fixed order, flat
 * pads that speed a pawn up and ramp pads that throw it across gaps. Constant tables hold the
 * track, and both the rules in tick and the drawing in scene read them. The count of gates a pawn
 * has passed is the main state: lap, boost strength, score, next gate and respawn point follow
 * from it. A second record per pawn keeps short-lived motion data such as boost time and place on
 * the guide line. A fall keeps the count but resets parts of that record.
 */
#include "kovali/gameplay/show/overdrive.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::overdrive {
namespace {

using namespace kovali_gameplay::show::palette;

// Milliseconds for which the pad a pawn last used ignores it; a different pad works at once.
constexpr std::uint64_t kPadRearm = 800;
constexpr std::uint64_t kBoostHold = 1200;

// Rows are in race order. The last column is the index of the first kGuide point beyond the gate:
// gate 0 stands at x = 16, level with point 2, so it names point 3. Moving a gate or inserting a
// guide point means updating that column.
constexpr GateLine kGateLines[kGates] = {
    {{16.0f, 6.0f, 24.0f}, true, 3},    {{24.0f, 6.0f, 4.0f}, false, 6},
    {{24.0f, 0.0f, -18.0f}, false, 8},  {{11.0f, 0.0f, -24.0f}, true, 10},
    {{-16.0f, 6.0f, -24.0f}, true, 12}, {{-24.0f, 6.0f, -2.6f}, false, 17},
    {{-24.0f, 0.0f, 16.0f}, false, 19}, {{-19.5f, 0.0f, 24.0f}, true, 0},
};

// The third number is the floor height. Both ramp pads end at the lip of their deck: the one at x
// = -6 reaches to -4, and the next deck starts at x = 8 and 6 higher.
constexpr Pad kPadTable[kPads] = {
    {-12.0f, 24.0f, 0.0f, 1.0f, 0.0f, 2.0f, 2.0f, false},
    {-6.0f, 24.0f, 0.0f, 1.0f, 0.0f, 2.0f, 2.0f, true},
    {24.0f, 17.0f, 6.0f, 0.0f, -1.0f, 1.5f, 2.0f, false},
    {16.0f, -24.0f, 0.0f, -1.0f, 0.0f, 2.0f, 2.0f, false},
    {6.0f, -24.0f, 0.0f, -1.0f, 0.0f, 2.0f, 2.0f, true},
    {-22.0f, -4.8f, 6.0f, 0.0f, 1.0f, 2.0f, 2.0f, false},
};

constexpr float kBoosts[3] = {6.0f, 7.5f, 9.0f};

struct GuidePoint {
    float x;
    float z;
    float radius;
};
// A closed loop of steering targets; a pawn moves on to the next one once it is within radius. The
// points from z = -17 to -8 weave through the openings beside kWalls.
constexpr GuidePoint kGuide[kGuidePoints] = {
    {-12.0f, 24.0f, 1.5f},  {-6.0f, 24.0f, 1.8f},   {16.0f, 24.0f, 3.0f},   {24.0f, 23.0f, 2.0f},
    {24.0f, 17.0f, 1.2f},   {24.0f, 4.0f, 1.5f},    {24.0f, -2.0f, 2.5f},   {24.0f, -18.0f, 3.0f},
    {23.0f, -24.0f, 2.0f},  {16.0f, -24.0f, 1.5f},  {6.0f, -24.0f, 1.8f},   {-16.0f, -24.0f, 3.0f},
    {-23.5f, -24.0f, 2.0f}, {-21.7f, -17.0f, 1.3f}, {-26.3f, -12.5f, 1.3f}, {-21.7f, -8.0f, 1.3f},
    {-22.0f, -4.8f, 1.3f},  {-23.5f, 0.0f, 2.5f},   {-24.0f, 16.0f, 3.0f},  {-23.0f, 24.0f, 2.0f},
    {-19.5f, 24.0f, 2.0f},
};

struct Deck {
    float x;
    float z;
    float hx;
    float hz;
    float top;
};
constexpr Deck kDecks[] = {
    {-16.0f, 24.0f, 12.0f, 4.0f, 0.0f},  {18.0f, 24.0f, 10.0f, 4.0f, 6.0f},
    {24.0f, -11.0f, 4.0f, 17.0f, 0.0f},  {12.0f, -24.0f, 8.0f, 4.0f, 0.0f},
    {-18.0f, -24.0f, 10.0f, 4.0f, 6.0f}, {-24.0f, -11.0f, 4.0f, 9.0f, 6.0f},
    {-24.0f, 7.0f, 4.0f, 13.0f, 0.0f},
};

struct Strip {
    float x;
    float half_width;
    std::uint64_t fails;  // 0: never
};
// Side by side the strips fill x from 20 to 28, the full width of the east deck. Once the outer
// two are gone, 3 units remain in the middle.
constexpr Strip kStrips[] = {
    {21.25f, 1.25f, kInnerFails}, {24.0f, 1.5f, 0}, {26.75f, 1.25f, kOuterFails}};

struct Wall {
    float x;
    float z;
    float half_width;
};
// Each wall covers 4.5 of the deck's 8 units and leaves 3.5 open, on alternating sides.
constexpr Wall kWalls[] = {
    {-25.75f, -17.0f, 2.25f}, {-22.25f, -12.5f, 2.25f}, {-25.75f, -8.0f, 2.25f}};

// A four by four grid on the first deck, behind the first pad. Index 16 lands on the same place as
// index 0.
Vec3 spawn_at(std::uint64_t i) {
    return {-18.2f + static_cast<float>(i % 4), 0.1f,
            21.5f + 1.65f * static_cast<float>((i / 4) % 4)};
}

}  // namespace

// Takes a running count as well as a gate index: after 8 gates the count 8 gives gate 0 again.
const GateLine& gate(std::uint64_t g) {
    return kGateLines[g % kGates];
}

const Pad& pad(std::uint64_t k) {
    return kPadTable[k % kPads];
}

// Laps count from 0, and anything past the third keeps the third lap's strength.
float boost_of(std::uint64_t lap) {
    return kBoosts[std::min<std::uint64_t>(lap, 2)];
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    return spawn_at(i);
}

void State::start(World& world) {
    for (const auto& [id, p] : world.bodies()) {
        world.set_score(id, 40);
        passed[id] = 0;
    }
}

// Works on a copy of the pawn's record and stores it near the end of the loop body, so an early
// continue drops that tick's changes to it.
void State::tick(World& world) {
    const std::uint64_t now = world.t;
    for (const auto& [id, p] : world.bodies()) {
        const auto found = runs.find(id);
        Run r = found == runs.end() ? Run{} : found->second;
        const auto have = passed.find(id);
        const std::uint32_t b = have == passed.end() ? 0 : have->second;
        const std::uint64_t lap = std::min<std::uint32_t>(b / kGates, 2);

        const GateLine& g = gate(b);
        // Signed distance to the gate's plane, measured along the direction of travel.
        const float d = g.along_x ? p.x - g.at.x : p.z - g.at.z;
        bool crossed = std::fabs(d) < 2.5f;
        // A fast pawn can step over the 2.5 band between ticks, so a change of sign since the last
        // position also counts. The limit of 12 keeps a long jump in position from passing as a
        // crossing.
        if (!crossed && r.has_prev) {
            const float before = g.along_x ? r.prev.x - g.at.x : r.prev.z - g.at.z;
            crossed = ((d > 0.0f && before < 0.0f) || (d < 0.0f && before > 0.0f)) &&
                      std::fabs(d - before) < 12.0f;
        }
        const float across = g.along_x ? p.z - g.at.z : p.x - g.at.x;
        // The crossing must also be within the ring's width and height range; passing beside or
        // under the gate leaves the count as it was.
        if (crossed && std::fabs(across) < 4.6f && p.y > g.at.y - 1.0f && p.y < g.at.y + 9.0f) {
            const std::uint32_t now_passed = b + 1;
            passed[id] = now_passed;
            world.fx(FxKind::spark, {g.at.x, g.at.y + 2.5f, g.at.z}, 3.0f, kGreen);
            // Integer arithmetic: the first gate gives 40 + 10 = 50, the twelfth 40 + 130 = 170.
            world.set_score(id,
                            std::min<std::int64_t>(500, 40 + 260 * std::int64_t{now_passed} / 24));
            if (now_passed == kTotal) {
                world.progress(id, kTotal, kTotal);
                kit::finish_race(world, id);
                continue;
            }
        }

        for (std::uint64_t k = 0; k < kPads; ++k) {
            const Pad& pd = pad(k);
            // Without this a pawn standing on a pad would be pushed on each tick.
            if (!(now >= r.pad_ready || k != r.last_pad))
                continue;
            // The height test means a pawn flying over a pad does not trigger it.
            if (!(std::fabs(p.x - pd.x) <= pd.hx && std::fabs(p.z - pd.z) <= pd.hz &&
                  std::fabs(p.y - pd.y) <= 0.5f))
                continue;
            const Vec3 at{pd.x, pd.y + 0.5f, pd.z};
            // Ramps push with a fixed strength on every lap, because the gap to clear does not
            // change; only flat pads grow with the lap.
            if (pd.ramp) {
                world.push(id, {6.0f * pd.dx, 13.5f, 6.0f * pd.dz});
                world.fx(FxKind::shock, at, 4.0f, kAmber);
            } else {
                const float strength = boost_of(lap);
                world.push(id, {strength * pd.dx, 0.0f, strength * pd.dz});
                r.boost_until = saturating_add_u64(now, kBoostHold);
                r.dir_x = pd.dx;
                r.dir_z = pd.dz;
                r.boost = strength;
                world.fx(FxKind::spark, at, 3.0f, kCyan);
            }
            r.pad_ready = saturating_add_u64(now, kPadRearm);
            r.last_pad = k;
        }

        // Spreads the boost over its duration, scaled by dt so that the total does not depend on
        // the tick rate. Strength 6 adds up to about 6 * 3.5 * 1.2 = 25.2 over the 1200 ms.
        if (now < r.boost_until) {
            const float f = r.boost * 3.5f * static_cast<float>(world.dt) / 1000.0f;
            world.push(id, {r.dir_x * f, 0.0f, r.dir_z * f});
        }

        const GuidePoint& next = kGuide[r.line % kGuidePoints];
        if (ground_distance(p, {next.x, 0.0f, next.z}) < next.radius)
            r.line = (r.line + 1) % kGuidePoints;

        r.prev = p;
        r.has_prev = true;
        runs[id] = r;
        // Read again because a gate may have been passed above, and creates the entry for a pawn
        // that start did not see.
        const std::uint32_t total = passed.try_emplace(id, 0).first->second;
        world.progress(id, total, kTotal);
        const std::string boost = now < r.boost_until ? std::string("BOOST")
                                                      : fmt::format("boost +{} m/s", boost_of(lap));
        world.hint(id, fmt::format("Lap {}/{} \xc2\xb7 gate {}/{} \xc2\xb7 {}", lap + 1, kLaps,
                                   total % kGates + 1, kGates, boost));
    }
}

// Puts a fallen pawn back at the last gate it cleared, or at its spawn place if it has cleared
// none. The gate count is kept.
void State::fell(World& world, std::uint32_t id) {
    Run& r = runs[id];
    r.boost_until = 0;
    // The respawn moves the pawn, and a crossing test between the old and new positions would be
    // meaningless.
    r.has_prev = false;
    const auto have = passed.find(id);
    const std::uint32_t c = have == passed.end() ? 0 : have->second;
    if (c > 0) {
        const GateLine& g = gate(c - 1);
        // Resumes the guide line just past the gate, so the hint does not point back along the
        // track.
        r.line = g.guide;
        world.respawn(id, {g.at.x, g.at.y + 0.1f, g.at.z});
        return;
    }
    r.line = 0;
    const auto at = std::find_if(world.pawns.begin(), world.pawns.end(),
                                 [&](const Pawn& p) { return p.id == id; });
    // The spawn place follows from the pawn's position in the world's list, not from its id.
    world.respawn(id, spawn_at(static_cast<std::uint64_t>(at - world.pawns.begin())));
}

Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto it = runs.find(pawn.id);
    const GuidePoint& g = kGuide[(it == runs.end() ? 0 : it->second.line) % kGuidePoints];
    return {Vec3{g.x, 0.0f, g.z}, false};
}

std::string State::banner(std::uint64_t t) const {
    if (t <= 10000)
        return "Three laps \xc2\xb7 cyan pads boost, amber pads launch \xc2\xb7 green gate is next";
    if (t < kOuterFails)
        return fmt::format("EAST BEAM NARROWS IN {} \xc2\xb7 outer strip failing",
                           (14999 - t) / 1000);
    if (t <= 24000)
        return "Boost builds every lap \xc2\xb7 steer the launch \xc2\xb7 miss the pad and you "
               "restart at the gate";
    if (t < kInnerFails)
        return fmt::format("EAST BEAM NARROWS IN {} \xc2\xb7 inner strip failing",
                           (28999 - t) / 1000);
    return "Single beam on the east deck \xc2\xb7 hold the line";
}

// Each kind of prop has its own id block, so ids stay the same from frame to frame.
void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::uint32_t k = 0;
    for (const Deck& d : kDecks) {
        Prop& deck =
            props.add(0x10000 + k++, shape::box, {d.x, d.top - 0.4f, d.z}, {d.hx, 0.4f, d.hz});
        deck.solid = true;
        deck.color = d.top > 1.0f ? kViolet : kCyan;
    }

    k = 0;
    for (const Strip& s : kStrips) {
        // The id is taken before the skip, so the remaining strips keep theirs when one
        // disappears.
        const std::uint32_t id = 0x20000 + k++;
        if (s.fails && t >= s.fails)
            continue;
        Prop& strip = props.add(id, shape::box, {s.x, 5.6f, 11.0f}, {s.half_width, 0.4f, 9.0f});
        strip.solid = true;
        strip.color = s.fails ? kViolet : kAmber;
        // In the last 4 seconds f climbs towards 1, and the flicker period shrinks from about 360
        // ms to 110 ms. Red starts at f = 0.6, some 1.6 seconds before the strip goes.
        if (s.fails && t + 4000 > s.fails) {
            const float f = std::max(static_cast<float>(t + 4000 - s.fails) / 4000.0f, 0.01f);
            strip.color = f > 0.6f ? kRed : kAmber;
            const std::uint64_t period = saturate_u64(360.0f - 250.0f * std::min(f, 1.0f));
            strip.emissive = (t / period) % 2 == 0 ? 2.2f : 0.5f;
        }
    }

    for (std::uint32_t j = 0; j < 3; ++j) {
        const Wall& w = kWalls[j];
        Prop& wall =
            props.add(0x30000 + j, shape::wall, {w.x, 8.75f, w.z}, {w.half_width, 2.75f, 0.5f});
        wall.solid = true;
        wall.color = kDim;
        Prop& top = props.beam(0x40000 + j, {w.x - w.half_width, 11.5f, w.z},
                               {w.x + w.half_width, 11.5f, w.z}, 0.1f);
        top.color = kPink;
        top.alpha = 0.5f;
    }

    const float pulse = 1.6f + 0.9f * std::sin(kTwoPi * static_cast<float>(t % 800) / 800.0f);
    for (std::uint32_t i = 0; i < kPads; ++i) {
        const Pad& pd = pad(i);
        Prop& plate =
            props.add(0x50000 + i, shape::tile, {pd.x, pd.y + 0.04f, pd.z}, {pd.hx, 0.04f, pd.hz});
        plate.color = pd.ramp ? kAmber : kCyan;
        plate.emissive = pulse;
        for (std::uint32_t n = 0; n < 2; ++n) {
            // The two chevrons run half a cycle apart, each sliding from -1.5 to 1.5 along the
            // pad's direction in 800 ms.
            const std::uint64_t q = t / 4 + 100 * n;
            const float s = 3.0f * static_cast<float>(q % 200) / 200.0f - 1.5f;
            Prop& chevron =
                props.add(0x60000 + 2 * i + n, shape::streak,
                          {pd.x + pd.dx * s, pd.y + 0.12f, pd.z + pd.dz * s}, {1.3f, 0.1f, 1.3f});
            chevron.yaw = std::atan2(pd.dx, pd.dz);
            chevron.color = kWhite;
            chevron.emissive = 2.5f;
        }
        if (pd.ramp) {
            Prop& column = props.add(0x70000 + i, shape::column, {pd.x, pd.y + 6.0f, pd.z},
                                     {0.5f, 6.0f, 0.5f});
            column.color = kAmber;
            column.alpha = 0.35f;
        }
    }

    // Stays empty without a viewer or a count for them; then no gate is lit and the rings are
    // drawn at full opacity.
    std::optional<std::uint32_t> lit;
    if (viewer) {
        if (const auto it = passed.find(*viewer); it != passed.end())
            lit = it->second % kGates;
    }
    for (std::uint32_t g = 0; g < kGates; ++g) {
        const GateLine& gl = gate(g);
        Prop& ring = props.add(0x80000 + g, shape::hoop, {gl.at.x, gl.at.y + 3.2f, gl.at.z},
                               {4.4f, 4.4f, 4.4f});
        ring.yaw = gl.along_x ? kPi / 2.0f : 0.0f;
        if (lit == g) {
            ring.color = kGreen;
            ring.emissive = 3.0f;
            Prop& column = props.add(0x90000, shape::column, {gl.at.x, gl.at.y + 12.0f, gl.at.z},
                                     {0.5f, 12.0f, 0.5f});
            column.color = kGreen;
            column.alpha = 0.4f;
        } else {
            ring.color = g == 7 ? kWhite : kCyan;
            ring.alpha = lit ? 0.35f : 1.0f;
        }
    }
}

}  // namespace kovali_gameplay::show::overdrive
