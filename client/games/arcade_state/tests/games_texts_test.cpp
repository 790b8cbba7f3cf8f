// The texts of the games screens as tables: each case changes a small scene and names the text
// it expects.
#include "kovali/games/games_texts.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "kovali/gameplay/kind.hpp"

namespace {

using namespace arcade_test;
using kovali::ArcadeState;
namespace texts = kovali::games_texts;
using texts::Colour;
using texts::Texts;

// The headline test compares colours by exact value, so these literals must match those the texts
// use. The rows for "eliminated" and "signal green" write their own colour out, because it differs
// slightly from red and green here: 1.0, 0.35, 0.45 and 0.3, 1.0, 0.65.
constexpr Colour blue{0.35F, 0.85F, 1.0F, 1.0F};
constexpr Colour amber{1.0F, 0.8F, 0.4F, 1.0F};
constexpr Colour gold{1.0F, 0.84F, 0.36F, 1.0F};
constexpr Colour green{0.35F, 1.0F, 0.65F, 1.0F};
constexpr Colour red{1.0F, 0.3F, 0.4F, 1.0F};

// Everything the texts read, with a round r1 of neon_signal seen at time 10 by player 7.
struct Scene {
    ArcadeState arcade = observed();
    kovali::Invitation invitation;
    kovali::PuzzleInput puzzle;
    bool ready = true;
    // Equal to the time at which the round was seen, so the data is 0 s old until a case moves
    // now. Setting it to 10.76 makes the same data 0.76 s old.
    double now = 10.0;
    // Unset by default, so a case about distance or arrival has to set it; without it the guidance
    // only says that it waits for a position.
    std::optional<glm::vec3> position;
    // on_foot and flying are separate flags that nothing here keeps in step. The flying case has
    // to set both, while the driving case clears only on_foot.
    bool on_foot = true;
    bool flying = false;
    std::optional<kovali::game_invitation::Waypoint> waypoint;
    std::vector<texts::PlayerName> names;
    std::optional<std::string> guidance_line;

