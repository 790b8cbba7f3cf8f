// Feeds arbitrary text to the round mirror as a world update's game view, for a round of a show,
// an arena and a classic game, and reads what was accepted: none of it may crash or reach
// undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kovali/client/arcade_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* game : {"neon_signal", "skyline_obby", "meteor_storm"}) {
        kovali::ArcadeState arcade;
        protocol::RoundState round;
        round.round_id = "r1";
        round.game_id = game;
        arcade.observe(&round, nullptr, 7U, 1.0);
        arcade.observe_game_json(text);
        if (arcade.view)
            (void)arcade.progress();
    }
    return 0;
}
