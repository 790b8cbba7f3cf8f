// Timed hazards: the button and its lanes, the lasers, the meteor waves, the red light and the
// sweeper beams. The button press and the meteor aim act once per tick, before the contestants.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kinds.hpp"
#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::arena::kinds {
namespace {

// Whether p stands inside the object's footprint, at most 0.9 m off the ground height.
bool on_lane(Vec3 p, const ArenaObject& o) {
    return std::fabs(p.x - o.center.x) <= o.half.x && std::fabs(p.z - o.center.z) <= o.half.z &&
           std::fabs(p.y - 0.85f) <= 0.9f;
}

// The seeded impact point of wave w, exactly where the course draws it.
Vec3 impact(const Session& s, std::uint64_t w, std::uint64_t salt) {
    const std::uint64_t h = mix64(s.seed ^ w ^ salt);
    const float x = static_cast<float>(h % 81) / 10.0f - 4.0f;
    const float z = -5.0f - static_cast<float>((h >> 8) % 280) / 10.0f;
    return {x + s.origin.x, 0.06f, z + s.origin.z};
}

}  // namespace

void press_button(Frame& frame) {
    Session& s = frame.session;
    ArenaState& state = s.arena;
    if (state.warning_ends)
        return;
    const ArenaObject& button = find(frame.objects, "button");
    for (const std::uint32_t id : frame.live) {
        const Vec3 q = s.positions.at(id);
        if (dxz2(q, button.center) > 2.25f || std::fabs(q.y - 0.85f) > 0.8f)
            continue;
        // The lowest id on the button presses it; at most one press a tick.
        const std::uint32_t n = state.presses;
        state.safe_lane = mix64(s.seed ^ n) % 3;
        state.presses = n + 1;
        state.warning_ends = saturating_add_u64(frame.now, 3000);
        return;
    }
}

void button_lanes(Frame& frame, Turn& turn) {
    const ArenaState& state = frame.session.arena;
    if (frame.resolve) {
        // Everyone in play off the safe lane when the warning ends loses a recovery.
        const ArenaObject& lane = find(frame.objects, fmt::format("lane-{}", state.safe_lane));
        if (frame.dt <= 1000 && on_lane(turn.p, lane))
            step(turn.contestant, 3, frame.events);
        else
            fall(frame, turn, "UNSAFE_BUTTON_LANE");
        return;
    }
    if (!state.lanes_live || frame.now < turn.player.guard_until)
        return;
    for (const ArenaObject& o : frame.objects) {
        if (o.active && o.role == "hazard" && on_lane(turn.p, o)) {
            fall(frame, turn, "ACTIVE_BUTTON_LANE");
            return;
        }
    }
}

void lasers(Frame& frame, Turn& turn) {
    const Vec3 p = turn.p;
    for (const ArenaObject& o : frame.objects) {
        if (o.role != "hazard")
            continue;
        if (std::fabs(p.z - o.center.z) < 0.65f && std::fabs(p.x - o.center.x) < 6.0f &&
            p.y < 1.8f) {
            if (frame.now >= turn.player.guard_until) {
                fall(frame, turn, "LASER_CONTACT");
                return;
            }
            break;  // guarded: the first touched laser ends the scan
        }
    }
    const std::uint32_t n = turn.contestant.progress.step;
    if (n >= 5)
        return;
    const ArenaObject& gate = find(frame.objects, fmt::format("gate-{}", n));
    if (dxz2(p, gate.center) <= 1.96f && std::fabs(p.y - gate.center.y) <= 2.6f) {
        turn.player.checkpoint = gate.center;
        step(turn.contestant, 5, frame.events);
    }
}

void aim_meteor(Frame& frame) {
    Session& s = frame.session;
    ArenaState& state = s.arena;
    if (frame.live.empty())
        return;
    const std::uint64_t w = frame.now / 4000;
    if (state.meteor_aim && state.aim_wave == w)
        return;
    // Each wave is aimed once, at one player in turn.
    state.aim_wave = w;
    const Vec3 q = s.positions.at(frame.live[w % frame.live.size()]);
    const Vec3 o = s.origin;
    state.meteor_aim = Vec3{o.x + std::clamp(q.x - o.x, -3.6f, 3.6f), 0.05f,
                            o.z + std::clamp(q.z - o.z, -39.6f, 1.6f)};
}

