/*
 * Shared tools for missions: hacking by holding aim, a ground-plane line test, scoring and room
 * building. Hacking keeps its progress in a list of links owned by the caller, which must pass the
 * same list on each tick, and holds at most one link per hacker. The building helpers share one
 * look and turn the edges or top faces a mission thinks in into the centres and half sizes that
 * props take.
 */
#include "kovali/gameplay/mission/kit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovali_gameplay::mission::kit {
namespace {

constexpr std::uint32_t kLinkColor = 0x35f2a0;
constexpr std::uint32_t kRoomColor = 0x2a3442;
constexpr std::size_t kDrawnLinks = 8;
// Walls are centred on their line, so a room with a half size of 26 has its inner faces at 25.6.
constexpr float kWallHalf = 0.4f;

// Saturates at the 32-bit maximum instead of wrapping, which would throw away a long hold. Elapsed
// is cut to 32 bits first so that the 64-bit sum cannot overflow.
std::uint32_t add_ms(std::uint32_t ms, std::uint64_t elapsed) {
    const std::uint64_t sum =
        static_cast<std::uint64_t>(ms) + std::min<std::uint64_t>(elapsed, ~0u);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, ~0u));
}

// Truncates toward zero; NaN gives 0 and values beyond the range the nearest bound.
std::int64_t truncate(double value) {
    if (std::isnan(value))
        return 0;
    // The bound is 2^63, because the largest int64 has no exact double. The lower bound, -2^63, is
    // itself valid, hence the strict comparison there. Casting a value outside the range would be
    // undefined.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

Prop& room_wall(Scene& props, std::uint32_t id, Vec3 center, Vec3 half) {
    Prop& p = props.add(id, shape::wall, center, half);
    p.color = kRoomColor;
    p.solid = true;
    return p;
}

}  // namespace

// Picks the target closest to the aim line, not the closest to the eye, and the earlier one on a
// tie. The direction must have unit length, as p is used as the distance along it. Walls are not
// considered.
std::optional<Target> pick(Vec3 eye, Vec3 direction, std::span<const Target> targets) {
    std::optional<Target> best;
    float best_miss = 0.0f;
    for (const Target& t : targets) {
        const Vec3 v = t.pos - eye;
        const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float p = v.x * direction.x + v.y * direction.y + v.z * direction.z;
        // Rounding can make the difference slightly negative, so it is floored before the root.
        const float miss = std::sqrt(std::max(d * d - p * p, 0.0f));
        // Two limits apply: at distance 10 the miss may be up to 1.8, while at distance 2 the
        // angle test is tighter and allows about 0.87. The negated form also rejects NaN.
        if (!(d >= 0.5f && d <= t.range && p >= 0.9f * d && miss <= 1.2f + 0.06f * d))
            continue;
        if (!best || miss < best_miss) {
            best = t;
            best_miss = miss;
        }
    }
    return best;
}

// Advances one link per hacker and returns those completed in this call. Links of anyone no longer
// hacking go first, so letting go loses all progress.
std::vector<Hack> hack_among(std::vector<Link>& links, std::span<const Hacker> hackers,
                             std::uint64_t elapsed_ms, std::span<const Target> targets) {
    std::erase_if(links, [&](const Link& link) {
        return std::none_of(hackers.begin(), hackers.end(),
                            [&](const Hacker& h) { return h.id == link.id; });
    });
    std::vector<Hack> done;
    for (const Hacker& h : hackers) {
        const auto target = pick(h.from, h.aim, targets);
        if (!target) {
            // Losing the target also starts over, even if the aim returns on the next tick.
            std::erase_if(links, [&](const Link& link) { return link.id == h.id; });
            continue;
        }
        auto link =
            std::find_if(links.begin(), links.end(), [&](const Link& l) { return l.id == h.id; });
        if (link == links.end()) {
            links.push_back(Link{h.id, target->id, 0, h.from, target->pos});
            link = links.end() - 1;
        } else if (link->target != target->id) {
            link->target = target->id;
            link->ms = 0;
        }
        // Runs for a new link too, so the first tick already counts: a hold of 2000 ms with steps
        // of 50 completes on the 40th call.
        link->ms = add_ms(link->ms, elapsed_ms);
        link->from = h.from;
        link->to = target->pos;
        if (link->ms >= target->ms) {
            done.emplace_back(h.id, target->id);
            // Removes the completed link, so another hack by this player starts from zero. The
            // iterator is invalid from here on.
            links.erase(link);
        }
    }
    return done;
}

