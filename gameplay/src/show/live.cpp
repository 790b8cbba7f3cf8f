/*
 * Runs one show game on the host side. Each tick turns reported positions into pawn motion, lets
 * the mode act on a World built over the pawns and the command buffer, and then collects the
 * effects and events left there. Pawns keep their enrolment order, which also decides their teams.
 * The view and scene methods read this state without advancing it.
 */
#include "kovali/gameplay/show/live.hpp"

#include <algorithm>
#include <cmath>

namespace kovali_gameplay::show {

namespace {

// A velocity from a position jump: a huge jump would overflow to infinity (and a jump from or to
// a non-finite position gives NaN), which must never reach the saved state.
float derived_speed(float speed) {
    // Tested first, because clamp would hand a NaN straight back.
    if (std::isnan(speed))
        return 0.0f;
    return std::clamp(speed, -Live::kMaxSpeed, Live::kMaxSpeed);
}

}  // namespace

std::optional<Live> Live::create(Kind kind, std::uint64_t seed, const games::Registry& registry) {
    auto mode = registry.create(kind, seed);
    // Refusing a null mode here matters, since ticking, viewing and copying dereference mode_
    // without a check.
    if (!mode)
        return std::nullopt;
    return Live(std::move(mode));
}

Live::Live(std::unique_ptr<Mode> mode) : mode_(std::move(mode)) {}

// The mode is held by unique_ptr, so a copy needs its own from boxed(). A field added to the class
// must be added to this list too, or copies will lose it.
Live::Live(const Live& other)
    : pawns(other.pawns),
      fx(other.fx),
      cmds(other.cmds),
      sites(other.sites),
      route(other.route),
      riders(other.riders),
      ground(other.ground),
      started(other.started),
      mode_(other.mode_->boxed()) {}

Live& Live::operator=(const Live& other) {
    // The copy is completed before anything is assigned, so a throw while copying leaves this
    // object as it was.
    if (this != &other)
        *this = Live(other);
    return *this;
}

// Enrolling twice is harmless and succeeds even when the game is full; false means there was no
// room for a new id.
bool Live::enrol(std::uint32_t id) {
    if (std::any_of(pawns.begin(), pawns.end(), [id](const Pawn& p) { return p.id == id; })) {
        return true;
    }
    if (pawns.size() >= kMaxPawns)
        return false;
    Pawn pawn;
    pawn.id = id;
    pawn.team = static_cast<std::uint8_t>(pawns.size() & 1);
    pawns.push_back(std::move(pawn));
    return true;
}

// An unknown id also gives 0, so the answer has meaning only for an enrolled id.
std::size_t Live::slot(std::uint32_t id) const {
    for (std::size_t i = 0; i < pawns.size(); ++i) {
        if (pawns[i].id == id)
            return i;
    }
    return 0;
}

// A pawn with no entry keeps its earlier act; with duplicates the first entry counts.
void Live::set_acts(std::span<const std::pair<std::uint32_t, Act>> acts) {
    for (Pawn& p : pawns) {
        const auto it = std::find_if(acts.begin(), acts.end(),
                                     [&](const auto& entry) { return entry.first == p.id; });
        if (it != acts.end())
            p.act = it->second;
    }
}

std::vector<Event> Live::tick(std::uint64_t now, std::uint64_t dt, std::uint64_t seed,
                              std::uint64_t duration,
                              std::span<const std::pair<std::uint32_t, Vec3>> positions) {
    // A long stall counts as at most kMaxDeltaMs in the timers and in the world.
    const std::uint64_t d = std::min(dt, kMaxDeltaMs);
    for (Pawn& p : pawns) {
        const auto report = std::find_if(positions.begin(), positions.end(),
                                         [&](const auto& entry) { return entry.first == p.id; });
        if (report != positions.end()) {
            const Vec3 next = report->second;
            // Speed needs elapsed time and a position from the previous tick. A first report or a
            // return after absence gives zero velocity, not a leap. At 50 ms the scale is 20, so
            // 0.5 m becomes 10 m/s.
            if (dt != 0 && p.present) {
                const float scale = 1000.0f / static_cast<float>(d);
                p.vel = {derived_speed((next.x - p.pos.x) * scale),
                         derived_speed((next.y - p.pos.y) * scale),
                         derived_speed((next.z - p.pos.z) * scale)};
            } else {
                p.vel = Vec3{};
            }
            p.pos = next;
            p.present = true;
            // Ground contact is inferred from 100 ms without vertical movement, so one slow tick
            // at the top of a jump does not count as landing.
            if (std::fabs(p.vel.y) < 0.05f) {
                p.still += d;
            } else {
                p.still = 0;
            }
            p.grounded = p.still >= 100;
            p.absent = 0;
        } else {
            p.present = false;
            p.absent += d;
        }
        p.riding = std::find(riders.begin(), riders.end(), p.id) != riders.end();
    }

    World world(sites, now, d, seed, duration, pawns, cmds, mode_->d_stage());
    world.route = route;
    if (!started) {
        started = true;
        mode_->d_start(world);
    }
    // Done before the mode's fall and tick hooks, so they already see these pawns as out.
    for (std::size_t i = 0; i < pawns.size(); ++i) {
        if (pawns[i].out == 0 && pawns[i].absent > kLeftAfterMs) {
            world.eliminate(pawns[i].id, "LEFT");
        }
    }
    if (now < duration) {
        for (const auto& [id, pos] : world.bodies()) {
            if (pos.y < world.stage.fall)
                mode_->d_fell(world, id);
        }
        mode_->d_tick(world);
    } else {
        // The mode may settle its survivors first; whoever is still in play afterwards is
        // eliminated.
        mode_->d_timeout(world);
        for (std::size_t i = 0; i < pawns.size(); ++i) {
            if (pawns[i].out == 0)
                world.eliminate(pawns[i].id, "TIME_EXPIRED");
        }
    }

    // Effects outlive the tick that made them. The buffer is cleared so that they are not appended
    // again next time.
    fx.insert(fx.end(), cmds.fx.begin(), cmds.fx.end());
    cmds.fx.clear();
    // t + 4000 <= now, written so that a late stamp cannot wrap around.
    std::erase_if(fx, [now](const Fx& f) { return f.t <= now && now - f.t >= kFxLifeMs; });
    if (fx.size() > kMaxFx)
        fx.erase(fx.begin(), fx.end() - static_cast<std::ptrdiff_t>(kMaxFx));
    // Emptying the buffer hands each event out once. Pending pushes stay in cmds for the caller to
    // take.
    return std::exchange(cmds.events, {});
}

ShowView Live::view(std::uint64_t t, bool live, Vec3 origin) const {
    ShowView v;
    v.t = t;
    v.live = live;
    v.origin = origin;
    v.ground = ground;
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    v.state.text = mode_->save().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    v.pawns = pawns;
    v.fx = fx;
    v.banner = mode_->d_banner(t);
    return v;
}

Scene Live::scene(std::uint64_t t, Vec3 origin) const {
    return compose(*mode_, t, std::nullopt, fx, origin.y - ground);
}

}  // namespace kovali_gameplay::show