void meteors(Frame& frame, Turn& turn) {
    const Session& s = frame.session;
    const ArenaState& state = s.arena;
    Progress& progress = turn.contestant.progress;
    Player& player = turn.player;
    const std::uint64_t impacts = frame.now / 4000 + (frame.now % 4000 >= 3000 ? 1 : 0);
    const std::uint64_t limit = std::min<std::uint64_t>(impacts, 6);
    while (player.judged < limit) {
        const std::uint64_t w = player.judged++;
        if (frame.dt > 1000 || frame.now > 4000 * w + 3400) {
            progress.misses += 1;  // the tick came too late to judge this wave
            continue;
        }
        const Vec3 first =
            state.meteor_aim && state.aim_wave == w ? *state.meteor_aim : impact(s, w, 0xbaca);
        const bool hit =
            dxz2(turn.p, first) < 7.29f || (w >= 2 && dxz2(turn.p, impact(s, w, 0xbabd)) < 7.29f);
        if (hit) {
            progress.misses += 1;
            player.guard_until = saturating_add_u64(frame.now, 1000);
            out(frame, turn, "METEOR_IMPACT");
            return;
        }
        progress.step += 1;
        progress.score += 20;
    }
    if (progress.misses >= 3) {
        out(frame, turn, "METEOR_IMPACTS");
    } else if (player.judged >= 6) {
        if (progress.step >= 6)
            finish(turn.contestant, 120, frame);
        else
            out(frame, turn, "METEOR_IMPACTS");
    }
}

void red_light(Frame& frame, Turn& turn) {
    const std::uint64_t cycle = frame.now / 6500;
    const std::uint64_t phase = frame.now % 6500;
    Player& player = turn.player;
    Progress& progress = turn.contestant.progress;
    if (phase >= 4250) {
        // The first red tick of a cycle takes the anchor; later ones test against it.
        if (!player.anchor || player.anchor_cycle != cycle) {
            player.anchor = turn.p;
            player.anchor_cycle = cycle;
        } else if (dxz2(*player.anchor, turn.p) > 0.09f && frame.now >= player.guard_until) {
            player.checkpoint.reset();
            progress.step = 0;
            progress.score = 0;
            fall(frame, turn, "MOVED_ON_RED");
        }
        return;
    }
    player.anchor.reset();
    if (phase >= 4000 || progress.step >= 4)
        return;  // the grace period of red: no progress
    const ArenaObject& gate = find(frame.objects, fmt::format("gate-{}", progress.step));
    if (dxz2(turn.p, gate.center) <= 4.0f && std::fabs(turn.p.y - gate.center.y) <= 0.9f)
        step(turn.contestant, 4, frame.events);
}

void sweeper(Frame& frame, Turn& turn) {
    const Session& s = frame.session;
    const float lx = turn.p.x - s.origin.x;
    const float lz = turn.p.z - s.origin.z + 18.0f;
    const float a = find(frame.objects, "sweeper").yaw;
    float d = std::sin(a) * lx + std::cos(a) * lz;
    if (frame.now >= 10000) {
        const float b = a + std::numbers::pi_v<float> / 2.0f;
        const float d2 = std::sin(b) * lx + std::cos(b) * lz;
        if (std::fabs(d) > std::fabs(d2))
            d = d2;
    }
    if (lx * lx + lz * lz > 29.16f || turn.p.y > 6.3f)
        return;  // outside the ring: safe, but no time
    Contestant& c = turn.contestant;
    if (std::fabs(d) < 0.65f && turn.p.y < 1.8f && frame.now >= turn.player.guard_until) {
        c.progress.misses += 1;
        turn.player.guard_until = saturating_add_u64(frame.now, 1500);
        if (c.progress.misses >= 3) {
            out(frame, turn, "SWEEPER_HITS");
            return;
        }
    }
    c.control_ms = saturating_add_u64(c.control_ms, turn.credit);
    c.progress.step = static_cast<std::uint32_t>(c.control_ms / 1000);
    c.progress.score = static_cast<std::int64_t>(c.control_ms / 200);
    if (c.control_ms >= 20000)
        finish(c, 100, frame);
}

}  // namespace kovali_gameplay::arena::kinds
