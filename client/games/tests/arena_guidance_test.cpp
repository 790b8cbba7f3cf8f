// The arena objective line: goldens for the crown chase and the composed line of the other arena
// games, the gate, the cuts by characters and the rounding of the distances.
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/arena_app.hpp"

namespace {

namespace av = kovali::arena_visuals;
using arena_test::agent;
using kovali_gameplay::ArenaView;
using kovali_gameplay::Progress;
using kovali_gameplay::Vec3;

// A joined, ready world in the active round of `game` with `arena` and the given progress rows.
support::MirroredWorld joined(ArenaView arena, const char* game,
                              std::vector<Progress> players = {}) {
    // The order of these steps matters: arena_round runs before the progress rows are assigned
    // through world.arcade.view, because that assignment dereferences the view. The rows replace
    // whatever the view held, so a call without players leaves the list empty. The joined flag is
    // set directly on the mirror.
    support::MirroredWorld world = arena_test::ready_world();
    arena_test::arena_round(world.arcade, std::move(arena), game);
    world.arcade.view->players = std::move(players);
    world.arcade.joined = true;
    return world;
}

// Passes the same world twice, once whole and once as its arcade part, so a test changes one
// object and both arguments follow. An empty position stands for a local player whose place is not
// known; an empty result means that no line is shown.
std::optional<std::string> guidance(const support::MirroredWorld& world,
                                    std::optional<glm::vec3> position) {
    return av::objective_guidance(world, world.arcade, position);
}

// The row belongs to player 1, the id the cases also give to the local agent. A row for another
// player needs its player_id changed afterwards.
Progress progress(std::uint32_t step, std::uint32_t target, std::string hint = "") {
    Progress p;
    p.player_id = 1;
    p.step = step;
    p.target = target;
    p.hint = std::move(hint);
    return p;
}

// Counts copies of the piece, not bytes: repeat("é", 120) holds 120 characters but 240 bytes in
// UTF-8. The cut test depends on that difference.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// The hold counter is capped at its target, so step 15 of 12 reads 12/12s, and a carrier without a
// progress row reads 0/12s. The distance is horizontal: from the origin to (12.4, 5, 0) the line
// says 12m, while a distance including the height would be about 13.4 and read 13m. The distance
// part drops out when the position, the goal or the local agent is absent; another agent's goal is
// not borrowed.
TEST(ArenaGuidance, TheCrownChaseLines) {
    const glm::vec3 here{0, 0, 0};
    const Vec3 ring{12.4F, 5, 0};
    const struct {
        const char* what;
        ArenaView arena;
        std::vector<Progress> players;
        std::optional<glm::vec3> position;
        const char* line;
    } cases[] = {
        {"carrier",
         arena_test::arena({}, {agent(1, "runner", true)}),
         {progress(15, 12)},
         here,
         "CROWN YOURS · HOLD 12/12s · WASD + Shift to evade · Avoid other players"},
        {"carrier below the cap",
         arena_test::arena({}, {agent(1, "runner", true)}),
         {progress(7, 12)},
         here,
         "CROWN YOURS · HOLD 7/12s · WASD + Shift to evade · Avoid other players"},
        {"carrier without progress",
         arena_test::arena({}, {agent(1, "runner", true)}),
         {},
         here,
         "CROWN YOURS · HOLD 0/12s · WASD + Shift to evade · Avoid other players"},
        {"free crown",
         arena_test::arena({}, {agent(1, "runner", false, ring)}),
         {},
         here,
         "WALK INTO THE GOLD RING · 12m · Automatic pickup · No click needed"},
        {"free crown, no position",
         arena_test::arena({}, {agent(1, "runner", false, ring)}),
         {},
         std::nullopt,
         "WALK INTO THE GOLD RING · Automatic pickup · No click needed"},
        {"free crown, no goal",
         arena_test::arena({}, {agent(1)}),
         {},
         here,
         "WALK INTO THE GOLD RING · Automatic pickup · No click needed"},
        {"no local agent",
         arena_test::arena({}, {agent(2, "runner", false, ring)}),
         {},
         here,
         "WALK INTO THE GOLD RING · Automatic pickup · No click needed"},
        {"someone else has it",
         arena_test::arena({}, {agent(1, "runner", false, ring), agent(2, "runner", true)}),
         {},
         here,
         "CHASE THE CROWN · 12m · Run into the crowned player to steal it"},
    };
    // Each case builds its own world, so no state carries over between rows. The expected text is
    // wrapped in an optional because guidance returns one, and the label names the failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(guidance(joined(c.arena, "crown_chase", c.players), c.position),
                  std::optional<std::string>(c.line))
            << c.what;
    }
    // A carrier beyond the 64th agent still counts as carrying for the chase line.
    ArenaView crowd;
    // Ids 100 to 163 fill the first 64 places without using the local id 1, so the agent added
    // next sits at index 64.
    for (std::uint32_t i = 0; i < 64; ++i)
        crowd.agents.push_back(agent(100 + i));
    crowd.agents.push_back(agent(1, "runner", true));
    // Two limits meet here. The local agent lies past the first 64, so the line is not CROWN YOURS
    // and has no distance, yet the search for a carrier still reaches it and picks the chase text
    // over WALK INTO THE GOLD RING.
    EXPECT_EQ(guidance(joined(crowd, "crown_chase"), here),
              "CHASE THE CROWN · Run into the crowned player to steal it");
}

