#pragma once
// When the rules of a city game round are to be spoken and which announcer lines are due: two
// small machines fed once a frame from the mirrored round. Plain data, no clock and no I/O.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kovali::narration_state {

// Round phases as the protocol numbers them.
inline constexpr std::int32_t phase_idle = 0;
inline constexpr std::int32_t phase_countdown = 3;
inline constexpr std::int32_t phase_active = 4;
inline constexpr std::int32_t phase_resolution = 5;
// Participant statuses this module looks at.
inline constexpr std::int32_t status_active = 1;
inline constexpr std::int32_t status_eliminated = 3;
// Longer round ids are not tracked.
inline constexpr std::size_t max_round_id_bytes = 96;
inline constexpr std::size_t heard_capacity = 32;

struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Stop {
    friend bool operator==(const Stop&, const Stop&) = default;
};
struct Speak {
    std::string game_id;
    friend bool operator==(const Speak&, const Speak&) = default;
};
using NarrationAction = std::variant<Idle, Stop, Speak>;

struct NarrationState {
    std::string round_id;
    std::string game_id;
    std::deque<std::pair<std::string, std::string>> heard;  // (round, game), oldest first
    bool muted = false;
    bool heard_this_round = false;
    bool stop_sent = false;
    bool was_joined = false;

    // `elapsed_ms` is the game view's, or the largest value when no view is mirrored.
    NarrationAction observe(bool world_ready, bool joined, std::string_view round_id,
                            std::string_view game_id, std::int32_t phase, std::uint64_t elapsed_ms);
    // The tracked game, when not muted.
    std::optional<std::string> replay() const;
};

// An announcer line; `number` is the count (1..5) and 0 for the others.
struct Cue {
    enum class Tag : std::uint8_t {
        Attention = 0,
        Count = 1,
        Begin = 2,
        TenSeconds = 3,
        Eliminated = 4,
        Ended = 5,
        Winner = 6,
        NoWinner = 7
    };
    Tag tag = Tag::Attention;
    std::uint8_t number = 0;

    static constexpr Cue count(std::uint8_t n) { return {Tag::Count, n}; }
    friend bool operator==(const Cue&, const Cue&) = default;
};

struct AnnouncerInput {
    std::optional<std::int32_t> status;  // the local player's participant status
    std::string_view round_id;
    std::uint64_t seconds_left = 0;  // in the current phase, rounded up
    std::int32_t phase = 0;
    std::uint32_t announcement = 0;  // 0 none, 1 a winner, else no winner
    bool active = false;             // ready world and a known game
    bool joined = false;
};

struct AnnouncerState {
    std::string round_id;
    std::int32_t highest_phase = 0;
    bool saw_active = false;
    bool attention_done = false;
    bool begin_done = false;
    bool ten_seconds_done = false;
    bool eliminated_done = false;
    bool ended_done = false;
    bool result_done = false;
    std::uint8_t lowest_count = 0;

    // The cues due this frame, in order; usually none.
    std::vector<Cue> observe(const AnnouncerInput& input);
};

}  // namespace kovali::narration_state
