/*
 * Turns the mirrored round and the local player's situation into the finished strings of the games
 * screens. compose() works out the data's age once, calls one helper per text and gathers the
 * answers in Texts; slots() then lays them out by slot number. The helpers are mostly ladders of
 * early returns, so the order of their tests is the priority of the messages. Nothing is kept
 * between calls. Texts that depend on the game view fall back to the round or the venue when there
 * is none.
 */
#include "kovali/games/games_texts.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "kovali/gameplay/kind.hpp"
#include "kovali/text/chars.hpp"
#include "texts.hpp"

namespace kovali::games_texts {

namespace {

using protocol::RoundPhase;

constexpr Colour blue{0.35F, 0.85F, 1.0F, 1.0F};
constexpr Colour amber{1.0F, 0.8F, 0.4F, 1.0F};
constexpr Colour gold{1.0F, 0.84F, 0.36F, 1.0F};
constexpr Colour green{0.35F, 1.0F, 0.65F, 1.0F};
constexpr Colour red{1.0F, 0.3F, 0.4F, 1.0F};

// Stage texts must be shorter than this, so 90 characters still fit the headline.
constexpr std::size_t objective_limit = 91;

struct Headline {
    std::string text;
    Colour colour;
};

// Serves both the headline outside play and the phase label. Idle and unknown phases get the
// default.
std::string_view phase_word(std::int32_t phase) {
    switch (phase) {
        case RoundPhase::Announced:
            return "ANNOUNCED";
        case RoundPhase::Enrollment:
            return "JOINING OPEN";
        case RoundPhase::Countdown:
            return "GET READY";
        case RoundPhase::Active:
            return "LIVE";
        case RoundPhase::Resolution:
            return "VERIFYING";
        case RoundPhase::Results:
            return "RESULTS";
        case RoundPhase::Reset:
            return "ROUND COMPLETE";
        case RoundPhase::Cancelled:
            return "CANCELLED";
        default:
            return "NEXT EVENT";
    }
}

// A headline for arena games whose stage text cannot serve as one. Games not in the table get the
// general line at the end.
std::string_view fixed_objective(std::string_view game) {
    struct Row {
        std::string_view game, objective;
    };
    // The size must match the number of rows: a larger one would leave blank rows, and a blank row
    // would match an empty game id.
    static constexpr std::array<Row, 19> rows{{
        {"neon_tag", "CHASE AND TAG"},
        {"sky_rings", "JUMP THROUGH THE RINGS"},
        {"neon_maze", "FIND THE EXIT"},
        {"hot_potato", "PASS THE CHARGE"},
        {"rising_tide", "REACH THE SUMMIT"},
        {"laser_alley", "CLEAR THE LASERS"},
        {"skyline_obby", "REACH THE SUMMIT"},
        {"rooftop_rush", "RACE THE ROOFTOPS"},
        {"hidden_relic", "FIND THE GLOWING RELIC"},
        {"lantern_hunt", "COLLECT SIX LANTERNS"},
        {"neon_sweeper", "JUMP THE SWEEPER"},
        {"king_of_roof", "CONTROL THE ROOF"},
        {"beacon_chase", "REACH THE BEACON"},
        {"button_mayhem", "BUTTON READY"},
        {"meteor_shower", "DODGE THE IMPACTS"},
        {"red_light_run", "WATCH THE SIGNAL"},
        {"glass_crossing", "CHOOSE YOUR NEXT TILE"},
        {"vanishing_steps", "KEEP CLIMBING"},
        {"crystal_courier", "PICK UP AND DELIVER"},
    }};
    for (const Row& row : rows)
        if (row.game == game)
            return row.objective;
    return "FOLLOW THE GOLD GOAL";
}

// Two spaces between digits, so 3, 1, 4 becomes "3  1  4"; an empty list gives an empty string.
std::string joined_digits(std::span<const std::uint32_t> digits) {
    return fmt::format("{}", fmt::join(digits, "  "));
}

// Picks the line and its colour. The player's own end of the game comes first, then the phase,
// then the signal or objective of a live game.
Headline headline(const Inputs& in, double stale) {
    const ArcadeState& arcade = in.arcade;
    const protocol::RoundState& round = arcade.round;
    // Someone who is out or has finished sees that even when the data is old, because this comes
    // before the staleness tests.
    if (round.phase == RoundPhase::Active && arcade.joined) {
        if (const protocol::RoundParticipant* self = arcade.participant()) {
            if (self->status == protocol::ParticipantStatus::Eliminated)
                return {"ELIMINATED", {1.0F, 0.35F, 0.45F, 1.0F}};
            if (self->status == protocol::ParticipantStatus::Finished)
                return {"FINISH RECORDED", green};
        }
    }
    if (round.phase != RoundPhase::Active)
        return {std::string(phase_word(round.phase)), blue};
    if (round.game_id == "neon_signal") {
        // An order to move or freeze must not outlive its signal. With 400 ms left on it, the text
        // turns to waiting once the data is 0.4 s old, well before the general 0.75 s limit.
        if (stale > 0.75 || stale * 1000.0 >= static_cast<double>(round.signal_remaining_ms))
            return {"AWAITING SERVER", amber};
        if (round.signal == protocol::SignalKind::Freeze)
            return {"RED | FREEZE", {1.0F, 0.3F, 0.4F, 1.0F}};
        if (round.signal == protocol::SignalKind::Move)
            return {"GREEN | MOVE", {0.3F, 1.0F, 0.65F, 1.0F}};
        // Reached when the signal is neither Move nor Freeze.
        return {"AWAITING SERVER", amber};
    }
    // Stricter than the 1.5 s that pauses the invitation: live play goes by shorter moments.
    if (stale > 0.75)
        return {"AWAITING SERVER", amber};
    // The game is running, but no accepted view says what to do.
    if (!arcade.view)
        return {"LIVE", blue};
    const kovali_gameplay::GameView& view = *arcade.view;
    // The line depends on who carries the crown: nobody, the local player or someone else. Without
    // an arena the game is treated like the others below.
    if (round.game_id == "crown_chase" && view.arena) {
        const auto& agents = view.arena->agents;
        const auto carrier = std::ranges::find_if(
            agents, [](const kovali_gameplay::ArenaAgent& agent) { return agent.carrying; });
        if (carrier == agents.end())
            return {"WALK INTO THE GOLD RING", gold};
        if (arcade.local_player && carrier->player_id == *arcade.local_player)
            return {"THE CROWN IS YOURS \u00b7 KEEP MOVING", gold};
        return {"STEAL THE CROWN \u00b7 RUN INTO ITS CARRIER", gold};
    }
    const std::string& stage = view.stage;
    std::string objective;
    if (!view.arena)
        objective = stage;
    else if (stage != view.instructions && text::char_count(stage) < objective_limit)
        objective = stage;
    else
        objective = std::string(fixed_objective(round.game_id));
    // The cue's digits follow either kind of objective, for example "HIT  3".
    if (!view.cue.empty())
        objective += "  " + joined_digits(view.cue);
    // Colour goes by the stage, not by the text chosen above: in red_light_run a stage of 100
    // characters that starts with RED gives WATCH THE SIGNAL in red.
    const bool tap = stage == "TAP" || stage == "HIT";
    Colour colour = blue;
    // Without an arena just the exact stages TAP and HIT change the colour; the RED and GREEN
    // prefixes count in an arena.
    if (!view.arena) {
        if (tap)
            colour = green;
    } else if (stage.starts_with("RED")) {
        colour = red;
    } else if (tap || stage.starts_with("GREEN")) {
        colour = green;
    }
    return {std::move(objective), colour};
}

// Place and enrolment for an enabled venue, otherwise the time to the next announcement.
std::string venue_line(const Inputs& in, std::uint64_t elapsed) {
    const std::optional<protocol::ArcadeVenue>& venue = in.arcade.venue;
    if (venue && venue->enabled && venue->start) {
        const protocol::RoundZone& start = *venue->start;
        std::string distance;
        if (in.position) {
            // Horizontal distance only, and left out when the player's position is unknown.
            const double dx = static_cast<double>(in.position->x) - start.center_x;
            const double dz = static_cast<double>(in.position->z) - start.center_z;
            distance = fmt::format("  |  {:.0f}m away", std::sqrt(dx * dx + dz * dz));
        }
        return fmt::format("CITY VENUE  |  X {:.0f} / Z {:.0f}{}  |  {}/{} joined", start.center_x,
                           start.center_z, distance, venue->joined_players, venue->capacity);
    }
    // `elapsed` is taken off so the seconds run down between updates; without a venue it says 0s.
    const std::uint64_t next = venue ? ceil_seconds(venue->next_event_in_ms, elapsed) : 0;
    return fmt::format("Next announcement in {}s", next);
}

// The server's instructions win over the built-in ones for the game; the general text is for when
// no known game is set.
std::string description(const ArcadeState& arcade) {
    if (arcade.view && !arcade.view->instructions.empty())
        return arcade.view->instructions;
    if (const auto kind = kovali_gameplay::Kind::from_id(arcade.round.game_id))
        return std::string(kind->spec().instructions);
    return "City games appear around town at random times. Accept the guide to request "
           "enrollment on arrival on foot, or press JOIN / J at the venue. Spectators are "
           "welcome.";
}

// Covers Enrolled to Eliminated; every other status reads as spectating.
std::string_view status_word(std::int32_t status) {
    switch (status) {
        case protocol::ParticipantStatus::Enrolled:
            return "Enrolled";
        case protocol::ParticipantStatus::Active:
            return "Playing";
        case protocol::ParticipantStatus::Finished:
            return "Finished";
        case protocol::ParticipantStatus::Eliminated:
            return "Eliminated";
        default:
            return "Spectating";
    }
}

bool is_local(const ArcadeState& arcade, std::uint32_t id) {
    return arcade.local_player && *arcade.local_player == id;
}

// Lists at most five. With a game view they are ranked by score; without one they come in the
// round's own order with their status instead of points.
std::string contestants(const Inputs& in) {
    const ArcadeState& arcade = in.arcade;
    std::string out = "CONTESTANTS\n";
    constexpr std::size_t shown = 5;
    if (!arcade.view) {
        const auto& all = arcade.round.participants;
        for (std::size_t i = 0; i < std::min(shown, all.size()); ++i)
            out += fmt::format("Resident {}{}  |  {}\n", all[i].player_id,
                               is_local(arcade, all[i].player_id) ? " [YOU]" : "",
                               status_word(all[i].status));
    } else {
        // Pointers are sorted instead of entries, so the view stays untouched and no progress is
        // copied.
        std::vector<const kovali_gameplay::Progress*> order;
        order.reserve(arcade.view->players.size());
        for (const kovali_gameplay::Progress& entry : arcade.view->players)
            order.push_back(&entry);
        // Higher score first, then the further step, then the lower id. As ids are unique in an
        // accepted view, no two entries tie, and equal players do not swap rows between frames.
        const auto ahead = [](const kovali_gameplay::Progress* a,
                              const kovali_gameplay::Progress* b) {
            if (a->score != b->score)
                return a->score > b->score;
            if (a->step != b->step)
                return a->step > b->step;
            return a->player_id < b->player_id;
        };
        const std::size_t n = std::min(shown, order.size());
        // Puts only the first `n` in order, which is all that is printed.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n),
                          order.end(), ahead);
        for (std::size_t i = 0; i < n; ++i) {
            const kovali_gameplay::Progress& entry = *order[i];
            // Names are known just for players in view; the others appear by number.
            const auto named = std::ranges::find(in.names, entry.player_id, &PlayerName::id);
            const std::string name = named != in.names.end()
                                         ? arcade_texts::first_chars(named->name, 22)
                                         : fmt::format("Resident {}", entry.player_id);
            out += fmt::format("{}  {}{}   |   {} pts   |   {} / {}\n", i + 1, name,
                               is_local(arcade, entry.player_id) ? "  [YOU]" : "", entry.score,
                               entry.step, entry.target);
        }
    }
    // Looks at the round's participants, not at the rows printed above.
    if (arcade.round.participants.empty())
        out += "Be the first to join the next event.";
    return out;
}

// Tells which keys matter now and is empty when input_mode() takes no input.
std::string code_line(const Inputs& in) {
    const InputMode mode = in.arcade.input_mode();
    switch (mode.type) {
        case InputMode::Type::none:
            return {};
        case InputMode::Type::code:
            // With 3 and 1 typed in code_breaker this gives "CODE BREAKER  |  2 / 4 symbols" and
            // "3  1" on the next line.
            return fmt::format(
                "{}  |  {} / {} symbols\n{}",
                in.arcade.round.game_id == "memory_circuit" ? "MEMORY CIRCUIT" : "CODE BREAKER",
                in.puzzle.digits.size(), mode.length, joined_digits(in.puzzle.digits));
        case InputMode::Type::press:
            return "Press 1 to interact during the right window or at your objective.";
        case InputMode::Type::step:
            return "Press the shown key 1\u20134 during HIT. Timing is checked by the server.";
    }
    return {};
}

// Begins with a line break because slots() appends it directly to the code line.
std::string code_details(const ArcadeState& arcade) {
    const kovali_gameplay::Progress* self = arcade.progress();
    if (!self)
        return {};
    // This game returns here in any case, so its digits to remember are never listed in these
    // details.
    if (arcade.round.game_id == "code_breaker")
        return fmt::format("\nExact {}  |  Misplaced {}  |  Guesses {} / 8", self->exact,
                           self->misplaced, self->attempts);
    if (self->remember.empty())
        return {};
    return "\nMemorise: " + joined_digits(self->remember);
}

// From the most to the least specific: the arena's own line, the player's hint, a general line for
// the enrolled, then the venue's announcement.
std::string objective(const Inputs& in) {
    if (in.objective_guidance)
        return *in.objective_guidance;
    const ArcadeState& arcade = in.arcade;
    if (const kovali_gameplay::Progress* self = arcade.progress()) {
        // An empty hint is returned as it is; the lines below are for when the player has no entry
        // in the view.
        if (self->remember.empty())
            return self->hint;
        return self->hint + "  |  Remember: " + joined_digits(self->remember);
    }
    if (arcade.joined)
        return "Stay on the marked course. P | Game details";
    if (!arcade.venue)
        return {};
    return arcade_texts::first_chars(arcade.venue->announcement, 120);
}

// After a result it describes that result, before one just the balance. observe() clears the
// result with the round, which brings the plain line back.
std::string wallet(const ArcadeState& arcade) {
    if (!arcade.last_result) {
        if (arcade.wallet)
            return fmt::format("WALLET  |  {} credits", *arcade.wallet);
        return "Wallet updates after a server confirmation.";
    }
    const protocol::RoundResult& result = *arcade.last_result;
    std::string out = "SERVER VERIFIED  |  ";
    out += result.outcome == protocol::RoundOutcome::Finished ? "Finished" : "Round result";
    // A reward counts as paid once it has a transaction id; until then it is called pending.
    if (result.economy_reward && !result.economy_reward->transaction_id.empty())
        out += fmt::format("  |  +{} credits", result.economy_reward->net_amount);
    else
        out += "  |  Reward pending";
    if (arcade.wallet)
        out += fmt::format("  |  Wallet {}", *arcade.wallet);
    return out;
}

bool at_venue(const ArcadeState& arcade, std::optional<glm::vec3> position) {
    return in_start_box(arcade, position);
}

// Kind 1 is the join request, as in begin(); leaving or sending input does not count.
bool join_pending(const ArcadeState& arcade) {
    return arcade.pending && arcade.pending->kind == 1;
}

// The next thing the player should do. The round's end comes first, then enrolment, an open
// request, and last how the player is getting to the venue.
std::string guidance(const Inputs& in) {
    const ArcadeState& arcade = in.arcade;
    const std::int32_t phase = arcade.round.phase;
    // Relies on Resolution, Results and Reset being numbered in a row.
    if (phase >= RoundPhase::Resolution && phase <= RoundPhase::Reset)
        return "ROUND COMPLETE\nP | Results \u00b7 City controls resume after reset";
    if (phase == RoundPhase::Cancelled)
        return "ROUND CANCELLED\nP | Game details";
    if (arcade.joined) {
        if (phase != RoundPhase::Active)
            return "Enrolled \u00b7 Stay near the start\nP | Game details";
        // The controls are explained for an arena course only.
        if (!arcade.view || !arcade.view->arena)
            return "LIVE \u00b7 Follow your game objectives\nP | Game details";
        return "EVENT COURSE \u00b7 WASD move \u00b7 SPACE jump\nFollow the gold objective marker";
    }
    if (join_pending(arcade))
        return "REQUESTING JOIN\nAwaiting server confirmation";
    if (!in.position)
        return "Waiting for your city position...";
    // Tested before `on_foot`, so a flying player is told to land whatever that flag says.
    if (in.flying)
        return "Land before joining\nThe guide waits until you are on foot";
    // On foot but outside the start zone: the distance is shown if the screens could supply a
    // waypoint.
    if (in.on_foot && !at_venue(arcade, in.position)) {
        if (in.waypoint)
            return fmt::format("{:.0f} m to the venue\nFollow the cyan beacon",
                               in.waypoint->distance);
        return "Waiting for your city position\u2026";
    }
    if (in.on_foot) {
        // At the venue the wording depends on whether joining is possible and whether the guidance
        // has already sent its request.
        if (game_invitation::available(arcade, in.world_ready, in.now))
            return in.invitation.join_sent ? "NOT ENROLLED\nRETRY JOIN \u00b7 J"
                                           : "VENUE REACHED\nRequesting enrollment on foot";
        return "VENUE REACHED\nEnrollment unavailable \u00b7 P | Details";
    }
    // Left over are players who neither fly nor walk, taken here to be in a vehicle.
    return "Exit vehicle with V before joining\nThe guide waits until you are on foot";
}

// How the enrolment stands, from confirmed through requested to not yet asked.
std::string enrollment(const Inputs& in) {
    const ArcadeState& arcade = in.arcade;
    if (arcade.joined)
        return in.objective_guidance
                   ? *in.objective_guidance
                   : "ENROLLED \u00b7 Your place was confirmed by the server. P | Game details";
    if (join_pending(arcade))
        return "Request sent. Waiting for server confirmation; no place reserved.";
    // The join went out, is no longer pending and did not enrol the player, so it was refused or
    // went unanswered; the status gives the reason.
    if (in.invitation.join_sent)
        return "NOT ENROLLED \u00b7 " + arcade_texts::first_chars(arcade.status, 160);
    if (!arcade.status.empty())
        return arcade_texts::first_chars(arcade.status, 160);
    return "Join on arrival accepted. Walk to the venue; your place needs server confirmation.";
}

// An open request hides the other labels; after it the guidance's earlier attempt turns the label
// into a retry.
std::string join_label(const Inputs& in) {
    if (join_pending(in.arcade))
        return "REQUESTING...";
    return in.invitation.join_sent ? "RETRY JOIN \u00b7 J" : "JOIN NOW \u00b7 J";
}

std::string join_hint(const Inputs& in) {
    if (!in.world_ready)
        return "Connecting to the city...";
    // The whole status, where enrollment() cuts the same text to 160 characters.
    if (!in.arcade.status.empty())
        return in.arcade.status;
    if (at_venue(in.arcade, in.position) || in.arcade.joined)
        return "JOIN / J requests enrollment. Watching never enrolls you.";
    return "Accept GUIDE & JOIN ON ARRIVAL, or enter the venue on foot and press JOIN / J.";
}

}  // namespace