// Gives all candidates the same range and hold. A caller that wants shorter holds for some has to
// complete those links itself.
std::vector<Hack> hack(const World& world, std::vector<Link>& links,
                       std::span<const std::pair<std::uint32_t, Vec3>> candidates, float range,
                       std::uint32_t hold_ms) {
    std::vector<Target> targets;
    targets.reserve(candidates.size());
    for (const auto& [id, pos] : candidates)
        targets.push_back(Target{id, pos, range, hold_ms});
    return hack_among(links, world.hackers(), world.dt, targets);
}

void draw_links(Scene& props, std::uint32_t first_id, std::span<const Link> links,
                std::uint32_t full_ms) {
    // Each link drawn takes two ids, beam then orb, so the caller must keep 16 ids free from
    // first_id.
    const std::size_t n = std::min(links.size(), kDrawnLinks);
    for (std::size_t i = 0; i < n; ++i) {
        const Link& link = links[i];
        // With no hold time at all every link is as good as complete.
        const float x =
            full_ms == 0
                ? 1.0f
                : std::min(static_cast<float>(link.ms) / static_cast<float>(full_ms), 1.0f);
        const auto id = first_id + 2 * static_cast<std::uint32_t>(i);
        Prop& beam = props.add(id, shape::beam, link.from, {0.035f, 0.035f, 0.035f});
        beam.to = link.to;
        beam.color = kLinkColor;
        beam.emissive = 2.2f;
        beam.alpha = 0.5f + 0.4f * x;
        const float s = 0.2f + 0.45f * x;
        Prop& orb = props.add(id + 1, shape::orb, link.to, {s, s, s});
        orb.color = kLinkColor;
        orb.emissive = 2.5f;
        orb.alpha = 0.6f;
    }
}

// Clips the segment against the box in x, then in z, and reports whether a common stretch remains.
// Touching an edge counts, and y is ignored. From z = -4 to 10 at x = 0, a box at z = 6 with half
// depth 0.6 covers the stretch 0.67 to 0.76, a hit. Ending at z = 5 puts its start at 1.04, past
// the end, so there is none.
bool crosses_box(Vec3 a, Vec3 b, float cx, float cz, float half_x, float half_z) {
    float x0 = 0.0f;
    float x1 = 1.0f;
    const float dx = b.x - a.x;
    // A segment parallel to this axis would divide by zero: it is either within the box's extent
    // all along or misses it.
    if (std::fabs(dx) < 1e-6f) {
        if (std::fabs(a.x - cx) > half_x)
            return false;
    } else {
        const float t1 = (cx + half_x - a.x) / dx;
        const float t2 = (cx - half_x - a.x) / dx;
        x0 = std::max(std::min(t1, t2), 0.0f);
        x1 = std::min(std::max(t1, t2), 1.0f);
        if (x0 > x1)
            return false;
    }
    const float dz = b.z - a.z;
    if (std::fabs(dz) < 1e-6f)
        return std::fabs(a.z - cz) <= half_z;
    const float u1 = (cz + half_z - a.z) / dz;
    const float u2 = (cz - half_z - a.z) / dz;
    return std::max(x0, std::min(u1, u2)) <= std::min(x1, std::max(u1, u2));
}

