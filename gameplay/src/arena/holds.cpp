// Touch, hold and carry: the relic, the lanterns, the held item of Neon Tag, Crown Chase and Hot
// Potato, the courier's crystals, the king's roof and the beacons. Whenever two players compete
// for the held item in one tick, the lower id wins.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kinds.hpp"
#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::arena::kinds {
namespace {

float dist(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool in(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether the player's record, if there is one, lets the item reach or leave them now.
bool ready(const ArenaState& state, std::uint32_t id, std::uint64_t now, bool guarded) {
    const auto rec = state.players.find(id);
    // A player without a record has neither a guard nor a pending respawn, so they count as ready.
    if (rec == state.players.end())
        return true;
    return !rec->second.respawning && (!guarded || now >= rec->second.guard_until);
}

// The earned time of a holding game: whole seconds as steps, tenths as score.
void hold_time(Frame& frame, Turn& turn) {
    Contestant& c = turn.contestant;
    // control_ms is the stored total and the other two are recomputed from it: 4550 ms gives step
    // 4 and score 45.
    c.control_ms = saturating_add_u64(c.control_ms, turn.credit);
    c.progress.step = static_cast<std::uint32_t>(c.control_ms / 1000);
    c.progress.score = static_cast<std::int64_t>(c.control_ms / 100);
    // The finish overwrites the computed score, so a tick that overshoots to 12300 ms still ends
    // at 120, not 123.
    if (c.control_ms >= 12000)
        finish(c, 120, frame);
}

// Moves the item at most once a tick to a nearby player in play. hold_item() calls it last, once
// it is settled who holds the item, and every early return leaves the holder unchanged.
void pass(Frame& frame) {
    Session& s = frame.session;
    ArenaState& state = s.arena;
    const std::uint64_t now = frame.now;
    if (frame.live.size() < 2 || now < state.pass_after || !state.holder)
        return;
    // From fuse_at on the charge can't be handed over, so charge() eliminates the player who held
    // it when the fuse ran out.
    if (s.kind == Kind::HotPotato && now >= state.fuse_at)
        return;
    const std::uint32_t h = *state.holder;
    if (!in(frame.live, h) || !ready(state, h, now, false))
        return;
    const Vec3 hp = s.positions.at(h);
    for (const std::uint32_t r : frame.live) {
        // The receiver must be past their guard, while the holder was checked for respawning only.
        // Height counts in dist(), so 1.25 m straight up is already out of reach.
        if (r == h || dist(s.positions.at(r), hp) >= 1.25f || !ready(state, r, now, true))
            continue;
        state.holder = r;
        // Blocks every pass for 1.5 s, or the item could run on through a crowd tick by tick.
        state.pass_after = saturating_add_u64(now, 1500);
        // The item cannot come straight back.
        state.players[h].guard_until = saturating_add_u64(now, 1500);
        if (s.kind == Kind::NeonTag) {
            Contestant& tagger = s.contestants.at(h);
            tagger.progress.step += 1;
            tagger.progress.score += 30;
            if (tagger.progress.step >= 3)
                finish(tagger, 90, frame);
        }
        return;
    }
}

}  // namespace

// Releases a holder who has left or is done, gives a free item to someone, then tries a pass. The
// holder it leaves in the shared state is the one crown() and charge() compare with turn.id.
void hold_item(Frame& frame) {
    Session& s = frame.session;
    ArenaState& state = s.arena;
    const std::uint64_t now = frame.now;
    bool free = !state.holder;
    if (const auto h = state.holder) {
        const auto c = s.contestants.find(*h);
        if (!s.positions.contains(*h) || c == s.contestants.end() || c->second.done) {
            const auto rec = state.players.find(*h);
            // The holder may have no live position any more, so the last recorded one is used.
            // Without a record dropped stays empty and the crown returns to its start.
            state.dropped = rec == state.players.end() ? std::nullopt : rec->second.last_pos;
            state.holder.reset();
            // Also keeps pass() from moving the item on in this tick when a new holder is named
            // just below.
            state.pass_after = saturating_add_u64(now, 1000);
            free = true;
        }
    }
    if ((s.kind == Kind::NeonTag || s.kind == Kind::HotPotato) && free) {
        // The lowest id in play becomes "it" or gets the charge.
        state.holder = frame.live.empty() ? std::nullopt : std::optional(frame.live.front());
    }
    // Zero means that no fuse is set yet; the first burst is due at 8000 on the clock of
    // frame.now.
    if (s.kind == Kind::HotPotato && state.fuse_at == 0)
        state.fuse_at = 8000;
    if (s.kind == Kind::CrownChase && !state.holder) {
        // The fallback must match the spot where the layout draws a crown that nobody has held.
        const Vec3 crown = state.dropped.value_or(Vec3{s.origin.x, 0.85f, s.origin.z - 16.0f});
        for (const std::uint32_t id : frame.live) {
            const Vec3 q = s.positions.at(id);
            if (dxz2(q, crown) <= 1.69f && std::fabs(q.y - crown.y) <= 1.2f) {
                state.holder = id;
                state.dropped.reset();
                state.pass_after = saturating_add_u64(now, 1200);
                break;
            }
        }
    }
    pass(frame);
}

void relic(Frame& frame, Turn& turn) {
    const ArenaObject& o = find(frame.objects, "relic");
    if (dxz2(turn.p, o.center) <= 1.0f && std::fabs(turn.p.y - o.center.y) <= 1.1f)
        step(turn.contestant, 1, frame.events);
}

void lanterns(Frame& frame, Turn& turn) {
    Progress& progress = turn.contestant.progress;
    std::vector<std::string>& collected = progress.collected;
    for (const ArenaObject& o : frame.objects) {
        if (o.role != "lantern" || dxz2(turn.p, o.center) > 1.0f ||
            std::fabs(turn.p.y - o.center.y) > 1.1f ||
            std::find(collected.begin(), collected.end(), o.id) != collected.end()) {
            continue;
        }
        // The stored id stops a lantern from counting twice for this contestant. The object itself
        // is left alone, so others can still take it.
        collected.push_back(o.id);
        progress.step += 1;
        progress.score += 20;
    }
    if (progress.step == 6)
        finish(turn.contestant, 120, frame);
}

void tag_practice(Frame& frame, Turn& turn) {
    if (frame.live.size() != 1)
        return;  // with rivals in play only tags score
    Progress& progress = turn.contestant.progress;
    const ArenaObject& o =
        find(frame.objects, fmt::format("training-{}", std::min<std::uint32_t>(progress.step, 2)));
    if (dxz2(turn.p, o.center) > 1.44f || std::fabs(turn.p.y - o.center.y) > 1.0f ||
        frame.now < turn.player.guard_until) {
        return;
    }
    turn.player.guard_until = saturating_add_u64(frame.now, 1200);
    progress.step += 1;
    progress.score += 30;
    if (progress.step >= 3)
        finish(turn.contestant, 90, frame);
}

void crown(Frame& frame, Turn& turn) {
    if (frame.session.arena.holder == turn.id)
        hold_time(frame, turn);
}

void charge(Frame& frame, Turn& turn) {
    ArenaState& state = frame.session.arena;
    // With fuse_at at 8000, the tick with before 7950 and now 8000 passes the test below; one with
    // before 8000 fails it, so a burst counts once.
    if (state.holder != turn.id) {
        // Everyone else in play survives a burst in this tick.
        if (frame.before < state.fuse_at && state.fuse_at <= frame.now && frame.dt <= 1000)
            step(turn.contestant, 3, frame.events);
        return;
    }
    // Tested before the disposal, so reaching the spot at exactly fuse_at is too late.
    if (frame.now >= state.fuse_at) {
        out(frame, turn, "CHARGE_BURST");
        return;
    }
    if (frame.live.size() != 1 || frame.now < turn.player.guard_until)
        return;
    const ArenaObject& o = find(frame.objects, "disposal");
    if (dxz2(turn.p, o.center) <= 1.69f && std::fabs(turn.p.y - o.center.y) <= 1.0f) {
        turn.player.guard_until = saturating_add_u64(frame.now, 1000);
        // A disposal at 5000 moves the burst to 13000.
        state.fuse_at = saturating_add_u64(frame.now, 8000);
        step(turn.contestant, 3, frame.events);
    }
}

void courier(Frame& frame, Turn& turn) {
    const std::vector<Vec3> path = courier_path(frame.session);
    Player& player = turn.player;
    // The cursor only grows; the modulo starts a new lap after the last waypoint.
    const std::uint64_t i = player.cursor % path.size();
    if (dxz2(turn.p, path[i]) > 1.44f || std::fabs(turn.p.y - path[i].y) > 0.9f)
        return;
    // Waypoints in order; the cursor survives recoveries.
    if (i == 5 && player.carrying) {
        // Waypoint 0 loads the crystal and waypoint 5 delivers it. Clearing the flag makes the
        // next delivery depend on another visit to waypoint 0.
        player.carrying = false;
        step(turn.contestant, 3, frame.events);
    }
    if (i == 0)
        player.carrying = true;
    player.cursor += 1;
}

void king(Frame& frame, Turn& turn) {
    const Vec3 t = standing(find(frame.objects, "king-roof"));
    // 7.29 is 2.7 squared, slightly inside the roof's half width of 3 m.
    const auto on_roof = [&](Vec3 q) {
        return dxz2(q, t) <= 7.29f && std::fabs(q.y - t.y) <= 0.6f;
    };
    if (!on_roof(turn.p))
        return;
    const Session& s = frame.session;
    const auto kings = std::count_if(frame.live.begin(), frame.live.end(),
                                     [&](std::uint32_t id) { return on_roof(s.positions.at(id)); });
    if (kings == 1)
        hold_time(frame, turn);  // a rival on the roof pauses everyone's count
}

void beacons(Frame& frame, Turn& turn) {
    const Session& s = frame.session;
    Player& player = turn.player;
    Progress& progress = turn.contestant.progress;
    const std::uint64_t b = frame.now / 6000;
    // Judges each 6 s window that has ended, before the current one can be caught. With caught and
    // judged both 1 at 18500, b is 3: window 1 passes, window 2 is a miss.
    while (player.judged < b) {
        if (player.caught != player.judged)
            progress.misses += 1;
        player.judged += 1;
    }
    if (progress.misses >= 3) {
        out(frame, turn, "MISSED_BEACONS");
        return;
    }
    if (player.caught == b)
        return;
    // The drawn beacon's spot.
    const std::uint64_t h = mix64(s.seed ^ b ^ 0xbee);
    // The same draw as the layout's BeaconChase case; if only one changes, players touch a beacon
    // that doesn't count.
    const float x = (h & 1) == 0 ? -4.0f : 4.0f;
    const float z = -6.0f - static_cast<float>((h >> 8) % 28);
    const Vec3 beacon{x + s.origin.x, 0.85f, z + s.origin.z};
    if (dxz2(turn.p, beacon) <= 1.69f && std::fabs(turn.p.y - 0.85f) <= 1.0f) {
        player.caught = b;
        step(turn.contestant, 6, frame.events);
    }
}

}  // namespace kovali_gameplay::arena::kinds