    // The braces fill the input by position, so this order must follow the order of its fields.
    // Swapping on_foot and flying, both bool, would still compile and would quietly test the wrong
    // state.
    Texts compose() const {
        return texts::compose({arcade, invitation, puzzle, ready, now, position, on_foot, flying,
                               waypoint, names, guidance_line});
    }
    // Call this before with_venue() and view(), since both take the game id from the round as it
    // stands at that moment and are not updated afterwards.
    void game(std::string id, std::int32_t phase) {
        arcade.round.game_id = std::move(id);
        arcade.round.phase = phase;
    }
    void with_venue() {
        // Replaces any earlier venue whole, so a case sets the title, announcement or player count
        // after this call.
        arcade.venue = venue(arcade.round.game_id);
        // Puts the start at x 10 and z 20, the point from which the expected coordinates and
        // distances in the cases are worked out.
        arcade.venue->start = zone(10.0F, 20.0F, 3.0F);
    }
    // Creates the view on first use and returns the same one afterwards. A bare call is therefore
    // a way to give the scene a view with nothing filled in, as the "empty view title" case does.
    kovali_gameplay::GameView& view() {
        if (!arcade.view) {
            arcade.view.emplace();
            // Copied once only. With a view made in the default scene, a later game("sky_rings",
            // 4) would leave the view on neon_signal while the round moves on.
            arcade.view->game_id = arcade.round.game_id;
        }
        return *arcade.view;
    }
    // Each call puts in a fresh arena, so agents are added after it; a second call would drop
    // them.
    void arena() { view().arena.emplace(); }
    // Sets the flag together with the round id, so that the enrollment belongs to the current
    // round. It adds no participant, so cases about player 7's status call participant() as well.
    void join() {
        arcade.joined = true;
        arcade.joined_round = arcade.round.round_id;
    }
    void participant(std::uint32_t id, std::int32_t status) {
        protocol::RoundParticipant p;
        p.player_id = id;
        p.status = status;
        arcade.round.participants.push_back(p);
    }
    // Also creates the view if there is none, so a case that calls this is a case with a view. The
    // fixed target of 6 is what gives endings such as "2 / 6" in the contestants list.
    void progress(std::uint32_t id, std::int64_t score, std::uint32_t step) {
        kovali_gameplay::Progress p;
        p.player_id = id;
        p.score = score;
        p.step = step;
        p.target = 6;
        view().players.push_back(p);
    }
};

kovali_gameplay::ArenaAgent agent(std::uint32_t player, bool carrying) {
    kovali_gameplay::ArenaAgent out;
    out.player_id = player;
    out.carrying = carrying;
    return out;
}

// One row of a table: set changes a default scene, want is the exact text expected, and name is
// what a failure prints.
struct Case {
    std::string name;
    std::function<void(Scene&)> set;
    std::string want;
};

// Runs one table against one text. The field is a pointer to a string member of Texts, so the same
// loop serves titles, wallet lines and the rest, and the other texts of the scene go unchecked.
void check(const std::vector<Case>& cases, std::string Texts::*field) {
    for (const Case& c : cases) {
        // A new scene for each case keeps the changes of one row from leaking into the next, so
        // rows can be reordered or removed freely.
        Scene scene;
        c.set(scene);
        EXPECT_EQ(scene.compose().*field, c.want) << c.name;
    }
}

TEST(GamesTexts, TitleFromTheViewThenTheVenueThenTheFallback) {
    check({{"nothing", [](Scene&) {}, "Next city pop-up"},
           {"venue",
            [](Scene& s) {
                s.with_venue();
                s.arcade.venue->title = "Plaza dash";
            },
            "Plaza dash"},
           {"view over venue",
            [](Scene& s) {
                s.with_venue();
                s.arcade.venue->title = "Plaza dash";
                s.view().title = "Neon Signal live";
            },
            "Neon Signal live"},
           {"empty view title",
            [](Scene& s) {
                s.with_venue();
                s.arcade.venue->title = "Plaza dash";
                // The view exists here but has no title of its own, which shows that the venue is
                // passed over for a title that is filled in, not for the mere presence of a view.
                s.view();
            },
            "Plaza dash"}},
          &Texts::title);
}

TEST(GamesTexts, HeadlineAndItsColour) {
    // A table of its own, because check() compares a single string and a headline has to be right
    // in both text and colour.
    struct Row {
        std::string name;
        std::function<void(Scene&)> set;
        std::string text;
        Colour colour;
    };
    // Builds the setter for a row that needs nothing but a live game. The game id is captured by
    // value because the setter runs after this call has returned.
    const auto live = [](std::string game) { return [game](Scene& s) { s.game(game, 4); }; };
    // Phase 4 is the live one, where the headline depends on the game, the signal and the view.
    // Phases 3 and 8 have fixed words, and both 0 and the unlisted 9 fall back to "NEXT EVENT".
    const std::vector<Row> rows = {
        {"idle", [](Scene& s) { s.game("neon_signal", 0); }, "NEXT EVENT", blue},
        {"phase 9", [](Scene& s) { s.game("neon_signal", 9); }, "NEXT EVENT", blue},
        {"countdown", [](Scene& s) { s.game("neon_signal", 3); }, "GET READY", blue},
        {"cancelled", [](Scene& s) { s.game("neon_signal", 8); }, "CANCELLED", blue},
        {"eliminated",
         [](Scene& s) {
             s.game("neon_signal", 4);
             // Enrollment is needed as well as the status: the later row with status 3 but no
             // join() reads "LIVE".
             s.join();
             s.participant(7, 3);
         },
         "ELIMINATED",
         {1.0F, 0.35F, 0.45F, 1.0F}},
        {"finished",
         [](Scene& s) {
             s.game("sky_rings", 4);
             s.join();
             s.participant(7, 2);
         },
         "FINISH RECORDED", green},
        {"eliminated but not joined",
         [](Scene& s) {
             s.game("sky_rings", 4);
             s.participant(7, 3);
         },
         "LIVE", blue},
        {"signal red",
         [](Scene& s) {
             s.game("neon_signal", 4);
             s.arcade.round.signal = 2;
             // The signal counts only while some of its window is left, so the rows that expect
             // RED or GREEN give it 3000 ms along with the signal value.
             s.arcade.round.signal_remaining_ms = 3000;
         },
         "RED | FREEZE", red},
        {"signal green",
         [](Scene& s) {
             s.game("neon_signal", 4);
             s.arcade.round.signal = 1;
             s.arcade.round.signal_remaining_ms = 3000;
         },
         "GREEN | MOVE",
         {0.3F, 1.0F, 0.65F, 1.0F}},
        {"no signal",
         [](Scene& s) {
             s.game("neon_signal", 4);
             s.arcade.round.signal_remaining_ms = 3000;
         },
         "AWAITING SERVER", amber},
        {"signal stale past 0.75 s",
         [](Scene& s) {
             s.game("neon_signal", 4);
             s.arcade.round.signal = 2;
             s.arcade.round.signal_remaining_ms = 3000;
             // 0.76 s after the round was seen the data is over the 0.75 s limit, so the signal is
             // no longer shown although about 2240 ms of its window remain.
             s.now = 10.76;
         },
         "AWAITING SERVER", amber},
        {"signal window used up",
         [](Scene& s) {
             s.game("neon_signal", 4);
             s.arcade.round.signal = 2;
             s.arcade.round.signal_remaining_ms = 500;
             // The other way for a signal to lapse: at 0.5 s the data is still within the 0.75 s
             // limit, but 500 ms minus 500 ms leaves nothing. A window of exactly zero counts as
             // used up.
             s.now = 10.5;
         },
         "AWAITING SERVER", amber},
        {"other game stale",
         [](Scene& s) {
             s.game("sky_rings", 4);
             // The age limit holds for games without a signal too: 0.8 s is past it, so "LIVE"
             // gives way to the waiting text.
             s.now = 10.8;
         },
         "AWAITING SERVER", amber},
        {"no view", live("sky_rings"), "LIVE", blue},
        {"crown free",
         [](Scene& s) {
             s.game("crown_chase", 4);
             s.arena();
             // An agent in the arena is not enough to make a carrier; with nobody carrying, the
             // crown is free.
             s.view().arena->agents.push_back(agent(9, false));
         },
         "WALK INTO THE GOLD RING", gold},
        {"crown mine",
         [](Scene& s) {
             s.game("crown_chase", 4);
             s.arena();
             // The viewer is put second on purpose to the result: looking at the first agent alone
             // would find player 9 without the crown and call it free.
             s.view().arena->agents.push_back(agent(9, false));
             s.view().arena->agents.push_back(agent(7, true));
         },
         "THE CROWN IS YOURS \u00b7 KEEP MOVING", gold},
        {"crown theirs",
         [](Scene& s) {
             s.game("crown_chase", 4);
             s.arena();
             s.view().arena->agents.push_back(agent(9, true));
         },
         "STEAL THE CROWN \u00b7 RUN INTO ITS CARRIER", gold},
        {"arena RED...",
         [](Scene& s) {
             s.game("red_light_run", 4);
             s.arena();
             // In an arena the stage itself becomes the headline, and its opening word picks the
             // colour, so a longer text starting with RED is still red.
             s.view().stage = "RED LIGHT: DO NOT MOVE";
         },
         "RED LIGHT: DO NOT MOVE", red},
        {"arena TAP",
         [](Scene& s) {
             s.game("button_mayhem", 4);
             s.arena();
             s.view().stage = "TAP";
         },
         "TAP", green},
        {"arena HIT",
         [](Scene& s) {
             s.game("button_mayhem", 4);
             s.arena();
             s.view().stage = "HIT";
         },
         "HIT", green},
        {"arena GREE",
         [](Scene& s) {
             s.game("red_light_run", 4);
             s.arena();
             // One letter short of GREEN, so it stays blue, while "GREENLIGHT" in the next row has
             // the whole word at its start and turns green.
             s.view().stage = "GREE";
         },
         "GREE", blue},
        {"arena GREEN...",
         [](Scene& s) {
             s.game("red_light_run", 4);
             s.arena();
             s.view().stage = "GREENLIGHT";
         },
         "GREENLIGHT", green},
        {"RED without an arena",
         [](Scene& s) {
             s.game("sky_rings", 4);
             // The same opening word stays blue here, since red for a stage depends on there being
             // an arena. TAP in the next row is green without one.
             s.view().stage = "RED";
         },
         "RED", blue},
        {"TAP without an arena",
         [](Scene& s) {
             s.game("pulse_timing", 4);
             s.view().stage = "TAP";
         },
         "TAP", green},
        {"cues appended",
         [](Scene& s) {
             s.game("rhythm_steps", 4);
             s.view().stage = "HIT";
             // Cues follow the stage, each after two spaces. The colour still comes from the
             // stage, so HIT keeps its green with the numbers behind it.
             s.view().cue = {3, 1, 4};
         },
         "HIT  3  1  4", green},
        {"stage of 91 characters",
         [](Scene& s) {
             s.game("neon_maze", 4);
             s.arena();
             // At 91 characters the stage is too long for a headline and the game's own fallback
             // sentence is used. The next row has 90, the longest that is shown, and it is shown
             // whole.
             s.view().stage = std::string(91, 'x');
         },
         "FIND THE EXIT", blue},
        {"stage of 90 characters",
         [](Scene& s) {
             s.game("neon_maze", 4);
             s.arena();
             s.view().stage = std::string(90, 'x');
         },
         std::string(90, 'x'), blue},
        {"stage equal to the instructions",
         [](Scene& s) {
             s.game("hidden_relic", 4);
             s.arena();
             s.view().stage = "Look";
             // A stage that only repeats the instructions adds nothing, so the headline falls back
             // to the sentence for this game.
             s.view().instructions = "Look";
         },
         "FIND THE GLOWING RELIC", blue},
        {"unlisted arena game",
         [](Scene& s) {
             s.game("dodge_ball", 4);
             s.arena();
             // The overlong stage forces the fallback, and a game without a sentence of its own
             // then gets the general one.
             s.view().stage = std::string(100, 'x');
         },
         "FOLLOW THE GOLD GOAL", blue},
    };
    for (const Row& row : rows) {
        Scene scene;
        row.set(scene);
        const Texts t = scene.compose();
        EXPECT_EQ(t.headline, row.text) << row.name;
        EXPECT_EQ(t.headline_colour, row.colour) << row.name;
    }
}

TEST(GamesTexts, SecondsLeftRoundUpAndStopAtZero) {
    struct Row {
        std::string name;
        std::uint64_t remaining;
        double now;
        bool view;
        std::uint64_t want;
    };
    // Time left is what was reported minus the age of the data, rounded up: 3000 ms seen 1.5 s ago
    // leaves 1500 ms, shown as 2. At 12.0 the 1000 ms are overdrawn by a second, and the result
    // must be 0, not a wrapped unsigned number.
    const std::vector<Row> rows = {
        {"1000 ms", 1000, 10.0, false, 1}, {"1001 ms", 1001, 10.0, false, 2},
        {"past", 1000, 12.0, false, 0},    {"half gone", 3000, 11.5, false, 2},
        {"view", 1001, 10.0, true, 2},
    };
    for (const Row& row : rows) {
        Scene scene;
        scene.game("sky_rings", 4);
        scene.now = row.now;
        // With a view the round gets 90000 ms as a decoy. Reading the round would give 90, so the
        // expected 2 proves that the view's 1001 ms was used.
        scene.arcade.round.phase_remaining_ms = row.view ? 90000 : row.remaining;
        if (row.view)
            scene.view().remaining_ms = row.remaining;
        EXPECT_EQ(scene.compose().seconds_left, row.want) << row.name;
    }
}

TEST(GamesTexts, VenueLine) {
    check({{"no venue", [](Scene&) {}, "Next announcement in 0s"},
           {"disabled venue",
            [](Scene& s) {
                s.with_venue();
                s.arcade.venue->enabled = false;
                s.arcade.venue->next_event_in_ms = 4500;
                // 0.4 s have passed, leaving 4100 of the 4500 ms; either figure rounds up to 5,
                // where rounding down would give 4. A disabled venue shows this countdown instead
                // of its coordinates.
                s.now = 10.4;
            },
            "Next announcement in 5s"},
           {"without a position",
            [](Scene& s) {
                s.with_venue();
                s.arcade.venue->joined_players = 2;
            },
            "CITY VENUE  |  X 10 / Z 20  |  2/8 joined"},
           {"with a position",
            [](Scene& s) {
                s.with_venue();
                // 3 along x and 4 along z from the start at 10, 20, which makes exactly 5 m.
                s.position = glm::vec3{13.0F, 0.0F, 24.0F};
            },
            "CITY VENUE  |  X 10 / Z 20  |  5m away  |  0/8 joined"}},
          &Texts::venue_line);
}

TEST(GamesTexts, Description) {
    // Taken from the catalogue instead of being copied, so rewording the instructions does not
    // break the test. The lookup is used unchecked, so the id must be one the catalogue knows.
    const std::string neon{kovali_gameplay::Kind::from_id("neon_signal")->spec().instructions};
    check({{"catalogue", [](Scene&) {}, neon},
           {"view", [](Scene& s) { s.view().instructions = "Run."; }, "Run."},
           {"unknown game", [](Scene& s) { s.arcade.round.game_id = "nothing"; },
            "City games appear around town at random times. Accept the guide to request "
            "enrollment on arrival on foot, or press JOIN / J at the venue. Spectators are "
            "welcome."}},
          &Texts::description);
}

TEST(GamesTexts, Contestants) {
    check({{"nobody", [](Scene&) {}, "CONTESTANTS\nBe the first to join the next event."},
           {"participants without a view",
            [](Scene& s) {
                // Statuses 0 to 4 read Enrolled, Playing, Finished, Eliminated and Spectating, in
                // that order. Player 11 is the sixth and is missing from the expected text,
                // because the list stops at five.
                s.participant(3, 0);
                s.participant(7, 1);
                s.participant(8, 2);
                s.participant(9, 3);
                s.participant(10, 4);
                s.participant(11, 1);
            },
            "CONTESTANTS\nResident 3  |  Enrolled\nResident 7 [YOU]  |  Playing\n"
            "Resident 8  |  Finished\nResident 9  |  Eliminated\nResident 10  |  Spectating\n"},
           {"ties by id, six to five, names cut",
            [](Scene& s) {
                // Once the view has players, they are listed instead of the round's participants.
                // Higher scores come first and equal scores go by id: 7 with 9 points, then 3, 12
                // and 20 with 5 each, then 30 with 2. Player 1 is sixth and drops out. Adding 20
                // before 12 shows that arrival order does not decide.
                s.participant(7, 1);
                s.progress(20, 5, 1);
                s.progress(7, 9, 2);
                s.progress(12, 5, 1);
                s.progress(3, 5, 3);
                s.progress(1, 0, 0);
                s.progress(30, 2, 0);
                // Names are found by player id, not by place in this list. 22 characters fit
                // whole, the 23rd is cut, and player 30, who has no entry, becomes "Resident 30".
                s.names = {{7, "Ana"},
                           {3, "Twenty-two characters!"},
                           {12, "Zo\u00eb"},
                           {20, "Twenty-three characters"}};
            },
            "CONTESTANTS\n1  Ana  [YOU]   |   9 pts   |   2 / 6\n"
            "2  Twenty-two characters!   |   5 pts   |   3 / 6\n"
            "3  Zo\u00eb   |   5 pts   |   1 / 6\n"
            "4  Twenty-three character   |   5 pts   |   1 / 6\n"
            "5  Resident 30   |   2 pts   |   0 / 6\n"}},
          &Texts::contestants);
}

TEST(GamesTexts, CodeLineByInputMode) {
    // Returns a setter for an enrolled player in a live game, the state in which these rows expect
    // an input line.
    const auto joined_live = [](std::string game) {
        return [game](Scene& s) {
            s.game(game, 4);
            s.join();
        };
    };
    check({{"none", [](Scene&) {}, ""},
           {"code breaker",
            [](Scene& s) {
                s.game("code_breaker", 4);
                s.join();
                // Two digits typed out of the four this game takes. The next row shows that
                // memory_circuit takes five and that its line still ends in a newline when nothing
                // is typed.
                s.puzzle.digits = {2, 4};
            },
            "CODE BREAKER  |  2 / 4 symbols\n2  4"},
           {"memory circuit, nothing typed", joined_live("memory_circuit"),
            "MEMORY CIRCUIT  |  0 / 5 symbols\n"},
           {"press", joined_live("pulse_timing"),
            "Press 1 to interact during the right window or at your objective."},
           {"step", joined_live("rhythm_steps"),
            "Press the shown key 1\u20134 during HIT. Timing is checked by the server."}},
          &Texts::code_line);
    check({{"no entry", [](Scene&) {}, ""},
           {"code breaker",
            [](Scene& s) {
                s.game("code_breaker", 4);
                // Must come before the lines that use players[0], since this call adds that entry.
                // No join() is needed: the details follow from the viewer's own entry in the view.
                s.progress(7, 0, 0);
                s.view().players[0].exact = 1;
                s.view().players[0].misplaced = 2;
                s.view().players[0].attempts = 3;
            },
            "\nExact 1  |  Misplaced 2  |  Guesses 3 / 8"},
           {"memorise",
            [](Scene& s) {
                s.game("memory_circuit", 4);
                s.progress(7, 0, 0);
                s.view().players[0].remember = {1, 3};
            },
            "\nMemorise: 1  3"},
           {"nothing to remember",
            [](Scene& s) {
                s.game("memory_circuit", 4);
                s.progress(7, 0, 0);
            },
            ""}},
          &Texts::code_details);
}

TEST(GamesTexts, ObjectiveLine) {
    check({{"nothing", [](Scene&) {}, ""},
           {"arena line first",
            [](Scene& s) {
                // Both sources are set, so the expected text shows that the guidance line wins
                // over the player's progress entry.
                s.guidance_line = "Reach the gold marker";
                s.progress(7, 0, 0);
            },
            "Reach the gold marker"},
           {"hint and remembered",
            [](Scene& s) {
                s.progress(7, 0, 0);
                s.view().players[0].hint = "Watch";
                s.view().players[0].remember = {4, 2};
            },
            "Watch  |  Remember: 4  2"},
           {"joined", [](Scene& s) { s.join(); }, "Stay on the marked course. P | Game details"},
           {"announcement cut",
            [](Scene& s) {
                s.with_venue();
                // 130 characters against a limit of 120, so the cut is visible in the expected
                // text.
                s.arcade.venue->announcement = std::string(130, 'a');
            },
            std::string(120, 'a')}},
          &Texts::objective);
}

TEST(GamesTexts, WalletLine) {
    // Stores a result for player 7 in round r1 with a reward of 25. Outcome 1 reads "Finished" and
    // 2 reads "Round result". The amount is passed in both rows, yet the row with no transaction
    // expects "Reward pending" instead of a figure.
    const auto result = [](Scene& s, std::int32_t outcome, std::string transaction) {
        protocol::RoundResult r = reward_result("r1", 7, std::move(transaction), 25, 125, 2);
        r.outcome = outcome;
        s.arcade.last_result = r;
    };
    check({{"unknown", [](Scene&) {}, "Wallet updates after a server confirmation."},
           {"known", [](Scene& s) { s.arcade.wallet = 90; }, "WALLET  |  90 credits"},
           {"finished with a reward",
            [&](Scene& s) {
                result(s, 1, "tx");
                s.arcade.wallet = 125;
            },
            "SERVER VERIFIED  |  Finished  |  +25 credits  |  Wallet 125"},
           {"eliminated, reward pending", [&](Scene& s) { result(s, 2, ""); },
            "SERVER VERIFIED  |  Round result  |  Reward pending"}},
          &Texts::wallet);
}

TEST(GamesTexts, GuidanceDetail) {
    // 50 m along x from the venue's start, while the next point is the start itself, so the two
    // stand for "on the way" and "arrived".
    const glm::vec3 far{60.0F, 0.0F, 20.0F};
    const glm::vec3 there{10.0F, 0.0F, 20.0F};
    // Sets phase 2, in which joining is open, and then the venue. The order matters because the
    // venue is made for the round's current game.
    const auto open = [](Scene& s) {
        s.game("sky_rings", 2);
        s.with_venue();
    };
    check({{"results", [](Scene& s) { s.game("sky_rings", 6); },
            "ROUND COMPLETE\nP | Results \u00b7 City controls resume after reset"},
           {"cancelled", [](Scene& s) { s.game("sky_rings", 8); },
            "ROUND CANCELLED\nP | Game details"},
           {"enrolled",
            [](Scene& s) {
                s.game("sky_rings", 3);
                s.join();
            },
            "Enrolled \u00b7 Stay near the start\nP | Game details"},
           {"live",
            [](Scene& s) {
                s.game("sky_rings", 4);
                s.join();
            },
            "LIVE \u00b7 Follow your game objectives\nP | Game details"},
           {"live arena",
            [](Scene& s) {
                s.game("sky_rings", 4);
                s.join();
                s.arena();
            },
            "EVENT COURSE \u00b7 WASD move \u00b7 SPACE jump\nFollow the gold objective marker"},
           {"pending join",
            [](Scene& s) {
                // The last value is the kind of request: 1 is a join and 2 a leave, which the join
                // label cases tell apart.
                s.arcade.pending = kovali::Pending{"games-1", 20.0, 1};
            },
            "REQUESTING JOIN\nAwaiting server confirmation"},
           {"no position", [](Scene&) {}, "Waiting for your city position..."},
           {"flying",
            [&](Scene& s) {
                s.position = far;
                s.flying = true;
                s.on_foot = false;
            },
            "Land before joining\nThe guide waits until you are on foot"},
           {"walking there",
            [&](Scene& s) {
                open(s);
                s.position = far;
                // The distance shown comes from this waypoint, with 50.4 rounded to 50. The next
                // case has a position but no waypoint and gets the waiting text.
                s.waypoint = kovali::game_invitation::Waypoint{50.4F, 0.0F};
            },
            "50 m to the venue\nFollow the cyan beacon"},
           {"walking, no waypoint",
            [&](Scene& s) {
                open(s);
                s.position = far;
            },
            "Waiting for your city position\u2026"},
           {"arrived",
            [&](Scene& s) {
                open(s);
                s.position = there;
            },
            "VENUE REACHED\nRequesting enrollment on foot"},
           {"arrived, join sent",
            [&](Scene& s) {
                open(s);
                s.position = there;
                // After a join was sent without the player being enrolled, arriving no longer
                // announces a request but offers a retry.
                s.invitation.join_sent = true;
            },
            "NOT ENROLLED\nRETRY JOIN \u00b7 J"},
           {"arrived, full",
            [&](Scene& s) {
                open(s);
                s.position = there;
                // 8 players fill the venue's 8 places, so arriving brings no request for
                // enrollment.
                s.arcade.venue->joined_players = 8;
            },
            "VENUE REACHED\nEnrollment unavailable \u00b7 P | Details"},
           {"driving",
            [&](Scene& s) {
                open(s);
                s.position = far;
                s.on_foot = false;
            },
            "Exit vehicle with V before joining\nThe guide waits until you are on foot"}},
          &Texts::guidance);
}

TEST(GamesTexts, EnrollmentLineAndJoinHintCutTheStatusDifferently) {
    // Longer than the 160 characters the enrollment line keeps, while the join hint shows all 200.
    const std::string status(200, 's');
    check(
        {{"status cut to 160", [&](Scene& s) { s.arcade.status = status; }, std::string(160, 's')},
         {"join sent",
          [&](Scene& s) {
              s.arcade.status = status;
              // The prefix is added outside the cut: 160 characters of status still follow it.
              s.invitation.join_sent = true;
          },
          "NOT ENROLLED \u00b7 " + std::string(160, 's')},
         {"joined with the arena line",
          [](Scene& s) {
              s.join();
              s.guidance_line = "Grab the relic";
          },
          "Grab the relic"},
         {"joined", [](Scene& s) { s.join(); },
          "ENROLLED \u00b7 Your place was confirmed by the server. P | Game details"},
         {"pending",
          [](Scene& s) {
              s.arcade.pending = kovali::Pending{"games-1", 20.0, 1};
          },
          "Request sent. Waiting for server confirmation; no place reserved."},
         {"nothing", [](Scene&) {},
          "Join on arrival accepted. Walk to the venue; your place needs server "
          "confirmation."}},
        &Texts::enrollment);
    check({{"status whole", [&](Scene& s) { s.arcade.status = status; }, status},
           {"not connected",
            [&](Scene& s) {
                s.arcade.status = status;
                // Being disconnected outranks the status, which is set here as well to prove it.
                s.ready = false;
            },
            "Connecting to the city..."},
           {"in the start box",
            [](Scene& s) {
                s.with_venue();
                // 4.9 along x and 5 along z from the start, about 7 m in a straight line, yet
                // inside: each axis is tested separately, as for a box. The next case, 5.1 along
                // x, is outside.
                s.position = glm::vec3{14.9F, 5.9F, 25.0F};
            },
            "JOIN / J requests enrollment. Watching never enrolls you."},
           {"not joined, away",
            [](Scene& s) {
                s.with_venue();
                s.position = glm::vec3{15.1F, 0.0F, 20.0F};
            },
            "Accept GUIDE & JOIN ON ARRIVAL, or enter the venue on foot and press JOIN / J."},
           {"joined", [](Scene& s) { s.join(); },
            "JOIN / J requests enrollment. Watching never enrolls you."}},
          &Texts::join_hint);
}

TEST(GamesTexts, JoinLabel) {
    check({{"fresh", [](Scene&) {}, "JOIN NOW \u00b7 J"},
           {"sent", [](Scene& s) { s.invitation.join_sent = true; }, "RETRY JOIN \u00b7 J"},
           {"pending",
            [](Scene& s) {
                s.invitation.join_sent = true;
                // A pending join outranks the retry label, although join_sent is set too.
                s.arcade.pending = kovali::Pending{"games-1", 20.0, 1};
            },
            "REQUESTING..."},
           {"a leave pending",
            [](Scene& s) {
                // Kind 2 is a leave, so the label must not claim that a join is being requested.
                s.arcade.pending = kovali::Pending{"g", 20.0, 2};
            },
            "JOIN NOW \u00b7 J"}},
          &Texts::join_label);
}

TEST(GamesTexts, SlotsCarryTheComposedTexts) {
    Scene scene;
    scene.game("sky_rings", 2);
    scene.with_venue();
    scene.arcade.venue->title = "Rings";
    scene.arcade.venue->announcement = std::string(200, 'o');
    // Slots are addressed by index, so this test fixes which text sits at which place. Changing
    // the order means changing these indices and whatever else reads slots by number.
    const auto all = texts::slots(scene.compose());
    EXPECT_EQ(all[0], "Do you want to join game Rings?");
    EXPECT_EQ(all[2], "YOUR GAME  /  Rings");
    EXPECT_EQ(all[1], all[3]);
    EXPECT_EQ(all[7], "Rings  /  JOINING OPEN  |  30s");
    EXPECT_EQ(all[8], "JOINING OPEN");
    EXPECT_EQ(all[9], std::string(120, 'o'));
    // Only the start is compared, because this slot goes on with further lines after the phase and
    // the time.
    EXPECT_TRUE(all[12].starts_with("JOINING OPEN  |  30s\n")) << all[12];
    EXPECT_EQ(all[10], "Rings");
}

}  // namespace
