/*
 * Runs a race up five stacked lanes that alternate in direction, each with its own obstacle, and
 * supplies its props, texts and steering advice. Obstacle states are computed from the seed and
 * the millisecond clock instead of being stored, so tick, scene and hint agree as long as they use
 * the same helpers. place_of turns a world position into lane coordinates and lane_point turns
 * them back. Per player, tick keeps the finished lanes in reached, the furthest progress in best
 * and the end of hit immunity in immune_until; checkpoint maps the finished count to a respawn
 * point.
 */
#include "kovali/gameplay/show/gauntlet.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::gauntlet {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kSections = 5;
constexpr float kLaneHalf = 3.3f;  // the lateral reach of a lane's rules
constexpr float kCrushReach = 2.1f;
// In milliseconds, like the cycle lengths below. Without this pause a blade or laser could strike
// the same player again on the next tick.
constexpr std::uint64_t kImmunity = 700;
constexpr std::uint64_t kTileCycle = 4000;
// More than half of kTileCycle, and the two sides of a row run 2000 ms apart, so where both tiles
// exist at least one is always present.
constexpr std::uint64_t kTileShown = 2400;
constexpr std::uint64_t kLaserCycle = 3500;
constexpr std::uint64_t kLaserOn = 2400;
// Each red beam runs this far behind the one before it, so the dark gap travels in the running
// direction.
constexpr std::uint64_t kLaserLag = 750;
constexpr std::uint64_t kStepCycle = 4800;

struct Row {
    const char* name;
    const char* tip;
};
// Indexed by the number of finished lanes, so the order must match the obstacle order in tick.
constexpr Row kRows[kSections] = {
    {"Blades", "go through on the side where the wing moves with you"},
    {"Crushers", "cross when the block lifts"},
    {"Vanishing floor", "leave a tile before it blinks out"},
    {"Laser hops", "hop red, stay down under violet, or sprint the dark wave"},
    {"The leap", "full sprint, jump at the edge"},
};

float floor_of(std::uint64_t s) {
    return 6.5f * static_cast<float>(s);
}

float centre_z(std::uint64_t s) {
    return 11.0f * static_cast<float>(s) - 22.0f;
}

// The lane end of section i (L 47): its x.
float lane_end_x(std::uint64_t i) {
    return i % 2 == 0 ? 22.0f : -22.0f;
}

// Extra milliseconds of lifted time: 0, 170 or 340. They make neighbouring crushers drift against
// each other instead of staying in step.
std::uint64_t crusher_offset(std::uint64_t k) {
    return 170 * (k % 3);
}

// Stands in for a ground contact test: close to the lane floor, within the lane's width and hardly
// moving vertically. A jump passing through floor height is too fast to count.
bool planted(const Place& at, float vy) {
    return std::fabs(at.h) < 0.45f && std::fabs(at.dz) <= kLaneHalf && std::fabs(vy) < 1.0f;
}

// Whether the clock crossed a multiple of 250 ms in this tick.
bool text_due(const World& world) {
    // Guards the unsigned subtraction below, which would wrap on an early tick. Otherwise t = 510
    // with dt = 20 compares 2 with 1 and is due.
    if (world.t < world.dt)
        return true;
    return world.t / 250 != (world.t - world.dt) / 250;
}

float blink(std::uint64_t t, std::uint64_t period, float on, float off) {
    return (t / period) % 2 == 0 ? on : off;
}

Prop& box(Scene& props, std::uint32_t id, std::uint8_t shape, Vec3 c, Vec3 half,
          std::uint32_t color) {
    Prop& p = props.add(id, shape, c, half);
    p.color = color;
    return p;
}

Prop& beam(Scene& props, std::uint32_t id, Vec3 from, Vec3 to, float w, std::uint32_t color,
           float emissive) {
    Prop& p = props.add(id, shape::beam, from, {w, w, w});
    p.to = to;
    p.color = color;
    p.emissive = emissive;
    return p;
}

// l and dz are lane coordinates, but y is an absolute height, so callers pass floor_of(s) or a
// height built on it.
Guide aim(std::uint64_t s, float l, float dz, float y, bool jump = false) {
    return {lane_point(s, l, dz, y), jump};
}

}  // namespace

