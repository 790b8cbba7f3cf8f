// The show game overlay: the slot table of each phase and join state as data, the countdown
// cues, the clock, the standings and the guide, and the write pass in a headless app.
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <fmt/format.h>
#include <engine/audio/playback.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/shows/show_hud.hpp"
#include "kovali/text/casing.hpp"
#include "support/show_fixtures.hpp"

namespace {

using kovali::show_hud::Slot;
using kovali_gameplay::Kind;
using kovali_gameplay::Pawn;
namespace hud = kovali::show_hud;
namespace sv = kovali::show_visuals;

// The expected title, instructions and duration are read from the game's own row, so a change of
// its wording or length does not break these tests.
const kovali_gameplay::KindSpec& row() {
    return Kind(show_test::probe_kind).spec();
}

// Everything but the pawns keeps its default, including an origin that the guide test sets later.
kovali_gameplay::ShowView view_with(std::vector<Pawn> pawns) {
    kovali_gameplay::ShowView show;
    show.pawns = std::move(pawns);
    return show;
}

// out is 0 for a player still in play, 1 for one who is clear and 2 for one who is out. A place of
// 0 means none was given.
Pawn pawn(std::uint32_t id, std::int64_t score, std::uint8_t out = 0, std::uint32_t place = 0) {
    Pawn p;
    p.id = id;
    p.score = score;
    p.out = out;
    p.place = place;
    return p;
}

// A ready world in a show round of the probe game, the local player 1.
support::MirroredWorld world_in(std::int32_t phase, bool joined, std::vector<Pawn> pawns = {}) {
    // show_round lays down the round first and the lines after it change single fields, so their
    // order matters.
    support::MirroredWorld world = show_test::ready_world();
    show_test::show_round(world.arcade, view_with(std::move(pawns)), phase);
    world.arcade.round.game_id = show_test::probe_id;
    world.arcade.local_player = 1;
    world.arcade.joined = joined;
    // 4200 ms is between two whole seconds on purpose: seconds are rounded up, so the tests expect
    // a 5.
    world.arcade.round.phase_remaining_ms = 4200;
    return world;
}

using Texts = std::map<Slot, std::string>;

// want names every slot that should be seen. A slot missing from it must be hidden, so a table row
// also catches text that appears where it does not belong. Containers have no text of their own
// and are listed with an empty one.
void expect_slots(const hud::Frame& frame, const Texts& want, const std::string& what) {
    for (std::size_t i = 0; i < hud::slot_count; ++i) {
        const auto slot = static_cast<Slot>(i);
        const auto it = want.find(slot);
        const hud::Entry& entry = frame.slots[i];
        if (it == want.end()) {
            // A text slot set to an empty text stays hidden; a container shows by its flag.
            const bool container =
                slot == Slot::Root || slot == Slot::HintBox || slot == Slot::JoinCard;
            EXPECT_FALSE(entry.shown && (container || !entry.text.empty()))
                << what << ": slot " << i << " \"" << entry.text << "\"";
        } else {
            EXPECT_TRUE(entry.shown) << what << ": slot " << i;
            EXPECT_EQ(entry.text, it->second) << what << ": slot " << i;
        }
    }
}

hud::Frame frame_of(const support::MirroredWorld& world, double clock = 0.0, double now = 0.0,
                    std::span<const hud::PlayerSpot> players = {},
                    std::optional<glm::mat3> camera = std::nullopt, bool aloud = false) {
    // Starts empty on every call, so frames made this way know nothing of a countdown second that
    // came before. Tests of the cues keep their own value and call compose themselves.
    std::optional<std::uint64_t> last;
    return hud::compose({world, world.arcade, world.mission, clock, now, players, camera, aloud},
                        last);
}

TEST(ShowHud, SlotTableOfEveryPhaseAndJoin) {
    const std::string title = kovali::show_hud::plain(kovali::text::to_upper(row().title));
    const std::string instructions = hud::plain(row().instructions);
    // The panel for a single pawn with 7 points. The first number counts players in play, so it is
    // 1 for out 0 and 0 otherwise; the mark in front is + for clear and x for out, and the arrow
    // at the end points out the local player. No player names are passed in, so the name is the
    // resident number.
    const auto standings_of = [](std::uint8_t out) {
        return std::string("IN PLAY  ") + (out == 0 ? "1" : "0") + " / 1\n\n" +
               (out == 1   ? "+"
                : out == 2 ? "x"
                           : " ") +
               " Resident 1          7  <";
    };
    struct Case {
        std::int32_t phase;
        bool joined;
        int out;  // -1: no pawn of the local player
        bool pending;
        Texts want;
    };
    // The five comes from the phase's remaining 4200 ms, since the loop below clears the round's
    // own start time.
    const std::string prompt = "PRESS  J  TO JOIN   /   STARTS IN 5s";
    std::vector<Case> cases;
    // Outside the phases of a round, and for a negative one, nothing shows, whether the player has
    // joined or not.
    for (const std::int32_t phase : {0, 7, 8, 9, -1})
        for (const bool joined : {false, true})
            cases.push_back({phase, joined, 0, false, {}});
    for (const std::int32_t phase : {1, 2}) {
        cases.push_back({phase,
                         false,
                         -1,
                         false,
                         {{Slot::Root, ""},
                          {Slot::JoinCard, ""},
                          {Slot::Title, "LIVE EVENT"},
                          {Slot::JoinTitle, title},
                          {Slot::JoinInstructions, instructions},
                          {Slot::JoinPrompt, prompt}}});
        // While a request is pending the card stays as it is and just the prompt changes.
        cases.push_back({phase,
                         false,
                         -1,
                         true,
                         {{Slot::Root, ""},
                          {Slot::JoinCard, ""},
                          {Slot::Title, "LIVE EVENT"},
                          {Slot::JoinTitle, title},
                          {Slot::JoinInstructions, instructions},
                          {Slot::JoinPrompt, "JOINING"}}});
        // Joining takes the card away; the same instructions move to the detail line, and the
        // title becomes the game's.
        cases.push_back({phase,
                         true,
                         0,
                         false,
                         {{Slot::Root, ""},
                          {Slot::Title, title},
                          {Slot::Status, "YOU ARE IN / WAITING FOR OTHERS"},
                          {Slot::Detail, instructions}}});
    }
    // Spectators get the title and standings in both phases, but neither the countdown's number
    // nor the clock.
    for (const std::int32_t phase : {3, 4})
        cases.push_back({phase,
                         false,
                         0,
                         false,
                         {{Slot::Root, ""},
                          {Slot::Title, title + "  /  IN PROGRESS  /  SPECTATING"},
                          {Slot::Standings, standings_of(0)}}});
    // After the round a spectator's title goes as well and the standings stay alone.
    for (const std::int32_t phase : {5, 6})
        cases.push_back(
            {phase, false, 0, false, {{Slot::Root, ""}, {Slot::Standings, standings_of(0)}}});
    cases.push_back({3,
                     true,
                     0,
                     false,
                     {{Slot::Root, ""},
                      {Slot::Title, title},
                      {Slot::Headline, "5"},
                      {Slot::Detail, instructions},
                      {Slot::Standings, standings_of(0)}}});
    // frame_of passes a clock of 0, so the whole duration is still left.
    const std::string clock =
        fmt::format("{}:{:02}", row().duration_ms / 1000 / 60, row().duration_ms / 1000 % 60);
    cases.push_back({4,
                     true,
                     0,
                     false,
                     {{Slot::Root, ""},
                      {Slot::Title, title},
                      {Slot::Clock, clock},
                      {Slot::Standings, standings_of(0)}}});
    // The pawn has no place of its own, yet the line reads 1st. A place that is given is used as
    // it stands, as the ordinals test shows with 12.
    cases.push_back({4,
                     true,
                     1,
                     false,
                     {{Slot::Root, ""},
                      {Slot::Title, title},
                      {Slot::Clock, clock},
                      {Slot::Headline, "CLEAR"},
                      {Slot::Detail, "1st place  /  7 points"},
                      {Slot::Standings, standings_of(1)}}});
    // A player who is out is told the points but no place.
    cases.push_back({4,
                     true,
                     2,
                     false,
                     {{Slot::Root, ""},
                      {Slot::Title, title},
                      {Slot::Clock, clock},
                      {Slot::Headline, "OUT"},
                      {Slot::Detail, "7 points  /  watching from the gallery"},
                      {Slot::Standings, standings_of(2)}}});
    // When the round is over just clear keeps its own headline; still playing and out both read
    // ROUND OVER.
    for (const std::int32_t phase : {5, 6})
        for (const int out : {0, 1, 2})
            cases.push_back({phase,
                             true,
                             out,
                             false,
                             {{Slot::Root, ""},
                              {Slot::Title, title},
                              {Slot::Headline, out == 1 ? "CLEAR" : "ROUND OVER"},
                              {Slot::Detail, "7 points"},
                              {Slot::Standings, standings_of(static_cast<std::uint8_t>(out))}}});
    // A joined player without a pawn has no points to show, and with no pawns at all there are no
    // standings, so the title stands alone.
    cases.push_back({5, true, -1, false, {{Slot::Root, ""}, {Slot::Title, title}}});

    for (const Case& c : cases) {
        std::vector<Pawn> pawns;
        if (c.out >= 0)
            pawns.push_back(pawn(1, 7, static_cast<std::uint8_t>(c.out)));
        support::MirroredWorld world = world_in(c.phase, c.joined, pawns);
        // Without a start time the overlay counts by the phase's remaining time instead.
        world.arcade.round.starts_in_ms = std::nullopt;
        if (c.pending)
            world.arcade.pending = kovali::Pending{"join-1", 10.0, 1};
        expect_slots(frame_of(world, 0.0, 0.0), c.want,
                     fmt::format("phase {} joined {} out {} pending {}", c.phase, c.joined, c.out,
                                 c.pending));
    }
}

// Each condition is broken alone in an otherwise complete round; the world is built anew before
// the last two, so an earlier change cannot be what hides the overlay.
TEST(ShowHud, NothingWithoutAShowKindAReadyWorldOrWithAMission) {
    support::MirroredWorld world = world_in(3, true);
    world.arcade.round.game_id = "no_such_game";
    expect_slots(frame_of(world), {}, "unknown game");
    // A game that exists but is not a show must be left out just like an unknown one.
    world.arcade.round.game_id = std::string(Kind(Kind::NeonSignal).spec().id);
    expect_slots(frame_of(world), {}, "not a show");
    world = world_in(3, true);
    world.world_ready = false;
    expect_slots(frame_of(world), {}, "not ready");
    world = world_in(3, true);
    show_test::mission_run(world.mission, view_with({}));
    expect_slots(frame_of(world), {}, "mission");
}

TEST(ShowHud, JoinPromptAndSecondsToStart) {
    // The phase still has its 4200 ms, so the 11 below also shows that the start time wins over it
    // when both are there.
    support::MirroredWorld world = world_in(2, false);
    world.arcade.round.starts_in_ms = 12000;
    world.arcade.observed_at = 10.0;
    // 1.5 s after the stamp: 10.5 s left, shown as 11.
    hud::Frame frame = frame_of(world, 0.0, 11.5);
    EXPECT_EQ(frame.slots[13].text, "PRESS  J  TO JOIN   /   STARTS IN 11s");
    world.arcade.joined = true;
    frame = frame_of(world, 0.0, 11.5);
    // Slot 2 is the clock. A joined player sees the seconds there, and does so just because a
    // start time is set: the table above, without one, has no clock in this phase.
    EXPECT_EQ(frame.slots[2].text, "11");
    EXPECT_TRUE(frame.slots[2].shown);
}

// J joins only while no conversation or chat line takes the keys: until then the card that asks
// for it waits, the event still named at the top; a joined player's overlay is the same.
TEST(ShowHud, TheJoinCardWaitsWhileTheKeysTypeElsewhere) {
    for (const std::int32_t phase : {1, 2}) {
        const support::MirroredWorld world = world_in(phase, false);
        std::optional<std::uint64_t> last;
        hud::Scene held{world, world.arcade, world.mission, 0.0, 0.0, {}, std::nullopt};
        // Left false elsewhere. It is set on the scene after construction, so the world itself is
        // the same in the held and the free frame.
        held.keys_held = true;
        expect_slots(hud::compose(held, last), {{Slot::Root, ""}, {Slot::Title, "LIVE EVENT"}},
                     "typing, phase " + std::to_string(phase));
        // The same world with the keys free shows the card, so it is the flag and not the round
        // that held it back.
        EXPECT_TRUE(frame_of(world).slots[static_cast<std::size_t>(Slot::JoinCard)].shown);
        const support::MirroredWorld in = world_in(phase, true);
        hud::Scene joined{in, in.arcade, in.mission, 0.0, 0.0, {}, std::nullopt};
        joined.keys_held = true;
        const hud::Frame typing = hud::compose(joined, last);
        const hud::Frame free = frame_of(in);
        // Compares every slot with the frame made without the flag: a joined player has no prompt
        // to answer, so typing must change nothing.
        for (std::size_t i = 0; i < hud::slot_count; ++i) {
            EXPECT_EQ(typing.slots[i].shown, free.slots[i].shown) << "joined, slot " << i;
            EXPECT_EQ(typing.slots[i].text, free.slots[i].text) << "joined, slot " << i;
        }
    }
}

TEST(ShowHud, SecondsLeft) {
    struct Case {
        std::uint64_t base;
        double observed;
        double now;
        std::uint64_t want;
    };
    // Time left is the base less the time since it was observed, rounded up and never below 0. At
    // 1 ms past, 4999 ms still read 5; at one second exactly they read 4. A now earlier than the
    // observation counts as no time passed, so 5000 observed at 2 and read at 1 stays 5, and 9
    // seconds on a base of 5 give 0.
    for (const Case c : {Case{5000, 0, 0, 5}, Case{5000, 0, 0.001, 5}, Case{5000, 0, 1.0, 4},
                         Case{5000, 2, 1, 5}, Case{5000, 0, 9, 0}, Case{0, 0, 0, 0},
                         Case{1, 0, 0, 1}, Case{4200, 0, 0.2, 4}, Case{4200, 0, 0.1999, 5}})
        EXPECT_EQ(hud::secs_left(c.base, c.observed, c.now), c.want)
            << c.base << " " << c.observed << " " << c.now;
}

TEST(ShowHud, CountdownCues) {
    struct Case {
        bool aloud;
        float tick;
        float go;
    };
    // With the announcer counting aloud the tick drops from 0.7 to 0.16 and the go to 0.4, leaving
    // room for the voice.
    for (const Case c : {Case{false, 0.7F, 0.7F}, Case{true, 0.16F, 0.4F}}) {
        support::MirroredWorld world = world_in(3, true);
        // Kept across the whole loop: this is how compose knows that a second has already had its
        // cue.
        std::optional<std::uint64_t> last;
        std::vector<std::pair<std::uint64_t, std::optional<hud::CountCue>>> seen;
        // Two frames in every second, 7 down to 0.
        for (std::uint64_t s = 8; s-- > 0;)
            for (int repeat = 0; repeat < 2; ++repeat) {
                // Observation and now are both 0, so the seconds shown are exactly s.
                world.arcade.round.phase_remaining_ms = s * 1000;
                const hud::Frame frame = hud::compose(
                    {world, world.arcade, world.mission, 0.0, 0.0, {}, {}, c.aloud}, last);
                // The number shows from 7 on, but cues begin at 5; at 0 the headline is a word.
                EXPECT_EQ(frame.slots[4].text, s == 0 ? "GO" : std::to_string(s));
                if (frame.cue)
                    seen.emplace_back(s, frame.cue);
            }
        // Seconds 5 to 0, each once although it was composed twice.
        ASSERT_EQ(seen.size(), 6U);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const auto& [s, cue] = seen[i];
            EXPECT_EQ(s, 5 - i);
            EXPECT_EQ(cue->cue, s == 0 ? sv::Cue::Go : sv::Cue::Tick);
            EXPECT_FLOAT_EQ(cue->volume, s == 0 ? c.go : c.tick);
        }
        EXPECT_EQ(last, 0U);
    }
}

