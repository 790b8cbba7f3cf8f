/*
 * Runs a survival game in which players must stay inside a moving, shrinking circle of light. make
 * fixes the light's whole route and the pillars from the seed, so centre and radius can give its
 * place and size for any time, and hint and scene can look ahead. Each tick works out the light
 * once, then fires a due pulse, places and expires cells, and finally charges or drains shields.
 * The shield map holds milliseconds of survival outside the light; a player whose value runs out
 * is eliminated. hint, banner and scene read this state without changing it.
 */
#include "kovali/gameplay/show/last_light.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::last_light {
namespace {

constexpr std::uint32_t kLight = 0xeaf6ff;
constexpr std::uint32_t kAmber = 0xffb02e;
constexpr std::uint32_t kRed = 0xff2d43;
constexpr std::uint32_t kGreen = 0x35f2a0;
constexpr std::uint32_t kSteel = 0x2a3442;
constexpr std::uint32_t kCyan = 0x19d3ff;

// Earliest times for the five jumps. make checks them between moves, so a jump starts at the first
// route point at or after its time.
constexpr std::uint64_t kPhases[5] = {40000, 50000, 59000, 67000, 74000};
constexpr std::uint64_t kPathEnd = 90000;
constexpr std::uint64_t kHold = 2200;  // the light waits under the amber warning
constexpr std::uint64_t kJump = 450;
constexpr std::uint64_t kCellLife = 9000;
// Shield values are milliseconds: a full one lasts 3 seconds outside the light, and cells can
// raise it to 5.
constexpr float kFull = 3000.0f;
constexpr float kCharged = 5000.0f;
constexpr std::size_t kMaxCells = 3;
constexpr std::size_t kMaxPillars = 7;

std::uint64_t time_of(const Point& p) {
    return std::get<0>(p);
}
bool jumps(const Point& p) {
    return std::get<3>(p);
}

float dist(float ax, float az, float bx, float bz) {
    const float dx = bx - ax;
    const float dz = bz - az;
    return std::sqrt(dx * dx + dz * dz);
}

// +1 for +0 and positive values, -1 for -0 and negative ones.
float sign_of(float v) {
    return std::signbit(v) ? -1.0f : 1.0f;
}

// The fraction of the show that has run: 1 at and after the end.
float progress_of(std::uint64_t clock, std::uint64_t duration) {
    if (clock >= duration)
        return 1.0f;
    return std::min(static_cast<float>(clock) / static_cast<float>(duration), 1.0f);
}

// The first point after t, and the point the light is heading for from there: the one after it
// when the light jumps to it, else that point itself.
const Point* destination(std::span<const Point> path, std::uint64_t t) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (time_of(path[i]) > t) {
            if (i + 1 < path.size() && jumps(path[i + 1]))
                return &path[i + 1];
            return &path[i];
        }
    }
    return nullptr;
}

// When the light lifts off for a jump to this point (it lands at the point's time).
std::uint64_t lift_off(const Point& p) {
    return saturating_sub(time_of(p), kJump);
}

// Whether the light holds under the relocation warning (or is in the jump) towards `d`.
bool warning(const Point& d, std::uint64_t t) {
    return jumps(d) && saturating_add_u64(t, kHold) >= lift_off(d);
}

float seg_dist(float px, float pz, float ax, float az, float bx, float bz) {
    return kit::seg_dist({px, 0.0f, pz}, {ax, 0.0f, az}, {bx, 0.0f, bz});
}

}  // namespace

