/*
 * Turns what the client sees of a round each frame into speech. One state machine returns a single
 * action, to speak, stop or do nothing, and the other a list of short cues. Both keep flags from
 * call to call and compare them with the new input, so each must be fed every frame and in order.
 * A new round id resets the flags, and input without a round drops the tracked round.
 */
#include "kovali/shows/narration_state.hpp"

#include <algorithm>

#include "kovali/gameplay/kind.hpp"

namespace kovali::narration_state {

namespace {

bool known_game(std::string_view game_id) {
    return kovali_gameplay::Kind::from_id(game_id).has_value();
}

}  // namespace

NarrationAction NarrationState::observe(bool world_ready, bool joined, std::string_view round,
                                        std::string_view game, std::int32_t phase,
                                        std::uint64_t elapsed_ms) {
    // Losing a tracked round yields one Stop, then Idle. The heard list is kept, so coming back to
    // the same round does not repeat its narration.
    if (!world_ready || round.empty() || round.size() > max_round_id_bytes || !known_game(game)) {
        const bool tracked = !round_id.empty();
        round_id.clear();
        game_id.clear();
        stop_sent = false;
        was_joined = false;
        return tracked ? NarrationAction{Stop{}} : NarrationAction{Idle{}};
    }
    bool changed = false;
    if (round != round_id || game != game_id) {
        changed = !round_id.empty();
        round_id = round;
        game_id = game;
        stop_sent = false;
        heard_this_round = std::ranges::any_of(
            heard, [&](const auto& pair) { return pair.first == round && pair.second == game; });
    }
    // Only the step from joined to not joined counts, so leaving stops speech once.
    const bool fell = was_joined && !joined;
    was_joined = joined;

    if (phase == phase_idle || phase >= phase_resolution) {
        if (stop_sent)
            return Idle{};
        stop_sent = true;
        return Stop{};
    }
    const auto quiet = [&]() -> NarrationAction {
        if (changed || fell)
            return Stop{};
        return Idle{};
    };
    // The window is the whole countdown plus the first 2000 ms of play: 2000 still speaks, while
    // 2001 marks the round as heard.
    const bool due = joined && !heard_this_round &&
                     (phase == phase_countdown || (phase == phase_active && elapsed_ms <= 2000));
    if (!due) {
        if (phase == phase_active && elapsed_ms > 2000)
            heard_this_round = true;
        return quiet();
    }
    // Marked before the mute check, so unmuting later in the round does not start the narration.
    heard_this_round = true;
    heard.emplace_back(round_id, game_id);
    while (heard.size() > heard_capacity)
        heard.pop_front();
    if (muted)
        return quiet();
    return Speak{game_id};
}

std::optional<std::string> NarrationState::replay() const {
    if (muted || game_id.empty())
        return std::nullopt;
    return game_id;
}

std::vector<Cue> AnnouncerState::observe(const AnnouncerInput& input) {
    std::vector<Cue> cues;
    if (!input.active || input.round_id.empty()) {
        *this = AnnouncerState{};
        return cues;
    }
    const std::int32_t phase = input.phase;
    // Bad input is skipped without touching the state, unlike the reset above.
    if (input.round_id.size() > max_round_id_bytes || phase < 1 || phase > 7)
        return cues;

    std::int32_t previous = 0;
    // A round first seen midway starts with its past cues marked done, so they are not played
    // late. The count starts at 6, one above the highest spoken number.
    if (input.round_id != round_id) {
        round_id = input.round_id;
        saw_active = false;
        eliminated_done = false;
        ten_seconds_done = false;
        lowest_count = 6;
        attention_done = phase >= phase_countdown;
        begin_done = phase > phase_countdown;
        ended_done = phase >= phase_resolution;
        result_done = phase >= 7;
        highest_phase = phase;
        previous = phase;
        if (phase == 1 || phase == 2) {
            cues.push_back({Cue::Tag::Attention});
            attention_done = true;
        }
    } else {
        // The highest phase before this call tells a real transition from a late join.
        previous = highest_phase;
        highest_phase = std::max(highest_phase, phase);
        if (!attention_done) {
            cues.push_back({Cue::Tag::Attention});
            attention_done = true;
        }
    }
    // The attention cue is also for those who have not joined; the cues below are not.
    if (!input.joined)
        return cues;

    if (phase == 5 || phase == 6) {
        if (!ended_done) {
            ended_done = true;
            if (previous > 2)
                cues.push_back({Cue::Tag::Ended});
        }
        // Zero means no result yet, so the check repeats on later calls.
        if (!result_done && input.announcement != 0) {
            result_done = true;
            cues.push_back({input.announcement == 1 ? Cue::Tag::Winner : Cue::Tag::NoWinner});
        }
    } else if (phase == phase_countdown) {
        // Clamped before narrowing to a byte: 300 becomes 6 and stays silent. After 3 is spoken,
        // another 3 or a 4 is ignored.
        const std::uint64_t v = std::min<std::uint64_t>(input.seconds_left, 6);
        if (v >= 1 && v <= 5 && lowest_count > v) {
            lowest_count = static_cast<std::uint8_t>(v);
            cues.push_back(Cue::count(lowest_count));
        }
    } else if (phase == phase_active) {
        if (!begin_done) {
            begin_done = true;
            if (previous == phase_countdown)
                cues.push_back({Cue::Tag::Begin});
        }
        if (input.status) {
            // Elimination is announced only to someone seen active in this round.
            if (*input.status == status_active)
                saw_active = true;
            else if (*input.status == status_eliminated && saw_active && !eliminated_done) {
                eliminated_done = true;
                cues.push_back({Cue::Tag::Eliminated});
            }
        }
        // A range rather than exactly 10, so a skipped update does not lose the cue.
        if (!ten_seconds_done && input.seconds_left >= 8 && input.seconds_left <= 10) {
            ten_seconds_done = true;
            cues.push_back({Cue::Tag::TenSeconds});
        }
    }
    return cues;
}

}  // namespace kovali::narration_state
