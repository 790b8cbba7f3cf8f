/*
 * Advances an arena session by one tick. The kind's optional rules run in a fixed order around the
 * layout: hold and aim before it, press after it, then rule once for each contestant in play.
 * Everything they share travels in one Frame, whose events are gathered until the end. end_of_tick
 * must come last, because it reads the Finished events of this tick and switches the lanes only
 * after the rules have seen them.
 */
#include <algorithm>
#include <cmath>
#include <variant>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::arena {
namespace {

constexpr std::size_t kMaxCollected = 32;
constexpr std::uint64_t kComboWindow = 5000;

// Takes every orb within reach that the contestant has not collected yet; several in one tick.
void collect_orbs(Turn& turn, const std::vector<OrbSpot>& spots, std::uint64_t now) {
    std::vector<std::string>& collected = turn.contestant.progress.collected;
    Player& player = turn.player;
    for (const OrbSpot& orb : spots) {
        if (collected.size() >= kMaxCollected ||
            std::find(collected.begin(), collected.end(), orb.id) != collected.end()) {
            continue;
        }
        // 1.5625 is 1.25 squared; the height difference is tested on its own.
        if (dxz2(turn.p, orb.pos) > 1.5625f || std::fabs(turn.p.y - orb.pos.y) > 1.5f)
            continue;
        // An orb taken exactly at combo_until still chains. The first of a chain adds 10, the
        // second 15, and from the sixth on each adds 35. Orbs taken in the same tick chain too.
        player.combo = now > player.combo_until ? 1 : player.combo + 1;
        player.bonus = saturating_add(
            player.bonus, 5 * static_cast<std::int64_t>(std::min(player.combo, 6u)) + 5);
        player.combo_until = saturating_add_u64(now, kComboWindow);
        player.orbs += 1;
        collected.push_back(orb.id);
    }
}

// The steps that close every tick: the button's lanes, the charge's burst, the finish bonus.
void end_of_tick(Frame& frame, std::uint64_t duration) {
    Session& session = frame.session;
    ArenaState& state = session.arena;
    const std::uint64_t now = frame.now;
    // Set only now, so during the resolving tick the rules see resolve true and lanes_live still
    // false.
    if (frame.resolve)
        state.lanes_live = true;
    // The hazards last 700 ms past the warning's end; then both fields go back to the state before
    // a press.
    if (state.warning_ends && now >= saturating_add_u64(*state.warning_ends, 700)) {
        state.warning_ends.reset();
        state.lanes_live = false;
    }
    if (session.kind == Kind::HotPotato && now >= state.fuse_at) {
        state.holder.reset();
        state.fuse_at = saturating_add_u64(now, 8000);
        state.pass_after = saturating_add_u64(now, 1500);
    }
    // At least 1, so that a zero duration does not divide by zero below.
    const std::uint64_t total = std::max<std::uint64_t>(duration, 1);
    // Finishing at 30 s of 120 s leaves 90000 ms, worth 90000 * 120 / 120000 = 90, plus 40 for a
    // run without misses: 130 in all.
    const std::uint64_t left = saturating_sub(duration, now);
    for (const Event& event : frame.events) {
        const auto* finished = std::get_if<Finished>(&event);
        if (!finished)
            continue;
        const auto c = session.contestants.find(finished->id);
        if (c == session.contestants.end())
            continue;
        // left < total, so the product cannot overflow for any duration below 2^57.
        const std::int64_t bonus = (c->second.progress.misses == 0 ? 40 : 0) +
                                   static_cast<std::int64_t>(left * 120 / total);
        Player& player = state.players[finished->id];
        player.bonus = saturating_add(player.bonus, bonus);
    }
}

}  // namespace

std::vector<Event> tick(Session& session, std::uint64_t dt) {
    Frame frame{.session = session,
                .now = session.elapsed,
                .before = saturating_sub(session.elapsed, dt),
                .dt = dt,
                .live = {},
                .objects = {},
                .resolve = false,
                .events = {}};
    const std::uint64_t duration = session.kind.spec().duration_ms;

    // At the time limit no rule runs any more: everyone not done is eliminated, and no finish
    // bonus is paid.
    if (frame.now >= duration) {
        for (auto& [id, c] : session.contestants) {
            if (!c.done)
                frame.events.push_back(session.eliminate(c, "TIME_EXPIRED"));
        }
        // events is a member of frame, so a plain return would copy it.
        return std::move(frame.events);
    }

    const Rules* rules = rules_of(session);
    frame.live = live(session);
    if (rules && rules->hold)
        rules->hold(frame);
    if (rules && rules->aim)
        rules->aim(frame);
    // Every rule of the tick tests against this one course, the one the view sends.
    frame.objects = layout(session, session.arena);
    if (rules && rules->press)
        rules->press(frame);
    ArenaState& state = session.arena;
    // True for a single tick per warning, the first one at or after its end, since end_of_tick
    // then sets lanes_live.
    frame.resolve = !state.lanes_live && state.warning_ends && frame.now >= *state.warning_ends;

    const std::vector<OrbSpot> spots = orb_spots(session);
    const std::uint32_t allowance = recovery_limit(session.kind);
    for (auto& [id, c] : session.contestants) {
        if (c.done)
            continue;
        Player& player = state.players[id];
        const auto reported = session.positions.find(id);
        if (reported == session.positions.end()) {
            // After a gap in the reports the next position has nothing to be compared with, so no
            // movement is assumed across it.
            player.last_pos.reset();
            continue;
        }
        const Vec3 p = reported->second;
        // Copied before last_pos is overwritten below; the rules need both ends of the move.
        const std::optional<Vec3> prev = player.last_pos;
        if (player.respawning) {
            const Vec3 target = player.checkpoint.value_or(start_spot(session, id));
            // 3.24 is 1.8 squared. This test stands before the box test, so a player still outside
            // while respawning is not sent to recover again.
            if (dxz2(p, target) > 3.24f || std::fabs(p.y - target.y) > 1.2f)
                continue;  // not there yet: out of play for this tick
            player.respawning = false;
        }
        if (!in_box(session, p)) {
            recover(session, state, id, c, "LEFT_ARENA", allowance, frame.events);
            continue;
        }
        player.last_pos = p;
        Turn turn{.id = id,
                  .contestant = c,
                  .player = player,
                  .p = p,
                  .prev = prev,
                  .credit = time_credit(dt, prev.has_value())};
        // Orbs come before the rule, so one reached in the tick that ends the run still counts.
        collect_orbs(turn, spots, frame.now);
        if (rules && rules->rule)
            rules->rule(frame, turn);
    }

    end_of_tick(frame, duration);
    return std::move(frame.events);
}

}  // namespace kovali_gameplay::arena
