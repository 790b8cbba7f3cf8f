/*
 * Turns session state into what is shown: the target layout, the full game view, a player's
 * bounded score and the collision boxes. The view fills its common fields first, then branches to
 * the live mode, the arena dispatcher or the classic games, matching the order used by the tick.
 * The classic branch adds a stage and cue from the clock, then a copy of each contestant's
 * progress. The tick judges contestants against the same targets() list, so changing a position,
 * radius or order there changes the rules as well as the picture.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../show/collision_boxes.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

constexpr std::uint32_t kCyan = 0x00e5ff;
constexpr std::uint32_t kMagenta = 0xff44bb;

// Both pad tables and the pads in targets() share one index, the value of safe_colour(), so their
// order must agree.
constexpr const char* kPadNames[] = {"Blue", "Pink", "Amber", "Green"};
constexpr std::uint32_t kPadColours[] = {0x26acff, 0xff5dcd, 0xffc84f, 0x50e3a4};

// The steps that complete a classic game, shown as each player's target.
std::uint32_t classic_goal(Kind kind) {
    // Indexed by the kind's numeric value, so the entries must follow the order of the classic
    // kinds. The view returns before this call for other kinds.
    static constexpr std::uint32_t kGoals[] = {1, 5, 6, 5, 5, 3, 4, 15, 4, 1, 8, 4};
    return kGoals[kind.value()];
}

// Clamps before the cast so that a saturated clock cannot turn negative.
std::int64_t signed_ms(std::uint64_t ms) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(ms, INT64_MAX));
}

}  // namespace

// Places a target at an offset from the session origin. The index becomes its id, such as
// target-3, and signal hunt remembers collected targets by that id, so an index must keep meaning
// the same target between calls.
Target Session::target(std::uint64_t index, float dx, float dz, float radius, std::string label,
                       std::string marker, std::uint32_t color) const {
    return Target{fmt::format("target-{}", index),
                  std::move(label),
                  origin.x + dx,
                  origin.z + dz,
                  radius,
                  color,
                  std::move(marker),
                  true};
}

// Builds the list afresh on each call. Every branch adds at least one target, which the tick
// depends on when it reads the first or last entry.
std::vector<Target> Session::targets() const {
    std::vector<Target> list;
    const auto side = [](std::uint64_t i) { return i % 2 == 0 ? -3.0f : 3.0f; };
    switch (kind.value()) {
        case Kind::NeonSignal:
            list.push_back(target(0, 0.0f, -42.0f, 2.0f, "Finish on green", "finish", kCyan));
            break;
        case Kind::CheckpointSprint:
            for (std::uint64_t i = 0; i < 5; ++i) {
                // The first four checkpoints alternate between -3 and 3, and the fifth sits on the
                // centre line at z -40.
                const float dx = i == 4 ? 0.0f : side(i);
                list.push_back(target(i, dx, -8.0f * static_cast<float>(i + 1), 1.5f,
                                      fmt::format("Checkpoint {}", i + 1), "checkpoint", kCyan));
            }
            break;
        case Kind::SignalHunt:
            for (std::uint64_t i = 0; i < 6; ++i) {
                // The side comes from the seed and index, not the clock, so signals do not move
                // during a game.
                const float dx = (mix(seed ^ i) & 1) != 0 ? 3.0f : -3.0f;
                list.push_back(target(i, dx, -7.0f - 6.0f * static_cast<float>(i), 1.3f,
                                      fmt::format("Signal {}", i + 1), "collect", kCyan));
            }
            break;
        case Kind::SafeColour: {
            const std::uint32_t safe = safe_colour();
            for (std::uint64_t i = 0; i < 4; ++i) {
                // Pads 0 and 1 form the near row at z -9, and pads 2 and 3 the far row at z -22.
                // The tick looks up the safe pad by list position, so pads must be added in index
                // order.
                Target t = target(i, side(i), i < 2 ? -9.0f : -22.0f, 2.7f, kPadNames[i],
                                  "safe_pad", kPadColours[i]);
                t.active = i == safe;
                list.push_back(std::move(t));
            }
            break;
        }
        case Kind::BeaconControl:
            list.push_back(target(0, 0.0f, -20.0f, 3.0f, "Hold the beacon", "beacon", kCyan));
            break;
        case Kind::CourierDash:
            for (std::uint64_t i = 0; i < 4; ++i) {
                const bool pickup = i % 2 == 0;
                list.push_back(target(i, side(i), -6.0f - 10.0f * static_cast<float>(i), 1.9f,
                                      pickup ? "Pickup" : "Delivery",
                                      pickup ? "pickup" : "delivery", pickup ? kCyan : kMagenta));
            }
            break;
        case Kind::HazardLanes: {
            // Hazards swing up to 4.8 either side of the centre, and a full swing takes about 9.4
            // seconds. The factor 1.7 below staggers the lanes.
            const float phase = static_cast<float>(elapsed) / 1500.0f;
            for (std::uint64_t i = 0; i < 4; ++i) {
                const float dx = std::sin(1.7f * static_cast<float>(i) + phase) * 4.8f;
                list.push_back(target(i, dx, -8.0f * static_cast<float>(i + 1), 1.3f,
                                      fmt::format("Hazard {}", i + 1), "hazard", 0xff406b));
            }
            // Must stay last, since the tick takes the final entry as the finish.
            list.push_back(target(4, 0.0f, -40.0f, 1.8f, "Finish", "finish", kCyan));
            break;
        }
        case Kind::TeamRelay:
            for (std::uint64_t i = 0; i < 4; ++i) {
                list.push_back(target(i, side(i), -7.0f - 10.0f * static_cast<float>(i), 2.0f,
                                      fmt::format("Relay leg {}", i + 1), "relay", kCyan));
            }
            break;
        default:
            list.push_back(target(0, 0.0f, -5.0f, 3.0f, "Game terminal", "terminal", kMagenta));
            break;
    }
    return list;
}

GameView Session::view() const {
    const KindSpec& spec = kind.spec();
    GameView v;
    v.game_id = std::string(spec.id);
    v.title = std::string(spec.title);
    v.instructions = std::string(spec.instructions);
    v.stage = "PLAY";
    v.elapsed_ms = elapsed;
    // Stops at zero once the clock passes the duration.
    v.remaining_ms = saturating_sub(spec.duration_ms, elapsed);
    v.targets = targets();

    if (live) {
        v.show = live->view(elapsed, elapsed > 0 && elapsed < spec.duration_ms, origin);
        v.stage = v.show->banner;
        ArenaView arena_view;
        arena_view.banner = v.show->banner;
        for (const Pawn& p : live->pawns) {
            // Pawns that are out get no agent, but they still appear in the player list below.
            if (p.out != 0)
                continue;
            const show::Guide g = live->mode().d_hint(elapsed, p, live->pawns);
            ArenaAgent agent;
            agent.player_id = p.id;
            // Goals are relative to the origin, so this undoes the shift, including the 0.85 in
            // height, that the tick applies to positions.
            if (g.goal)
                agent.goal =
                    Vec3{g.goal->x + origin.x, g.goal->y + origin.y + 0.85f, g.goal->z + origin.z};
            agent.jump = g.jump;
            arena_view.agents.push_back(std::move(agent));
        }
        v.arena = std::move(arena_view);
        for (const Pawn& p : live->pawns) {
            Progress pr;
            pr.player_id = p.id;
            pr.score = p.score;
            pr.step = p.step;
            pr.hint = p.hint;
            pr.team = p.team;
            // A target of zero goes out as 1, so steps are not shown against a goal of zero.
            pr.target = p.target == 0 ? 1 : p.target;
            v.players.push_back(std::move(pr));
        }
        return v;
    }
    if (kind.is_arena())
        return arena::dispatch_view(*this, std::move(v));
    if (!kind.is_classic())
        return v;  // a show kind whose game has not landed

    const std::int64_t now = signed_ms(elapsed);
    switch (kind.value()) {
        case Kind::SafeColour: {
            const std::uint32_t i = safe_colour();
            v.stage = fmt::format("SAFE PAD: {}", kPadNames[i]);
            // Cues count from 1, so pad 0 is sent as 1.
            v.cue = {i + 1};
            // At 9000 ms the period is 1000 old and 4000 remain. At 13200 the difference is -200
            // and becomes 0, which is why the sum is signed.
            v.cue_remaining_ms =
                static_cast<std::uint64_t>(std::max<std::int64_t>(5000 - now % 8000, 0));
            break;
        }
        case Kind::MemoryCircuit:
            v.stage = elapsed < 6000 ? "MEMORISE" : "ENTER_SEQUENCE";
            v.cue_remaining_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(6000 - now, 0));
            break;
        case Kind::PulseTiming: {
            const std::uint64_t t = elapsed % 4000;
            v.stage = t >= 3000 && t < 3600 ? "TAP" : "WAIT";
            v.cue = {1};
            // Counts down to the tap window, then to the end of the period: t of 2500 gives 500,
            // and t of 3200 gives 800.
            v.cue_remaining_ms = t < 3000 ? 3000 - t : 4000 - t;
            break;
        }
        case Kind::RhythmSteps: {
            const std::uint64_t t = elapsed % 1800;
            const std::uint64_t j = elapsed / 1800;
            v.stage = t >= 600 && t < 1400 ? "HIT" : "WAIT";
            // The low two bits give 0 to 3, shifted to a cue of 1 to 4 that depends on the seed
            // and beat number.
            v.cue = {static_cast<std::uint32_t>(mix(seed ^ j) & 3) + 1};
            v.cue_remaining_ms = t < 600 ? 600 - t : 1800 - t;
            break;
        }
        default:
            break;
    }
    for (const auto& [player, c] : contestants) {
        // A copy, so the changes below do not touch the stored progress.
        Progress pr = c.progress;
        pr.target = classic_goal(kind);
        // The sequence is sent only while it is being memorised; later views leave it out.
        if (kind == Kind::MemoryCircuit && elapsed < 6000)
            pr.remember = c.sequence;
        // Leg and baton belong to the team, so they are looked up by team. A team without an entry
        // shows step 0 or no holder.
        if (kind == Kind::TeamRelay) {
            const auto leg = legs.find(pr.team);
            pr.step = leg == legs.end() ? 0 : leg->second;
            const auto carrier = carriers.find(pr.team);
            pr.baton_holder = carrier == carriers.end()
                                  ? std::nullopt
                                  : std::optional<std::uint32_t>(carrier->second);
        }
        v.players.push_back(std::move(pr));
    }
    return v;
}

// An unknown player scores 0, and the result is held between 0 and 500, so 480 plus a bonus of 50
// gives 500. The arena bonus counts only when no live mode is running.
std::uint64_t Session::performance(std::uint32_t player) const {
    std::int64_t score = 0;
    if (live) {
        const auto it = std::find_if(live->pawns.begin(), live->pawns.end(),
                                     [&](const Pawn& p) { return p.id == player; });
        if (it == live->pawns.end())
            return 0;
        score = it->score;
    } else {
        const auto c = contestants.find(player);
        if (c == contestants.end())
            return 0;
        score = c->second.progress.score;
        if (const auto rec = arena.players.find(player); rec != arena.players.end())
            score = saturating_add(score, rec->second.bonus);
    }
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(score, 0, 500));
}

// Without a live mode this is the arena part of the full view, which may be empty. With one, the
// boxes come from the scene at the current clock.
std::optional<ArenaView> Session::collision_view() const {
    if (!live)
        return view().arena;
    const Scene scene = live->scene(elapsed, origin);
    return show::collision_boxes(scene, origin, 's');
}

}  // namespace kovali_gameplay