// (2500, 600) leaves 1900 ms and gives 2. Once the time has passed it gives 0, as the subtraction
// never wraps.
std::uint64_t ceil_seconds(std::uint64_t ms, std::uint64_t elapsed_ms) {
    const std::uint64_t left = ms > elapsed_ms ? ms - elapsed_ms : 0;
    return left / 1000 + (left % 1000 != 0 ? 1 : 0);
}

// False without an enabled venue, a start or a position. A start centred on x 10 with half size 4
// reaches from 4 to 16. A NaN coordinate fails its comparison and counts as outside.
bool in_start_box(const ArcadeState& arcade, std::optional<glm::vec3> position) {
    const std::optional<protocol::ArcadeVenue>& venue = arcade.venue;
    if (!venue || !venue->enabled || !venue->start || !position)
        return false;
    const protocol::RoundZone& start = *venue->start;
    // The sides are inclusive, the height limit is not: exactly 6 m above the centre is outside.
    return std::fabs(position->x - start.center_x) <= start.half_x + 2.0F &&
           std::fabs(position->z - start.center_z) <= start.half_z + 2.0F &&
           std::fabs(position->y - start.center_y) < 6.0F;
}

// Builds every text from one age of the data, so all the countdowns in a frame agree with each
// other.
Texts compose(const Inputs& in) {
    const ArcadeState& arcade = in.arcade;
    const double stale = arcade.age(in.now);
    const std::uint64_t elapsed = whole_ms(stale);
    Texts out;
    // An empty title counts as missing, so the view, the venue and the fixed text are tried in
    // turn.
    if (arcade.view && !arcade.view->title.empty())
        out.title = arcade.view->title;
    else if (arcade.venue && !arcade.venue->title.empty())
        out.title = arcade.venue->title;
    else
        out.title = "Next city pop-up";
    Headline head = headline(in, stale);
    out.headline = std::move(head.text);
    out.headline_colour = head.colour;
    // During play the game's own clock counts if there is a view; in other phases, or without one,
    // the time left in the phase does.
    out.seconds_left = arcade.view && arcade.round.phase == RoundPhase::Active
                           ? ceil_seconds(arcade.view->remaining_ms, elapsed)
                           : ceil_seconds(arcade.round.phase_remaining_ms, elapsed);
    out.venue_line = venue_line(in, elapsed);
    out.description = description(arcade);
    out.contestants = contestants(in);
    out.code_line = code_line(in);
    out.code_details = code_details(arcade);
    out.objective = objective(in);
    out.wallet = wallet(arcade);
    out.guidance = guidance(in);
    out.enrollment = enrollment(in);
    out.join_label = join_label(in);
    out.join_hint = join_hint(in);
    out.invitation_status = game_invitation::status(arcade, in.world_ready, in.now);
    out.phase_label = std::string(phase_word(arcade.round.phase));
    return out;
}

// The position in this list is the slot number from 0, so entries must not be reordered or
// dropped: slot 4 is the guidance and slot 16 the wallet. Some texts fill more than one slot, such
// as the invitation status in 1 and 3.
std::array<std::string, slot_count> slots(const Texts& t) {
    return {
        fmt::format("Do you want to join game {}?", t.title),
        t.invitation_status,
        fmt::format("YOUR GAME  /  {}", t.title),
        t.invitation_status,
        t.guidance,
        t.enrollment,
        t.join_label,
        fmt::format("{}  /  {}  |  {}s", t.title, t.phase_label, t.seconds_left),
        t.headline,
        arcade_texts::first_chars(t.objective, 180),
        t.title,
        t.venue_line,
        fmt::format("{}  |  {}s\n{}", t.headline, t.seconds_left, t.description),
        t.join_hint,
        t.code_line + t.code_details,
        t.contestants,
        t.wallet,
    };
}

}  // namespace kovali::games_texts
