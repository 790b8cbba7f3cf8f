/*
 * Works out where the orbs of a course hang and which way to walk, from fixed x and z offsets laid
 * over the session's origin, with heights kept absolute. orb_spots picks its formula or table by
 * kind and builds the maze orbs from maze_path, so moving a maze point also moves its orb.
 * nav_walls stands apart from the tables: it bends a straight walk through the gap beside the
 * nearest wall. Nothing is stored, so tick and the view can each ask for the orbs and get the same
 * ids and places.
 */
#include "kovali/gameplay/arena/paths.hpp"

#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {
namespace {

constexpr float kStand = 0.85f;  // a reported position stands this high above the feet

using Offset = std::pair<float, float>;  // x and z from the origin

// After the start the points come in pairs with one x and 3.6 between their z values, a straight
// passage each, and the route then crosses to the other side. orb_spots relies on this pairing,
// and on there being more than nine points.
constexpr std::array<Offset, 11> kMaze{{{4.6f, -4.2f},
                                        {4.6f, -7.8f},
                                        {-4.6f, -11.2f},
                                        {-4.6f, -14.8f},
                                        {4.6f, -18.2f},
                                        {4.6f, -21.8f},
                                        {-4.6f, -25.2f},
                                        {-4.6f, -28.8f},
                                        {4.6f, -32.2f},
                                        {4.6f, -35.8f},
                                        {0.0f, -40.0f}}};

// A way out and back: after the far point at z -37 the earlier points return in reverse order,
// without the first one.
constexpr std::array<Offset, 10> kCourier{{{-4.0f, -7.0f},
                                           {4.5f, -12.0f},
                                           {4.5f, -16.0f},
                                           {-4.5f, -23.0f},
                                           {-4.5f, -27.0f},
                                           {4.0f, -37.0f},
                                           {-4.5f, -27.0f},
                                           {-4.5f, -23.0f},
                                           {4.5f, -16.0f},
                                           {4.5f, -12.0f}}};

// The position in this table becomes the number in the orb's id, so reordering entries changes
// which orb a collected id means.
constexpr std::array<Vec3, 5> kLaserOrbs{{{-2.6f, 1.05f, -12.0f},
                                          {2.6f, 1.05f, -20.0f},
                                          {-2.6f, 1.05f, -28.0f},
                                          {2.6f, 1.05f, -36.0f},
                                          {0.0f, 1.05f, -4.0f}}};

// Takes tables of any length; only x and z follow the origin, while the height is kStand whatever
// the origin's y is.
std::vector<Vec3> waypoints(const Session& session, const auto& table) {
    std::vector<Vec3> out;
    out.reserve(table.size());
    for (const auto& [x, z] : table)
        out.push_back({session.origin.x + x, kStand, session.origin.z + z});
    return out;
}

// The height of step m of the step climbs.
float step_height(Kind kind, std::uint64_t m) {
    if (kind == Kind::VanishingSteps)
        return m % 2 == 1 ? 1.4f : 0.8f;
    // Steps count from 0, so step 0 is at 1.1 and step 9 at 11.0.
    return static_cast<float>(m + 1) * 1.1f;
}

// -1 for a negative difference or -0, 1 for a positive one or +0; NaN stays NaN.
float sign_of(float v) {
    // copysign would turn NaN into 1 or -1. Kept as NaN, it fails both comparisons in nav_walls,
    // which then skips every wall and returns the target.
    if (std::isnan(v))
        return v;
    return std::copysign(1.0f, v);
}

}  // namespace

