// The mission harness: plays a story mission on a mission run without a server, with the show
// harness's simulated bodies. The test gives the route (stage coordinates) and the riders; the
// steering policy moves the bodies and an optional action policy gives their actions; the run's
// spawn points place them, its collision view is what they stand on and bump into, and its
// respawns and pushes move them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/mission/run.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::mission {

class Sim {
  public:
    static constexpr std::uint64_t kStepMs = 50;
    static constexpr Vec3 kOrigin{100.0f, 60.0f, -40.0f};

    using Policy = show::sim::Policy;
    // The action of a player for this step.
    using Acts = std::function<Act(std::uint32_t id)>;

    // A harness for players 1..count. A mission without rules, or more than sixteen players, is
    // a programming error and stops the program.
    Sim(std::string_view id, std::uint64_t seed, std::uint32_t count,
        const Registry& registry = mission::registry());

    // The route the mission reads, in stage coordinates.
    void set_route(std::span<const Vec3> points);
    void set_riders(std::span<const std::uint32_t> ids);

    // Steps until no pawn is in play or the mission's time + 1 s has passed.
    void run(const Policy& policy, const Acts& acts = {});
    // One 50 ms step. `Steer::Auto` follows the run's guide for the player.
    void step(const Policy& policy, const Acts& acts = {});

    const show::sim::Body& body(std::uint32_t id) const;
    show::sim::Body& body(std::uint32_t id);
    Pawn pawn(std::uint32_t id) const;
    // The run's collision boxes as solid props in stage coordinates.
    std::vector<Prop> solids() const;
    std::size_t playing() const;

    Run mission;
    std::vector<show::sim::Body> bodies;
    std::vector<Event> events;
    Vec3 origin = kOrigin;
};

}  // namespace kovali_gameplay::mission
