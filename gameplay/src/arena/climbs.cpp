// Climbs and crossings: the step climbs, the roofs, the glass pairs, the rings and the maze. The
// step counter is the index of the next piece to reach.
#include <cmath>

#include <fmt/format.h>

#include "kinds.hpp"
#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::arena::kinds {
namespace {

// A player standing on a piece has p.y near this height plus 0.85, which is what the landing tests
// below compare with.
float top(const ArenaObject& o) {
    return o.center.y + o.half.y;
}

// Remembers the standing point on o as the respawn point.
void checkpoint(Player& player, const ArenaObject& o) {
    player.checkpoint = standing(o);
}

}  // namespace

// The tide and the fall are tested before the landing, and both return at once, so a player who
// fails here cannot also reach a step in the same call.
void steps(Frame& frame, Turn& turn) {
    Session& s = frame.session;
    Progress& progress = turn.contestant.progress;
    const Vec3 p = turn.p;
    if (s.kind == Kind::RisingTide) {
        // Tested uncapped: only the drawn water stops at 13 m.
        const float level = static_cast<float>(saturating_sub(frame.now, 3000)) / 5000.0f * 1.1f;
        // The level rises 1.1 m per 5000 of time after the first 3000. At now = 13000 it is 2.2,
        // which catches a player whose p.y is below 2.7.
        if (level > p.y - 0.5f) {
            out(frame, turn, "CAUGHT_BY_TIDE");
            return;
        }
    }
    // Step 0 has no earlier piece to fall from. After that the limit is 0.95 m under the top of
    // the last step reached: with a top at 3.0, the fall counts below 2.05.
    if (progress.step > 0) {
        const ArenaObject& last = find(frame.objects, fmt::format("step-{}", progress.step - 1));
        if (p.y < top(last) + 0.85f - 1.8f) {
            fall(frame, turn, "FELL_FROM_STEP");
            return;
        }
    }
    if (progress.step >= 10)
        return;
    const ArenaObject& next = find(frame.objects, fmt::format("step-{}", progress.step));
    if (!next.solid)
        return;  // vanished
    // 1.3225 is 1.15 squared. The height must match as well, so jumping past above or walking
    // underneath does not count as a landing.
    if (dxz2(p, next.center) > 1.3225f || std::fabs(p.y - (top(next) + 0.85f)) > 0.65f)
        return;
    // Steps 0, 3, 6 and 9 are checkpoints and record no touch time. The counter still names the
    // piece just reached, so landing on step-3 stores 4 as the step to resume from.
    if (progress.step % 3 == 0) {
        checkpoint(turn.player, next);
        turn.player.checkpoint_step = progress.step + 1;
    } else if (s.kind == Kind::VanishingSteps) {
        // The touch time is shared by the whole session. A first touch at 10000 is kept when
        // someone lands at 12000, and is replaced only from 15000 on.
        auto [touch, fresh] = s.arena.touched.try_emplace(progress.step, frame.now);
        if (!fresh && frame.now >= saturating_add_u64(touch->second, 5000))
            touch->second = frame.now;
    }
    step(turn.contestant, 10, frame.events);
}

void roofs(Frame& frame, Turn& turn) {
    const Progress& progress = turn.contestant.progress;
    // The height limit applies only once a roof has been reached, so a player still on the way to
    // roof-0 may be on the ground.
    if (progress.step > 0 && turn.p.y < 1.5f) {
        fall(frame, turn, "FELL_BETWEEN_ROOFS");
        return;
    }
    if (progress.step >= 7)
        return;
    const ArenaObject& roof = find(frame.objects, fmt::format("roof-{}", progress.step));
    // 2.89 is 1.7 squared, a wider landing circle than the steps and glass tiles use.
    if (dxz2(turn.p, roof.center) <= 2.89f && std::fabs(turn.p.y - (top(roof) + 0.85f)) <= 0.6f) {
        checkpoint(turn.player, roof);
        step(turn.contestant, 7, frame.events);
    }
}

