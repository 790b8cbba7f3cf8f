/*
 * Moves simulated bodies through solid boxes and converts between their feet, stored relative to
 * the stage origin, and world points. A step settles vertical speed first, then tries x and z
 * separately, and finally falls and looks for a floor. Drive is applied afresh each step, while
 * pushed speed persists and decays.
 */
#include "body.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kovali_gameplay::show::sim::detail {
namespace {

constexpr float kDt = 0.05f;
constexpr float kGravityStep = 0.4905f;  // 9.81 m/s² over one step
constexpr float kJump = 10.0f;
constexpr float kDrive = 12.0f;
constexpr float kDamping = 0.825f;
constexpr float kKnee = 0.45f;  // lowest blocking height, and the highest step-up
constexpr float kHead = 1.7f;
constexpr float kClear = 0.2f;

// Only the slab from 0.45 to 1.7 above the feet collides. With feet at 0, a box topped at 0.4 is
// stepped onto, one topped at 0.5 blocks, and one starting at 2 is walked under. kClear stands in
// for the body's width.
bool blocks(const Prop& b, float x, float z, float y) {
    return std::fabs(x - b.center.x) < b.half.x + kClear &&
           std::fabs(z - b.center.z) < b.half.z + kClear && b.center.y + b.half.y > y + kKnee &&
           b.center.y - b.half.y < y + kHead;
}

bool blocked(const std::vector<Prop>& solids, float x, float z, float y) {
    return std::any_of(solids.begin(), solids.end(),
                       [&](const Prop& b) { return blocks(b, x, z, y); });
}

// The highest top under the feet that is at most a step above where they were.
std::optional<float> floor_under(const std::vector<Prop>& solids, Vec3 pos, float y0) {
    std::optional<float> best;
    for (const Prop& b : solids) {
        if (std::fabs(pos.x - b.center.x) > b.half.x + kClear ||
            std::fabs(pos.z - b.center.z) > b.half.z + kClear) {
            continue;
        }
        const float top = b.center.y + b.half.y;
        if (top <= y0 + kKnee && (!best || top > *best))
            best = top;
    }
    return best;
}

}  // namespace

void fatal(std::string_view message) {
    // A string_view need not end in a null, so the length is passed explicitly.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

Input toward(const Body& b, Vec3 origin, std::optional<Vec3> goal, bool jump) {
    Input in;
    in.jump = jump;
    if (goal) {
        const float ex = goal->x - origin.x - b.pos.x;
        const float ez = goal->z - origin.z - b.pos.z;
        const float d = std::sqrt(ex * ex + ez * ez);
        // A full step covers 12 * 0.05 = 0.6 m, so one taken from just beyond 0.3 m ends within
        // 0.3 m on the far side instead of swinging back and forth. It also avoids dividing by
        // zero.
        if (d > 0.3f) {
            in.dx = ex / d;
            in.dz = ez / d;
        }
    }
    return in;
}

void move(Body& b, const std::vector<Prop>& solids, Input in) {
    if (b.grounded) {
        b.vy = in.jump ? kJump : 0.0f;
    } else {
        b.vy -= kGravityStep;
    }
    const float nx = b.pos.x + (in.dx * kDrive + b.vx) * kDt;
    const float nz = b.pos.z + (in.dz * kDrive + b.vz) * kDt;
    b.vx *= kDamping;
    b.vz *= kDamping;
    // Testing each axis alone lets a body slide along a wall; the z test uses the x just settled.
    if (!blocked(solids, nx, b.pos.z, b.pos.y))
        b.pos.x = nx;
    if (!blocked(solids, b.pos.x, nz, b.pos.y))
        b.pos.z = nz;
    const float y0 = b.pos.y;
    b.pos.y = y0 + b.vy * kDt;
    b.grounded = false;
    if (b.vy <= 0.0f) {
        // Searching from the height before the fall catches thin floors. Falling from 1.0 to 0.3
        // past a top at 0.5 still lands on 0.5. Rising bodies skip this and pass up through
        // platforms.
        const auto top = floor_under(solids, b.pos, y0);
        if (top && b.pos.y <= *top) {
            b.pos.y = *top;
            b.grounded = true;
        }
    }
}

Prop street() {
    Prop p;
    p.id = 0xfffe0000;
    p.center = {0.0f, -1.0f, 0.0f};
    p.half = {4000.0f, 1.0f, 4000.0f};
    p.to = p.center;
    p.solid = true;
    p.shape = shape::box;
    return p;
}

Vec3 reported(const Body& b, Vec3 origin) {
    return {b.pos.x + origin.x, b.pos.y + origin.y + kEye, b.pos.z + origin.z};
}

std::vector<std::pair<std::uint32_t, Vec3>> reports(std::span<const Body> bodies, Vec3 origin) {
    std::vector<std::pair<std::uint32_t, Vec3>> out;
    out.reserve(bodies.size());
    for (const Body& b : bodies)
        out.emplace_back(b.id, reported(b, origin));
    return out;
}

// Exact inverse of reported, so a point can make the round trip unchanged apart from rounding.
Vec3 feet_at(Vec3 p, Vec3 origin) {
    return {p.x - origin.x, p.y - origin.y - kEye, p.z - origin.z};
}

void place(Body& b, Vec3 p, Vec3 origin) {
    b.pos = feet_at(p, origin);
    b.vy = b.vx = b.vz = 0.0f;
}

void push(Body& b, Vec3 v) {
    b.vx += v.x;
    b.vz += v.z;
    if (v.y > 0.0f) {
        b.vy = v.y;
        // Without this the next move would treat the body as standing and reset vy to 0.
        b.grounded = false;
        b.pos.y += 0.05f;
    }
}

}  // namespace kovali_gameplay::show::sim::detail