// Position of the light at t, by linear interpolation between route points. The path must be
// sorted by time, since the count of points already passed serves as the index of the next one.
// Before the first point and after the last, the light rests there; an empty path gives the
// origin.
std::array<float, 2> centre(std::span<const Point> path, std::uint64_t t) {
    if (path.empty())
        return {0.0f, 0.0f};
    const auto i = static_cast<std::size_t>(
        std::count_if(path.begin(), path.end(), [t](const Point& p) { return time_of(p) <= t; }));
    if (i == 0)
        return {std::get<1>(path.front()), std::get<2>(path.front())};
    if (i == path.size())
        return {std::get<1>(path.back()), std::get<2>(path.back())};
    const Point& a = path[i - 1];
    const Point& b = path[i];
    float f = 0.0f;
    if (t <= time_of(a)) {
        f = 0.0f;
    } else if (t >= time_of(b)) {
        f = 1.0f;
    } else {
        f = static_cast<float>(t - time_of(a)) / static_cast<float>(time_of(b) - time_of(a));
    }
    f = std::min(f, 1.0f);
    return {std::get<1>(a) + (std::get<1>(b) - std::get<1>(a)) * f,
            std::get<2>(a) + (std::get<2>(b) - std::get<2>(a)) * f};
}

// Shrinks from 22 to 3.5 between 4000 and 70000: at 37000, s is 0.5 and the radius 12.75. The
// early branch also keeps t - 4000 from wrapping.
float radius(std::uint64_t t) {
    float s = 1.0f;
    if (t < 4001)
        s = 0.0f;
    else if (t <= 69999)
        s = static_cast<float>(t - 4000) / 66000.0f;
    return 22.0f - 18.5f * s;
}