void glass(Frame& frame, Turn& turn) {
    Session& s = frame.session;
    const std::uint32_t row = turn.contestant.progress.step;
    if (row <= 7) {
        for (std::uint64_t side = 0; side < 2; ++side) {
            const ArenaObject& tile = find(frame.objects, fmt::format("glass-{}-{}", row, side));
            if (!tile.solid || dxz2(turn.p, tile.center) > 1.3225f ||
                std::fabs(turn.p.y - (top(tile) + 0.85f)) > 0.6f) {
                continue;
            }
            // The sound side is the low bit of a hash of the seed and the row, so it is the same
            // for every player and needs no storage.
            if (side == (mix64(s.seed ^ row) & 1)) {
                checkpoint(turn.player, tile);
                step(turn.contestant, 8, frame.events);
            } else {
                // Broken for everyone for the rest of the game.
                s.arena.broken.insert(tile.id);
                fall(frame, turn, "FRAGILE_GLASS");
            }
            break;
        }
    }
    // Players who have reached no tile yet, or who are done, may be low without falling.
    if (!turn.contestant.done && turn.contestant.progress.step != 0 && turn.p.y < 1.35f)
        fall(frame, turn, "FELL_FROM_GLASS");
}

void rings(Frame& frame, Turn& turn) {
    const std::uint32_t n = turn.contestant.progress.step;
    if (n >= 6)
        return;
    const ArenaObject& ring = find(frame.objects, fmt::format("ring-{}", n));
    const Vec3 c = ring.center;
    const Vec3 h = ring.half;
    const Vec3 p = turn.p;
    Player& player = turn.player;
    // The cursor is 0 before the approach spot and 1 after it. It only drives the guide's jump
    // advice; passing the ring does not require it.
    if (player.cursor == 0 && dxz2(p, {c.x, 0.0f, c.z + 1.2f}) <= 0.36f &&
        std::fabs(p.y - 0.85f) <= 0.7f) {
        player.cursor = 1;  // at the approach spot: the jump cue
    }
    // Passed by crossing the ring's plane towards negative z, inside 0.82 of its half size.
    if (const auto prev = turn.prev;
        prev && prev->z > c.z && c.z >= p.z && std::fabs(prev->z - p.z) < 4.0f) {
        // The fraction of the move at which the plane was crossed. From 0.3 before it to 0.1
        // beyond it, t is 0.75. The condition above keeps the divisor positive.
        const float t = (prev->z - c.z) / (prev->z - p.z);
        const float xi = prev->x + (p.x - prev->x) * t;
        const float yi = prev->y + (p.y - prev->y) * t;
        const float ex = (xi - c.x) / h.x;
        const float ey = (yi - c.y) / h.y;
        if (ex * ex + ey * ey <= 0.6724f) {
            step(turn.contestant, 6, frame.events);
            player.cursor = 0;
        }
    }
    // A player who missed the ring must visit the approach spot again to get the jump cue.
    if (c.z - 0.3f > p.z && p.y < 1.3f)
        player.cursor = 0;  // landed beyond the ring
}

void maze(Frame& frame, Turn& turn) {
    const std::vector<Vec3> path = maze_path(frame.session);
    Player& player = turn.player;
    const std::uint64_t i = player.cursor;
    // Points count only in path order. The size test must come first, because a finished player's
    // cursor equals the path size.
    if (i >= path.size() || dxz2(turn.p, path[i]) > 1.21f ||
        std::fabs(turn.p.y - path[i].y) > 0.9f) {
        return;
    }
    player.cursor = i + 1;
    // Step and score follow the cursor: after the third point they are 3 and 30.
    Progress& progress = turn.contestant.progress;
    progress.step = static_cast<std::uint32_t>(i + 1);
    progress.score = 10 * static_cast<std::int64_t>(i + 1);
    if (i + 1 == path.size())
        finish(turn.contestant, 110, frame);
}

}  // namespace kovali_gameplay::arena::kinds
