#include "kovali/gameplay/show/drones.hpp"

#include <algorithm>
#include <cmath>

#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::show::kit {

std::uint64_t drone_age(std::uint64_t now, std::uint64_t since, std::uint64_t cap) {
    return std::min(saturating_sub(now, since), cap);
}

Vec3 drone_ahead(Vec3 at, Vec3 vel, std::uint64_t since, std::uint64_t now, std::uint64_t cap) {
    const auto e = static_cast<float>(drone_age(now, since, cap));
    return {at.x + vel.x * e / 1000.0f, at.y, at.z + vel.z * e / 1000.0f};
}

Vec3 step_toward(Vec3 from, Vec3 to, float most) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Also lands for a NaN step, so a drone never leaves the finite plane through here.
    if (!(most < d))
        return {to.x, from.y, to.z};
    return {from.x + dx / d * most, from.y, from.z + dz / d * most};
}

}  // namespace kovali_gameplay::show::kit