std::vector<OrbSpot> orb_spots(const Session& session) {
    std::vector<OrbSpot> spots;
    const float ox = session.origin.x;
    const float oz = session.origin.z;
    // The id is what collect_orbs stores to know an orb as taken, so it must be unique within a
    // course and the same on every tick.
    const auto add = [&](char row, std::uint64_t index, float x, float y, float z) {
        spots.push_back({fmt::format("lantern-{}{}", row, index), {ox + x, y, oz + z}});
    };
    switch (session.kind.value()) {
        case Kind::SkylineObby:
        case Kind::RisingTide:
        case Kind::VanishingSteps:
            // Steps 0, 3 and 6 carry no orb. Step 4 of a steadily rising climb gives x -1.2,
            // height 5.5 + 1.55 = 7.05 and z -15.8.
            for (std::uint64_t m : {1, 2, 4, 5, 7, 8, 9}) {
                const float fm = static_cast<float>(m);
                add('s', m, m % 2 == 1 ? 1.2f : -1.2f, step_height(session.kind, m) + 1.55f,
                    -3.2f * fm - 3.0f);
            }
            break;
        case Kind::RooftopRush:
            for (std::uint64_t i = 0; i < 7; ++i) {
                const float fi = static_cast<float>(i);
                const float top = i % 2 == 1 ? 2.65f : 2.05f;
                add('r', i, 0.0f, top + 0.7f, -5.3f * fi - 3.0f);
                // A second orb hangs halfway to the next roof and 0.4 higher, at z -5.65 for i =
                // 0. The last roof has no next one, so it is left out.
                if (i < 6)
                    add('g', i, 0.0f, top + 1.1f, -5.3f * (fi + 0.5f) - 3.0f);
            }
            break;
        case Kind::LaserAlley:
            for (std::uint64_t i = 0; i < kLaserOrbs.size(); ++i)
                add('l', i, kLaserOrbs[i].x, kLaserOrbs[i].y, kLaserOrbs[i].z);
            break;
        case Kind::RedLightRun:
            for (std::uint64_t i = 0; i < 6; ++i)
                add('g', i, i % 2 == 1 ? 2.2f : -2.2f, 1.05f, -6.5f * static_cast<float>(i) - 6.0f);
            break;
        case Kind::NeonMaze: {
            const std::vector<Vec3> path = maze_path(session);
            // Odd indices are the far ends of the maze pairs. Adding 1.8 to z goes back to the
            // middle of the passage: point 1 at z -7.8 gives an orb at z -6.0.
            for (std::uint64_t i = 1; i < 10; i += 2) {
                const Vec3 w = path[i];
                spots.push_back({fmt::format("lantern-m{}", i), {w.x, w.y + 0.2f, w.z + 1.8f}});
            }
            break;
        }
        default:
            break;
    }
    return spots;
}

std::vector<Vec3> maze_path(const Session& session) {
    return waypoints(session, kMaze);
}

std::vector<Vec3> courier_path(const Session& session) {
    return waypoints(session, kCourier);
}

// Gives the next point to walk to, not a whole route, so it has to be asked again as the walker
// moves.
Vec3 nav_walls(const Session& session, Vec3 from, Vec3 to,
               const std::vector<ArenaObject>& objects) {
    if (objects.empty())
        return to;
    // With s the same tests serve both directions: walking towards negative z makes s -1, and a
    // wall ahead still gives a positive product.
    const float s = sign_of(to.z - from.z);
    const ArenaObject* nearest = nullptr;
    float best = 0.0f;
    for (const ArenaObject& o : objects) {
        const Vec3 w = o.center;
        // Between the start and the target along z, counting a wall the start is at most 0.7 m
        // past.
        if (!o.solid || o.role != "wall" || !((w.z - from.z) * s > -0.7f) ||
            !((to.z - w.z) * s > 0.0f)) {
            continue;
        }
        const float d = std::fabs(w.z - from.z);
        if (!nearest || d < best) {
            nearest = &o;
            best = d;
        }
    }
    if (!nearest)
        return to;
    // With the origin at 0, a wall at x -2, z -6 and a walk towards negative z, gx is 4.8. From x
    // 0 the answer is z -4.2, in front of the wall; once x is within 0.8 of the gap it becomes z
    // -7.8, behind it.
    const Vec3 w = nearest->center;
    const float ox = session.origin.x;
    // A wall centred left of the origin leaves its gap on the right, and the other way round.
    const float gx = ox > w.x ? ox + 4.8f : ox - 4.8f;
    if (std::fabs(from.x - gx) > 0.8f)
        return {gx, kStand, w.z - 1.8f * s};
    return {gx, kStand, w.z + 1.8f * s};
}

}  // namespace kovali_gameplay::arena
