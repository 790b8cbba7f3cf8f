// One running story mission on the server: a show runner around the mission's rules, placed at
// the mission site and timed by its brief. The owner enrols the crew, feeds it world positions,
// actions, the route of the mission's city location and who is in a vehicle, and reads back the
// events, the mission view, each member's guide, spawn and respawn points, and the stage's solid
// boxes. Positions cross between world and stage coordinates here and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/mission/brief.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/mission/view.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::mission {

// A member's guide in world coordinates.
struct RunHint {
    std::optional<Vec3> goal;
    bool jump = false;
    std::uint8_t fight = 0;  // the mission's fight cue; 0 for none
    friend bool operator==(const RunHint&, const RunHint&) = default;
};

class Run {
  public:
    static constexpr std::uint16_t kMaxBonusHealth = 200;

    // A run of the mission at a world origin; none for an id without a brief or without rules,
    // or an origin that is not finite.
    static std::optional<Run> create(std::string_view id, Vec3 origin, std::uint64_t seed,
                                     const Registry& registry = mission::registry());

    // Advances the run by dt ms with the members' world positions; the tick's events.
    std::vector<Event> tick(std::uint64_t dt,
                            std::span<const std::pair<std::uint32_t, Vec3>> positions);
    MissionView view() const;

    // True when the pawn is enrolled afterwards (false for a seventeenth).
    bool enrol(std::uint32_t id);
    // Every pawn in join order, in play or not.
    std::vector<std::uint32_t> members() const;
    // The pawn's score in 0..500; 0 for an id not enrolled.
    std::int64_t score(std::uint32_t id) const;
    // Whether at least one pawn is still in play.
    bool active() const;
    // The guide of a pawn still in play.
    std::optional<RunHint> hint(std::uint32_t id) const;

    // Replaces the route the mission reads; points that are not finite are dropped.
    void set_route(std::span<const Vec3> points);
    // Replaces the pawns now in a vehicle.
    void set_riders(std::span<const std::uint32_t> ids);
    void set_acts(std::span<const std::pair<std::uint32_t, Act>> acts);
    // At most 200; an id not enrolled is ignored.
    void set_bonus_health(std::uint32_t id, std::uint16_t amount);

    Vec3 spawn_point(std::uint32_t id) const;
    // The respawn orders queued since the last call, in world coordinates.
    std::vector<std::pair<std::uint32_t, Vec3>> take_respawns();
    // The stage's solid props as boxes in world coordinates, ids "m" + prop id.
    ArenaView collision_view() const;
    // The same boxes as solid props relative to `base`, as the bodies of a harness or a host
    // standing at that origin read them.
    std::vector<Prop> solids(Vec3 base) const;
    bool is_frozen(std::uint32_t id) const;

    // Stage-local points to world points for placing or guiding a member, and back.
    Vec3 to_world(Vec3 stage) const;
    Vec3 to_stage(Vec3 world) const;

    show::Live live;
    const Brief* brief;
    std::uint64_t seed;
    std::uint64_t elapsed = 0;  // the run's show time
    Vec3 origin;
    bool city = false;

  private:
    Run(show::Live live, const Brief* brief, std::uint64_t seed, Vec3 origin);
    const Pawn* pawn(std::uint32_t id) const;
};

}  // namespace kovali_gameplay::mission
