#include "kovali/gameplay/show/sim.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/rules.hpp"

namespace kovali_gameplay::show::sim {
namespace {

constexpr float kDt = 0.05f;
constexpr float kGravityStep = 0.4905f;  // 9.81 m/s² over one step
constexpr float kJump = 10.0f;
constexpr float kDrive = 12.0f;
constexpr float kDamping = 0.825f;
constexpr float kKnee = 0.45f;  // lowest blocking height, and the highest step-up
constexpr float kHead = 1.7f;
constexpr float kClear = 0.2f;
constexpr float kEye = 0.85f;

// A broken harness setup is a bug in the caller: say what and stop.
[[noreturn]] void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

bool blocks(const Prop& b, float x, float z, float y) {
    return std::fabs(x - b.center.x) < b.half.x + kClear &&
           std::fabs(z - b.center.z) < b.half.z + kClear && b.center.y + b.half.y > y + kKnee &&
           b.center.y - b.half.y < y + kHead;
}

bool blocked(const std::vector<Prop>& solids, float x, float z, float y) {
    return std::any_of(solids.begin(), solids.end(),
                       [&](const Prop& b) { return blocks(b, x, z, y); });
}

// The highest top under the feet that is at most a step above where they were.
std::optional<float> floor_under(const std::vector<Prop>& solids, Vec3 pos, float y0) {
    std::optional<float> best;
    for (const Prop& b : solids) {
        if (std::fabs(pos.x - b.center.x) > b.half.x + kClear ||
            std::fabs(pos.z - b.center.z) > b.half.z + kClear) {
            continue;
        }
        const float top = b.center.y + b.half.y;
        if (top <= y0 + kKnee && (!best || top > *best))
            best = top;
    }
    return best;
}

// The street under a city game or an arena course.
Prop street_level() {
    Prop street;
    street.id = 0xfffe0000;
    street.center = {0.0f, -1.0f, 0.0f};
    street.half = {4000.0f, 1.0f, 4000.0f};
    street.to = street.center;
    street.solid = true;
    street.shape = shape::box;
    return street;
}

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
    : session(kind, "sim", kind.is_arena() ? kArenaOrigin : kOrigin, seed, registry),
      origin(session.origin) {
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
        if (!session.live && !arena())
            fatal("show game");
        const Vec3 p = arena() ? arena::start_spot(session, id) : *session.spawn_point(id);
        Body b;
        b.id = id;
        b.pos = {p.x - origin.x, p.y - origin.y - kEye, p.z - origin.z};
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

void Sim::run(const Policy& policy) {
    const std::uint64_t end = session.kind.spec().duration_ms + 1000;
    while (t < end) {
        if (playing() == 0)
            return;  // also when there are no players at all
        step(policy);
    }
}

void Sim::step(const Policy& policy) {
    std::vector<Prop> walls = solids();
    if (arena() || runner().mode().d_stage().city)
        walls.push_back(street_level());
    const GameView view = session.view();
    const std::vector<ArenaAgent> none;
    const std::vector<ArenaAgent>& agents = view.arena ? view.arena->agents : none;

    for (Body& b : bodies) {
        if (!in_play(b.id))
            continue;
        float dx = 0.0f;
        float dz = 0.0f;
        bool jump = false;
        if (!session.is_frozen(b.id)) {
            const Steer steer = policy(b.id);
            if (steer.mode == Steer::Mode::move) {
                dx = steer.x;
                dz = steer.z;
            } else if (steer.mode == Steer::Mode::automatic) {
                const auto agent =
                    std::find_if(agents.begin(), agents.end(),
                                 [&](const ArenaAgent& a) { return a.player_id == b.id; });
                if (agent != agents.end()) {
                    if (agent->goal) {
                        const float ex = agent->goal->x - origin.x - b.pos.x;
                        const float ez = agent->goal->z - origin.z - b.pos.z;
                        const float d = std::sqrt(ex * ex + ez * ez);
                        if (d > 0.3f) {
                            dx = ex / d;
                            dz = ez / d;
                        }
                    }
                    jump = agent->jump;
                }
            }
        }
        if (b.grounded) {
            b.vy = jump ? kJump : 0.0f;
        } else {
            b.vy -= kGravityStep;
        }
        const float nx = b.pos.x + (dx * kDrive + b.vx) * kDt;
        const float nz = b.pos.z + (dz * kDrive + b.vz) * kDt;
        b.vx *= kDamping;
        b.vz *= kDamping;
        if (!blocked(walls, nx, b.pos.z, b.pos.y))
            b.pos.x = nx;
        if (!blocked(walls, b.pos.x, nz, b.pos.y))
            b.pos.z = nz;
        const float y0 = b.pos.y;
        b.pos.y = y0 + b.vy * kDt;
        b.grounded = false;
        if (b.vy <= 0.0f) {
            const auto top = floor_under(walls, b.pos, y0);
            if (top && b.pos.y <= *top) {
                b.pos.y = *top;
                b.grounded = true;
            }
        }
    }

    std::vector<std::pair<std::uint32_t, Vec3>> reported;
    reported.reserve(bodies.size());
    for (const Body& b : bodies) {
        reported.emplace_back(
            b.id, Vec3{b.pos.x + origin.x, b.pos.y + origin.y + kEye, b.pos.z + origin.z});
    }
    t += kStepMs;
    const std::vector<Event> ticked = session.tick(kStepMs, reported);
    events.insert(events.end(), ticked.begin(), ticked.end());

    for (const auto& [id, p] : session.take_respawns()) {
        Body& b = body(id);
        b.pos = {p.x - origin.x, p.y - origin.y - kEye, p.z - origin.z};
        b.vy = b.vx = b.vz = 0.0f;
    }
    if (!session.live)
        return;  // arena games push nobody
    for (const auto& [id, v] : std::exchange(session.live->cmds.push, {})) {
        Body& b = body(id);
        b.vx += v.x;
        b.vz += v.z;
        if (v.y > 0.0f) {
            b.vy = v.y;
            b.grounded = false;
            b.pos.y += 0.05f;
        }
    }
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
    if (arena())
        return course_solids(session, origin);
    return solid_props(runner(), t, origin);
}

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