// Replaces the target with a point beside the nearest pillar that blocks the straight way, or
// returns it unchanged if none does. One pillar is handled per call, so callers ask again as the
// pawn moves.
Vec3 detour(Vec3 from, Vec3 to, std::span<const std::array<float, 2>> pillars) {
    const float len = dist(from.x, from.z, to.x, to.z);
    const std::array<float, 2>* block = nullptr;
    float best = 0.0f;
    for (const auto& p : pillars) {
        const float way = seg_dist(p[0], p[1], from.x, from.z, to.x, to.z);
        const float d = dist(from.x, from.z, p[0], p[1]);
        if (way < 2.1999998f && d < len + 1.3f && (!block || d < best)) {
            block = &p;
            best = d;
        }
    }
    if (!block)
        return to;
    float dx = 0.0f;
    float dz = 0.0f;
    if (!(len < 0.0001f)) {
        dx = (to.x - from.x) / len;
        dz = (to.z - from.z) / len;
    }
    const float bx = (*block)[0];
    const float bz = (*block)[1];
    // Chooses the side on which the line already passes the pillar. Going from the origin to z =
    // 10 with a pillar at (1, 5), dz is 1 and side is -1, so the waypoint is (-2.4, 5).
    const float side = (bx - from.x) * dz > (bz - from.z) * dx ? -1.0f : 1.0f;
    return {bx + 3.4f * side * dz, to.y, bz - 3.4f * side * dx};
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.path = {Point{0, 0.0f, 0.0f, false}, Point{5000, 0.0f, 0.0f, false}};
    std::uint64_t e = 5000;
    float px = 0.0f;
    float pz = 0.0f;
    std::size_t g = 0;
    for (std::uint64_t k = 0; e < kPathEnd; ++k) {
        // At most one jump per step, and g < 5 guards the array before it is read.
        const bool jump = g < 5 && e >= kPhases[g];
        // Each step has its own block of 100 draw indices, of which twelve attempts use no more
        // than the first 35, so retries do not disturb other steps.
        const std::uint64_t base = 100 * (k + 1);
        bool found = false;
        float x = 0.0f;
        float z = 0.0f;
        for (std::uint64_t a = 0; a < 12 && !found; ++a) {
            const float angle = kit::unit(seed, base + 3 * a) * kTwoPi;
            const float u = kit::unit(seed, base + 1 + 3 * a);
            // Jumps cover 20 to 27 units, ordinary moves 10 to 22. Targets beyond 20 on either
            // axis are rejected and drawn again.
            const float r = jump ? u * 7.0f + 20.0f : u * 12.0f + 10.0f;
            x = px + r * std::cos(angle);
            if (std::fabs(x) > 20.0f)
                continue;
            z = pz + r * std::sin(angle);
            if (std::fabs(z) > 20.0f)
                continue;
            found = true;
        }
        // When all attempts fail, a jump goes to the opposite quadrant and a move crosses the
        // centre to half the distance, for example from 16 to -8. Both stay within the 20 limit.
        if (!found) {
            if (jump) {
                x = -14.0f * sign_of(px);
                z = -14.0f * sign_of(pz);
            } else {
                x = -0.5f * px;
                z = -0.5f * pz;
            }
        }
        if (jump) {
            // Repeating the old position makes the light stand still for the hold; the next point
            // then carries it across in 450 ms.
            s.path.emplace_back(e + kHold, px, pz, false);
            ++g;
            e += kHold + kJump;
            s.path.emplace_back(e, x, z, true);
        } else {
            const float v = 2.2f + 5.8f * std::min(static_cast<float>(e) / 80000.0f, 1.0f);
            // Speed rises from 2.2 to 8 units per second at 80000; at 40000 it is 5.1, so 10.2
            // units take 2000 ms. Counting at least one unit moves e forward even if the target
            // equals the current position, which the loop needs in order to end.
            e += saturate_u64(std::max(dist(px, pz, x, z), 1.0f) / v * 1000.0f);
            s.path.emplace_back(e, x, z, false);
        }
        px = x;
        pz = z;
    }
    // Pillars stand more than 9 apart and more than 11 from the centre, which leaves the spawn
    // ring of radius 8 free. Sixty tries may yield fewer than seven.
    for (std::uint64_t m = 0; m < 60 && s.pillars.size() < kMaxPillars; ++m) {
        const float x = kit::unit(seed, 5000 + 2 * m) * 44.0f - 22.0f;
        const float z = kit::unit(seed, 5001 + 2 * m) * 44.0f - 22.0f;
        const bool crowded = std::any_of(s.pillars.begin(), s.pillars.end(), [&](const auto& p) {
            return dist(p[0], p[1], x, z) <= 9.0f;
        });
        if (!crowded && dist(0.0f, 0.0f, x, z) > 11.0f)
            s.pillars.push_back({x, z});
    }
    // Serial number, warning time and firing time of the next pulse.
    s.pulse = {1, 9000, 10500};
    s.next_cell = 8000;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Each index turns 5/16 of a circle further, so neighbours in order start well apart and 16
// players get different places before index 16 returns to the first.
Vec3 State::spawn(std::uint64_t index) const {
    const float a = static_cast<float>(index) * kTwoPi * 0.0625f * 5.0f;
    return {8.0f * std::cos(a), 0.1f, 8.0f * std::sin(a)};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        shield[p.id] = 3000;
}

// Pushes every body that is low enough, in range and not covered by a pillar, then schedules the
// next pulse.
void State::fire(World& world, std::array<float, 2> c, float r) {
    const std::uint64_t clock = world.t;
    world.fx(FxKind::shock, {c[0], 0.2f, c[1]}, r + 4.0f, kAmber);
    const float q = progress_of(clock, world.duration);
    const float strength = 20.0f + 10.0f * q;
    for (const auto& [id, p] : world.bodies()) {
        const float d = dist(c[0], c[1], p.x, p.z);
        if (d > r + 4.0f || p.y >= 1.2f)
            continue;
        // A pillar shelters when it touches the line from the light to the body, is closer to the
        // light than the body is, and stands less than 6 from the body. Hiding far behind one does
        // not help.
        const bool sheltered = std::any_of(pillars.begin(), pillars.end(), [&](const auto& s) {
            return seg_dist(s[0], s[1], c[0], c[1], p.x, p.z) < 1.3f &&
                   dist(c[0], c[1], s[0], s[1]) < d && dist(s[0], s[1], p.x, p.z) < 6.0f;
        });
        if (sheltered)
            continue;
        // A body exactly at the centre has no outward direction, so it is pushed along x.
        Vec3 v{strength, 4.0f, 0.0f};
        if (!(d < 0.0001f)) {
            const float ux = (p.x - c[0]) / d;
            const float uz = (p.z - c[1]) / d;
            if (ux != 0.0f || uz != 0.0f)
                v = {strength * ux, 4.0f, strength * uz};
        }
        world.push(id, v);
        world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.6f, kAmber);
    }
    // These names refer to the stored pulse, so the assignments change it. Halfway through the
    // show the next one fires after 6750 ms and is announced 1200 ms before that.
    auto& [n, warn_at, fire_at] = pulse;
    ++n;
    fire_at = saturating_add_u64(clock, saturate_u64(9000.0f - 4500.0f * q));
    warn_at = saturating_sub(fire_at, saturate_u64(1500.0f - 600.0f * q));
}