// Returns the plain distance from p to the segment a-b, not its square. f is the position of the
// nearest point along the segment, clamped so that points beyond an end measure to that end.
float dist2(Flat p, Flat a, Flat b) {
    const float ux = b.l - a.l;
    const float uz = b.dz - a.dz;
    const float len = ux * ux + uz * uz;
    float f = 0.0f;
    if (!(len < 0.000001f))  // a degenerate segment counts as its first end
        f = std::clamp(((p.l - a.l) * ux + (p.dz - a.dz) * uz) / len, 0.0f, 1.0f);
    const float ex = p.l - (a.l + f * ux);
    const float ez = p.dz - (a.dz + f * uz);
    return std::sqrt(ex * ex + ez * ez);
}

// l grows in the running direction in every lane, which is why odd lanes mirror x. raw stays
// unclamped so callers can tell a position past either end, while s is always a valid lane index.
Place place_of(Vec3 p) {
    Place at;
    // A lane claims dz from -3.2 up to 7.8, so the step at dz 5.5 still belongs to the lane it
    // leads out of. For example z = -16.5 gives floor(8.7 / 11) = 0.
    at.raw = saturate_i64(std::floor((p.z + 22.0f + 3.2f) / 11.0f));
    at.s = static_cast<std::uint64_t>(std::clamp<std::int64_t>(at.raw, 0, 4));
    at.l = at.s % 2 == 0 ? p.x + 25.0f : 25.0f - p.x;
    at.dz = p.z - centre_z(at.s);
    at.h = p.y - floor_of(at.s);
    return at;
}

Vec3 lane_point(std::uint64_t s, float l, float dz, float y) {
    const float x = s % 2 == 0 ? l - 25.0f : 25.0f - l;
    return {x, y, centre_z(s) + dz};
}

// r counts finished lanes: 0 is the start, otherwise the point lies at l = 47 of lane r - 1. For r
// = 2 that is x = -22, y = 6.6, z = -11. Counts above 4 use the last point.
Vec3 checkpoint(std::uint64_t r) {
    if (r == 0)
        return {-27.5f, 0.1f, -22.0f};
    const std::uint64_t i = std::min<std::uint64_t>(r, 4) - 1;
    return {r % 2 == 1 ? 22.0f : -22.0f, floor_of(i) + 0.1f, centre_z(i)};
}

// The side of the hub where the wing sweeps towards growing l. With positive speed the wing
// velocity along l is proportional to -dz, so the negative side moves forward.
float blade_side(float speed) {
    return speed > 0.0f ? -1.9f : 1.9f;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -8.0f, false, false, false, false, false};
}

// Fills ranks of four across the lane, 1.4 apart and centred on it, with ranks 1.2 apart along x.
// Index 5 lands at x = -28.1, z = -22.7.
Vec3 State::spawn(std::uint64_t i) const {
    return {1.2f * static_cast<float>(i / 4) - 4.3f - 25.0f, 0.1f,
            1.4f * static_cast<float>(i % 4) - 2.1f - 22.0f};
}

std::uint64_t State::coin() const {
    return kit::pick(seed, 20, 2);
}

// Radians per second. Neighbouring blades turn opposite ways, and the coin decides which way the
// first one turns.
float State::blade_speed(std::uint64_t k) const {
    const float w = 1.25f + 0.2f * static_cast<float>(k);
    return (coin() + k) % 2 == 1 ? -w : w;
}

float State::blade_angle(std::uint64_t k, std::uint64_t t) const {
    return kPi * kit::unit(seed, 21 + k) + blade_speed(k) * static_cast<float>(t) / 1000.0f;
}

// The wing is one segment of length 6 through the hub, in lane coordinates. It is empty for an
// unknown blade, so callers that dereference the result must keep k in range.
std::optional<Wing> State::door_wing(std::uint64_t k, std::uint64_t t) const {
    if (k >= kHubs.size())
        return std::nullopt;
    const float a = blade_angle(k, t);
    const float c = 3.0f * std::cos(a);
    const float s = 3.0f * std::sin(a);
    return Wing{{kHubs[k] - c, -s}, {kHubs[k] + c, s}};
}

std::uint64_t State::crusher_phase(std::uint64_t k) const {
    return kit::pick(seed, 40 + k, 3000 + crusher_offset(k));
}

std::uint64_t State::crusher_time(std::uint64_t k, std::uint64_t t) const {
    const std::uint64_t cycle = 3000 + crusher_offset(k);
    return (t % cycle + crusher_phase(k)) % cycle;  // (t + phase) mod cycle, without overflow
}