// The parts keep one order: role, progress, goal, banner, controls, hint, joined by a middle dot,
// and absent parts leave no empty separator. TEMPORARY EVENT COURSE fills in for cases with
// neither a banner nor a usable goal, even after a carrying label. In hot_potato an agent that is
// both "it" and carrying gets CARRYING CHARGE, not YOU ARE IT.
TEST(ArenaGuidance, TheComposedLineOfOtherGames) {
    // Depth stays 0 and the positions used below have x at 0, so the expected goal distance is
    // simply the goal's x.
    const auto goal = [](float x, float y) { return Vec3{x, y, 0}; };
    // Heights compare the goal with the player: a goal at 6 seen from 3 gives UP 3m and 6m high. A
    // difference of exactly 1.0 either way is still LEVEL. Halves round to the even number, so
    // 12.5 gives 12m but 13.5 gives 14m, and a goal at 0.5 seen from 3 gives DOWN 2m and 0m high.
    // A goal with an infinite coordinate is dropped as if there were none.
    const struct {
        const char* what;
        const char* game;
        ArenaView arena;
        std::vector<Progress> players;
        std::optional<glm::vec3> position;
        const char* line;
    } cases[] = {
        {"it, climbing",
         "neon_tag",
         arena_test::arena({}, {agent(1, "it", false, goal(30, 6))}),
         {progress(2, 5)},
         glm::vec3(0, 3, 0),
         "YOU ARE IT · 2 / 5 · GOLD GOAL 30m · UP 3m · 6m high · WASD move / SPACE jump"},
        {"courier with a banner",
         "crystal_courier",
         arena_test::arena({}, {agent(1, "runner", true)}, "Bring the crystal home"),
         {},
         glm::vec3(0, 0, 0),
         "CARRYING CRYSTAL · Bring the crystal home · WASD move / SPACE jump"},
        {"charge",
         "hot_potato",
         arena_test::arena({}, {agent(1, "it", true)}),
         {},
         std::nullopt,
         "CARRYING CHARGE · TEMPORARY EVENT COURSE · WASD move / SPACE jump"},
        {"other carrier",
         "relic_run",
         arena_test::arena({}, {agent(1, "runner", true)}),
         {},
         std::nullopt,
         "CARRYING · TEMPORARY EVENT COURSE · WASD move / SPACE jump"},
        {"nothing at all",
         "lantern_hunt",
         {},
         {},
         glm::vec3(0, 0, 0),
         "TEMPORARY EVENT COURSE · WASD move / SPACE jump"},
        {"level at +1.0",
         "lantern_hunt",
         arena_test::arena({}, {agent(1, "runner", false, goal(0, 3))}),
         {},
         glm::vec3(0, 2, 0),
         "GOLD GOAL 0m · LEVEL · 3m high · WASD move / SPACE jump"},
        {"level at -1.0",
         "lantern_hunt",
         arena_test::arena({}, {agent(1, "runner", false, goal(4, 1))}),
         {},
         glm::vec3(0, 2, 0),
         "GOLD GOAL 4m · LEVEL · 1m high · WASD move / SPACE jump"},
        {"down, halves to even",
         "lantern_hunt",
         arena_test::arena({}, {agent(1, "runner", false, goal(12.5F, 0.5F))}),
         {},
         glm::vec3(0, 3, 0),
         "GOLD GOAL 12m · DOWN 2m · 0m high · WASD move / SPACE jump"},
        {"up 1.5",
         "lantern_hunt",
         arena_test::arena({}, {agent(1, "runner", false, goal(13.5F, 1.5F))}),
         {},
         glm::vec3(0, 0, 0),
         "GOLD GOAL 14m · UP 2m · 2m high · WASD move / SPACE jump"},
        {"goal without a position",
         "lantern_hunt",
         arena_test::arena({}, {agent(1, "runner", false, goal(3, 3))}, "Find the lanterns"),
         {progress(1, 4, "Look up")},
         std::nullopt,
         "1 / 4 · Find the lanterns · WASD move / SPACE jump · Look up"},
        {"non-finite goal",
         "lantern_hunt",
         arena_test::arena(
             {}, {agent(1, "runner", false, Vec3{std::numeric_limits<float>::infinity(), 0, 0})},
             "Find the lanterns"),
         {},
         glm::vec3(0, 0, 0),
         "Find the lanterns · WASD move / SPACE jump"},
        {"another player's agent",
         "neon_tag",
         arena_test::arena({}, {agent(2, "it", false, goal(3, 0))}),
         {},
         glm::vec3(0, 0, 0),
         "TEMPORARY EVENT COURSE · WASD move / SPACE jump"},
    };
    // The game id comes from the row here, since the carrying label depends on it: crystal, charge
    // or the plain CARRYING.
    for (const auto& c : cases) {
        EXPECT_EQ(guidance(joined(c.arena, c.game, c.players), c.position),
                  std::optional<std::string>(c.line))
            << c.what;
    }
}

