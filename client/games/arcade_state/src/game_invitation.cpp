/*
 * Decides whether a round can be joined, words its state, finds the way to a point and keeps the
 * pop-up's flags. Everything timed starts from the age of the mirrored data: remaining_ms() takes
 * it off the phase's time, and available() and status() build on that. Invitation::observe() is
 * meant to be fed every new state, and asks available() before it shows or keeps the pop-up.
 * PuzzleInput::digit() stands apart and depends just on the input mode.
 */
#include "kovali/games/game_invitation.hpp"

#include <cmath>

#include <fmt/format.h>

namespace kovali {

namespace {

using protocol::RoundPhase;

// Milliseconds as whole seconds, rounded up.
std::uint64_t seconds_up(std::uint64_t ms) {
    // 1001 gives 2 and 0 gives 0, so a countdown reads 0 only when nothing is left.
    return ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
}

// Subtraction that stops at 0; unsigned values would otherwise wrap to a huge time.
std::uint64_t less(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// Both ends count. The callers rely on the phase numbers running in the order of a round, with
// Cancelled after Reset.
bool in_phases(std::int32_t phase, std::int32_t first, std::int32_t last) {
    return phase >= first && phase <= last;
}

// The left half of the headline. A known start time takes precedence over the phase's own time.
std::string timing(const ArcadeState& arcade, std::uint64_t age_ms, std::uint64_t remaining,
                   bool closing) {
    const std::int32_t phase = arcade.round.phase;
    if (arcade.round.starts_in_ms) {
        // With `starts_in_ms` 5000 and data 1200 ms old, 3800 ms remain and the text says 4s.
        const std::uint64_t starts = seconds_up(less(*arcade.round.starts_in_ms, age_ms));
        if (starts > 0)
            return fmt::format("STARTS IN {}s", starts);
        return "AWAITING SERVER \u00b7 Confirming start";
    }
    if (phase == RoundPhase::Countdown)
        return fmt::format("STARTS IN {}s", seconds_up(remaining));
    if (phase == RoundPhase::Announced)
        return fmt::format("ANNOUNCEMENT {}s \u00b7 Enrollment follows", seconds_up(remaining));
    if (closing)
        return "Start countdown follows";
    return fmt::format("JOINING CLOSES IN {}s \u00b7 Start countdown follows",
                       seconds_up(remaining));
}

// The right half of the headline, first match wins: the player's own enrolment or open request
// comes before a full venue, and that before closed joining.
std::string_view state_part(const ArcadeState& arcade, bool closing) {
    if (arcade.joined)
        return "ENROLLED";
    if (arcade.pending && arcade.pending->kind == 1)
        return "REQUESTING JOIN \u00b7 Awaiting server confirmation";
    if (arcade.venue && arcade.venue->joined_players >= arcade.venue->capacity)
        return "FULL \u00b7 Spectators welcome";
    if (arcade.round.phase == RoundPhase::Countdown || closing)
        return "JOINING CLOSED";
    if (arcade.round.phase == RoundPhase::Announced)
        return "ANNOUNCED \u00b7 Early joining open";
    return "JOINING OPEN";
}

}  // namespace

namespace game_invitation {

// The mirror holds the time as it was when observed, so the data's age is taken off here on each
// call.
std::uint64_t remaining_ms(const ArcadeState& arcade, double now) {
    return less(arcade.round.phase_remaining_ms, whole_ms(arcade.age(now)));
}

// Every condition must hold at once: fresh data, not yet enrolled, a joinable phase with time
// left, and a matching venue with a free place.
bool available(const ArcadeState& arcade, bool world_ready, double now) {
    if (!world_ready || arcade.age(now) > stale_after_s || arcade.joined)
        return false;
    const protocol::RoundState& round = arcade.round;
    if (round.round_id.empty() ||
        !in_phases(round.phase, RoundPhase::Announced, RoundPhase::Enrollment))
        return false;
    const std::uint64_t remaining = remaining_ms(arcade, now);
    // The closing margin applies to Enrollment alone: with 1500 ms left an Announced round can
    // still be joined, one in Enrollment cannot.
    if (remaining == 0 || (round.phase == RoundPhase::Enrollment && remaining < closing_ms))
        return false;
    if (round.starts_in_ms && whole_ms(arcade.age(now)) >= *round.starts_in_ms)
        return false;
    const std::optional<protocol::ArcadeVenue>& venue = arcade.venue;
    // The venue is observed separately from the round, so it counts only when it names the same
    // game.
    if (!venue || !venue->enabled || venue->game_id != round.game_id || !venue->start)
        return false;
    return venue->joined_players < venue->capacity;
}

// Tests run from the least to the most detailed knowledge: connection, age of the data, phase,
// then time left.
std::string status(const ArcadeState& arcade, bool world_ready, double now) {
    if (!world_ready)
        return "DISCONNECTED \u00b7 Guidance paused";
    if (arcade.age(now) > stale_after_s)
        return "AWAITING SERVER \u00b7 Timing paused";
    const std::int32_t phase = arcade.round.phase;
    // Idle and unknown phases end here, so the checks below deal with Announced to Cancelled.
    if (!in_phases(phase, RoundPhase::Announced, RoundPhase::Cancelled))
        return "NEXT EVENT \u00b7 Awaiting announcement";
    if (phase == RoundPhase::Active)
        return arcade.joined ? "LIVE \u00b7 You are enrolled"
                             : "LIVE \u00b7 Joining closed \u00b7 Spectators welcome";
    if (in_phases(phase, RoundPhase::Resolution, RoundPhase::Reset))
        return "ROUND COMPLETE";
    if (phase == RoundPhase::Cancelled)
        return "ROUND CANCELLED";
    const std::uint64_t remaining = remaining_ms(arcade, now);
    // The phase has run out by the local clock but the server has not named the next one; no
    // countdown of 0s is shown.
    if (remaining == 0)
        return "AWAITING SERVER \u00b7 Confirming the next phase";
    const bool closing = phase == RoundPhase::Enrollment && remaining < closing_ms;
    return fmt::format("{}  |  {}", timing(arcade, whole_ms(arcade.age(now)), remaining, closing),
                       state_part(arcade, closing));
}

// Works on the ground plane of x and z. Looking along -z from the origin to (10, 0, 0) gives
// distance 10 and atan2(1, 0), a bearing of pi/2.
std::optional<Waypoint> waypoint(glm::vec3 from, glm::vec3 to, glm::vec3 forward) {
    for (float v : {from.x, from.y, from.z, to.x, to.y, to.z, forward.x, forward.y, forward.z})
        if (!std::isfinite(v))
            return std::nullopt;
    const float ahead = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // Besides zero this refuses lengths so tiny that their reciprocal overflows, for which no
    // direction can be worked out.
    if (!(ahead > 0.0F) || !std::isfinite(1.0F / ahead))
        return std::nullopt;
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Under a millimetre there is no direction to speak of, and dividing by the distance could
    // give NaN.
    if (distance < 0.001F)
        return Waypoint{distance, 0.0F};
    const float ux = dx / distance;
    const float uz = dz / distance;
    const float gx = forward.x / ahead;
    const float gz = forward.z / ahead;
    // Cross product over dot product of the two unit vectors: the sign tells the side, and atan2
    // covers the full turn.
    return Waypoint{distance, std::atan2(uz * gx - ux * gz, ux * gx + uz * gz)};
}

}  // namespace game_invitation

// Brings the flags in line with the round. Accepting the pop-up and sending the join are recorded
// elsewhere; here those flags are just cleared.
void Invitation::observe(const ArcadeState& arcade, bool world_ready, double now) {
    // Guidance stops with the connection, but `offered` stays, so the same round does not pop up
    // again after it returns.
    if (!world_ready) {
        visible = false;
        tracking = false;
        return;
    }
    // A new round id clears all flags, `join_sent` included, which allows one new offer.
    if (arcade.round.round_id != round_id) {
        reset();
        round_id = arcade.round.round_id;
    }
    const std::int32_t phase = arcade.round.phase;
    if (!in_phases(phase, RoundPhase::Announced, RoundPhase::Active)) {
        visible = false;
        // Tracking outlives the game through its results or cancellation and ends once the phase
        // leaves that range, for example at Idle.
        if (!in_phases(phase, RoundPhase::Announced, RoundPhase::Cancelled))
            tracking = false;
        return;
    }
    // Closes the pop-up but leaves `tracking`, so a player on the way keeps the guidance.
    if (!game_invitation::available(arcade, true, now)) {
        visible = false;
        return;
    }
    // `visible` is raised once per round; after any closing, `offered` keeps it down until the
    // round changes.
    if (!offered && !tracking) {
        visible = true;
        offered = true;
    }
}

// Returns the digits to send at once, or nothing. Values outside 1 to 4 are dropped in every mode.
std::optional<std::vector<std::uint32_t>> PuzzleInput::digit(InputMode mode, std::uint32_t value) {
    if (value < 1 || value > 4)
        return std::nullopt;
    switch (mode.type) {
        case InputMode::Type::none:
            return std::nullopt;
        case InputMode::Type::code:
            // Digits past the code's length are ignored: in a game of 4 symbols a fifth key press
            // changes nothing.
            if (digits.size() < std::min<std::size_t>(mode.length, max_digits))
                digits.push_back(value);
            return std::nullopt;
        case InputMode::Type::press:
            if (value == 1)
                return std::vector<std::uint32_t>{1};
            return std::nullopt;
        case InputMode::Type::step:
            return std::vector<std::uint32_t>{value};
    }
    return std::nullopt;
}

}  // namespace kovali
