// Feeds arbitrary text to the round mirror as a world update's game view, for a round of a show,
// an arena and a classic game, and reads what was accepted, down to the games screens' texts
// and the venue markers wanted: none of it may crash or reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kovali/games/arcade_state.hpp"
#include "kovali/games/games_texts.hpp"
#include "kovali/games/venue_markers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* game : {"neon_signal", "skyline_obby", "meteor_storm"}) {
        kovali::ArcadeState arcade;
        protocol::RoundState round;
        round.round_id = "r1";
        round.game_id = game;
        round.phase = protocol::RoundPhase::Active;
        protocol::ArcadeVenue venue;
        venue.enabled = true;
        venue.game_id = game;
        venue.start = protocol::RoundZone{};
        venue.finish = protocol::RoundZone{};
        arcade.observe(&round, &venue, 7U, 1.0);
        arcade.observe_game_json(text);
        if (!arcade.view)
            continue;
        (void)arcade.progress();
        const kovali::Invitation invitation;
        const kovali::PuzzleInput puzzle;
        const kovali::games_texts::PlayerName names[] = {{7, text.substr(0, 40)}};
        (void)kovali::games_texts::slots(kovali::games_texts::compose(
            {arcade, invitation, puzzle, true, 1.2, glm::vec3{1.0F, 0.0F, 2.0F}, true, false,
             std::nullopt, names, std::nullopt}));
        (void)kovali::venue_markers::wanted({arcade, true, true, 1.2, glm::vec3{0.0F}});
    }
    return 0;
}