// The offset only lengthens the up phase; after it come 800 ms dropping, 950 ms down and 250 ms
// rising, which fills the cycle of 3000 + m exactly. hint and scene repeat these bounds, so change
// them together.
Crush State::crusher(std::uint64_t k, std::uint64_t t) const {
    const std::uint64_t u = crusher_time(k, t);
    const std::uint64_t m = crusher_offset(k);
    if (u < m + 1000)
        return Crush::up;
    if (u < m + 1800)
        return Crush::dropping;
    if (u < m + 2750)
        return Crush::down;
    return Crush::rising;
}

std::uint64_t State::missing_side(std::uint64_t k) const {
    return kit::pick(seed, 60 + k, 2);
}

bool State::tile_missing(std::uint64_t k, std::uint64_t side) const {
    return (k == 3 || k == 7) && side == missing_side(k);
}

// Milliseconds until the tile disappears, or 0 when it is absent now or for good. Each row is 550
// ms ahead of the one before, so the blinking runs towards the player.
std::uint64_t State::tile_left(std::uint64_t k, std::uint64_t side, std::uint64_t t) const {
    if (tile_missing(k, side))
        return 0;
    // Both large values are reduced before the sum so it cannot overflow. With seed 0, t = 1000, k
    // = 1 and side 1, e is 3550 and the tile is gone.
    const std::uint64_t e =
        (t % kTileCycle + 550 * k + 2000 * side + seed % kTileCycle) % kTileCycle;
    return e < kTileShown ? kTileShown - e : 0;
}

namespace {

std::uint64_t laser_cycle_value(std::uint64_t seed, std::uint64_t j, std::uint64_t t) {
    // (t + seed mod 3500 - 750 j) mod 3500, non-negative and without overflow.
    return (t % kLaserCycle + seed % kLaserCycle + 2 * kLaserCycle - kLaserLag * j) % kLaserCycle;
}

}  // namespace

bool State::laser_on(std::uint64_t j, std::uint64_t t) const {
    return laser_cycle_value(seed, j, t) < kLaserOn;
}

// Runs from 1100 down to 1 while the beam is dark and is 0 while it burns, so 0 means danger now.
std::uint64_t State::laser_dark_left(std::uint64_t j, std::uint64_t t) const {
    const std::uint64_t v = laser_cycle_value(seed, j, t);
    return v < kLaserOn ? 0 : kLaserCycle - v;
}

// Simulates a straight run at constant dz, 0.6 per 50 ms or 12 units per second, against the
// blade's future positions. It fails if the runner comes within 1.1 of the wing, and succeeds once
// 4.2 past the hub or after 40 samples.
bool State::door_clear(std::uint64_t k, std::uint64_t t0, float l0, float dz) const {
    if (k >= kHubs.size())
        return false;
    for (std::uint64_t c = 0; c < 40; ++c) {
        const float l = l0 + 0.6f * static_cast<float>(c);
        if (l >= kHubs[k] + 4.2f)
            return true;
        const Wing w = *door_wing(k, saturating_add_u64(t0, 50 * c));
        if (dist2({l, dz}, w.a, w.b) <= 1.1f)
            return false;
    }
    return true;
}