// Gives 250 plus up to 250 for the share of time left, less the penalty, kept within 100 to 500.
// With 60000 of 120000 ms left and a penalty of 70 it is 305. A duration of 0 is treated as 1.
std::int64_t finish_score(std::uint64_t time_left_ms, std::uint64_t duration_ms,
                          std::int64_t penalty) {
    const double s = static_cast<double>(time_left_ms) /
                         static_cast<double>(std::max<std::uint64_t>(duration_ms, 1)) * 250.0 +
                     250.0;
    std::int64_t score = 0;
    // The subtraction may overflow for an extreme penalty, and then its sign tells which end of
    // the range applies.
    if (__builtin_sub_overflow(truncate(s), penalty, &score))
        score = penalty > 0 ? 0 : 500;
    return std::clamp<std::int64_t>(score, 100, 500);
}

// Snaps the last 1e-5 up to exactly 1, so a meter filled in small steps is not kept just short of
// full by rounding.
float meter_step(float value, double delta) {
    const double next = std::clamp(static_cast<double>(value) + delta, 0.0, 1.0);
    return next > 1.0 - 1e-5 ? 1.0f : static_cast<float>(next);
}

// The given point is the middle of the top face, and the block extends down from it by height.
Prop& block(Scene& props, std::uint32_t id, Vec3 top, float half_x, float half_z, float height) {
    return room_wall(props, id, {top.x, top.y - height / 2.0f, top.z},
                     {half_x, height / 2.0f, half_z});
}

// The top lies at top.y and the slab reaches 0.6 below it.
Prop& floor(Scene& props, std::uint32_t id, Vec3 top, float half_x, float half_z,
            std::uint32_t color) {
    Prop& p = props.add(id, shape::box, {top.x, top.y - 0.3f, top.z}, {half_x, 0.3f, half_z});
    p.color = color;
    p.emissive = 0.7f;
    p.solid = true;
    return p;
}

Prop& strip(Scene& props, std::uint32_t id, Vec3 from, Vec3 to, std::uint32_t color) {
    Prop& p = props.add(id, shape::beam, from, {0.06f, 0.06f, 0.06f});
    p.to = to;
    p.color = color;
    p.emissive = 1.6f;
    p.alpha = 0.9f;
    return p;
}

// Uses four consecutive ids, in the order -z, +z, -x, +x.
void walls(Scene& props, std::uint32_t first_id, float cx, float cz, float half_x, float half_z,
           float floor_y, float height) {
    const float y = floor_y + height / 2.0f;
    const float h = height / 2.0f;
    room_wall(props, first_id, {cx, y, cz - half_z}, {half_x, h, kWallHalf});
    room_wall(props, first_id + 1, {cx, y, cz + half_z}, {half_x, h, kWallHalf});
    room_wall(props, first_id + 2, {cx - half_x, y, cz}, {kWallHalf, h, half_z});
    room_wall(props, first_id + 3, {cx + half_x, y, cz}, {kWallHalf, h, half_z});
}

// The ends may come in either order, since the length is taken as an absolute value.
Prop& wall_x(Scene& props, std::uint32_t id, float x0, float x1, float z, float floor_y,
             float height) {
    return room_wall(props, id, {(x0 + x1) / 2.0f, floor_y + height / 2.0f, z},
                     {std::fabs(x1 - x0) / 2.0f, height / 2.0f, kWallHalf});
}

Prop& wall_z(Scene& props, std::uint32_t id, float z0, float z1, float x, float floor_y,
             float height) {
    return room_wall(props, id, {x, floor_y + height / 2.0f, (z0 + z1) / 2.0f},
                     {kWallHalf, height / 2.0f, std::fabs(z1 - z0) / 2.0f});
}

// Here height is the y of the underside, not a distance from a floor level.
Prop& ceiling(Scene& props, std::uint32_t id, float cx, float cz, float half_x, float half_z,
              float height) {
    return room_wall(props, id, {cx, height + 0.3f, cz}, {half_x, 0.3f, half_z});
}

}  // namespace kovali_gameplay::mission::kit
