#pragma once

// The grapple line on a room mission's stage. The client marks a grapple spot where its aim ray
// meets the stage 3.5 m or more away and within its reach; G pressed then throws the line, and
// the line pulls the player's body to the spot and up over the ledge of the box it hooked.

#include <cstdint>
#include <optional>
#include <vector>

#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace devserver {

using kovali_gameplay::Vec3;

// A spot nearer than this is no grapple spot; the reach is never shorter than the other.
inline constexpr float kGrappleNearest = 3.5f;
inline constexpr float kGrappleReach = 46.0f;
inline constexpr float kGrapplePull = 25.0f;  // metres a second along the line
// A ledge this far above the spot is climbed at the end of the pull.
inline constexpr float kGrappleLedge = 1.7f;
// The pull lets go after this long even short of the spot.
inline constexpr std::uint64_t kGrappleMs = 3000;
// Where the body's aim starts, above its feet.
inline constexpr float kGrappleEye = 1.2f;

struct GrappleSpot {
    Vec3 at;          // where the line hooks, relative to the boxes' origin
    float ledge = 0;  // the hooked box's top
    Vec3 inside;      // a point on that top near the spot
};

// Where a line thrown from `eye` along `direction` hooks among the solid boxes: the nearest hit
// at kGrappleNearest or more and within `reach`; none for a miss or a direction of no length.
std::optional<GrappleSpot> grapple_spot(const std::vector<kovali_gameplay::Prop>& solids, Vec3 eye,
                                        Vec3 direction, float reach);

// A line pulling a body to its spot.
struct GrapplePull {
    GrappleSpot spot;
    std::uint64_t ms = 0;  // pulled so far
};

// One step of `ms` of the pull: the body flies toward the spot without gravity; at the spot it
// climbs onto the ledge when the ledge is within reach of its arms, else it hangs free and
// falls. False once the pull is over.
bool pull_body(kovali_gameplay::show::sim::Body& body, GrapplePull& pull, std::uint64_t ms);

}  // namespace devserver
