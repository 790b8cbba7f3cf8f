// The simulated bodies' physics, shared by the show harness and the mission harness: one 50 ms
// step of walking, jumping, blocking and landing on solid boxes, and the conversions between a
// body's feet and the points a host reports or hands back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::show::sim::detail {

inline constexpr float kEye = 0.85f;

// A broken harness setup is a bug in the caller: say what and stop.
[[noreturn]] void fatal(std::string_view message);

struct Input {
    float dx = 0.0f;
    float dz = 0.0f;
    bool jump = false;
};

// The unit input toward a world goal, none within 0.3 m of it.
Input toward(const Body& body, Vec3 origin, std::optional<Vec3> goal, bool jump);

// One step of the body under the input among the solid boxes.
void move(Body& body, const std::vector<Prop>& solids, Input input);

// The street level under a city stage.
Prop street();

// The point reported for the body: 0.85 m above its feet, in world coordinates.
Vec3 reported(const Body& body, Vec3 origin);

// Every body's reported point, by id, in the bodies' order.
std::vector<std::pair<std::uint32_t, Vec3>> reports(std::span<const Body> bodies, Vec3 origin);

// The feet of a body placed at a point handed back by the host.
Vec3 feet_at(Vec3 point, Vec3 origin);

// Moves the body to a point handed back by the host (a respawn), at rest.
void place(Body& body, Vec3 point, Vec3 origin);

// An impulse: horizontal speed added, an upward one lifts the body off the ground.
void push(Body& body, Vec3 impulse);

}  // namespace kovali_gameplay::show::sim::detail
