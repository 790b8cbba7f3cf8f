/*
 * Moves a session forward by one time step. The clock and the position table are brought up to
 * date first, because the rules that follow read both. Control then goes to the live show mode,
 * the arena dispatcher or the classic rules, in that order of preference. The classic path works
 * out the targets once, judges each unfinished contestant who has a position, and collects finish
 * and elimination events for the caller. In the timed games, c.settled remembers how far a
 * contestant has been judged, so ticks of uneven length do not judge a round twice.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

// The scan opens 5000 ms into each 8000 ms period. The view spells out the same numbers for its
// countdown, so both places must change together.
constexpr std::uint64_t kScanPeriod = 8000;
constexpr std::uint64_t kScanAt = 5000;
constexpr std::uint64_t kScans = 5;
constexpr std::uint64_t kPulsePeriod = 4000;
constexpr std::uint64_t kPulseClose = 3600;
constexpr std::uint64_t kPulses = 5;
constexpr std::uint64_t kBeatPeriod = 1800;
constexpr std::uint64_t kBeatClose = 1400;
constexpr std::uint64_t kBeats = 12;

// The bound comes before the shift, so an index of 32 or more counts as unanswered.
bool answered_beat(const Contestant& c, std::uint64_t j) {
    return j < 32 && (c.answered_mask >> j & 1u) != 0;
}

// Counts every beat or pulse that closed since the last settlement and went unanswered.
void settle(Contestant& c, std::uint64_t due, std::uint64_t count) {
    // Capping at count stops a late tick from charging misses for beats past the end of the game.
    const std::uint64_t closed = std::min(due, count);
    if (closed <= c.settled)
        return;
    // With settled at 2 and closed at 4, beats 2 and 3 are checked here.
    for (std::uint64_t j = c.settled; j < closed; ++j) {
        if (!answered_beat(c, j))
            ++c.progress.misses;
    }
    c.settled = closed;
}

}  // namespace

std::vector<Event> Session::tick(std::uint64_t dt,
                                 std::span<const std::pair<std::uint32_t, Vec3>> reported) {
    elapsed = saturating_add_u64(elapsed, dt);
    positions.clear();
    // The table was just emptied, so a player left out of this report has no position this tick.
    // If a player is reported twice, the later finite position wins.
    for (const auto& [player, p] : reported) {
        if (p.finite())
            positions.insert_or_assign(player, p);
    }
    if (live) {
        std::vector<std::pair<std::uint32_t, Vec3>> list;
        list.reserve(positions.size());
        // Live modes work relative to the origin, with y lowered by a further 0.85. The view adds
        // the same amounts back to goals.
        for (const auto& [player, p] : positions)
            list.emplace_back(player, Vec3{p.x - origin.x, p.y - origin.y - 0.85f, p.z - origin.z});
        return live->tick(elapsed, dt, seed, kind.spec().duration_ms, list);
    }
    if (kind.is_arena())
        return arena::dispatch_tick(*this, dt);
    if (!kind.is_classic())
        return {};  // a show kind whose game has not landed: nothing to run
    return tick_classic(dt);
}

std::vector<Event> Session::tick_classic(std::uint64_t dt) {
    std::vector<Event> events;
    const std::vector<Target> list = targets();
    for (auto& [player, c] : contestants) {
        if (c.done)
            continue;
        const auto p = positions.find(player);
        // Without a position nothing is judged, but c.settled stays put, so the skipped rounds are
        // caught up on the next reported tick.
        if (p == positions.end())
            continue;
        tick_contestant(c, p->second, dt, list, events);
    }
    if (kind == Kind::TeamRelay)
        relay_hand_over();
    return events;
}

void Session::tick_contestant(Contestant& c, Vec3 p, std::uint64_t dt,
                              const std::vector<Target>& list, std::vector<Event>& events) {
    Progress& pr = c.progress;
    switch (kind.value()) {
        case Kind::CheckpointSprint: {
            const std::uint32_t s = pr.step;
            // The bounds test must precede list[s]. Checkpoints count in order, one per tick at
            // most.
            if (s < list.size() && near(p, list[s])) {
                pr.step = s + 1;
                pr.score = saturating_add(pr.score, 20);
                if (pr.step == list.size())
                    events.push_back(finish(c, 100));
            }
            break;
        }
        case Kind::SignalHunt: {
            // The distance test below ignores height, so it is limited here.
            if (p.finite() && p.y >= 0.3f && p.y <= 3.0f) {
                for (const Target& t : list) {
                    const float dx = p.x - t.x;
                    const float dz = p.z - t.z;
                    if (dx * dx + dz * dz <= t.radius * t.radius &&
                        std::find(pr.collected.begin(), pr.collected.end(), t.id) ==
                            pr.collected.end()) {
                        pr.collected.push_back(t.id);
                        ++pr.step;
                        pr.score = saturating_add(pr.score, 20);
                    }
                }
            }
            if (pr.step == 6)
                events.push_back(finish(c, 120));
            break;
        }
        case Kind::SafeColour: {
            const std::uint64_t n = elapsed / kScanPeriod;
            // A contestant falls out when an earlier scan went unjudged: at 17000 ms n is 2, so a
            // settled of 1 means scan 1 was missed.
            if (elapsed >= kScanPeriod * kScans || c.settled < n) {
                events.push_back(eliminate(c, "MISSED_SAFE_PAD"));
            } else if (elapsed % kScanPeriod >= kScanAt && c.settled == n) {
                // Marks this scan as judged, so later ticks in the same period do nothing.
                c.settled = n + 1;
                if (near(p, list[safe_colour()])) {
                    ++pr.step;
                    pr.score = saturating_add(pr.score, 20);
                    if (pr.step == kScans)
                        events.push_back(finish(c, 100));
                } else {
                    events.push_back(eliminate(c, "MISSED_SAFE_PAD"));
                }
            }
            break;
        }
        case Kind::PulseTiming: {
            // At 7700 ms one full period has passed and 3700 is beyond the close, so two pulses
            // are due.
            const std::uint64_t due =
                elapsed / kPulsePeriod + (elapsed % kPulsePeriod >= kPulseClose ? 1 : 0);
            settle(c, due, kPulses);
            if (due >= kPulses && pr.step <= 2)
                events.push_back(eliminate(c, "MISSED_PULSES"));
            break;
        }
        case Kind::BeaconControl: {
            if (near(p, list[0])) {
                // One long tick earns at most a second of holding time.
                c.held = saturating_add_u64(c.held, std::min<std::uint64_t>(dt, 1000));
                pr.step = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                    c.held / 1000, std::numeric_limits<std::uint32_t>::max()));
                pr.score = static_cast<std::int64_t>(c.held / 150);
                if (c.held >= 15000)
                    events.push_back(finish(c, 100));
            }
            break;
        }
        case Kind::HazardLanes: {
            for (const Target& t : list) {
                if (t.kind != "hazard")
                    continue;
                if (std::fabs(p.z - t.z) < 0.8f && std::fabs(p.x - t.x) < t.radius) {
                    events.push_back(eliminate(c, "HIT_HAZARD"));
                    // Leaving here keeps an eliminated contestant from also finishing below.
                    return;
                }
            }
            // Relies on targets() adding the finish last.
            if (near(p, list.back()))
                events.push_back(finish(c, 120));
            break;
        }
        case Kind::RhythmSteps: {
            const std::uint64_t due =
                elapsed / kBeatPeriod + (elapsed % kBeatPeriod >= kBeatClose ? 1 : 0);
            settle(c, due, kBeats);
            // The fifth miss ends the run at once; after the last beat closes, at least 8 steps
            // are needed.
            if (pr.misses >= 5 || (due >= kBeats && pr.step <= 7))
                events.push_back(eliminate(c, "MISSED_RHYTHM"));
            break;
        }
        default:
            // Neon signal has no rule; memory, code, courier and relay advance by actions.
            break;
    }
}

// Gives the baton of a carrier without a position to the first unfinished teammate who has one. If
// there is none, the carrier stays as it was.
void Session::relay_hand_over() {
    for (auto& [team, carrier] : carriers) {
        if (positions.contains(carrier))
            continue;
        for (const auto& [player, c] : contestants) {
            if (c.progress.team == team && !c.done && positions.contains(player)) {
                carrier = player;
                break;
            }
        }
    }
}

}  // namespace kovali_gameplay