// For each body the order is respawn checks, hazards, lane completion, then score and text. Every
// respawn ends the body's turn, because p and at still describe the old position.
void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const float dt_s = static_cast<float>(world.dt) / 1000.0f;
    for (const auto& [id, p] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        const float vy = pawn ? pawn->vel.y : 0.0f;
        const std::uint64_t r = reached.contains(id) ? reached.at(id) : 0;
        const Place at = place_of(p);
        const bool still = planted(at, vy);

        // Back to the checkpoint: fallen well below it, or back down in a finished lane.
        if (r >= 1 &&
            (p.y < floor_of(r - 1) + 0.1f - 5.0f || (at.l < 43.0f && at.s + 1 == r && still))) {
            // With r = 2 the height limit is 6.5 + 0.1 - 5 = 1.6. The second case needs l below
            // 43, which spares players standing at the checkpoint itself at l = 47.
            world.respawn(id, checkpoint(r));
            continue;
        }
        if (r == 0 && p.y < -4.9f) {
            world.respawn(id, checkpoint(0));
            continue;
        }

        // A player is hittable only inside the lane's width, near its floor height and after
        // immunity has run out. This gates the crushers too, so a fresh hit also protects from
        // them.
        const auto immune = immune_until.find(id);
        const bool exposed = std::fabs(at.dz) <= kLaneHalf &&
                             (immune == immune_until.end() || immune->second <= now) &&
                             at.h >= -0.5f && at.h < 6.0f;
        if (exposed && at.s == 0) {
            for (std::uint64_t k = 0; k < kHubs.size(); ++k) {
                const float w = blade_speed(k);
                const float dl = at.l - kHubs[k];
                const float rho = std::sqrt(dl * dl + at.dz * at.dz);
                const Wing wing = *door_wing(k, now);
                // The reach grows by half the distance the wing travels in one tick at this
                // radius, so a fast wing cannot skip over a player between ticks. At rho = 2,
                // speed 1.25 and dt = 50 ms it is 0.0625 + 0.5.
                if (dist2({at.l, at.dz}, wing.a, wing.b) >= rho * std::fabs(w) * dt_s * 0.5f + 0.5f)
                    continue;
                const float sigma = w < 0.0f ? -1.0f : 1.0f;
                // Throws the player along the wing's direction of motion at 16. Near the axle that
                // direction is ill-defined and the division by rho unstable, so a fixed sideways
                // throw replaces it.
                const Vec3 v =
                    rho < 0.3f ? Vec3{0.0f, 4.0f, 16.0f}
                               : Vec3{-16.0f * sigma * at.dz / rho, 4.0f, 16.0f * sigma * dl / rho};
                world.push(id, v);
                world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.6f, kRed);
                immune_until[id] = now + kImmunity;
                // One hit per tick is enough; going on could push the player again from a second
                // blade.
                break;
            }
        } else if (exposed && at.s == 1) {
            const auto under = std::find_if(kCrushers.begin(), kCrushers.end(), [&](float c) {
                return std::fabs(at.l - c) < kCrushReach;
            });
            if (under != kCrushers.end() &&
                crusher(static_cast<std::uint64_t>(under - kCrushers.begin()), now) ==
                    Crush::down) {
                world.fx(FxKind::blast, {p.x, p.y + 0.5f, p.z}, 3.0f, kRed);
                world.respawn(id, checkpoint(r));
                continue;
            }
        } else if (exposed && at.s == 3) {
            // Half the distance run in one tick at 12 units per second, plus a margin: 0.75 at dt
            // = 50 ms. Without the first part a sprinter could pass a beam between two ticks.
            const float w = dt_s * 12.0f * 0.5f + 0.45f;
            bool red = false;
            if (at.h < 1.0f) {
                for (std::uint64_t j = 0; j < kReds.size() && !red; ++j)
                    red = laser_on(j, now) && std::fabs(at.l - kReds[j]) < w;
            }
            // The violet curtains have no clock and always burn. Between heights 0.5 and 1.0 both
            // kinds can match, and red then wins.
            const bool violet = !red && at.h > 0.5f &&
                                std::any_of(kViolets.begin(), kViolets.end(),
                                            [&](float v) { return std::fabs(at.l - v) < w; });
            if (red || violet) {
                // Lane 3 runs towards smaller x, so a push along positive x throws the player
                // back.
                world.push(id, red ? Vec3{18.0f, 4.0f, 0.0f} : Vec3{16.0f, 0.0f, 0.0f});
                world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.6f, red ? kRed : kViolet);
                immune_until[id] = now + kImmunity;
            }
        }

        bool granted = false;
        // Only the lane directly after the finished ones counts, so reaching a later lane early
        // earns nothing.
        if (r == at.s && std::fabs(at.dz) <= kLaneHalf) {
            // The finish needs a settled landing on the far platform, which begins at l = 30;
            // flying over it is not enough.
            if (at.raw >= 4 && at.l >= 30.3f && still) {
                world.progress(id, 5, 5);
                kit::finish_race(world, id);
                continue;
            }
            if (at.raw <= 3 && at.l >= 44.5f && at.h >= -0.5f && at.h < 6.0f) {
                reached[id] = static_cast<std::uint8_t>(r + 1);
                world.fx(FxKind::spark, {p.x, p.y + 1.0f, p.z}, 2.2f, kAmber);
                granted = true;
            }
        }

        // Read again because the lane may have been completed just above.
        const std::uint64_t e = reached.contains(id) ? reached.at(id) : 0;
        // The fraction stops at 0.95 so that a lane in progress is never worth as much as a
        // finished one.
        const float o = e == at.s && std::fabs(at.dz) <= kLaneHalf && !granted
                            ? std::clamp(at.l / 50.0f, 0.0f, 0.95f)
                            : 0.0f;
        float& b = best[id];
        b = std::max(b, (static_cast<float>(e) + o) / 5.0f);
        // The score follows the best progress and does not fall after a setback. Two finished
        // lanes and l = 25 give b = (2 + 0.5) / 5 = 0.5 and a score of 130 + 40 = 170.
        if (pawn && pawn->out == 0)
            world.set_score(id, std::clamp<std::int64_t>(saturate_i64(260.0f * b) + 40, 0, 500));
        world.progress(id, static_cast<std::uint32_t>(e), 5);
        if (text_due(world)) {
            const Row& row = kRows[std::min<std::uint64_t>(e, 4)];
            world.hint(id, fmt::format("Section {}/{} \xc2\xb7 {} \xc2\xb7 {}", e + 1, kSections,
                                       row.name, row.tip));
        }
    }
}

