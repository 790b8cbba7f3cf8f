/*
 * Runs a climb against a rising plasma level. One player touches the disc on the floor and becomes
 * the carrier, then has to reach the fourth pad, after which the others can finish there too. The
 * tick does all the judging and changes the shared state: carrier, highest pad per player,
 * penalty, bar cooldown and delivery. The scene, guide and banner only read that state. Plasma
 * height and bar positions are pure functions of time, so what is drawn and what is judged agree
 * for the same t.
 */
#include "kovali/gameplay/mission/skyline_courier.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "../show/palette.hpp"
#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::skyline_courier {
namespace {

using namespace kovali_gameplay::show::palette;

// The y is the top surface, and h is half the side of the square footprint.
struct Pad {
    float x, y, z, h;
};
// Listed in climbing order; the last one is where the disc is delivered. Its position is repeated
// as literals in scene, and its height in hint, so they must move together.
constexpr std::array<Pad, 4> kPads{
    {{9, 12, -9, 5}, {-9, 26, 9, 5}, {9, 40, 9, 5}, {-6, 54, -6, 6}}};
// Stepping stones between the pads. They guide the climb but never count as reached and are no
// rescue points.
constexpr std::array<Vec3, 9> kPlatforms{{{-3, 4, -13},
                                          {4, 8, -14},
                                          {13, 16, -1},
                                          {4, 20, 6},
                                          {-3, 23, 12},
                                          {-13, 30, 14},
                                          {-2, 34, 13},
                                          {13, 44, 3},
                                          {4, 49, -4}}};
constexpr Vec3 kStart{0.0f, 0.0f, -12.0f};
constexpr Vec3 kDisc{0.0f, 1.2f, -6.0f};
// In milliseconds, like every t here.
constexpr std::uint64_t kPlasmaFrom = 30000;
constexpr std::int64_t kPenalty = 30;
// Ids from this value up are still pushed and rescued, but add nothing to the penalty.
constexpr std::uint32_t kPenaltyIds = 2000000;

struct Bar {
    float y;          // drawn height
    float low, high;  // hit window in y
};
// Each window runs from 0.3 below the top of pad 2 or 3 to 1.25 above it, so a player standing
// there is hit and one who jumps high enough is not.
constexpr std::array<Bar, 2> kBars{{{26.8f, 25.7f, 27.25f}, {40.8f, 39.7f, 41.25f}}};

// The height slack lets a jumping player count. Pad 1 accepts x from 4 to 14, z from -14 to -4 and
// y from 11.7 to 14.5.
bool on_pad(const Pad& p, Vec3 pos) {
    return std::fabs(pos.x - p.x) <= p.h && std::fabs(pos.z - p.z) <= p.h && pos.y >= p.y - 0.3f &&
           pos.y <= p.y + 2.5f;
}

// Pads are numbered from 1, so k must be 1 to 4; a reach of 0 has to be handled by the caller.
Vec3 pad_top(std::uint32_t k) {
    const Pad& p = kPads[k - 1];
    return {p.x, p.y, p.z};
}

std::uint32_t reached_of(const std::map<std::uint32_t, std::uint32_t>& reached, std::uint32_t id) {
    const auto it = reached.find(id);
    return it == reached.end() ? 0 : it->second;
}

// Triangle wave for f from 0 to 2: it climbs to 1 at f = 1 and falls back to 0.
double tri(double f) {
    return f <= 1.0 ? f : 2.0 - f;
}

}  // namespace

// Stays at -3 for the first 30 s, then gains 0.5 per second: at t = 60000 it is 30 * 0.5 - 3 = 12,
// the top of pad 1.
double plasma(std::uint64_t t) {
    return static_cast<double>(saturating_sub(t, kPlasmaFrom)) / 1000.0 * 0.5 - 3.0;
}

// Bar 0 sweeps x from -14 to -4 and bar 1 from 4 to 14, the widths of pads 2 and 3. There and back
// takes 2 / 0.45, about 4.4 s.
float bar_x(int bar, std::uint64_t t) {
    const double s = static_cast<double>(t) / 1000.0 * 0.45;
    if (bar == 0)
        return static_cast<float>(10.0 * tri(std::fmod(s + 0.5, 2.0)) - 14.0);
    return static_cast<float>(10.0 * tri(std::fmod(s + 1.0, 2.0)) + 4.0);
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{20.0f, -8.0f, false, false, false, false, true};
}

