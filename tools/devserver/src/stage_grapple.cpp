/*
 * Finds where a thrown line hooks by casting a ray against axis-aligned boxes, then draws a body
 * to that point step by step. grapple_spot() works out the hook, the top of the box and a standing
 * point once; pull_body() relies on those stored values and never looks at the boxes again. The
 * body's position must therefore be in the same frame as the boxes.
 */
#include "stage_grapple.hpp"

#include <algorithm>
#include <cmath>

namespace devserver {
namespace {

// How far a hooked point lies inside the ledge, so the body stands on it and not on its edge.
constexpr float kOntoLedge = 0.5f;

float length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Where the ray enters the box, as a distance along the unit direction; none for a miss or a
// box the ray starts in.
std::optional<float> enters(const kovali_gameplay::Prop& box, Vec3 from, Vec3 unit) {
    const float o[3] = {from.x - box.center.x, from.y - box.center.y, from.z - box.center.z};
    const float d[3] = {unit.x, unit.y, unit.z};
    const float h[3] = {box.half.x, box.half.y, box.half.z};
    // `near` and `far` bound the stretch of the ray inside all the slabs handled so far. For a box
    // 10 ahead with half size 1, that axis gives 9 and 11, so the ray enters at 9.
    float near = 0.0f;
    float far = INFINITY;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by almost zero; it either misses
        // outright or is not limited by this axis.
        if (std::fabs(d[i]) < 1e-6f) {
            if (std::fabs(o[i]) > h[i])
                return std::nullopt;
            continue;
        }
        const float a = (-h[i] - o[i]) / d[i];
        const float b = (h[i] - o[i]) / d[i];
        near = std::max(near, std::min(a, b));
        far = std::min(far, std::max(a, b));
        if (near > far)
            return std::nullopt;
    }
    // `near` is still 0 when the ray starts inside the box or on its face.
    if (near <= 0.0f)
        return std::nullopt;
    return near;
}

}  // namespace

std::optional<GrappleSpot> grapple_spot(const std::vector<kovali_gameplay::Prop>& solids, Vec3 eye,
                                        Vec3 direction, float reach) {
    const float n = length(direction);
    // Written as a negation so that a NaN length is refused too.
    if (!(n > 1e-6f) || !eye.finite() || !std::isfinite(reach))
        return std::nullopt;
    const Vec3 unit = direction * (1.0f / n);
    const kovali_gameplay::Prop* hooked = nullptr;
    float best = 0.0f;
    for (const kovali_gameplay::Prop& box : solids) {
        const auto at = enters(box, eye, unit);
        if (at && *at <= reach && (!hooked || *at < best)) {
            hooked = &box;
            best = *at;
        }
    }
    // Tested after the search, so a box too close blocks the line instead of letting it hook
    // something behind.
    if (!hooked || best < kGrappleNearest)
        return std::nullopt;
    GrappleSpot spot;
    spot.at = eye + unit * best;
    spot.ledge = hooked->center.y + hooked->half.y;
    // Moves a coordinate in from the edge: with centre 0 and half size 2, -2 becomes -1.5. A box
    // narrower than twice the margin gives its centre.
    const auto inward = [](float p, float c, float h) {
        return std::clamp(p, c - std::max(h - kOntoLedge, 0.0f),
                          c + std::max(h - kOntoLedge, 0.0f));
    };
    spot.inside = {inward(spot.at.x, hooked->center.x, hooked->half.x), spot.ledge,
                   inward(spot.at.z, hooked->center.z, hooked->half.z)};
    return spot;
}

// The line is measured from the eye, while `body.pos` is at the feet, hence the kGrappleEye shifts
// both ways. At 25 m/s a step of 20 ms covers 0.5 m.
bool pull_body(kovali_gameplay::show::sim::Body& body, GrapplePull& pull, std::uint64_t ms) {
    pull.ms += ms;
    const Vec3 eye = body.pos + Vec3{0.0f, kGrappleEye, 0.0f};
    const Vec3 left = pull.spot.at - eye;
    const float distance = length(left);
    const float step = kGrapplePull * static_cast<float>(ms) / 1000.0f;
    // Cleared each step, so a body let go starts its fall from rest.
    body.vx = body.vy = body.vz = 0.0f;
    body.grounded = false;
    // A distance of zero fails this test, so the division below is never by zero.
    if (distance > step && pull.ms < kGrappleMs) {
        body.pos = body.pos + left * (step / distance);
        return true;
    }
    // Arrival counts even in the step where time runs out. If time runs out short of the spot, the
    // body stays where it is, ungrounded.
    if (distance <= step) {
        body.pos = pull.spot.at - Vec3{0.0f, kGrappleEye, 0.0f};
        if (pull.spot.ledge - pull.spot.at.y <= kGrappleLedge) {
            body.pos = pull.spot.inside;
            body.grounded = true;
        }
    }
    return false;
}

}  // namespace devserver
