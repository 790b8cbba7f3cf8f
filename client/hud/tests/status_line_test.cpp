/*
 * Compares the complete text that status::text builds from a set of facts, without an application
 * or a world. The tests take a filled set from facts(), change a few fields and expect the full
 * line, the short line of a city game round, or nothing. Whole strings are compared, so row order,
 * separators and empty rows are all fixed here.
 */
#include "kovali/hud/status_line.hpp"

#include <gtest/gtest.h>

namespace {

namespace status = kovali::status_line;

// The values show the rounding: 12.4 becomes 12, -3.6 becomes -4, and a frame of 0.02 s gives 50
// FPS.
status::Facts facts() {
    status::Facts f;
    f.city = "Demo Harbour";
    f.status = "Connected";
    f.area = "Old Port";
    f.x = 12.4F;
    f.z = -3.6F;
    f.players = 2;
    f.avatars = 2;
    f.frame_seconds = 0.02F;
    f.counters.buildings = 10;
    f.counters.props = 20;
    f.counters.roads = 30;
    f.counters.proxies = 40;
    f.counters.building_proxies = 5;
    f.counters.loads = 6;
    f.counters.lights = 7;
    f.weather = "18:00 | Rain 80%";
    f.chat_hint = "Enter chat with people nearby | F1-F4 voice options";
    f.driving = "Cab | 20 km/h";
    return f;
}

TEST(StatusLine, TheFullLine) {
    EXPECT_EQ(status::text(facts()),
              "Demo Harbour | Connected\n"
              "Old Port | x 12 m / z -4 m | Players 2 | Avatars 2 | 50 FPS\n"
              "City: 10 buildings / 20 props / 30 roads | 40 proxies (5 silhouettes) | 6 loads | "
              "7 lights\n"
              "18:00 | Rain 80%\n"
              "WASD move | Shift run | Space jump | RMB orbit | Wheel zoom | Tab map | H HUD\n"
              "Q punch | E kick | R cast | F roll | G fly | U unstuck | F5 reconnect\n"
              "\n"
              "\n"
              "Enter chat with people nearby | F1-F4 voice options\n"
              "\n"
              "\n"
              "Cab | 20 km/h");
}

TEST(StatusLine, TheShortLineDuringACityGameRound) {
    // An unknown game id counts as a city game, so it shortens the line and does not hide it.
    for (const char* id : {"neon_signal", "no_such_game"}) {
        status::Facts f = facts();
        f.round_game_id = id;
        f.asset_error = "avatar failed";
        EXPECT_EQ(status::text(f),
                  "Demo Harbour | Connected | 50 FPS\n"
                  "WASD move | Shift run | P Games | F6 Radio | F10 Homes | H HUD\n"
                  "avatar failed\n")
            << id;
    }
}

TEST(StatusLine, NothingWhileAPanelIsOpenOrAShowRuns) {
    status::Facts f = facts();
    f.panel_open = true;
    EXPECT_EQ(status::text(f), "");
    f.round_game_id = "neon_signal";
    EXPECT_EQ(status::text(f), "");
    // Starts again from closed panels, so the empty text can only come from the show round.
    f = facts();
    f.round_game_id = "meteor_storm";
    EXPECT_EQ(status::text(f), "");
}

TEST(StatusLine, BeforeACityAndWithoutFrameTime) {
    // With no frame time the rate reads 1000 FPS, and with no asset error its row stays empty,
    // hence the second line break at the end.
    status::Facts f;
    f.city = "Kovali city";
    f.area = "City";
    f.status = "Connecting...";
    f.round_game_id = "neon_signal";
    EXPECT_EQ(status::text(f),
              "Kovali city | Connecting... | 1000 FPS\n"
              "WASD move | Shift run | P Games | F6 Radio | F10 Homes | H HUD\n\n");
}

}  // namespace