TEST(ShowHud, CountdownFirstSeenAtThreeAndTheKeptValue) {
    support::MirroredWorld world = world_in(3, true);
    std::optional<std::uint64_t> last;
    // Joining the count late is no reason for silence: the first second seen plays its cue.
    world.arcade.round.phase_remaining_ms = 3000;
    EXPECT_TRUE(
        hud::compose({world, world.arcade, world.mission, 0.0, 0.0, {}, {}, false}, last).cue);
    // A later countdown whose first second is the kept value plays nothing for it.
    world.arcade.round.phase = 4;
    // Phase 4 has no count to play, and it does not clear the kept 3 either, which the next step
    // depends on.
    EXPECT_FALSE(
        hud::compose({world, world.arcade, world.mission, 0.0, 0.0, {}, {}, false}, last).cue);
    world.arcade.round.round_id = "round-2";
    world.arcade.round.phase = 3;
    // The count is compared by its number alone. A new round id does not reset it, so a countdown
    // that begins at the kept 3 is silent until it reaches 2.
    EXPECT_FALSE(
        hud::compose({world, world.arcade, world.mission, 0.0, 0.0, {}, {}, false}, last).cue);
    world.arcade.round.phase_remaining_ms = 2000;
    EXPECT_TRUE(
        hud::compose({world, world.arcade, world.mission, 0.0, 0.0, {}, {}, false}, last).cue);
    // Not joined: the count is neither read nor kept.
    world.arcade.joined = false;
    world.arcade.round.phase_remaining_ms = 1000;
    EXPECT_FALSE(
        hud::compose({world, world.arcade, world.mission, 0.0, 0.0, {}, {}, false}, last).cue);
    // Still the 2 of the last joined frame, not the 1 that was just composed for a spectator.
    EXPECT_EQ(last, 2U);
}

