/*
 * Runs a one-lap race through gates that count only from a car. At the start the world's route is
 * copied and its loop measured; each tick then tests the riders against the next gate due. A
 * single counter of passed gates, shared by all players, drives progress, score, drawing and
 * banner. Passing gate 0 starts the clock, and passing it again after all the others ends the lap.
 */
#include "kovali/gameplay/mission/street_race.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::street_race {
namespace {

constexpr std::uint32_t kNextColor = 0x35f2a0;
constexpr std::uint32_t kOtherColor = 0x19d3ff;

}  // namespace

// Scores average speed: 250 at 9 m/s or less, rising evenly to 500 at 24 m/s. A 1200 m lap in
// 80000 ms is 15 m/s, so x is 0.4 and the score 350. A lap of 0 ms counts as 1 to avoid dividing
// by zero.
std::int64_t lap_score(float length_m, std::uint64_t lap_ms) {
    const double seconds = static_cast<double>(std::max<std::uint64_t>(lap_ms, 1)) / 1000.0;
    const double speed = static_cast<double>(length_m) / seconds;
    const double x = std::clamp((speed - 9.0) / 15.0, 0.0, 1.0);
    const double score = std::floor(250.0 + 250.0 * x);
    // A NaN length passes through the clamp, and casting NaN to an integer is undefined, so it
    // becomes 0 first.
    return std::isnan(score) ? 0 : static_cast<std::int64_t>(score);
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{2000.0f, -1000.0f, false, true, true, false, false};
}

Vec3 State::spawn(std::uint64_t) const {
    return {};
}

// Returning early leaves the route empty, which tick and scene treat as having no gates.
void State::start(World& world) {
    // A single gate would close the lap by itself on the next tick: fewer than two points count
    // as no route at all.
    if (world.route.size() < 2)
        return;
    // Points beyond kMaxGates are dropped, so the lap closes after the last gate kept.
    const std::size_t n = std::min(world.route.size(), kMaxGates);
    route.assign(world.route.begin(), world.route.begin() + static_cast<std::ptrdiff_t>(n));
    length = 0.0f;
    // The modulo adds the closing leg from the last gate back to the first.
    for (std::size_t i = 0; i < n; ++i)
        length += ground_distance(route[i], route[(i + 1) % n]);
}

void State::tick(World& world) {
    const auto n = static_cast<std::uint32_t>(route.size());
    for (const std::uint32_t id : world.live()) {
        const Pawn* pawn = world.pawn(id);
        const bool riding = pawn->riding;
        if (n > 0 && riding) {
            // With 4 gates, a count of 4 wraps to gate 0, making the start gate the finish as
            // well.
            const Vec3 gate = route[passed % n];
            if (ground_distance(pawn->pos, gate) < kGateRadius) {
                if (passed == 0)
                    started = world.t;
                ++passed;
                world.fx(FxKind::spark, {gate.x, 2.0f, gate.z}, 4.0f, kNextColor);
            }
        }
        // The start gate itself earns no progress: with 4 gates, a count of 1 shows 0 and a count
        // of 5 shows 4.
        world.progress(id, std::min(n, passed == 0 ? 0 : passed - 1), n);
        world.goal(id, n > 0 ? std::optional<Vec3>(route[passed % n]) : std::nullopt);
        if (!riding) {
            world.hint(id, "Get in a car: V beside one. Gates only count from a car.");
        } else if (started) {
            world.hint(id, "Every gate in order, then back to the start.");
        } else {
            world.hint(id, "Drive through the start gate to start the clock.");
        }
        world.set_score(id, 40 + 30 * static_cast<std::int64_t>(passed));
        // More than n means gate 0 was passed twice. The lap score then replaces the running one,
        // and since the counter is shared, live players visited later in this loop finish too.
        if (n > 0 && passed > n) {
            const std::uint64_t lap = started ? saturating_sub(world.t, *started) : world.t;
            world.set_score(id, lap_score(length, lap));
            world.finish(id);
        }
    }
}

void State::scene(std::uint64_t, std::optional<std::uint32_t>, Scene& props) const {
    const auto n = static_cast<std::uint32_t>(route.size());
    if (n == 0 || passed > n)
        return;
    const std::uint32_t next = passed % n;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Gate 0 shows before the start and again once all the others are done; other gates show
        // until passed. With 4 gates and a count of 2, gates 2 and 3 remain.
        const bool due = i == 0 ? (passed == 0 || passed == n) : i >= passed;
        if (!due)
            continue;
        const Vec3 gate = route[i];
        // Keeping 16 bits stops the ring ids from running into the column ids.
        const std::uint32_t low = i & 0xffff;
        const bool lit = i == next;
        Prop& ring = props.add(0x10000 + low, shape::ring, gate + Vec3{0.0f, 0.05f, 0.0f},
                               {kGateRadius, 0.05f, kGateRadius});
        ring.color = lit ? kNextColor : kOtherColor;
        ring.emissive = lit ? 2.2f : 0.8f;
        // Used both as half-height and as the centre's offset, so the column stands on the gate.
        const float h = lit ? 30.0f : 12.0f;
        const float r = lit ? 2.2f : 1.0f;
        Prop& column =
            props.add(0x20000 + low, shape::column, gate + Vec3{0.0f, h, 0.0f}, {r, h, r});
        column.color = lit ? kNextColor : kOtherColor;
        column.alpha = lit ? 0.35f : 0.15f;
    }
}

show::Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    return {};
}

std::string State::banner(std::uint64_t t) const {
    if (!started)
        return "BLOCK SPRINT · DRIVE TO THE START GATE";
    const std::size_t n = route.size();
    // Same count as the progress reported in tick.
    const std::size_t gate = std::min<std::size_t>(n, passed == 0 ? 0 : passed - 1);
    const double seconds = static_cast<double>(saturating_sub(t, *started)) / 1000.0;
    return fmt::format("BLOCK SPRINT · GATE {}/{} · {:.1f} s", gate, n, seconds);
}

}  // namespace kovali_gameplay::mission::street_race