void State::place_cell(World& world, float r) {
    const std::uint64_t clock = world.t;
    const float q = clock == 0 ? 0.0f : progress_of(clock, world.duration);
    // The next time and the count advance before the placement is tested. A blocked spot therefore
    // waits a whole interval, and the next try uses new draws.
    next_cell = saturating_add_u64(clock, saturate_u64(9000.0f - 3000.0f * q));
    ++count;
    const std::uint64_t k = count;
    // Cells are placed around the light's position 2.5 seconds ahead, 3 to 8 units beyond the
    // present radius, so fetching one normally means leaving the light. The clamp to 27 can bring
    // it nearer.
    const auto anchor = centre(path, saturating_add_u64(clock, 2500));
    const float angle = kit::unit(seed, 9000 + 7 * k) * kTwoPi;
    const float d = kit::unit(seed, 9001 + 7 * k) * 5.0f + 3.0f + r;
    const float x = std::clamp(anchor[0] + d * std::cos(angle), -27.0f, 27.0f);
    const float z = std::clamp(anchor[1] + d * std::sin(angle), -27.0f, 27.0f);
    const bool blocked = std::any_of(pillars.begin(), pillars.end(),
                                     [&](const auto& p) { return dist(p[0], p[1], x, z) <= 2.8f; });
    if (!blocked && cells.size() < kMaxCells)
        cells.push_back(Cell{count, {x, z}, clock});
}

