#include "kovali/gameplay/show/sim.hpp"

#include <algorithm>
#include <cmath>

#include "body.hpp"

namespace kovali_gameplay::show::sim {
namespace {

using detail::fatal;

std::vector<Prop> solid_props(const Live& live, std::uint64_t t, Vec3 origin) {
    const Scene scene = live.scene(t, origin);
    std::vector<Prop> out;
    for (const Prop& p : scene.props) {
        if (p.solid)
            out.push_back(p);
    }
    return out;
}

}  // namespace

Sim::Sim(Kind kind, std::uint64_t seed, std::uint32_t count, const games::Registry& registry)
    : session(kind, "sim", kOrigin, seed, registry) {
    if (session.live)
        session.live->ground = 1.0f;
    std::vector<Vec3> sites;
    for (int i = 0; i < 96; ++i) {
        const float r = static_cast<float>((i % 12) * 105 + 110);
        const float a = 0.7f * static_cast<float>(i);
        sites.push_back({origin.x + std::cos(a) * r, 1.0f, origin.z + std::sin(a) * r});
    }
    session.set_sites(sites);
    for (std::uint32_t id = 1; id <= count; ++id) {
        if (!session.enrol(id))
            fatal("assertion failed: session.enrol(id)");
    }
    for (std::uint32_t id = 1; id <= count; ++id) {
        if (!session.live)
            fatal("show game");
        const Vec3 p = *session.spawn_point(id);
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

void Sim::run(const Policy& policy) {
    const std::uint64_t end = session.kind.spec().duration_ms + 1000;
    while (t < end) {
        const Live& live = runner();
        if (std::none_of(live.pawns.begin(), live.pawns.end(),
                         [](const Pawn& p) { return p.out == 0; })) {
            return;  // also when there are no pawns at all
        }
        step(policy);
    }
}

void Sim::step(const Policy& policy) {
    std::vector<Prop> walls = solids();
    if (runner().mode().d_stage().city)
        walls.push_back(detail::street());
    const GameView view = session.view();
    const std::vector<ArenaAgent> none;
    const std::vector<ArenaAgent>& agents = view.arena ? view.arena->agents : none;

    for (Body& b : bodies) {
        const auto pawn = std::find_if(runner().pawns.begin(), runner().pawns.end(),
                                       [&](const Pawn& p) { return p.id == b.id; });
        if (pawn == runner().pawns.end() || pawn->out != 0)
            continue;
        detail::Input input;
        if (!session.is_frozen(b.id)) {
            const Steer steer = policy(b.id);
            if (steer.mode == Steer::Mode::move) {
                input = {steer.x, steer.z, false};
            } else if (steer.mode == Steer::Mode::automatic) {
                const auto agent =
                    std::find_if(agents.begin(), agents.end(),
                                 [&](const ArenaAgent& a) { return a.player_id == b.id; });
                if (agent != agents.end())
                    input = detail::toward(b, origin, agent->goal, agent->jump);
            }
        }
        detail::move(b, walls, input);
    }

    std::vector<std::pair<std::uint32_t, Vec3>> reported;
    reported.reserve(bodies.size());
    for (const Body& b : bodies)
        reported.emplace_back(b.id, detail::reported(b, origin));
    t += kStepMs;
    const std::vector<Event> ticked = session.tick(kStepMs, reported);
    events.insert(events.end(), ticked.begin(), ticked.end());

    for (const auto& [id, p] : session.take_respawns()) {
        Body& b = body(id);
        b.pos = detail::feet_at(p, origin);
        b.vy = b.vx = b.vz = 0.0f;
    }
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
    return const_cast<Body&>(std::as_const(*this).body(id));
}

Pawn Sim::pawn(std::uint32_t id) const {
    for (const Pawn& p : runner().pawns) {
        if (p.id == id)
            return p;
    }
    fatal("no pawn for this player");
}

std::vector<Prop> Sim::solids() const {
    return solid_props(runner(), t, origin);
}

std::size_t Sim::playing() const {
    const auto& pawns = runner().pawns;
    return static_cast<std::size_t>(
        std::count_if(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.out == 0; }));
}

}  // namespace kovali_gameplay::show::sim
