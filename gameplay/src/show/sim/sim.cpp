/*
 * Plays a whole session with simulated bodies in place of real players. Setup creates the session,
 * gives it sites, enrols the ids and stands a body at each start point. Every step then moves the
 * bodies, reports them to the session, and applies the respawns and pushes that come back. Arena
 * games keep their state in contestants and show games in the live runner's pawns, so most queries
 * branch on that.
 */
#include "kovali/gameplay/show/sim.hpp"

#include <algorithm>
#include <cmath>

#include "body.hpp"

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/rules.hpp"

namespace kovali_gameplay::show::sim {
namespace {

using detail::fatal;

// The course's solid objects as boxes relative to the origin: what the view sends the clients.
std::vector<Prop> course_solids(const Session& session, Vec3 origin) {
    std::vector<Prop> out;
    for (const ArenaObject& o : arena::layout(session, session.arena)) {
        if (!o.solid)
            continue;
        Prop p;
        p.center = o.center - origin;
        p.half = o.half;
        p.to = p.center;
        p.yaw = o.yaw;
        p.solid = true;
        p.shape = shape::box;
        out.push_back(p);
    }
    return out;
}

std::vector<Prop> solid_props(const Live& live, std::uint64_t t, Vec3 origin) {
    // The scene is composed again for the given time, so collision follows what the mode draws at
    // that moment.
    const Scene scene = live.scene(t, origin);
    std::vector<Prop> out;
    for (const Prop& p : scene.props) {
        if (p.solid)
            out.push_back(p);
    }
    return out;
}

std::vector<std::uint32_t> numbered(std::uint32_t count) {
    std::vector<std::uint32_t> ids(count);
    for (std::uint32_t i = 0; i < count; ++i)
        ids[i] = i + 1;
    return ids;
}

}  // namespace

Sim::Sim(Kind kind, std::uint64_t seed, std::uint32_t count, const games::Registry& registry)
    : Sim(kind, seed, numbered(count), registry) {}

Sim::Sim(Kind kind, std::uint64_t seed, std::span<const std::uint32_t> ids,
         const games::Registry& registry)
    : session(kind, "sim", kind.is_arena() ? kArenaOrigin : kOrigin, seed, registry),
      origin(session.origin) {
    if (session.live)
        session.live->ground = 1.0f;
    std::vector<Vec3> sites;
    // The sites follow a fixed pattern, with no seed involved: twelve radii from 110 to 1265,
    // turning 0.7 radians each time. Their height of 1 matches the ground level set above.
    for (int i = 0; i < 96; ++i) {
        const float r = static_cast<float>((i % 12) * 105 + 110);
        const float a = 0.7f * static_cast<float>(i);
        sites.push_back({origin.x + std::cos(a) * r, 1.0f, origin.z + std::sin(a) * r});
    }
    session.set_sites(sites);
    // Everyone is enrolled before the first start point is requested, so each is chosen with the
    // full roster in place.
    for (const std::uint32_t id : ids) {
        if (!session.enrol(id))
            fatal("assertion failed: session.enrol(id)");
    }
    for (const std::uint32_t id : ids) {
        if (!session.live && !arena())
            fatal("show game");
        const Vec3 p = arena() ? arena::start_spot(session, id) : *session.spawn_point(id);
        Body b;
        b.id = id;
        b.pos = detail::feet_at(p, origin);
        bodies.push_back(b);
    }
}

const Live& Sim::runner() const {
    if (!session.live)
        fatal("show game");
    return *session.live;
}

bool Sim::in_play(std::uint32_t id) const {
    if (arena()) {
        const auto c = session.contestants.find(id);
        return c != session.contestants.end() && !c->second.done;
    }
    const auto pawn = std::find_if(runner().pawns.begin(), runner().pawns.end(),
                                   [&](const Pawn& p) { return p.id == id; });
    return pawn != runner().pawns.end() && pawn->out == 0;
}

// The direction is not normalised: a vector longer than one moves the body faster than normal
// walking.
void step_body(Body& body, const std::vector<Prop>& solids, float x, float z, bool jump) {
    detail::move(body, solids, {x, z, jump});
}

void Sim::run(const Policy& policy) {
    // The extra second lets the session tick at and past its time limit, so that the timeout is
    // actually played out.
    const std::uint64_t end = session.kind.spec().duration_ms + 1000;
    while (t < end) {
        if (playing() == 0)
            return;  // also when there are no players at all
        step(policy);
    }
}

void Sim::step(const Policy& policy) {
    std::vector<Prop> walls = solids();
    // Arena courses and city stages have a street to land on. Elsewhere a body that leaves the
    // stage keeps falling, which lets the mode notice it below the fall height.
    if (arena() || runner().mode().d_stage().city)
        walls.push_back(detail::street());
    const GameView view = session.view();
    // Gives the reference below something to bind to when there is no arena view. Both lists must
    // outlive the loop.
    const std::vector<ArenaAgent> none;
    const std::vector<ArenaAgent>& agents = view.arena ? view.arena->agents : none;

    for (Body& b : bodies) {
        // A body that is out stops moving but is still reported below, so its player does not
        // become absent.
        if (!in_play(b.id))
            continue;
        detail::Input input;
        // A frozen body is not steered, yet it still goes through move with an empty input, so
        // gravity and earlier pushes keep acting on it.
        if (!session.is_frozen(b.id)) {
            const Steer steer = policy(b.id);
            if (steer.mode == Steer::Mode::move) {
                input = {steer.x, steer.z, steer.jump};
            } else if (steer.mode == Steer::Mode::automatic) {
                // Automatic steering follows the arena agent's goal. With no agent for this id, as
                // in a show game, the body gets no input.
                const auto agent =
                    std::find_if(agents.begin(), agents.end(),
                                 [&](const ArenaAgent& a) { return a.player_id == b.id; });
                if (agent != agents.end())
                    input = detail::toward(b, origin, agent->goal, agent->jump);
            }
        }
        detail::move(b, walls, input);
    }

    const auto reported = detail::reports(bodies, origin);
    t += kStepMs;
    const std::vector<Event> ticked = session.tick(kStepMs, reported);
    events.insert(events.end(), ticked.begin(), ticked.end());

    // Respawns come before pushes because place zeroes all speeds; in the other order a push from
    // the same tick would be lost.
    for (const auto& [id, p] : session.take_respawns())
        detail::place(body(id), p, origin);
    if (!session.live)
        return;  // arena games push nobody
    // Live::tick does not clear the pushes, so taking them out here keeps each from being applied
    // again next step.
    for (const auto& [id, v] : std::exchange(session.live->cmds.push, {}))
        detail::push(body(id), v);
}

const Body& Sim::body(std::uint32_t id) const {
    for (const Body& b : bodies) {
        if (b.id == id)
            return b;
    }
    fatal("no body for this player");
}

Body& Sim::body(std::uint32_t id) {
    // Casting const away is valid because this overload is called only on a non-const Sim.
    return const_cast<Body&>(std::as_const(*this).body(id));
}

// Returns a copy, a snapshot that does not follow later steps.
Pawn Sim::pawn(std::uint32_t id) const {
    for (const Pawn& p : runner().pawns) {
        if (p.id == id)
            return p;
    }
    fatal("no pawn for this player");
}

std::vector<Prop> Sim::solids() const {
    // The street is left out here; step adds it for its own collision list.
    if (arena())
        return course_solids(session, origin);
    return solid_props(runner(), t, origin);
}

// Reaching zero is what ends run early.
std::size_t Sim::playing() const {
    if (arena()) {
        return static_cast<std::size_t>(
            std::count_if(session.contestants.begin(), session.contestants.end(),
                          [](const auto& entry) { return !entry.second.done; }));
    }
    const auto& pawns = runner().pawns;
    return static_cast<std::size_t>(
        std::count_if(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.out == 0; }));
}

}  // namespace kovali_gameplay::show::sim