void State::shields(World& world, std::array<float, 2> c, float r) {
    const float dt = static_cast<float>(world.dt);
    for (const auto& [id, p] : world.bodies()) {
        const auto entry = shield.find(id);
        float s = entry == shield.end() ? kFull : static_cast<float>(entry->second);
        // Pickup comes before the drain, so a cell can save a shield that would run out this tick.
        // A body takes at most one, and once erased it is gone for the bodies that follow.
        const auto cell = std::find_if(cells.begin(), cells.end(), [&](const Cell& k) {
            return dist(k.at[0], k.at[1], p.x, p.z) < 1.7f && p.y < 3.0f;
        });
        if (cell != cells.end()) {
            world.fx(FxKind::spark, {cell->at[0], 1.2f, cell->at[1]}, 2.2f, kGreen);
            // The effect above reads the cell's position, so it has to come before this erase
            // invalidates the iterator.
            cells.erase(cell);
            s = std::min(s + 1500.0f, kCharged);
        }
        const bool inside = dist(c[0], c[1], p.x, p.z) <= r;
        if (inside) {
            // Light refills at 0.22 per millisecond, about 13.6 seconds from empty to full. It
            // stops at 3000 but leaves a higher charge from cells alone.
            if (s < kFull)
                s = std::min(s + dt * 0.22f, kFull);
        } else {
            s -= dt;
        }
        if (s <= 0.0f) {
            shield[id] = 0;
            world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 2.5f, kRed);
            world.hint(id, "Shield gone");
            world.eliminate(id, "SHIELD_DOWN");
            continue;
        }
        shield[id] = static_cast<std::uint16_t>(std::min(s, 65535.0f));
        // s stays below 65535 + 1500 here, so the percentage fits.
        const auto percent =
            static_cast<std::uint32_t>(saturate_u64(std::ceil(s / kFull * 100.0f)));
        // The bar stops at 100, while the text shows the surplus: 5000 gives 167%.
        world.progress(id, std::min<std::uint32_t>(percent, 100), 100);
        world.hint(id, inside ? fmt::format("Shield {}% \xc2\xb7 stay in the light", percent)
                              : fmt::format("OUTSIDE THE LIGHT \xc2\xb7 shield {}%", percent));
    }
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    const auto c = centre(path, clock);
    const float r = radius(clock);
    // Read before fire is called, because that replaces the pulse with the next one. The test
    // passes on the tick that crosses the firing time.
    const std::uint64_t fire_at = std::get<2>(pulse);
    if (clock >= fire_at && saturating_sub(clock, world.dt) < fire_at)
        fire(world, c, r);
    if (clock >= next_cell)
        place_cell(world, r);
    // Runs after placement, so a cell expiring this tick still counts towards the limit of three.
    std::erase_if(cells,
                  [clock](const Cell& k) { return clock >= saturating_add_u64(k.t0, kCellLife); });
    shields(world, c, r);
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const std::uint64_t id = pawn.id;
    // Each pawn looks ahead by its own fixed 300 to 799 ms, so that they do not all move alike; id
    // 3 gets 519 % 500 + 300 = 319.
    const std::uint64_t lead = (id * 173) % 500 + 300;
    std::uint64_t target = saturating_add_u64(clock, lead);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Point& j = path[i];
        // A jump stays relevant until 1500 ms after landing, which outlasts the longest reaction
        // delay of 1200 ms after lift-off. The first such jump ends the search.
        if (!jumps(j) || saturating_add_u64(time_of(j), 1500) <= clock)
            continue;
        const std::uint64_t js = lift_off(j);
        if (target >= js) {
            const float u = kit::unit(seed, 29 * id + 7 * i);
            // Squaring favours short delays: 0.5 gives 300 ms. The draw depends on the pawn and
            // the route point, so repeated calls agree.
            const std::uint64_t react = saturate_u64(u * u * 1200.0f);
            if (clock < saturating_add_u64(js, react))
                target = std::max(saturating_sub(js, 1), clock);
        }
        break;
    }
    const auto c = centre(path, target);
    const float r = radius(clock);
    const Vec3 q = pawn.pos;
    const auto entry = shield.find(pawn.id);
    // Pawns at 1800 or less go for the light and ignore cells.
    const bool healthy = entry == shield.end() || entry->second > 1800;
    std::optional<Vec3> goal;
    if (healthy) {
        for (const Cell& k : cells) {
            if (dist(k.at[0], k.at[1], q.x, q.z) < 9.0f &&
                dist(k.at[0], k.at[1], c[0], c[1]) < r + 5.0f) {
                goal = Vec3{k.at[0], 0.0f, k.at[1]};
                break;
            }
        }
    }
    if (!goal)
        goal = dist(q.x, q.z, c[0], c[1]) < 0.4f * r ? q : Vec3{c[0], 0.0f, c[1]};
    Guide guide;
    guide.goal = detour(q, *goal, pillars);
    const auto [n, warn_at, fire_at] = pulse;
    // The draw uses the pulse's serial number, so whether a pawn tries to jump is settled once per
    // pulse. The jump falls in the last 300 ms before firing.
    guide.jump = kit::unit(seed, 61 * static_cast<std::uint64_t>(n) + 29 * id) > 0.33f &&
                 clock < fire_at && fire_at <= saturating_add_u64(clock, 300) &&
                 dist(q.x, q.z, c[0], c[1]) < r + 5.0f && pawn.grounded;
    return guide;
}

