// The game view of a world update: one good view, and a row on each side of every bound.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/games/arcade_state.hpp"

namespace {

namespace gp = kovali_gameplay;
using kovali::ArcadeState;

// Id, place and size are parameters because they differ between the two pads; the other values are
// fixed and acceptable.
gp::Target target(std::string id, float x, float z, float radius) {
    gp::Target out;
    out.id = std::move(id);
    out.label = "Pad";
    out.x = x;
    out.z = z;
    out.radius = radius;
    out.color = 0x26ACFF;
    out.kind = "pad";
    out.active = true;
    return out;
}

// The table below changes this view one field at a time, so it must be acceptable as it stands.
// Rows reach into it by index: targets[1] is pad-2, players[0] is player 7, objects[0] the floor
// and objects[1] the halo. Reordering them would change what the rows test.
gp::GameView good_view() {
    gp::GameView view;
    // Must equal the game of the mirror's round, as a view for another game is refused.
    view.game_id = "neon_signal";
    view.title = "Neon Signal";
    view.instructions = "Stand on the lit pad.";
    view.stage = "Round 1";
    view.remaining_ms = 20000;
    // The second radius sits exactly on the upper limit of 100; the table's 100.5 is the refused
    // side of the same bound.
    view.targets = {target("pad-1", 4.0F, -3.0F, 2.0F), target("pad-2", 8.0F, 3.0F, 100.0F)};
    view.targets[1].kind = "hazard";
    gp::Progress first;
    // Player 7 is the one observed() uses, so progress() finds this entry and its score of 3.
    first.player_id = 7;
    first.score = 3;
    first.remember = {1, 4};
    first.collected = {"pad-1"};
    gp::Progress second;
    second.player_id = 8;
    view.players = {first, second};
    view.cue = {1, 2, 4};
    gp::ArenaView arena;
    gp::ArenaObject floor;
    floor.id = "floor";
    floor.shape = "box";
    floor.center = {0.0F, -0.5F, 0.0F};
    floor.half = {20.0F, 0.5F, 20.0F};
    floor.color = 0x102030;
    // The highest accepted value; the table tries 64.5 as the refused one.
    floor.emissive = 64.0F;
    // A box may be solid, but a ring may not, which is why the halo below leaves this unset.
    floor.solid = true;
    gp::ArenaObject halo;
    halo.id = "halo";
    halo.shape = "ring";
    halo.center = {0.0F, 4.0F, 0.0F};
    halo.half = {3.0F, 0.2F, 3.0F};
    arena.objects = {floor, halo};
    gp::ArenaAgent runner;
    runner.player_id = 7;
    // The goal is optional and must be present here, since a table row writes through it.
    runner.goal = gp::Vec3{1.0F, 0.0F, 2.0F};
    gp::ArenaAgent other;
    other.player_id = 8;
    arena.agents = {runner, other};
    view.arena = arena;
    return view;
}

// Also used for views that the mirror must refuse, so it relies on the writer to turn out-of-range
// values into text.
std::string text_of(const gp::GameView& view) {
    auto written = gp::write_game_view(view);
    // Without this check a failed write would give empty text, the mirror would show no view, and
    // a row expecting refusal would pass for the wrong reason. It is an EXPECT because a gtest
    // ASSERT needs a function returning void.
    EXPECT_TRUE(written) << written.error();
    return written ? written->dump() : std::string();
}

ArcadeState mirror(std::string game = "neon_signal") {
    return arcade_test::observed("r1", std::move(game));
}

TEST(GameViewCheck, AGoodViewIsAccepted) {
    ArcadeState arcade = mirror();
    arcade.observe_game_json(text_of(good_view()));
    // Stops the test here if there is no view, because the next line dereferences it.
    ASSERT_TRUE(arcade.view);
    // Comparing whole values checks the round trip through JSON: a field lost or altered in
    // writing or reading would show up here.
    EXPECT_EQ(*arcade.view, good_view());
    ASSERT_NE(arcade.progress(), nullptr);
    EXPECT_EQ(arcade.progress()->score, 3);
}

// One bad entry is enough to lose everything: the mirror does not drop the bad target or player
// and keep the rest.
TEST(GameViewCheck, EveryBoundRefusesTheWholeView) {
    struct Case {
        std::string name;
        std::function<void(gp::GameView&)> change;
        bool accepted;
    };
    // Limits differ in whether the limit itself is allowed. A coordinate of 100000 is refused,
    // while a yaw of 100000 is accepted and 100001 is not. Radius and half sizes must be above 0
    // and may reach 100. Cue and answer digits run from 1 to 4.
    const std::vector<Case> cases = {
        {"32 targets",
         [](gp::GameView& v) {
             // resize fills the list with copies of the first pad, which all share its id. The
             // loop gives each its own, or the repeated id would refuse the view whatever the
             // count.
             v.targets.resize(32, v.targets[0]);
             for (std::size_t i = 0; i < 32; ++i)
                 v.targets[i].id = "t" + std::to_string(i);
         },
         true},
        {"33 targets",
         [](gp::GameView& v) {
             // The ids are distinct here too, so the count of 33 is the sole reason for refusal.
             v.targets.resize(33, v.targets[0]);
             for (std::size_t i = 0; i < 33; ++i)
                 v.targets[i].id = "t" + std::to_string(i);
         },
         false},
        {"a repeated target id", [](gp::GameView& v) { v.targets[1].id = "pad-1"; }, false},
        {"an empty target id", [](gp::GameView& v) { v.targets[1].id = ""; }, false},
        {"a target id of 96 bytes", [](gp::GameView& v) { v.targets[1].id.assign(96, 'a'); }, true},
        {"a target id of 97 bytes", [](gp::GameView& v) { v.targets[1].id.assign(97, 'a'); },
         false},
        {"a label of 129 bytes", [](gp::GameView& v) { v.targets[0].label.assign(129, 'a'); },
         false},
        {"a kind of 65 bytes", [](gp::GameView& v) { v.targets[0].kind.assign(65, 'a'); }, false},
        {"radius 0", [](gp::GameView& v) { v.targets[0].radius = 0.0F; }, false},
        {"radius 100.5", [](gp::GameView& v) { v.targets[0].radius = 100.5F; }, false},
        {"a target far away", [](gp::GameView& v) { v.targets[0].x = 100000.0F; }, false},
        {"a target just inside", [](gp::GameView& v) { v.targets[0].z = -99999.0F; }, true},
        {"cue 4", [](gp::GameView& v) { v.cue = {4}; }, true},
        {"cue 5",
         [](gp::GameView& v) {
             // The first entry is valid, so this also shows that the check goes past the start of
             // the list.
             v.cue = {1, 5};
         },
         false},
        {"17 cue entries", [](gp::GameView& v) { v.cue.assign(17, 1); }, false},
        {"remember 0", [](gp::GameView& v) { v.players[0].remember = {0}; }, false},
        {"last answer 5", [](gp::GameView& v) { v.players[0].last_answer = {5}; }, false},
        {"17 remembered", [](gp::GameView& v) { v.players[0].remember.assign(17, 2); }, false},
        {"a repeated player", [](gp::GameView& v) { v.players[1].player_id = 7; }, false},
        {"65 players",
         [](gp::GameView& v) {
             // New players start from default values; numbering them avoids a refusal for repeated
             // ids.
             v.players.resize(65);
             for (std::uint32_t i = 0; i < 65; ++i)
                 v.players[i].player_id = i;
         },
         false},
        {"a hint of 513 bytes", [](gp::GameView& v) { v.players[0].hint.assign(513, 'h'); }, false},
        {"33 collected", [](gp::GameView& v) { v.players[0].collected.assign(33, "x"); }, false},
        {"a collected id of 97 bytes",
         [](gp::GameView& v) { v.players[0].collected = {std::string(97, 'c')}; }, false},
        {"a title of 128 bytes", [](gp::GameView& v) { v.title.assign(128, 't'); }, true},
        {"a title of 129 bytes", [](gp::GameView& v) { v.title.assign(129, 't'); }, false},
        {"instructions of 2049 bytes", [](gp::GameView& v) { v.instructions.assign(2049, 'i'); },
         false},
        {"a stage of 513 bytes", [](gp::GameView& v) { v.stage.assign(513, 's'); }, false},
        {"another game id", [](gp::GameView& v) { v.game_id = "code_breaker"; }, false},
        {"no catalogue game", [](gp::GameView& v) { v.game_id = "no_such_game"; }, false},
        {"no arena", [](gp::GameView& v) { v.arena.reset(); }, true},
        {"a solid ring", [](gp::GameView& v) { v.arena->objects[1].solid = true; }, false},
        {"shape cube", [](gp::GameView& v) { v.arena->objects[1].shape = "cube"; }, false},
        {"every known shape",
         [](gp::GameView& v) {
             // Each name serves as both shape and id, which keeps the five ids distinct without a
             // second list.
             const char* shapes[] = {"box", "ring", "beam", "sphere", "cylinder"};
             // The added objects are copies of the halo, so they are not solid and the ban on
             // solid rings does not come into play.
             v.arena->objects.resize(5, v.arena->objects[1]);
             for (std::size_t i = 0; i < 5; ++i) {
                 v.arena->objects[i].id = shapes[i];
                 v.arena->objects[i].shape = shapes[i];
             }
         },
         true},
        {"half 0", [](gp::GameView& v) { v.arena->objects[0].half.y = 0.0F; }, false},
        {"half 100.5", [](gp::GameView& v) { v.arena->objects[0].half.x = 100.5F; }, false},
        {"emissive 64.5", [](gp::GameView& v) { v.arena->objects[0].emissive = 64.5F; }, false},
        {"emissive below 0", [](gp::GameView& v) { v.arena->objects[0].emissive = -0.5F; }, false},
        {"a colour above 0xFFFFFF", [](gp::GameView& v) { v.arena->objects[0].color = 0x1000000; },
         false},
        {"a yaw of 100000", [](gp::GameView& v) { v.arena->objects[0].yaw = 100000.0F; }, true},
        {"a yaw beyond 100000", [](gp::GameView& v) { v.arena->objects[0].yaw = 100001.0F; },
         false},
        {"a repeated object id", [](gp::GameView& v) { v.arena->objects[1].id = "floor"; }, false},
        {"an object label of 65 bytes",
         [](gp::GameView& v) { v.arena->objects[0].label.assign(65, 'l'); }, false},
        {"an object role of 129 bytes",
         [](gp::GameView& v) { v.arena->objects[0].role.assign(129, 'r'); }, false},
        {"97 objects",
         [](gp::GameView& v) {
             // As with the targets, the copies get new ids so that the count is what refuses them.
             v.arena->objects.resize(97, v.arena->objects[1]);
             for (std::size_t i = 0; i < 97; ++i)
                 v.arena->objects[i].id = "o" + std::to_string(i);
         },
         false},
        {"a repeated agent", [](gp::GameView& v) { v.arena->agents[1].player_id = 7; }, false},
        {"17 agents",
         [](gp::GameView& v) {
             // Numbered from 0 to 16, so no agent repeats and the refusal comes from the count of
             // 17.
             v.arena->agents.resize(17);
             for (std::uint32_t i = 0; i < 17; ++i)
                 v.arena->agents[i].player_id = i;
         },
         false},
        {"an agent goal far away", [](gp::GameView& v) { v.arena->agents[0].goal->y = -100000.0F; },
         false},
        {"a banner of 513 bytes", [](gp::GameView& v) { v.arena->banner.assign(513, 'b'); }, false},
    };
    for (const Case& c : cases) {
        gp::GameView view = good_view();
        c.change(view);
        // A mirror that has held no view, so an accepted row cannot pass on the result of an
        // earlier one.
        ArcadeState arcade = mirror();
        arcade.observe_game_json(text_of(view));
        EXPECT_EQ(arcade.view.has_value(), c.accepted) << c.name;
    }
}

// The limit is 262144 bytes, or 256 * 1024, and includes whitespace: the same good view is
// accepted at that size and refused with one more space.
TEST(GameViewCheck, TheTextIsBoundedBeforeItIsRead) {
    const std::string text = text_of(good_view());
    struct Case {
        std::size_t size;
        bool accepted;
    };
    for (const Case& c : {Case{0, false}, Case{262144, true}, Case{262145, false}}) {
        std::string padded = c.size == 0 ? std::string() : text;
        // The subtraction is unsigned and would wrap for size 0, so that case stays an empty
        // string. JSON allows spaces after the value, so the padding changes the length and not
        // the meaning.
        if (c.size > 0)
            padded.append(c.size - text.size(), ' ');
        ASSERT_EQ(padded.size(), c.size);
        ArcadeState arcade = mirror();
        arcade.observe_game_json(padded);
        EXPECT_EQ(arcade.view.has_value(), c.accepted) << c.size;
    }
}

TEST(GameViewCheck, UnreadableTextsGiveNoView) {
    // The first text is broken JSON. The others parse, but are an array, a null and an object with
    // nothing beyond the matching game id.
    for (const std::string& text : {std::string("{"), std::string("[]"), std::string("null"),
                                    std::string(R"({"game_id":"neon_signal"})")}) {
        ArcadeState arcade = mirror();
        arcade.observe_game_json(text);
        EXPECT_FALSE(arcade.view) << text;
    }
}

TEST(GameViewCheck, ABadViewAfterAGoodOneLeavesNone) {
    ArcadeState arcade = mirror();
    arcade.observe_game_json(text_of(good_view()));
    ASSERT_TRUE(arcade.view);
    gp::GameView bad = good_view();
    // A radius of 0 is refused in the table above; the rest of the view stays good.
    bad.targets[0].radius = 0.0F;
    arcade.observe_game_json(text_of(bad));
    // The earlier good view is cleared, not kept, so what is shown cannot be older than the last
    // message.
    EXPECT_FALSE(arcade.view);
    // A refusal leaves no lasting mark: the next good text is accepted by the same mirror.
    arcade.observe_game_json(text_of(good_view()));
    EXPECT_TRUE(arcade.view);
    // Empty text clears a view that was present, just as a refused one does.
    arcade.observe_game_json("");
    EXPECT_FALSE(arcade.view);
}

}  // namespace