TEST(ShowHud, ActiveClock) {
    const std::uint64_t d = row().duration_ms;
    struct Case {
        double left_ms;
        const char* text;
        bool urgent;
    };
    // The text rounds up to whole seconds while urgency looks at the milliseconds: 10000 and 9999
    // both read 0:10, but just the second is urgent. Time past the end stays at 0:00, and 61500 ms
    // becomes 62 seconds, 1:02.
    for (const Case c :
         {Case{10000, "0:10", false}, Case{9999, "0:10", true}, Case{60000, "1:00", false},
          Case{0, "0:00", true}, Case{-5000, "0:00", true}, Case{61500, "1:02", false}}) {
        const support::MirroredWorld world = world_in(4, true);
        // The clock is the time already played, so the wanted rest is taken from the duration.
        // With a rest of -5000 the clock has run past the end.
        const hud::Frame frame = frame_of(world, static_cast<double>(d) - c.left_ms);
        EXPECT_EQ(frame.slots[2].text, c.text) << c.left_ms;
        EXPECT_EQ(frame.urgent, c.urgent) << c.left_ms;
    }
}

TEST(ShowHud, ActiveStageHintAndAnnouncement) {
    support::MirroredWorld world = world_in(4, true);
    world.arcade.view->stage = "final lap";
    kovali_gameplay::Progress progress;
    // The hint is found by player, so it must carry the local player's id.
    progress.player_id = 1;
    progress.hint = "Grab the \u201Cgold\u201D ring\u2026";
    world.arcade.view->players.push_back(progress);
    hud::Frame frame = frame_of(world);
    EXPECT_EQ(frame.slots[3].text, "FINAL LAP");
    EXPECT_TRUE(frame.slots[7].shown);
    // The curly quotes become straight ones, and the ellipsis turns into a single full stop, not
    // three.
    EXPECT_EQ(frame.slots[6].text, "Grab the \"gold\" ring.");

    // A new world drops the stage name and the hint, so the detail line is tested alone.
    world = world_in(6, true, {pawn(1, 12)});
    world.arcade.round.announcement_text = "Ana wins";
    frame = frame_of(world);
    EXPECT_EQ(frame.slots[5].text, "12 points  /  Ana wins");
}

