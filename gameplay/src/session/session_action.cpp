/*
 * Judges symbol input for the six games played by pressing symbols instead of only moving. The
 * entry point makes the checks common to all of them and passes the input to one handler per game.
 * A refused input returns an error name and leaves the contestant unchanged; an accepted one
 * updates progress and returns the resulting events. Courier and relay also depend on the player's
 * last known position, and relay shares its leg and carrier across a team.
 */
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

using Answer = std::expected<std::vector<Event>, std::string_view>;

constexpr std::uint64_t kReveal = 6000;
// Last millisecond of the fifth 4 s pulse.
constexpr std::uint64_t kLastPulseMs = 19999;
// Last millisecond of the twelfth 1.8 s beat.
constexpr std::uint64_t kLastBeatMs = 21599;

bool only_one(std::span<const std::uint32_t> symbols) {
    return symbols.size() == 1 && symbols[0] == 1;
}

// Must list the same kinds as the switch in action. A kind added only here would be handled as a
// relay.
bool takes_actions(Kind kind) {
    switch (kind.value()) {
        case Kind::MemoryCircuit:
        case Kind::PulseTiming:
        case Kind::CodeBreaker:
        case Kind::CourierDash:
        case Kind::RhythmSteps:
        case Kind::TeamRelay:
            return true;
        default:
            return false;
    }
}

void mark_answered(Contestant& c, std::uint64_t j) {
    c.answered = j;
    // Shifting a 32-bit value by 32 or more is undefined, so higher indices are left out of the
    // mask.
    if (j < 32)
        c.answered_mask |= 1u << j;
}

}  // namespace

// Input is 1 to 8 symbols, each from 1 to 4. The checks run from general to specific, so a
// finished player hears that before anything about the game's own rules.
Answer Session::action(std::uint32_t player, std::span<const std::uint32_t> symbols) {
    if (symbols.empty() || symbols.size() > 8 ||
        !std::all_of(symbols.begin(), symbols.end(),
                     [](std::uint32_t s) { return s >= 1 && s <= 4; })) {
        return std::unexpected("INVALID_INPUT");
    }
    const auto it = contestants.find(player);
    if (it == contestants.end())
        return std::unexpected("NOT_ENROLLED");
    Contestant& c = it->second;
    if (c.done)
        return std::unexpected("ALREADY_FINISHED");
    if (!takes_actions(kind))
        return std::unexpected("MOVEMENT_GAME");
    switch (kind.value()) {
        case Kind::MemoryCircuit:
            if (elapsed < kReveal)
                return std::unexpected("WAIT_FOR_REVEAL");
            if (symbols.size() != 5)
                return std::unexpected("ENTER_FIVE_SYMBOLS");
            return act_memory(c, symbols);
        case Kind::PulseTiming:
            return act_pulse(c, symbols);
        case Kind::CodeBreaker:
            if (symbols.size() != 4)
                return std::unexpected("ENTER_FOUR_SYMBOLS");
            return act_code(c, symbols);
        case Kind::CourierDash:
            return act_courier(c, symbols);
        case Kind::RhythmSteps:
            return act_rhythm(c, symbols);
        // Only TeamRelay can get here, since takes_actions has refused all other kinds.
        default:
            return act_relay(c, symbols);
    }
}

std::vector<Event> Session::act_memory(Contestant& c, std::span<const std::uint32_t> symbols) {
    Progress& pr = c.progress;
    ++pr.attempts;
    pr.last_answer.assign(symbols.begin(), symbols.end());
    // The four-iterator form compares lengths too, so a shorter input could never match as a
    // prefix.
    if (std::equal(symbols.begin(), symbols.end(), c.sequence.begin(), c.sequence.end())) {
        pr.step = 5;
        return {finish(c, 150)};
    }
    ++pr.misses;
    pr.hint = "Sequence did not match. Try again.";
    // The third wrong answer eliminates.
    if (pr.misses >= 3)
        return {eliminate(c, "MEMORY_MISTAKES")};
    return {};
}

Answer Session::act_pulse(Contestant& c, std::span<const std::uint32_t> symbols) {
    if (!only_one(symbols))
        return std::unexpected("PRESS_ONE");
    // Each 4 s pulse accepts input from 3000 up to, but not including, 3600 ms. At elapsed = 7200,
    // t is 3200 and the pulse index is 1.
    const std::uint64_t t = elapsed % 4000;
    if (elapsed > kLastPulseMs || t < 3000 || t >= 3600)
        return std::unexpected("OUTSIDE_WINDOW");
    const std::uint64_t j = elapsed / 4000;
    // One answer per pulse; without this, repeated presses in one window would fill all three
    // steps.
    if (c.answered == j)
        return std::unexpected("ALREADY_ANSWERED");
    mark_answered(c, j);
    Progress& pr = c.progress;
    ++pr.step;
    pr.score = saturating_add(pr.score, 35);
    if (pr.step >= 3)
        return std::vector<Event>{finish(c, 105)};
    return std::vector<Event>{};
}