// Rows of four, 1.6 apart, stacked towards negative z: index 5 gives x = -0.8 and z = -13.6.
Vec3 State::spawn(std::uint64_t index) const {
    return {1.6f * static_cast<float>(index % 4) - 2.4f, 0.0f,
            -12.0f - 1.6f * static_cast<float>(index / 4)};
}

void State::fell(World& world, std::uint32_t id) {
    world.respawn(id, kStart);
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    const double level = plasma(t);
    for (const auto& [id, pos] : world.bodies()) {
        // The first body in range takes the disc; later bodies skip this test while a carrier is
        // set.
        if (!carrier && ground_distance(pos, {0.0f, 0.0f, -6.0f}) < 1.8f && pos.y < 2.5f) {
            carrier = id;
            world.fx(FxKind::spark, kDisc, 2.0f, kAmber);
        }
        std::uint32_t reach = reached_of(reached, id);
        for (std::uint32_t k = 1; k <= kPads.size(); ++k) {
            // Reach only goes up, and pads may be skipped: landing on pad 3 straight after pad 1
            // records 3.
            if (on_pad(kPads[k - 1], pos) && reach < k) {
                reach = k;
                reached[id] = k;
                world.fx(FxKind::spark, pad_top(k) + Vec3{0.0f, 1.0f, 0.0f}, 2.5f, kCyan);
            }
        }
        for (int b = 0; b < 2; ++b) {
            const float bx = bar_x(b, t);
            // The cooldown is shared: one hit disarms both bars for everybody for 900 ms,
            // including the second bar for this same body.
            if (t < cooldown)
                break;
            if (std::fabs(pos.x - bx) < 0.55f && pos.z >= 3.7f && pos.z <= 14.3f &&
                pos.y >= kBars[b].low && pos.y < kBars[b].high) {
                world.push(id, {pos.x < bx ? -8.0f : 8.0f, 5.0f, 0.0f});
                world.fx(FxKind::zap, pos + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kRed);
                if (id < kPenaltyIds)
                    penalty += kPenalty;
                cooldown = t + 900;
            }
        }
        if (pos.y < level + 0.15) {
            const Vec3 rescue = reach > 0 ? pad_top(reach) : kStart;
            // Rescue needs a point more than 1.5 above the plasma, or the player would soon be
            // caught again. Pad 1 at height 12 stops qualifying at t = 57000, when the level is
            // 10.5; the start stops at t = 33000.
            if (rescue.y > level + 1.5) {
                world.fx(FxKind::zap, {pos.x, static_cast<float>(level + 0.5), pos.z}, 2.5f, kPink);
                world.respawn(id, rescue);
                if (id < kPenaltyIds)
                    penalty += kPenalty;
            } else {
                world.eliminate(id, "SWALLOWED");
                continue;
            }
        }
        world.progress(id, reach, 4);
        // The cap at 3 keeps the pad number within 4 once the last pad has been reached.
        if (carrier)
            world.goal(id, pad_top(std::min<std::uint32_t>(reach, 3) + 1));
        else
            world.goal(id, Vec3{0.0f, 0.0f, -6.0f});
        if (!carrier)
            world.hint(id, "Pick up the master disc.");
        else if (*carrier == id)
            world.hint(id, "Climb. The plasma is rising.");
        else
            world.hint(id, "Stay with the courier.");
        world.set_score(id, std::clamp<std::int64_t>(40 + 50 * std::int64_t{reach}, 0, 500));
        // Only the carrier can make the delivery. Afterwards each other body on the last pad
        // finishes as well, which needs carrier to stay set.
        if (carrier && on_pad(kPads[3], pos) && (*carrier == id || delivered)) {
            delivered = true;
            const std::uint64_t left = saturating_sub(world.duration, t);
            // Replaces the running score with one based on time left. The penalty is capped at
            // 2^30 before it becomes signed.
            world.set_score(id, kit::finish_score(left, world.duration,
                                                  static_cast<std::int64_t>(
                                                      std::min<std::uint64_t>(penalty, 1u << 30))));
            world.finish(id);
        }
    }
    // A carrier who is gone or out frees the disc, which returns to the floor for anyone to take.
    if (carrier && !delivered) {
        const Pawn* p = world.pawn(*carrier);
        if (!p || p->out != 0)
            carrier.reset();
    }
}

