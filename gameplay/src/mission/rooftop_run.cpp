/*
 * Runs a race through an ordered list of beacons that the whole group shares. start copies the
 * route, tick advances one common index when any body touches the current beacon, and scene, hint
 * and banner read that index. The index only moves forward, so a touched beacon is never needed
 * again. Once it passes the end, each body gets a finish score based on the time left.
 */
#include "kovali/gameplay/mission/rooftop_run.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::rooftop_run {
namespace {

// Also sets the size of the ring drawn around the current beacon, so players see the real touch
// area.
constexpr float kTouchRadius = 4.5f;
constexpr float kTouchHeight = 3.5f;
constexpr std::uint32_t kNextColor = 0x35f2a0;
constexpr std::uint32_t kLaterColor = 0x19d3ff;
constexpr std::string_view kHint = "Climb, glide and grapple. Beacons must be touched in order.";

}  // namespace

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{600.0f, -1000.0f, false, true, false, false, false};
}

Vec3 State::spawn(std::uint64_t) const {
    return {};
}

void State::start(World& world) {
    // Beacons beyond kMaxBeacons are dropped, and the shortened route is the one that counts as
    // complete.
    const std::size_t n = std::min(world.route.size(), kMaxBeacons);
    route.assign(world.route.begin(), world.route.begin() + static_cast<std::ptrdiff_t>(n));
}

void State::tick(World& world) {
    const auto n = static_cast<std::uint32_t>(route.size());
    // Bodies are handled in turn against the live index. If the second body touches the last
    // beacon, the first has already been handled and finishes on the next tick.
    for (const auto& [id, pos] : world.bodies()) {
        if (next < n) {
            const Vec3 beacon = route[next];
            // Distance over the ground and height are tested separately, so passing far above or
            // below a beacon does not count.
            if (ground_distance(pos, beacon) < kTouchRadius &&
                std::fabs(pos.y - beacon.y) < kTouchHeight) {
                ++next;
                world.fx(FxKind::spark, beacon + Vec3{0.0f, 1.2f, 0.0f}, 3.0f, kNextColor);
            }
        }
        world.progress(id, next, n);
        // Guards both the end of the route and a beacon whose coordinates are not finite.
        const bool guided = next < n && route[next].finite();
        world.goal(id, guided ? std::optional<Vec3>(route[next]) : std::nullopt);
        world.hint(id, std::string(kHint));
        // Scales progress to at most 200 points on top of 40: two of five beacons give 40 + 400 /
        // 5 = 120. The multiplication is 64-bit, and max keeps an empty route from dividing by
        // zero.
        world.set_score(id, 40 + static_cast<std::int64_t>(std::uint64_t{next} * 200 /
                                                           std::max<std::uint32_t>(n, 1)));
        // The n > 0 test keeps an empty route from finishing at once. The score set here replaces
        // the interim one above.
        if (n > 0 && next >= n) {
            const std::uint64_t left = saturating_sub(world.duration, world.t);
            world.set_score(id, kit::finish_score(left, world.duration, 0));
            world.finish(id);
        }
    }
}

void State::scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
    // Starting at next removes touched beacons from the scene.
    for (std::size_t k = next; k < route.size(); ++k) {
        const Vec3 b = route[k];
        const std::uint32_t low = static_cast<std::uint32_t>(k) & 0xffff;
        if (k == next) {
            // The centre is raised by the half height of 20, so the column's foot stands at the
            // beacon. The shorter columns below do the same with 8.
            Prop& column = props.add(0x10000 + low, shape::column, b + Vec3{0.0f, 20.0f, 0.0f},
                                     {1.2f, 20.0f, 1.2f});
            column.color = kNextColor;
            column.alpha = 0.4f;
            Prop& ring = props.add(0x20000 + low, shape::ring, b + Vec3{0.0f, 0.05f, 0.0f},
                                   {kTouchRadius, 0.05f, kTouchRadius});
            ring.color = kNextColor;
            ring.emissive = 2.2f;
        } else {
            Prop& column = props.add(0x10000 + low, shape::column, b + Vec3{0.0f, 8.0f, 0.0f},
                                     {0.5f, 8.0f, 0.5f});
            column.color = kLaterColor;
            column.alpha = 0.18f;
        }
    }
}

show::Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    // The second value is the jump flag, so guided players are told to jump all the way along the
    // route.
    if (next < route.size())
        return {route[next], true};
    return {};
}

std::string State::banner(std::uint64_t) const {
    return fmt::format("ROOFTOP BEACONS · {}/{}", next, route.size());
}

}  // namespace kovali_gameplay::mission::rooftop_run
