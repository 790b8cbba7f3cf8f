// Movement of the hunter drones that several show games fly: where a drone is drawn between its
// updates, and the bounded step that carries it toward its target. Part of the rules: a restored
// show draws its drones exactly where the running one placed them.
#pragma once

#include <cstdint>

#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::show::kit {

// Milliseconds from `since` to `now`: 0 when `now` is earlier, at most `cap`.
std::uint64_t drone_age(std::uint64_t now, std::uint64_t since, std::uint64_t cap);

// Where a drone last updated at `since`, standing at `at` and moving with `vel` (m/s), is drawn
// at `now`: ahead along x and z by its age clamped to 0..cap ms; y stays that of `at`.
Vec3 drone_ahead(Vec3 at, Vec3 vel, std::uint64_t since, std::uint64_t now, std::uint64_t cap);

// One step of at most `most` metres on the ground from `from` straight toward `to`. A target no
// farther than the step is landed on exactly. y stays that of `from`.
Vec3 step_toward(Vec3 from, Vec3 to, float most);

}  // namespace kovali_gameplay::show::kit
