#pragma once
// How the devserver's city games run: the round schedule, the kind tests ask for, its seed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "kovali/gameplay/rules_voice.hpp"

namespace devserver {

// The length of each phase of a round, in milliseconds of session time.
struct GamesSchedule {
    std::uint64_t idle_ms = 20000;  // between a round's end and the next announcement
    std::uint64_t announced_ms = 15000;
    std::uint64_t enrollment_ms = 30000;
    std::uint64_t countdown_ms = 18000;
    std::uint64_t resolution_ms = 1500;
    std::uint64_t results_ms = 10000;
    std::uint64_t reset_ms = 2000;

    // The short schedule of the test runs; joining stays open long enough for a game that draws
    // a frame every few seconds to show its panel and send the join.
    static GamesSchedule fast() { return {3000, 4000, 40000, 8000, 1000, 6000, 1500}; }
};

struct GamesOptions {
    // A catalogue id: its round starts as soon as the player is in the world (its first input
    // has arrived), with the player
    // enrolled and bots in the other places; the rounds after it follow the schedule.
    std::optional<std::string> game;
    // That round is announced on the short schedule instead, for the player to join.
    bool announce_game = false;
    std::uint64_t seed = 1;    // the seed of that round; later rounds count on from it
    std::uint32_t places = 8;  // players and bots in a round, 1 to 16
    // The spoken rules the clients play: the countdown then lasts each game's clip and 7 s more.
    std::optional<kovali_gameplay::RulesManifest> rules;
    GamesSchedule schedule;
    // How long a round's joining stays open, on any schedule: a game on a loaded machine may
    // take minutes from the invitation to its join.
    std::optional<std::uint64_t> enrollment_ms;
    // The pause between a round's end and the next announcement, the countdown (without spoken
    // rules) and the results' showing, on any schedule where a run sets them: a run that judges
    // none of them need not wait them out.
    std::optional<std::uint64_t> idle_ms;
    std::optional<std::uint64_t> countdown_ms;
    std::optional<std::uint64_t> results_ms;
    // Joining closes as soon as this many players have joined, the countdown starting then: a
    // run need not wait out the time left to join once its players are in.
    std::optional<std::uint32_t> start_when_joined;
    // The server's spoken winner announcements: the folder served under "/public/audio/", and
    // the file there that says each announcement text.
    std::optional<std::filesystem::path> voices;
    std::map<std::string, std::string> spoken_winners;

    // The schedule with the phase lengths set here in place of its own.
    GamesSchedule with_set_lengths(GamesSchedule s) const {
        s.idle_ms = idle_ms.value_or(s.idle_ms);
        s.enrollment_ms = enrollment_ms.value_or(s.enrollment_ms);
        s.countdown_ms = countdown_ms.value_or(s.countdown_ms);
        s.results_ms = results_ms.value_or(s.results_ms);
        return s;
    }
};

}  // namespace devserver