// Each group of props has its own id range, with the index added, so growing an array must not run
// into the next range. Platform rings start 100 ids after the platforms.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    kit::floor(props, 0x10000, {0.0f, 0.0f, 0.0f}, 18.0f, 18.0f, kCyan);
    kit::walls(props, 0x10001, 0.0f, 0.0f, 18.0f, 18.0f, -2.0f, 64.0f);
    const std::array<float, 4> heights{10.0f, 24.0f, 38.0f, 52.0f};
    for (std::uint32_t j = 0; j < heights.size(); ++j) {
        const float h = heights[j];
        const std::uint32_t id = 0x20000 + 4 * j;
        kit::strip(props, id, {-17.5f, h, -17.5f}, {17.5f, h, -17.5f}, kViolet);
        kit::strip(props, id + 1, {-17.5f, h, 17.5f}, {17.5f, h, 17.5f}, kViolet);
        kit::strip(props, id + 2, {-17.5f, h, -17.5f}, {-17.5f, h, 17.5f}, kCyan);
        kit::strip(props, id + 3, {17.5f, h, -17.5f}, {17.5f, h, 17.5f}, kCyan);
    }
    for (std::uint32_t k = 0; k < kPads.size(); ++k) {
        const Pad& p = kPads[k];
        Prop& pad = props.add(0x30000 + k, shape::box, {p.x, p.y - 0.3f, p.z}, {p.h, 0.3f, p.h});
        pad.solid = true;
        pad.color = k == 3 ? kGreen : kCyan;
        pad.emissive = k == 3 ? 1.6f : 0.9f;
    }
    for (std::uint32_t i = 0; i < kPlatforms.size(); ++i) {
        const Vec3 top = kPlatforms[i];
        kit::block(props, 0x40000 + i, top, 2.0f, 2.0f, 0.8f);
        Prop& ring =
            props.add(0x40064 + i, shape::ring, top + Vec3{0.0f, 0.05f, 0.0f}, {1.4f, 0.05f, 1.4f});
        ring.color = kViolet;
        ring.emissive = 0.8f;
    }
    Prop& relay = props.add(0x50000, shape::ring, {-6.0f, 54.05f, -6.0f}, {2.5f, 0.05f, 2.5f});
    relay.color = kGreen;
    relay.emissive = 2.2f;
    Prop& column = props.add(0x50001, shape::column, {-6.0f, 61.0f, -6.0f}, {1.0f, 7.0f, 1.0f});
    column.color = kGreen;
    column.alpha = 0.28f;
    if (!delivered) {
        if (carrier) {
            // Carried or lying on the floor, the disc keeps one id; only the anchor differs.
            Prop& gem = props.gem(0x60000, {});
            gem.anchor = carrier;
        } else {
            props.gem(0x60000, kDisc);
            Prop& ring = props.add(0x60001, shape::ring, {0.0f, 0.05f, -6.0f}, {1.8f, 0.05f, 1.8f});
            ring.color = kAmber;
        }
    }
    for (int b = 0; b < 2; ++b) {
        const float x = bar_x(b, t);
        const float y = kBars[b].y;
        props.beam(0x70001 + static_cast<std::uint32_t>(b), {x, y, 4.0f}, {x, y, 14.0f}, 0.09f);
    }
    const auto level = static_cast<float>(plasma(t));
    Prop& floor =
        props.add(0x80000, shape::glow_box, {0.0f, level - 20.0f, 0.0f}, {17.6f, 20.0f, 17.6f});
    floor.color = kPink;
    floor.emissive = 1.8f;
    floor.alpha = 0.7f;
}

show::Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    if (!carrier)
        return {Vec3{0.0f, 0.0f, -6.0f}, false};
    // The extra 0.5 keeps the surface under the player from being chosen as the next one up.
    const float h = pawn.pos.y + 0.5f;
    if (h >= 54.0f)
        return {};
    if (h >= 49.0f)
        return {pad_top(4), true};
    // Finds the lowest surface above the player among platforms and pads. From pad 1, h is 12.5
    // and the platform at height 16 wins.
    std::optional<Vec3> best;
    for (const Vec3& top : kPlatforms) {
        if (top.y > h && (!best || top.y < best->y))
            best = top;
    }
    for (std::uint32_t k = 1; k <= kPads.size(); ++k) {
        const Vec3 top = pad_top(k);
        if (top.y > h && (!best || top.y < best->y))
            best = top;
    }
    return {best, true};
}

std::string State::banner(std::uint64_t t) const {
    if (!carrier)
        return "PICK UP THE MASTER DISC";
    // Rounds up, so the last millisecond still shows 1 s and never 0.
    if (t < kPlasmaFrom)
        return fmt::format("CLIMB TO THE RELAY · PLASMA IN {} s", (kPlasmaFrom - t + 999) / 1000);
    return "PLASMA RISING · CLIMB";
}

}  // namespace kovali_gameplay::mission::skyline_courier