TEST(ShowHud, AccentedTitleBecomesSpaces) {
    // The sharp s turns into SS when raised and survives. The accented E has no plain form and
    // becomes a space, which together with the space between the words makes two.
    EXPECT_EQ(hud::plain(kovali::text::to_upper("caf\u00E9 stra\u00DFe")), "CAF  STRASSE");
}

TEST(ShowHud, Ordinals) {
    // The numbers ending in 11, 12 and 13 take th even past a hundred, where the last digit alone
    // would give st, nd or rd.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"},
        {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"}, {23, "23rd"},
        {101, "101st"}, {111, "111th"}, {112, "112th"}, {0, "0th"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(hud::ordinal(n), text);
    // The pawn's own place is used, although it is the only pawn in the round.
    support::MirroredWorld world = world_in(4, true, {pawn(1, 3, 1, 12)});
    EXPECT_EQ(frame_of(world).slots[5].text, "12th place  /  3 points");
}

TEST(ShowHud, Plain) {
    // A character outside the plain set turns into one space however many bytes it takes, so the
    // three in the sixth case give three. A byte that is not valid text also costs one space and
    // does not stop the rest.
    const std::pair<const char*, const char*> cases[] = {
        {"a \u00B7 b", "a / b"},
        {"\u2013\u2014\u2022", "///"},
        {"2\u00D73", "2x3"},
        {"\u2018q\u2019 \u201Cq\u201D", "'q' \"q\""},
        {"wait\u2026", "wait."},
        {"\u00E9\u4E2D\U0001F600x", "   x"},
        {"plain ascii ~", "plain ascii ~"},
        {"bad \xFF byte", "bad   byte"},
        {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(hud::plain(in), out) << in;
}

TEST(ShowHud, StandingsGolden) {
    // Given out of order, with a tie at 40, a negative score, one of five digits and two players
    // no longer in play, so that sorting, padding and counting are all put to work.
    const std::vector<Pawn> pawns = {pawn(8, 5),     pawn(3, 40, 1), pawn(5, 40),    pawn(1, 12),
                                     pawn(9, -3, 2), pawn(2, 7),     pawn(4, 99999), pawn(6, 0)};
    const std::string long_name = "Alexandrina Bellweat";  // 20 characters
    const std::string accented = "J\u00F6rg";
    // Pawns without an entry here fall back to their resident number.
    const hud::PlayerSpot players[] = {{5, long_name, {}}, {1, "Me", {}}, {2, accented, {}}};
    const std::string text = hud::standings(view_with(pawns), players, 1U);
    // Six rows are shown, highest score first, so the pawns with 0 and -3 are left off, yet the
    // first line counts all eight. Names are cut or padded to 16 characters and scores take at
    // least four, so 99999 reaches one column further. The padding counts characters and not
    // bytes: the accented name still lines up.
    EXPECT_EQ(hud::plain(text),
              "IN PLAY  6 / 8\n"
              "\n"
              "  Resident 4       99999\n"
              "+ Resident 3         40\n"
              "  Alexandrina Bell   40\n"
              "  Me                 12  <\n"
              "  J rg                7\n"
              "  Resident 8          5");
    // An empty text is what keeps the panel hidden when nobody plays.
    EXPECT_TRUE(hud::standings(view_with({}), players, 1U).empty());
    // A long id's resident name is not cut.
    EXPECT_EQ(hud::standings(view_with({pawn(4000000000U, 1)}), {}, std::nullopt),
              "IN PLAY  1 / 1\n\n  Resident 4000000000    1");
}

TEST(ShowHud, NoPawnsNoPanel) {
    const support::MirroredWorld world = world_in(4, false);
    EXPECT_FALSE(frame_of(world).slots[8].shown);
}

glm::mat3 looking(float yaw) {
    // Yaw about +Y; at 0 the camera looks along -Z.
    return glm::mat3(glm::rotate(glm::mat4(1.0F), yaw, glm::vec3(0, 1, 0)));
}

TEST(ShowHud, Guide) {
    const glm::mat3 north = looking(0.0F);
    struct Case {
        glm::vec3 goal;
        const char* text;
    };
    // The goal counts as ahead while the cosine of its angle to the view is above 0.82, about 35
    // degrees to either side. The two angles lie just inside and just outside that edge.
    const float angle = std::acos(0.82F);
    const float in = angle - 0.01F;
    const float out = angle + 0.01F;
    // Distances are rounded to whole metres: 7.07 reads 7 and 2.5 reads 2. Straight to the side
    // there is neither ahead nor behind in the text. A goal with no part to the right counts as
    // left, which is why standing on it reads LEFT at 0 m.
    for (const Case c : {Case{{0, 0, -10}, "AHEAD  /  10 m"},
                         Case{{std::sin(in) * 10, 0, -std::cos(in) * 10}, "AHEAD  /  10 m"},
                         Case{{std::sin(out) * 10, 0, -std::cos(out) * 10}, "AHEAD RIGHT  /  10 m"},
                         Case{{-std::sin(out) * 10, 0, -std::cos(out) * 10}, "AHEAD LEFT  /  10 m"},
                         Case{{0, 0, 7}, "BEHIND  /  7 m"}, Case{{5, 0, 5}, "BEHIND RIGHT  /  7 m"},
                         Case{{-5, 0, 5}, "BEHIND LEFT  /  7 m"}, Case{{3, 0, 0}, "RIGHT  /  3 m"},
                         Case{{-3, 0, 0}, "LEFT  /  3 m"}, Case{{0, 0, 0}, "LEFT  /  0 m"},
                         Case{{2.5F, 0, 0}, "RIGHT  /  2 m"}})
        EXPECT_EQ(hud::plain(hud::guide(c.goal, {0, 0, 0}, north)), c.text)
            << c.goal.x << "," << c.goal.z;
    // A camera looking straight down has no flat forward: everything is to the side.
    const glm::mat3 down(1, 0, 0, 0, 0, -1, 0, 1, 0);
    // The goal is also neither right nor left of this camera, so the text falls to LEFT. What
    // matters is that the missing direction gives a plain answer and the distance stays right.
    EXPECT_EQ(hud::plain(hud::guide({0, 0, -10}, {0, 0, 0}, down)), "LEFT  /  10 m");
    // Turned to face +X, a goal at +X is ahead.
    EXPECT_EQ(hud::plain(hud::guide({10, 0, 0}, {0, 0, 0}, looking(-1.5707964F))),
              "AHEAD  /  10 m");
}

TEST(ShowHud, GuideNeedsGoalCameraAndPlayer) {
    Pawn mine = pawn(1, 0);
    // Given relative to the show's origin: with (10, 0, 10) added it lies at (14, 0, 8), four
    // metres in front of the player at z 12. The player's height of 3 must not count, or the
    // distance would read 5.
    mine.goal = kovali_gameplay::Vec3{4, 0, -2};
    support::MirroredWorld world = world_in(4, true, {mine});
    world.arcade.view->show->origin = {10, 0, 10};
    const hud::PlayerSpot players[] = {{1, "Me", {14, 3, 12}}};
    EXPECT_EQ(frame_of(world, 0, 0, players, looking(0.0F)).slots[9].text, "AHEAD  /  4 m");
    // From here one need is taken away at a time: the camera, then the player's spot, then having
    // joined.
    EXPECT_FALSE(frame_of(world, 0, 0, players).slots[9].shown);
    EXPECT_FALSE(frame_of(world, 0, 0, {}, looking(0.0F)).slots[9].shown);
    world.arcade.joined = false;
    EXPECT_FALSE(frame_of(world, 0, 0, players, looking(0.0F)).slots[9].shown);
}

// The overlay in a headless app with the stage plugin: the nodes it writes.
class HudApp : public show_test::ShowApp {
  public:
    // With the audio store, so that the cues make sounds which playbacks() can find.
    HudApp() : ShowApp(show_test::probe_rules(), true) {}

    // Containers have no text and give an empty string, as does a text without spans. Since the
    // result is keyed by slot, its size tells how many different slots were built.
    std::map<Slot, std::pair<engine::ui::Visibility, std::string>> nodes() {
        std::map<Slot, std::pair<engine::ui::Visibility, std::string>> out;
        for (auto [slot, text, visibility] :
             engine::ecs::Query<const Slot&, engine::ecs::Maybe<const engine::ui::Text&>,
                                const engine::ui::UiVisibility&>(world()))
            out[slot] = {visibility.value, text && !text->spans.empty() ? text->spans[0].text : ""};
        return out;
    }
    // The top panel's own visibility.
    engine::ui::Visibility top() {
        for (const auto& visibility :
             engine::ecs::Query<const engine::ui::UiVisibility&, engine::ecs::With<hud::TopPanel>>(
                 world()))
            return visibility.value;
        // Reached when there is no top panel. The tests expect inherited or hidden, so this value
        // makes a missing panel fail.
        return engine::ui::Visibility::visible;
    }
    std::vector<float> playbacks() {
        std::vector<float> out;
        for (const auto& settings :
             engine::ecs::Query<const engine::audio::PlaybackSettings&>(world()))
            out.push_back(settings.volume);
        return out;
    }
    // Counts, from now on, the slotted nodes whose visibility, layout or text changed since the
    // counter last ran (the pulsing join prompt aside).
    void count_changes() {
        // The resource has to be in place before the system that writes it runs.
        world().insert_resource(Changes{});
        app().add_systems(engine::app::Update, engine::ecs::system<&count>());
    }
    std::size_t changed() { return world().resource<Changes>().n; }

  private:
    struct Changes {
        std::size_t n = 0;
    };
    // Change filters compare with the system's own previous run, so the first run sees every
    // slotted node as changed and says nothing yet about a settled overlay.
    static void count(
        engine::ecs::ResMut<Changes> changes,
        engine::ecs::Query<const Slot&,
                           engine::ecs::Or<engine::ecs::Changed<engine::ui::UiVisibility>,
                                           engine::ecs::Changed<engine::ui::Node>,
                                           engine::ecs::Changed<engine::ui::Text>>>
            nodes) {
        std::size_t n = 0;
        for (const Slot& slot : nodes)
            n += slot != Slot::JoinPrompt ? 1 : 0;
        // Replaced and not added to, so changed() speaks of the last frame alone.
        changes->n = n;
    }
};

TEST(ShowHudApp, BuildsFourteenSlotsAndWritesThem) {
    HudApp app;
    app.frame();
    auto nodes = app.nodes();
    ASSERT_EQ(nodes.size(), hud::slot_count);
    EXPECT_EQ(nodes[Slot::Root].first, engine::ui::Visibility::hidden);
    std::vector<std::string> roots;
    // The query asks for a slot and a name together. The root alone has both, which keeps one
    // recognisable entry for the whole overlay.
    for (auto [slot, name] : engine::ecs::Query<const Slot&, const engine::ecs::Name&>(app.world()))
        roots.push_back(fmt::format("{} {}", static_cast<int>(slot), name));
    EXPECT_EQ(
        roots,
        (std::vector<std::string>{fmt::format("{} Show game HUD", static_cast<int>(Slot::Root))}));

    kovali::ArcadeState& arcade = app.arcade();
    // From here the state is filled in by hand, as world_in does for the tests without an app.
    show_test::show_round(arcade, view_with({pawn(1, 7)}), 3);
    arcade.round.game_id = show_test::probe_id;
    arcade.local_player = 1;
    arcade.joined = true;
    arcade.round.phase_remaining_ms = 3000;
    app.frame(0.016);
    nodes = app.nodes();
    EXPECT_EQ(nodes[Slot::Root].first, engine::ui::Visibility::visible);
    EXPECT_EQ(nodes[Slot::Standings].first, engine::ui::Visibility::visible);
    // A line inside a panel is inherited and not visible, so that hiding its parent hides it too;
    // the root and the standings set their own visibility.
    EXPECT_EQ(nodes[Slot::Headline],
              std::make_pair(engine::ui::Visibility::inherited, std::string("3")));
    EXPECT_EQ(nodes[Slot::JoinCard].first, engine::ui::Visibility::hidden);
    EXPECT_EQ(nodes[Slot::Clock].first, engine::ui::Visibility::hidden);
    EXPECT_EQ(app.playbacks(), std::vector<float>{0.7F});

    // The announcer counts aloud: the next tick is quieter.
    kovali::RulesVoice voice;
    // An empty handle will do: having a clip under this name is what makes the count one that is
    // spoken.
    voice.announcer_clips.emplace("count_1",
                                  std::pair{kovali::AudioHandle{}, kovali_gameplay::RuleClip{}});
    app.world().insert_resource(std::move(voice));
    arcade.round.phase_remaining_ms = 2000;
    app.frame(0.016);
    std::vector<float> volumes = app.playbacks();
    std::ranges::sort(volumes);
    // The first tick's sound is still in the world at 0.7, so the new one is the 0.16.
    EXPECT_EQ(volumes, (std::vector<float>{0.16F, 0.7F}));

    // A settled frame writes no node; leaving the round hides everything.
    app.count_changes();
    // Several frames, because the counter's first run reports everything. Writing an unchanged
    // value would mark the node as changed and show up in the last of them.
    app.frame(0.016);
    app.frame(0.016);
    app.frame(0.016);
    EXPECT_EQ(app.changed(), 0U);
    arcade.round.phase = 0;
    app.frame(0.016);
    nodes = app.nodes();
    // The texts are emptied as well as hidden, so nothing of the old round can flash up when the
    // overlay next appears.
    for (const auto& [slot, node] : nodes) {
        EXPECT_EQ(node.first, engine::ui::Visibility::hidden) << static_cast<int>(slot);
        EXPECT_EQ(node.second, "") << static_cast<int>(slot);
    }
}

// The top panel's box shows only while one of its lines does: no empty box after a round.
TEST(ShowHudApp, TheTopPanelShowsOnlyWithALine) {
    HudApp app;
    kovali::ArcadeState& arcade = app.arcade();
    // A line counts when it is not hidden and has text, the same two conditions that decide
    // whether the player sees anything in the box.
    const auto lines_shown = [&] {
        auto nodes = app.nodes();
        for (const Slot slot : {Slot::Title, Slot::Clock, Slot::Status, Slot::Guide})
            if (nodes[slot].first != engine::ui::Visibility::hidden && !nodes[slot].second.empty())
                return true;
        return false;
    };
    struct Step {
        const char* name;
        std::int32_t phase;  // 0: no round
        bool lines;
    };
    // Run in order in one app: the last step matters because the panel was filled by the two
    // before it.
    const Step steps[] = {
        {"before any round", 0, false},
        {"the countdown", 3, true},
        {"the round under way", 4, true},
        {"after the round", 0, false},
    };
    for (const Step& step : steps) {
        if (step.phase != 0) {
            show_test::show_round(arcade, view_with({pawn(1, 7)}), step.phase);
            arcade.round.game_id = show_test::probe_id;
            arcade.local_player = 1;
            arcade.joined = true;
            // Far above the five seconds in which the countdown plays its cues.
            arcade.round.phase_remaining_ms = 30000;
        } else {
            arcade.round.phase = 0;
        }
        app.frame(0.016);
        EXPECT_EQ(lines_shown(), step.lines) << step.name;
        // Inherited and not visible, so the panel still disappears with the root.
        EXPECT_EQ(app.top(),
                  step.lines ? engine::ui::Visibility::inherited : engine::ui::Visibility::hidden)
            << step.name;
    }
}

}  // namespace
