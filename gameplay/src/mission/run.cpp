/*
 * Wraps one running mission and translates between world coordinates and the mission's own stage
 * coordinates, which are relative to an origin. Callers feed in the route, riders and acts, then
 * call tick, which advances the clock and hands converted positions to the live show. Views,
 * hints, spawn points and collision solids are computed on request from the same clock and state.
 * Respawn commands pile up during ticks until they are taken.
 */
#include "kovali/gameplay/mission/run.hpp"

#include <algorithm>

#include "../show/collision_boxes.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission {
namespace {

// Reported points are 0.85 m above the feet; points handed back stand 0.05 m higher still.
constexpr float kEye = 0.85f;
constexpr float kLift = 0.05f;

}  // namespace

// Gives nothing for an unknown id, a mode the registry cannot create, or an origin that is not
// finite. The Run keeps the brief as a pointer, so that row must outlive it.
std::optional<Run> Run::create(std::string_view id, Vec3 origin, std::uint64_t seed,
                               const Registry& registry) {
    const Brief* row = mission::brief(id);
    if (!row)
        return std::nullopt;
    auto mode = registry.create(id, seed);
    if (!mode || !origin.finite())
        return std::nullopt;
    return Run(show::Live(std::move(mode)), row, seed, origin);
}

Run::Run(show::Live live, const Brief* brief, std::uint64_t seed, Vec3 origin)
    : live(std::move(live)), brief(brief), seed(seed), origin(origin) {
    // this-> is required: the parameter of the same name has already been moved from.
    city = this->live.mode().d_stage().city;
}

// Not the exact inverse of to_stage, because kLift is added only here. With origin height 10,
// stage height 0 becomes 10.9, which converts back to 0.05, so a placed player starts just above
// the floor.
Vec3 Run::to_world(Vec3 s) const {
    return {s.x + origin.x, s.y + origin.y + kEye + kLift, s.z + origin.z};
}

Vec3 Run::to_stage(Vec3 w) const {
    return {w.x - origin.x, w.y - origin.y - kEye, w.z - origin.z};
}

std::vector<Event> Run::tick(std::uint64_t dt,
                             std::span<const std::pair<std::uint32_t, Vec3>> positions) {
    // The clock moves first, so the mission sees the time at the end of the step. It saturates
    // instead of wrapping.
    elapsed = saturating_add_u64(elapsed, dt);
    std::vector<std::pair<std::uint32_t, Vec3>> local;
    local.reserve(positions.size());
    for (const auto& [id, w] : positions) {
        // A player whose position is not finite is left out of this tick's positions, and the
        // others are unaffected.
        if (w.finite())
            local.emplace_back(id, to_stage(w));
    }
    return live.tick(elapsed, dt, seed, brief->duration_ms, local);
}

MissionView Run::view() const {
    MissionView v;
    v.id = std::string(brief->id);
    v.title = std::string(brief->title);
    v.duration_ms = brief->duration_ms;
    v.remaining_ms = saturating_sub(brief->duration_ms, elapsed);
    v.city = city;
    v.show = live.view(elapsed, active(), origin);
    return v;
}

bool Run::enrol(std::uint32_t id) {
    return live.enrol(id);
}

std::vector<std::uint32_t> Run::members() const {
    std::vector<std::uint32_t> ids;
    ids.reserve(live.pawns.size());
    for (const Pawn& p : live.pawns)
        ids.push_back(p.id);
    return ids;
}

// The pointer refers into live.pawns and should not be kept across calls that may change that
// list. An unknown id gives null.
const Pawn* Run::pawn(std::uint32_t id) const {
    const auto it = std::find_if(live.pawns.begin(), live.pawns.end(),
                                 [id](const Pawn& p) { return p.id == id; });
    return it == live.pawns.end() ? nullptr : &*it;
}

std::int64_t Run::score(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    // Modes may set scores outside this range; callers see 0 to 500, and 0 for an unknown player.
    return p ? std::clamp<std::int64_t>(p->score, 0, 500) : 0;
}

// With no pawns enrolled this is false.
bool Run::active() const {
    return std::any_of(live.pawns.begin(), live.pawns.end(),
                       [](const Pawn& p) { return p.out == 0; });
}

std::optional<RunHint> Run::hint(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    // Players who are out get no hint, just like unknown ids.
    if (!p || p->out != 0)
        return std::nullopt;
    const show::Guide guide = live.mode().d_hint(elapsed, *p, live.pawns);
    RunHint out;
    if (guide.goal)
        out.goal = to_world(*guide.goal);
    out.jump = guide.jump;
    out.fight = live.mode().d_fight(elapsed, *p, live.pawns);
    return out;
}

// Replaces the old route. Points are shifted by the origin only, without the eye height that
// to_stage removes, and rejected points are skipped while the rest keep their order.
void Run::set_route(std::span<const Vec3> points) {
    live.route.clear();
    for (const Vec3& w : points) {
        // A point far out may still overflow once moved to the stage.
        const Vec3 s = w - origin;
        if (w.finite() && s.finite())
            live.route.push_back(s);
    }
}

void Run::set_riders(std::span<const std::uint32_t> ids) {
    live.riders.assign(ids.begin(), ids.end());
}

void Run::set_acts(std::span<const std::pair<std::uint32_t, Act>> acts) {
    live.set_acts(acts);
}

void Run::set_bonus_health(std::uint32_t id, std::uint16_t amount) {
    for (Pawn& p : live.pawns) {
        if (p.id == id) {
            // Capped at kMaxBonusHealth. An id without a pawn is ignored.
            p.bonus_hp = std::min(amount, kMaxBonusHealth);
            return;
        }
    }
}

Vec3 Run::spawn_point(std::uint32_t id) const {
    return to_world(live.mode().d_spawn(live.slot(id)));
}

std::vector<std::pair<std::uint32_t, Vec3>> Run::take_respawns() {
    std::vector<std::pair<std::uint32_t, Vec3>> out;
    // The exchange empties the queue as it reads, so each respawn is handed out once.
    for (const auto& [id, s] : std::exchange(live.cmds.respawn, {}))
        out.emplace_back(id, to_world(s));
    return out;
}

// Collision boxes come out in world coordinates and are moved to be relative to base. Setting to
// equal to center gives each solid matching end points.
std::vector<Prop> Run::solids(Vec3 base) const {
    std::vector<Prop> out;
    for (const ArenaObject& o : collision_view().objects) {
        Prop p;
        p.center = o.center - base;
        p.half = o.half;
        p.to = p.center;
        p.yaw = o.yaw;
        p.solid = true;
        out.push_back(p);
    }
    return out;
}

// Composes the scene afresh at the current clock on each call, with no particular viewer, so
// solids follow whatever the mode draws at that moment.
ArenaView Run::collision_view() const {
    const Scene scene =
        compose(live.mode(), elapsed, std::nullopt, live.fx, origin.y - live.ground);
    return show::collision_boxes(scene, origin, 'm');
}

bool Run::is_frozen(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    // The end is exclusive: with frozen_until at 5000 a player is frozen at 4999 and free at 5000.
    return p && p->out == 0 && elapsed < p->frozen_until;
}

}  // namespace kovali_gameplay::mission