TEST(ArenaGuidance, OnlyTheFirst64AgentsAndWholeCharactersCount) {
    ArenaView crowd;
    for (std::uint32_t i = 0; i < 64; ++i)
        crowd.agents.push_back(agent(100 + i));
    // The local agent is the 65th, so its role is not found and no YOU ARE IT appears. Moving it
    // one place forward would change the expected line.
    crowd.agents.push_back(agent(1, "it"));
    EXPECT_EQ(guidance(joined(crowd, "neon_tag"), std::nullopt),
              "TEMPORARY EVENT COURSE · WASD move / SPACE jump");

    // Two-byte characters: the cuts count characters, not bytes.
    const std::string banner = repeat("é", 120);
    // Both texts are longer than their limits: the banner of 120 characters is cut to 90 and the
    // hint of 150 to 100. A cut at 90 bytes would leave only 45 of the two-byte characters, so the
    // expected line tells the two ways of counting apart.
    const std::string hint = repeat("ñ", 150);
    EXPECT_EQ(
        guidance(joined(arena_test::arena({}, {}, banner), "lantern_hunt", {progress(0, 3, hint)}),
                 std::nullopt),
        "0 / 3 · " + repeat("é", 90) + " · WASD move / SPACE jump · " + repeat("ñ", 100));
}

// Each row breaks one condition of a world that otherwise gives a line. Phases 0, 7 and 8 give
// nothing, and the loop at the end covers 1 to 6, so both edges of the accepted range are pinned.
TEST(ArenaGuidance, NothingOutsideAJoinedArenaRound) {
    const ArenaView arena = arena_test::arena({}, {agent(1, "it")});
    const struct {
        const char* what;
        std::function<void(support::MirroredWorld&)> change;
    } cases[] = {
        {"not joined", [](auto& w) { w.arcade.joined = false; }},
        {"world not ready", [](auto& w) { w.world_ready = false; }},
        {"idle", [](auto& w) { w.arcade.round.phase = 0; }},
        {"reset", [](auto& w) { w.arcade.round.phase = 7; }},
        {"cancelled", [](auto& w) { w.arcade.round.phase = 8; }},
        {"no game view", [](auto& w) { w.arcade.view.reset(); }},
        {"no arena view", [](auto& w) { w.arcade.view->arena.reset(); }},
    };
    for (const auto& c : cases) {
        // A fresh world for every row keeps one change from hiding the effect of the next.
        support::MirroredWorld world = joined(arena, "neon_tag");
        // Checks that the line exists before the change; without this, a setup that never gave a
        // line would let every row pass.
        ASSERT_TRUE(guidance(world, std::nullopt));
        c.change(world);
        EXPECT_EQ(guidance(world, std::nullopt), std::nullopt) << c.what;
    }
    for (std::int32_t phase = 1; phase <= 6; ++phase) {
        support::MirroredWorld world = joined(arena, "neon_tag");
        // Overrides the phase that joined() set up, leaving the rest of the round as it was.
        world.arcade.round.phase = phase;
        EXPECT_TRUE(guidance(world, std::nullopt)) << phase;
    }
}

}  // namespace
