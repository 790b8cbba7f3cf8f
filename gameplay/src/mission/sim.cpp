/*
 * Plays a mission without real clients by moving simulated bodies and feeding their positions to a
 * Run in fixed time steps. The constructor enrols players and places their bodies, and run repeats
 * step until nobody is active or time is up. Within a step, bodies move first, then the mission
 * ticks on their reported positions, and lastly its respawns and pushes are applied, so those
 * affect movement from the next step on.
 */
#include "kovali/gameplay/mission/sim.hpp"

#include <algorithm>

#include "../show/sim/body.hpp"

namespace kovali_gameplay::mission {
namespace {

namespace detail = show::sim::detail;
using show::sim::Body;
using show::sim::Steer;

// Stops the program when the mission cannot be created, so the dereference below has a value.
Run make_run(std::string_view id, std::uint64_t seed, const Registry& registry) {
    auto run = Run::create(id, Sim::kOrigin, seed, registry);
    if (!run)
        detail::fatal("mission rules");
    return *std::move(run);
}

}  // namespace

Sim::Sim(std::string_view mission_id, std::uint64_t seed, std::uint32_t count,
         const Registry& registry)
    : mission(make_run(mission_id, seed, registry)) {
    // Ids start at 1. Everyone is enrolled before the first spawn point is requested, because
    // spawn_point looks up the player's slot in the live show.
    for (std::uint32_t id = 1; id <= count; ++id) {
        if (!mission.enrol(id))
            detail::fatal("assertion failed: run.enrol(id)");
    }
    for (std::uint32_t id = 1; id <= count; ++id) {
        Body b;
        b.id = id;
        b.pos = detail::feet_at(mission.spawn_point(id), origin);
        bodies.push_back(b);
    }
}

void Sim::set_route(std::span<const Vec3> points) {
    std::vector<Vec3> world;
    world.reserve(points.size());
    // Takes stage coordinates and shifts them to world ones, since Run::set_route subtracts the
    // origin again.
    for (const Vec3& p : points)
        world.push_back(p + origin);
    mission.set_route(world);
}

void Sim::set_riders(std::span<const std::uint32_t> ids) {
    mission.set_riders(ids);
}

void Sim::run(const Policy& policy, const Acts& acts) {
    // Allows an extra second past the duration, so ticks beyond the time limit still happen before
    // the loop gives up.
    const std::uint64_t end = mission.brief->duration_ms + 1000;
    while (mission.elapsed < end && mission.active())
        step(policy, acts);
}

void Sim::step(const Policy& policy, const Acts& acts) {
    // Built once per step, before the clock advances, so each body in this step collides with the
    // same walls.
    std::vector<Prop> walls = solids();
    if (mission.city)
        walls.push_back(detail::street());

    std::vector<std::pair<std::uint32_t, Act>> actions;
    for (Body& b : bodies) {
        const Pawn* pawn = nullptr;
        for (const Pawn& p : mission.live.pawns) {
            if (p.id == b.id)
                pawn = &p;
        }
        // Players who are out neither move nor act, though their bodies stay in the list that is
        // reported below.
        if (!pawn || pawn->out != 0)
            continue;
        detail::Input input;
        // A frozen body skips its policy but still goes through move, with empty input.
        if (!mission.is_frozen(b.id)) {
            const Steer steer = policy(b.id);
            if (steer.mode == Steer::Mode::move) {
                input = {steer.x, steer.z, false};
            } else if (steer.mode == Steer::Mode::automatic) {
                // Automatic steering follows the mission's own hint. With no hint the input stays
                // empty.
                if (const auto hint = mission.hint(b.id))
                    input = detail::toward(b, origin, hint->goal, hint->jump);
            }
        }
        detail::move(b, walls, input);
        if (acts)
            actions.emplace_back(b.id, acts(b.id));
    }
    // Must come before tick, so that the mission sees the buttons from this step. Without an acts
    // callback the list is empty.
    mission.set_acts(actions);

    const auto reported = detail::reports(bodies, origin);
    const std::vector<Event> ticked = mission.tick(kStepMs, reported);
    events.insert(events.end(), ticked.begin(), ticked.end());

    // Placed before pushes are applied, so a body that gets both in one tick is pushed at its new
    // spot.
    for (const auto& [id, p] : mission.take_respawns())
        detail::place(body(id), p, origin);
    // Run offers no call that drains pushes, so they are taken straight from the live commands.
    // The exchange ensures that each is applied once.
    for (const auto& [id, v] : std::exchange(mission.live.cmds.push, {}))
        detail::push(body(id), v);
}

const Body& Sim::body(std::uint32_t id) const {
    for (const Body& b : bodies) {
        if (b.id == id)
            return b;
    }
    detail::fatal("no body for this player");
}

Body& Sim::body(std::uint32_t id) {
    // Casting const away is valid because this overload is called on a non-const Sim. It reuses
    // the lookup above, including its fatal stop on an unknown id.
    return const_cast<Body&>(std::as_const(*this).body(id));
}

// Returns a copy, which later steps do not update.
Pawn Sim::pawn(std::uint32_t id) const {
    for (const Pawn& p : mission.live.pawns) {
        if (p.id == id)
            return p;
    }
    detail::fatal("no pawn for this player");
}

std::vector<Prop> Sim::solids() const {
    return mission.solids(origin);
}

std::size_t Sim::playing() const {
    const auto& pawns = mission.live.pawns;
    return static_cast<std::size_t>(
        std::count_if(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.out == 0; }));
}

}  // namespace kovali_gameplay::mission