void State::fell(World& world, std::uint32_t id) {
    const auto r = reached.find(id);
    world.respawn(id, checkpoint(r == reached.end() ? 0 : r->second));
}

// Names the lane the leader is working on, which is one past the highest finished count; with
// nobody recorded it shows section 1.
std::string State::banner(std::uint64_t) const {
    std::uint64_t n = 0;
    for (const auto& [id, r] : reached)
        n = std::max<std::uint64_t>(n, r);
    return fmt::format("First across wins \xc2\xb7 leader in section {}/{}: {}", n + 1, kSections,
                       kRows[std::min<std::uint64_t>(n, 4)].name);
}

// Looks only at the current position, motion and clock and keeps no plan between calls. Each
// branch therefore has a commit zone where the advice stays "go", so the pawn does not turn back
// in the middle of a hazard.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 p = pawn.pos;
    const Place at = place_of(p);
    const std::uint64_t s = at.s;
    const float l = at.l;
    const float fl = floor_of(s);
    const bool on_floor = std::fabs(p.y - fl) < 0.45f && pawn.grounded;

    if (at.raw >= 4) {
        if (l >= 30.0f)
            return aim(4, 40.0f, 0.0f, 26.0f);
        // The near platform ends at l = 14. The jump is asked for from 12.6 on the ground; past
        // 13.9 the pawn is committed and keeps steering across.
        if (l >= 13.9f || (l >= 12.6f && on_floor))
            return aim(4, 34.0f, 0.0f, 26.0f, true);
        return aim(4, 13.3f, 0.0f, 26.0f);
    }

    if (l >= 44.5f || at.dz > 3.2f) {
        // The step top is halfway up the 6.5 between floors, so the climb takes two jumps: lane to
        // step, then step to next lane. l = 3 there has the same x as l = 47 here.
        const float step_top = fl + 3.25f;
        const Guide next = aim(s + 1, 3.0f, 0.0f, floor_of(s + 1));
        const Guide step = aim(s, 47.0f, 5.5f, step_top);
        if (at.dz > 3.2f) {
            if (std::fabs(p.y - step_top) < 0.45f && pawn.grounded)
                return {next.goal, true};
            return p.y - step_top < 2.5f ? step : next;
        }
        if (on_floor)
            return {step.goal, true};
        if (p.y > fl + 0.6f && pawn.vel.y > -1.0f)
            return step;
        return aim(s, 47.0f, 0.0f, fl);
    }

    if (s == 0) {
        std::uint64_t k = 0;
        while (k < kHubs.size() && !(l < kHubs[k] + 3.6f))
            ++k;
        if (k == kHubs.size())
            return aim(0, 47.0f, 0.0f, fl);
        const float hub = kHubs[k];
        const float side = blade_side(blade_speed(k));
        const Guide go = aim(0, hub + 4.8f, side, fl);
        const Guide wait = aim(0, hub - 4.4f, side, fl);
        if (l > hub - 3.9f)
            return go;
        // Starts only when lined up with the forward-moving side and when the simulated run gets
        // past the blade.
        if (l > hub - 5.0f && std::fabs(at.dz - side) < 0.5f && door_clear(k, t, l, at.dz))
            return go;
        return wait;
    }

    if (s == 1) {
        std::uint64_t k = 0;
        while (k < kCrushers.size() && !(l < kCrushers[k] + 2.7f))
            ++k;
        if (k == kCrushers.size())
            return aim(1, 47.0f, 0.0f, fl);
        const float c = kCrushers[k];
        const Guide go = aim(1, c + 3.3f, 0.0f, fl);
        const Guide wait = aim(1, c - 3.1f, 0.0f, fl);
        if (l > c - 2.5f)
            return go;
        if (crusher(k, t) == Crush::down)
            return wait;
        const std::uint64_t u = crusher_time(k, t);
        const std::uint64_t m = crusher_offset(k);
        // The moment the block is next fully down, on this cycle's clock. While rising, that lies
        // in the following cycle: (3000 + m) + (m + 1800) = 2m + 4800.
        const std::uint64_t next = u >= m + 2750 ? 2 * m + 4800 : m + 1800;
        const float left_s = static_cast<float>(next - u) / 1000.0f;
        // Goes if the run past the block at 12 units per second, plus 0.15 s, fits in the time
        // left. From l = c - 3.1 that takes 5.7 / 12 + 0.15 = 0.625 s.
        if (l > c - 4.1f && left_s >= (0.4f + c + 2.2f - l) / 12.0f + 0.15f)
            return go;
        return wait;
    }

    if (s == 2) {
        const std::uint64_t mine = at.dz >= 0.0f ? 1 : 0;
        const std::uint64_t other = 1 - mine;
        auto tile = [&](std::uint64_t k, std::uint64_t side, bool jump = false) {
            return aim(2, 7.0f + 4.0f * static_cast<float>(k), side == 1 ? 1.5f : -1.5f, fl, jump);
        };
        if (l < 5.0f) {
            const Guide hold = aim(2, 3.6f, at.dz, fl);
            std::uint64_t chosen = mine;
            if (tile_left(0, mine, t) <= 900) {
                if (tile_left(0, other, t) <= 900)
                    return hold;
                chosen = other;
            }
            return p.y - fl < 0.5f ? tile(0, chosen) : hold;
        }
        // Row k covers l from 5 + 4k to 9 + 4k, so l = 14 gives row 2.
        const std::uint64_t i = saturate_u64(std::floor((l - 5.0f) / 4.0f));
        if (i > 8)
            return aim(2, 47.0f, 0.0f, fl);
        auto bad = [&](std::uint64_t k, std::uint64_t side) {
            return tile_missing(k, side) || tile_left(k, side, t) <= 650;
        };
        // Preference order: the next row on this side, the next row on the other side, waiting on
        // a tile of the current row that still has time, and last a jump over one row. The cap of
        // 7 keeps that jump's target at row 9.
        if (!bad(i + 1, mine))
            return tile(i + 1, mine);
        if (!bad(i + 1, other))
            return tile(i + 1, other);
        if (tile_left(i, mine, t) > 500)
            return tile(i, mine);
        if (tile_left(i, other, t) > 500)
            return tile(i, other);
        return tile(std::min<std::uint64_t>(i, 7) + 2, mine, true);
    }

    // Laser hops.
    if (p.y > fl + 0.4f) {
        // In the air, aims short of the nearby violet curtain so that the pawn lands before it.
        for (float v : kViolets) {
            if (l - 0.5f < v && v < l + 7.0f)
                return aim(3, v - 2.2f, 0.0f, fl);
        }
    }
    std::uint64_t j = 0;
    while (j < kReds.size() && !(l < kReds[j] + 1.8f))
        ++j;
    if (j == kReds.size())
        return aim(3, 47.0f, 0.0f, fl);
    const float red = kReds[j];
    if (l < red - 2.4f)
        return aim(3, red - 2.0f, 0.0f, fl);
    const float dark = static_cast<float>(laser_dark_left(j, t)) / 1000.0f;
    // Jumps unless the darkness outlasts the run past the beam. At l = red - 2 the limit is 2.8 /
    // 12 + 0.1, about 0.33 s; a burning beam reports 0 and always asks for a jump.
    const bool jump = on_floor && dark <= std::max(0.0f, 0.8f + red - l) / 12.0f + 0.1f;
    return aim(3, red + 2.3f, 0.0f, fl, jump);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    auto lane = [&](std::uint32_t id, Vec3 c, Vec3 half, std::uint32_t color) -> Prop& {
        Prop& p = box(props, id, shape::box, c, half, color);
        p.solid = true;
        return p;
    };
    // Each slab's top lies at its lane's floor height. Lane 2 has only its two end pads, since the
    // tiles fill the middle, and lane 4 leaves a gap from l = 14 to l = 30.
    lane(0x10000, {-2.5f, -0.3f, -22.0f}, {27.5f, 0.3f, 3.0f}, kCyan);
    lane(0x10001, {0.0f, 6.2f, -11.0f}, {25.0f, 0.3f, 3.0f}, kCyan);
    lane(0x10002, {-22.5f, 12.7f, 0.0f}, {2.5f, 0.3f, 3.0f}, kCyan);
    lane(0x10003, {22.5f, 12.7f, 0.0f}, {2.5f, 0.3f, 3.0f}, kCyan);
    lane(0x10004, {0.0f, 19.2f, 11.0f}, {25.0f, 0.3f, 3.0f}, kCyan);
    lane(0x10005, {-18.0f, 25.7f, 22.0f}, {7.0f, 0.3f, 3.0f}, kCyan);
    lane(0x10006, {15.0f, 25.7f, 22.0f}, {10.0f, 0.3f, 3.0f}, kGreen);

    for (std::uint32_t i = 0; i < 4; ++i) {
        const float x = lane_end_x(i);
        const float fl = floor_of(i);
        box(props, 0x20000 + i, shape::ring, {x, fl + 0.05f, centre_z(i)}, {2.4f, 0.05f, 2.4f},
            kAmber)
            .emissive = 2.0f;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        box(props, 0x30000 + i, shape::column, {lane_end_x(i), floor_of(i) + 2.5f, centre_z(i)},
            {0.25f, 2.5f, 0.25f}, kAmber)
            .alpha = 0.3f;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        Prop& step = lane(0x40000 + i, {lane_end_x(i), floor_of(i) + 2.95f, centre_z(i) + 5.5f},
                          {3.0f, 0.3f, 2.2f}, kAmber);
        step.emissive = 0.8f;
    }
    box(props, 0x50000, shape::column, {15.0f, 36.0f, 22.0f}, {1.4f, 10.0f, 1.4f}, kGreen).alpha =
        0.35f;
    box(props, 0x50001, shape::ring, {15.0f, 26.05f, 22.0f}, {2.8f, 0.05f, 2.8f}, kGreen).emissive =
        2.5f;

    // Blades: axles, then four stacked wings per blade.
    for (std::uint32_t k = 0; k < 4; ++k) {
        box(props, 0xa0000 + k, shape::column, {kHubs[k] - 25.0f, 2.8f, -22.0f},
            {0.22f, 2.8f, 0.22f}, kRed)
            .alpha = 0.6f;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const Wing w = *door_wing(k, t);
        for (std::uint32_t j = 0; j < 4; ++j) {
            const float y = 0.7f + 1.4f * static_cast<float>(j);
            beam(props, 0xb0000 + 4 * k + j, {w.a.l - 25.0f, y, w.a.dz - 22.0f},
                 {w.b.l - 25.0f, y, w.b.dz - 22.0f}, 0.14f, kRed, 3.0f);
        }
    }

    // Crushers: warning plates, then blocks.
    for (std::uint32_t k = 0; k < 5; ++k) {
        const std::uint64_t u = crusher_time(k, t);
        const std::uint64_t m = crusher_offset(k);
        float glow = 0.3f;
        switch (crusher(k, t)) {
            case Crush::dropping:
                // The subtraction cannot wrap, because the dropping phase starts at u = m + 1000.
                // The plate brightens from 0.3 to 2.2 over those 800 ms.
                glow = 0.3f + 1.9f * static_cast<float>(u - m - 1000) / 800.0f;
                break;
            case Crush::down:
                glow = 2.2f;
                break;
            default:
                break;
        }
        box(props, 0x140000 + k, shape::tile, {25.0f - kCrushers[k], 6.53f, -11.0f},
            {2.2f, 0.03f, 3.0f}, kRed)
            .emissive = glow;
    }
    for (std::uint32_t k = 0; k < 5; ++k) {
        const std::uint64_t u = crusher_time(k, t);
        const std::uint64_t m = crusher_offset(k);
        const Crush phase = crusher(k, t);
        float raise = 7.0f;
        if (phase == Crush::dropping) {
            // The block hangs at full height for the first 640 ms as a warning and falls in the
            // last 160. At 720 ms permille is 900 and raise is 3.5.
            const auto permille = static_cast<float>(1000 * (u - m - 1000) / 800);
            raise = 7.0f * (1.0f - std::clamp((permille - 800.0f) / 200.0f, 0.0f, 1.0f));
        } else if (phase == Crush::down) {
            raise = 0.0f;
        } else if (phase == Crush::rising) {
            raise = 7.0f * static_cast<float>(u - m - 2750) / 250.0f;
        }
        Prop& block = box(props, 0x150000 + k, shape::wall,
                          {25.0f - kCrushers[k], 9.5f + raise, -11.0f}, {2.2f, 3.0f, 3.0f}, kRed);
        // Solid only while down, the same phase in which tick crushes players.
        block.solid = phase == Crush::down;
        block.emissive = phase == Crush::dropping ? blink(t, 90, 2.0f, 0.6f) : 0.6f;
    }

    // Vanishing floor.
    for (std::uint32_t k = 0; k < kTiles; ++k) {
        for (std::uint32_t side = 0; side < 2; ++side) {
            // Permanently missing tiles are not drawn at all, whereas a tile that is only blinked
            // out appears as a faint ghost below.
            if (tile_missing(k, side))
                continue;
            const std::uint64_t left = tile_left(k, side, t);
            Prop& tile = box(props, 0x1e0000 + 2 * k + side, shape::tile,
                             {4.0f * static_cast<float>(k) - 18.0f, 12.8f, side ? 1.5f : -1.5f},
                             {1.95f, 0.2f, 1.45f}, kViolet);
            // In its last 699 ms the tile turns red and blinks but still carries the player.
            if (left > 699) {
                tile.solid = true;
                tile.emissive = 0.7f;
            } else if (left > 0) {
                tile.solid = true;
                tile.color = kRed;
                tile.emissive = blink(t, 100, 2.4f, 0.4f);
            } else {
                tile.emissive = 0.2f;
                tile.alpha = 0.1f;
            }
        }
    }

    // Lasers: red emitters, red beams when on or about to be, the violet curtains.
    for (std::uint32_t j = 0; j < 5; ++j) {
        const float x = 25.0f - kReds[j];
        box(props, 0x280000 + 2 * j, shape::orb, {x, 20.3f, 8.0f}, {0.25f, 0.25f, 0.25f}, kRed)
            .emissive = 1.5f;
        box(props, 0x280001 + 2 * j, shape::orb, {x, 20.3f, 14.0f}, {0.25f, 0.25f, 0.25f}, kRed)
            .emissive = 1.5f;
    }
    for (std::uint32_t j = 0; j < 5; ++j) {
        const bool on = laser_on(j, t);
        // A dark beam is drawn faintly during its last 500 ms as a warning; tick asks laser_on, so
        // it does not hit yet.
        if (!on && laser_dark_left(j, t) > 500)
            continue;
        const float x = 25.0f - kReds[j];
        const float alpha = on ? 1.0f : 0.3f;
        beam(props, 0x290000 + 2 * j, {x, 20.3f, 8.0f}, {x, 20.3f, 14.0f}, 0.15f, kRed, 3.0f)
            .alpha = alpha;
        beam(props, 0x290001 + 2 * j, {x, 19.85f, 8.0f}, {x, 19.85f, 14.0f}, 0.08f, kRed, 3.0f)
            .alpha = alpha;
    }
    for (std::uint32_t v = 0; v < 4; ++v) {
        const float x = 25.0f - kViolets[v];
        for (std::uint32_t n = 0; n < 5; ++n) {
            const float y = 21.9f + static_cast<float>(n);
            beam(props, 0x2a0000 + 5 * v + n, {x, y, 8.0f}, {x, y, 14.0f}, 0.12f, kViolet, 3.0f);
        }
    }

    // The leap: the blinking stepping platform and the take-off line.
    const std::uint64_t v = (seed % kStepCycle + t % kStepCycle) % kStepCycle;
    Prop& stone =
        box(props, 0x320000, shape::box, {-3.0f, 25.7f, 27.6f}, {2.0f, 0.3f, 2.0f}, kViolet);
    if (v < 2600) {
        stone.solid = true;
    } else if (v < 3400) {
        stone.solid = true;
        stone.color = kRed;
        stone.emissive = blink(t, 120, 2.5f, 0.3f);
    } else {
        stone.alpha = 0.12f;
    }
    beam(props, 0x320001, {-11.4f, 26.05f, 19.0f}, {-11.4f, 26.05f, 25.0f}, 0.08f, kGreen, 2.0f);
}

}  // namespace kovali_gameplay::show::gauntlet