std::vector<Event> Session::act_code(Contestant& c, std::span<const std::uint32_t> guess) {
    Progress& pr = c.progress;
    ++pr.attempts;
    pr.last_answer.assign(guess.begin(), guess.end());
    std::uint32_t exact = 0;
    for (std::size_t i = 0; i < guess.size() && i < c.code.size(); ++i) {
        if (guess[i] == c.code[i])
            ++exact;
    }
    std::uint32_t common = 0;
    // Counts symbols shared regardless of place, which includes the exact ones, so the subtraction
    // below cannot go negative. For code 1 2 2 4 and guess 2 2 1 1, common is 3 and exact is 1,
    // leaving 2 misplaced.
    for (std::uint32_t s = 1; s <= 4; ++s) {
        const auto in_guess = std::count(guess.begin(), guess.end(), s);
        const auto in_code = std::count(c.code.begin(), c.code.end(), s);
        common += static_cast<std::uint32_t>(std::min(in_guess, in_code));
    }
    pr.exact = exact;
    pr.misplaced = common - exact;
    pr.hint =
        fmt::format("{} exact / {} misplaced \u00b7 guess {}/8", exact, pr.misplaced, pr.attempts);
    // Tested before the attempt limit, so a correct eighth guess still wins. The score runs from
    // 190 on the first guess down to 120 on the eighth.
    if (exact == 4) {
        pr.step = 4;
        return {finish(c, 200 - 10 * static_cast<std::int64_t>(pr.attempts))};
    }
    if (pr.attempts >= 8)
        return {eliminate(c, "CODE_ATTEMPTS_EXHAUSTED")};
    return {};
}

Answer Session::act_courier(Contestant& c, std::span<const std::uint32_t> symbols) {
    if (!only_one(symbols))
        return std::unexpected("INVALID_INPUT");
    Progress& pr = c.progress;
    // The step doubles as the index of the next target, so targets must be visited in order.
    const std::uint32_t s = pr.step;
    const std::vector<Target> list = targets();
    if (s >= list.size())
        return std::unexpected("ALREADY_FINISHED");
    const auto p = positions.find(pr.player_id);
    // A player with no known position is treated as being away from the target.
    if (p == positions.end() || !near(p->second, list[s]))
        return std::unexpected("MOVE_TO_TARGET");
    pr.step = s + 1;
    pr.score = saturating_add(pr.score, 25);
    if (pr.step >= list.size())
        return std::vector<Event>{finish(c, 100)};
    return std::vector<Event>{};
}

Answer Session::act_rhythm(Contestant& c, std::span<const std::uint32_t> symbols) {
    // Each 1.8 s beat accepts input from 600 up to, but not including, 1400 ms.
    const std::uint64_t t = elapsed % 1800;
    if (elapsed > kLastBeatMs || t < 600 || t >= 1400)
        return std::unexpected("OUTSIDE_WINDOW");
    const std::uint64_t j = elapsed / 1800;
    if (c.answered == j)
        return std::unexpected("ALREADY_ANSWERED");
    // Marked before judging, so a wrong press uses up the beat and cannot be corrected.
    mark_answered(c, j);
    Progress& pr = c.progress;
    // Derived from seed and beat index alone, so all players are asked for the same symbol.
    const auto beat = static_cast<std::uint32_t>(mix(seed ^ j) & 3) + 1;
    if (symbols.size() == 1 && symbols[0] == beat) {
        ++pr.step;
        pr.score = saturating_add(pr.score, 15);
        // Eight hits are needed out of twelve beats. Four misses still leave enough beats, and the
        // fifth eliminates.
        if (pr.step >= 8)
            return std::vector<Event>{finish(c, 120)};
        return std::vector<Event>{};
    }
    ++pr.misses;
    if (pr.misses >= 5)
        return std::vector<Event>{eliminate(c, "MISSED_RHYTHM")};
    return std::vector<Event>{};
}

Answer Session::act_relay(Contestant& c, std::span<const std::uint32_t> symbols) {
    if (!only_one(symbols))
        return std::unexpected("INVALID_INPUT");
    const std::uint32_t me = c.progress.player_id;
    const std::uint32_t team = c.progress.team;
    const auto carrier = carriers.find(team);
    // Only the team's current carrier may act; the baton passes on further down.
    if (carrier == carriers.end() || carrier->second != me)
        return std::unexpected("NOT_CARRIER");
    const auto leg = legs.find(team);
    std::uint32_t l = leg == legs.end() ? 0 : leg->second;
    const std::vector<Target> list = targets();
    if (l >= list.size())
        return std::unexpected("ALREADY_FINISHED");
    const auto p = positions.find(me);
    if (p == positions.end() || !near(p->second, list[l]))
        return std::unexpected("MOVE_TO_TARGET");
    ++c.progress.attempts;
    ++l;
    legs[team] = l;
    c.progress.step = l;
    // The contestants map is ordered by id, so the members come out ascending.
    std::vector<std::uint32_t> members;
    for (const auto& [player, other] : contestants) {
        if (other.progress.team != team)
            continue;
        // The acting player is always included, so the search for me below succeeds. Teammates who
        // are done or have no known position are left out and cannot receive the baton.
        if (player == me || (!other.done && positions.contains(player)))
            members.push_back(player);
    }
    std::vector<Event> events;
    if (l >= list.size()) {
        events.push_back(finish(c, 120));
        for (std::uint32_t player : members) {
            if (player == me)
                continue;
            Contestant& other = contestants.at(player);
            // Attempts count completed legs here, so teammates who carried at least once finish
            // with the same score and the others are eliminated.
            if (other.progress.attempts > 0) {
                events.push_back(finish(other, 120));
            } else {
                events.push_back(eliminate(other, "NO_RELAY_CONTRIBUTION"));
            }
        }
        return events;
    }
    const auto at = std::find(members.begin(), members.end(), me);
    // Passes to the next higher id and wraps to the lowest. A player alone in the list keeps the
    // baton.
    const auto next = std::next(at) == members.end() ? members.begin() : std::next(at);
    carriers[team] = *next;
    // The leg belongs to the team, so every teammate's step follows it, including those who are
    // away.
    for (auto& [player, other] : contestants) {
        if (other.progress.team == team && player != me)
            other.progress.step = l;
    }
    return events;
}

}  // namespace kovali_gameplay