std::string State::banner(std::uint64_t clock) const {
    // The relocation message takes precedence over the pulse message. Its countdown stays at 0.0
    // while the light is in the air.
    if (const Point* d = destination(path, clock); d && warning(*d, clock)) {
        const float left = static_cast<float>(saturating_sub(lift_off(*d), clock)) / 1000.0f;
        return fmt::format(
            "THE LIGHT RELOCATES IN {:.1f} \xe2\x80\x94 be at the amber circle when it lands",
            left);
    }
    const auto [n, warn_at, fire_at] = pulse;
    if (warn_at <= clock && clock < fire_at)
        return "PULSE INCOMING \xe2\x80\x94 jump it or get behind a pillar";
    return fmt::format("Stay in the light \xe2\x80\x94 {:.0f} m and closing", radius(clock));
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const auto c = centre(path, t);
    const float r = radius(t);
    Prop& light = props.add(0x10000, shape::ring, {c[0], 0.05f, c[1]}, {r, 0.05f, r});
    light.color = kLight;
    light.emissive = 3.0f;
    Prop& beam = props.add(0x10001, shape::column, {c[0], 9.0f, c[1]}, {r, 9.0f, r});
    beam.color = kLight;
    beam.alpha = 0.1f;

    if (const Point* d = destination(path, t)) {
        const float x = std::get<1>(*d);
        const float z = std::get<2>(*d);
        const float u = dist(c[0], c[1], x, z);
        // Within one unit the target is not drawn, which also keeps the divisions below away from
        // zero.
        if (u > 1.0f) {
            const float dx = (x - c[0]) / u;
            const float dz = (z - c[1]) / u;
            // Drawn at the size the light will have on arrival, not its present one.
            const float rd = radius(time_of(*d));
            const bool warned = warning(*d, t);
            Prop& ring = props.add(0x10002, shape::ring, {x, 0.05f, z}, {rd, 0.05f, rd});
            ring.color = kLight;
            ring.alpha = 0.22f;
            if (warned) {
                const std::uint64_t g = lift_off(*d);
                const std::uint64_t f0 = saturating_sub(g, kHold);
                // Share of the hold that has passed, 0 to 1; it brightens the amber props and
                // fills the landing disc.
                float h = 0.0f;
                if (t <= f0)
                    h = 0.0f;
                else if (t >= g || g <= f0)
                    h = 1.0f;
                else
                    h = static_cast<float>(t - f0) / static_cast<float>(g - f0);
                ring.color = kAmber;
                ring.emissive = 1.5f + 2.0f * h;
                ring.alpha = 0.4f + 0.5f * h;
                Prop& mast = props.add(0x10014, shape::column, {x, 9.0f, z}, {1.0f, 9.0f, 1.0f});
                mast.color = kAmber;
                mast.alpha = 0.25f + 0.3f * h;
                Prop& landing = props.add(0x10015, shape::disc, {x, 0.04f, z}, {rd, 0.02f, rd});
                landing.color = kAmber;
                landing.emissive = 1.5f;
                landing.fill = std::min(h, 1.0f);
            }
            const std::uint32_t markers = warned ? 9 : (jumps(*d) ? 0 : 4);
            // Moves the markers forward by 3 units every 600 ms. As they are 3 apart, each ends
            // where the next began and the loop shows no break.
            const float creep = 3.0f * static_cast<float>(t % 600) / 600.0f;
            for (std::uint32_t k = 0; k < markers; ++k) {
                const float f = 3.0f * static_cast<float>(k) + (1.5f + r) + creep;
                // Ends the row of markers at the far edge of the destination ring.
                if (!(f < u + rd))
                    continue;
                Prop& m = props.add(0x10003 + k, shape::streak,
                                    {c[0] + f * dx, 0.08f, c[1] + f * dz}, {1.1f, 0.05f, 1.1f});
                m.color = kLight;
                m.emissive = 2.0f;
                m.alpha = 0.7f;
                m.yaw = std::atan2(dx, dz);
            }
        }
    }

    for (std::size_t i = 0; i < pillars.size(); ++i) {
        const float x = pillars[i][0];
        const float z = pillars[i][1];
        Prop& wall = props.add(0x20000 + static_cast<std::uint32_t>(i % 65536), shape::wall,
                               {x, 3.0f, z}, {1.3f, 3.0f, 1.3f});
        wall.color = kSteel;
        wall.solid = true;
        // The offset of 100 keeps the caps' ids apart from the walls', given at most seven pillars
        // from make.
        Prop& cap = props.add(0x20000 + static_cast<std::uint32_t>((i + 100) % 65536), shape::ring,
                              {x, 6.1f, z}, {1.43f, 0.05f, 1.43f});
        cap.color = kCyan;
        cap.emissive = 1.2f;
    }

    const auto [n, warn_at, fire_at] = pulse;
    if (warn_at <= t && t < fire_at) {
        // The surrounding test ensures fire_at is greater than warn_at, so the divisor is not
        // zero.
        const float m = static_cast<float>(t - warn_at) / static_cast<float>(fire_at - warn_at);
        const std::uint64_t serial = n;
        // The ring closes in on the centre as firing approaches and stops at 0.4 so that it stays
        // visible.
        const float rho = std::max(r * (1.0f - m), 0.4f);
        Prop& ring = props.add(0x30000 + static_cast<std::uint32_t>(serial % 65536), shape::ring,
                               {c[0], 0.15f, c[1]}, {rho, 0.05f, rho});
        ring.color = kAmber;
        ring.emissive = 2.0f + 2.0f * m;
        ring.alpha = 0.45f + 0.5f * m;
        Prop& mast = props.add(0x30000 + static_cast<std::uint32_t>((serial + 10000) % 65536),
                               shape::column, {c[0], 11.0f, c[1]}, {1.2f, 11.0f, 1.2f});
        mast.color = kAmber;
        mast.alpha = 0.3f + 0.6f * m;
        Prop& core = props.add(0x30000 + static_cast<std::uint32_t>((serial + 20000) % 65536),
                               shape::disc, {c[0], 0.04f, c[1]}, {2.6f, 0.02f, 2.6f});
        core.color = kAmber;
        core.emissive = 1.5f + m;
        core.fill = std::min(m, 1.0f);
    }

    for (const Cell& k : cells) {
        const std::uint64_t life = saturating_sub(saturating_add_u64(k.t0, kCellLife), t);
        // A cell blinks during its last two seconds, skipping every other 150 ms slot.
        if (life < 2000 && (t / 150) % 2 == 0)
            continue;
        const std::uint32_t low = k.n % 65536;
        Prop& gem =
            props.add(0x40000 + low, shape::gem, {k.at[0], 1.2f, k.at[1]}, {0.45f, 0.45f, 0.45f});
        gem.color = kGreen;
        gem.emissive = 3.0f;
        Prop& mast =
            props.add(0x50000 + low, shape::column, {k.at[0], 4.5f, k.at[1]}, {0.35f, 4.5f, 0.35f});
        mast.color = kGreen;
        mast.alpha = 0.4f;
    }

    for (const auto& [id, s] : shield) {
        // The orb appears below 70% of a full shield, then turns red and blinks below 35%. Empty
        // shields get none.
        if (s == 0 || s >= 2100)
            continue;
        if (s < 1050 && (t / 140) % 2 == 0)
            continue;
        Prop& orb = props.add(0x60000 + id % 65536, shape::orb, {}, {0.22f, 0.22f, 0.22f});
        orb.anchor = id;
        orb.color = s < 1050 ? kRed : kAmber;
        orb.emissive = 3.0f;
    }
}

}  // namespace kovali_gameplay::show::last_light
