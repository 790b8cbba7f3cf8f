// The devserver's city games host without a transport: the round life-cycle and its answers,
// rounds played by bots to their result and reward, and every show kind's stage as the client
// rebuilds it from the view the host sends.

#include "city_games.hpp"
#include "game_session.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/rules_voice.hpp"
#include "kovali/gameplay/show/replica.hpp"

namespace {

namespace gp = kovali_gameplay;
using devserver::CityGames;
using devserver::GameRound;
using devserver::GamesFrame;
using devserver::GamesOptions;
using devserver::GamesSchedule;
using devserver::HomeLedger;
using protocol::RoundPhase;

constexpr std::uint32_t kPlayer = 1;
constexpr std::uint64_t kStep = 50;  // the snapshot period, ms

// A schedule of whole seconds, easy to step through.
GamesOptions short_rounds() {
    GamesOptions options;
    options.schedule = {1000, 2000, 3000, 2000, 1000, 3000, 1000};
    options.places = 4;
    return options;
}

struct Host {
    explicit Host(GamesOptions options) : games(std::move(options)) {}
    gp::Vec3 at{0.0f, 0.85f, 0.0f};  // where the player is reported in the street

    GamesFrame run(std::uint64_t ms) {
        GamesFrame last;
        for (std::uint64_t t = 0; t < ms; t += kStep) {
            const devserver::GamesMember player{kPlayer, at, input};
            GamesFrame frame = games.step(kStep, std::span(&player, 1), wallet).front();
            for (protocol::ServerMessage& m : frame.messages)
                messages.push_back(std::move(m));
            last = std::move(frame);
        }
        return last;
    }
    // Steps until the phase is reached (at most ten minutes of session time).
    GamesFrame until(std::int32_t phase) {
        GamesFrame frame;
        for (int i = 0; i < 12000 && games.phase() != phase; ++i)
            frame = run(kStep);
        return frame;
    }
    protocol::ArcadeFeedback ask(std::int32_t action, std::string round,
                                 std::vector<std::uint32_t> input = {}) {
        protocol::ArcadeAction a;
        a.action = action;
        a.request_id = fmt::format("games-1-0-{}", ++requests);
        a.round_id = std::move(round);
        a.input = std::move(input);
        return games.answer(kPlayer, a, wallet);
    }
    template <class T>
    std::vector<T> sent() const {
        std::vector<T> out;
        for (const protocol::ServerMessage& m : messages)
            if (m.payload)
                if (const T* item = std::get_if<T>(&*m.payload))
                    out.push_back(*item);
        return out;
    }

    CityGames games;
    HomeLedger wallet;
    protocol::ClientInput input;
    std::vector<protocol::ServerMessage> messages;
    int requests = 0;
};

// Runs a round in its countdown to its end: the countdown's length, at most 10 s.
std::uint64_t countdown_length_ms(Host& host) {
    std::uint64_t counted_ms = 0;
    for (; host.games.phase() == RoundPhase::Countdown && counted_ms < 10000; counted_ms += kStep)
        host.run(kStep);
    return counted_ms;
}

constexpr std::int32_t kJoin = protocol::ArcadeActionKind::ArcadeActionJoin;
constexpr std::int32_t kLeave = protocol::ArcadeActionKind::ArcadeActionLeave;
constexpr std::int32_t kStatus = protocol::ArcadeActionKind::ArcadeActionStatus;
constexpr std::int32_t kPlay = protocol::ArcadeActionKind::ArcadeActionPlay;
constexpr std::int32_t kTravel = protocol::ArcadeActionKind::ArcadeActionTravel;

// One request of the life-cycle table: in which phase it is made, for which round, and the
// answer it must get.
struct Request {
    std::int32_t phase;
    std::int32_t action;
    enum class Round { current, other, none } round;
    bool accepted;
    std::string code;
    bool joined;  // the player's enrolment after the answer
};

TEST(CityGames, TheRoundLifeCycleAnswersEachRequestAsItsPhaseAllows) {
    using R = Request::Round;
    const std::vector<Request> table{
        {RoundPhase::Idle, kStatus, R::none, true, "STATUS", false},
        {RoundPhase::Idle, kJoin, R::none, false, "ROUND_NOT_FOUND", false},
        {RoundPhase::Idle, kLeave, R::none, false, "ROUND_NOT_FOUND", false},
        {RoundPhase::Announced, kJoin, R::other, false, "ROUND_NOT_FOUND", false},
        {RoundPhase::Announced, kLeave, R::current, false, "NOT_ENROLLED", false},
        {RoundPhase::Announced, kPlay, R::current, false, "NOT_ENROLLED", false},
        {RoundPhase::Announced, kJoin, R::current, true, "ENROLLED", true},
        {RoundPhase::Announced, kJoin, R::current, true, "ALREADY_ENROLLED", true},
        {RoundPhase::Announced, 9, R::current, false, "INVALID_ACTION", true},
        {RoundPhase::Enrollment, kLeave, R::current, true, "LEFT", false},
        {RoundPhase::Enrollment, kJoin, R::current, true, "ENROLLED", true},
        {RoundPhase::Enrollment, kPlay, R::current, false, "ROUND_NOT_ACTIVE", true},
        {RoundPhase::Enrollment, kTravel, R::current, true, "TRAVELLING", true},
        {RoundPhase::Countdown, kLeave, R::current, false, "LEAVING_CLOSED", true},
        {RoundPhase::Active, kPlay, R::current, false, "MOVEMENT_GAME", true},
        {RoundPhase::Active, kPlay, R::other, false, "ROUND_NOT_FOUND", true},
        {RoundPhase::Active, kStatus, R::current, true, "STATUS", true},
        {RoundPhase::Results, kJoin, R::current, true, "ALREADY_ENROLLED", true},
    };
    GamesOptions options = short_rounds();
    Host host(options);
    for (const Request& row : table) {
        host.until(row.phase);
        ASSERT_EQ(host.games.phase(), row.phase);
        const std::string current = host.games.round_id();
        const std::string round = row.round == R::current ? current
                                  : row.round == R::other ? std::string("round-999")
                                                          : std::string();
        const std::int64_t balance = host.wallet.balance(kPlayer);
        const protocol::ArcadeFeedback answer = host.ask(row.action, round);
        SCOPED_TRACE(fmt::format("action {} in phase {}", row.action, row.phase));
        EXPECT_EQ(answer.accepted, row.accepted);
        EXPECT_EQ(answer.code, row.code);
        EXPECT_EQ(answer.joined, row.joined);
        EXPECT_EQ(host.games.joined(kPlayer), row.joined);
        EXPECT_EQ(answer.player_id, kPlayer);
        EXPECT_EQ(answer.request_id, fmt::format("games-1-0-{}", host.requests));
        EXPECT_FALSE(answer.message.empty());
        EXPECT_TRUE(answer.wallet_available);
        EXPECT_EQ(answer.balance, balance) << "no request moves the wallet";
        EXPECT_EQ(answer.round_id, row.joined ? current : std::string());
    }
    // The first round of the schedule is a show, which takes no symbol input; the table's
    // phases came in order, each change announced once.
    const auto events = host.sent<protocol::RoundEvent>();
    ASSERT_GE(events.size(), 6u);
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].previous_phase, events[i - 1].phase);
        EXPECT_GT(events[i].revision, events[i - 1].revision);
    }
}

TEST(CityGames, TheRoundStateCountsDownEachPhase) {
    Host host(short_rounds());
    const GamesFrame idle = host.run(500);
    EXPECT_FALSE(idle.round) << "no round before the first announcement";
    ASSERT_TRUE(idle.venue);
    EXPECT_FALSE(idle.venue->enabled);
    EXPECT_TRUE(idle.venue->scheduled);
    EXPECT_EQ(idle.venue->next_event_in_ms, 500u);

    const GamesFrame announced = host.until(RoundPhase::Announced);
    ASSERT_TRUE(announced.round && announced.venue);
    EXPECT_EQ(announced.round->round_id, "round-1");
    EXPECT_EQ(announced.round->phase_remaining_ms, 2000u);
    EXPECT_TRUE(gp::Kind::from_id(announced.round->game_id));
    EXPECT_EQ(announced.venue->game_id, announced.round->game_id);
    EXPECT_TRUE(announced.venue->enabled);
    EXPECT_EQ(announced.venue->capacity, 4u);
    EXPECT_EQ(announced.venue->joined_players, 0u);
    EXPECT_FALSE(announced.venue->announcement.empty());
    ASSERT_TRUE(announced.venue->start && announced.venue->finish);
    EXPECT_GT(announced.venue->start->half_x, 0.0f);
    const GamesFrame later = host.run(500);
    EXPECT_EQ(later.round->phase_remaining_ms, 1500u);
    EXPECT_EQ(later.round->revision, announced.round->revision) << "nothing changed but time";
    host.ask(kJoin, later.round->round_id);
    const GamesFrame joined = host.run(kStep);
    EXPECT_GT(joined.round->revision, later.round->revision);
    EXPECT_EQ(joined.venue->joined_players, 1u);
    ASSERT_EQ(joined.round->participants.size(), 1u);
    EXPECT_EQ(joined.round->participants[0].player_id, kPlayer);
}

TEST(CityGames, TheCountdownLastsTheSpokenRulesAndSevenSecondsMore) {
    GamesOptions options = short_rounds();
    options.game = "meteor_storm";
    gp::RulesManifest rules;
    rules.schema_version = 1;
    rules.model = "test";
    rules.clips["meteor_storm"] = {gp::spoken_text(gp::Kind::MeteorStorm), 9500, "", 100};
    options.rules = rules;
    Host host(options);
    const GamesFrame countdown = host.run(kStep);
    ASSERT_EQ(host.games.phase(), RoundPhase::Countdown);
    EXPECT_EQ(countdown.round->phase_remaining_ms, 16500u);
}

// Plays one round of the kind with the player enrolled and standing still, bots in the other
// places, to its results; the player's reward is paid into the wallet once.
void play_to_result(std::string_view game) {
    GamesOptions options = short_rounds();
    options.game = std::string(game);
    options.places = 6;
    Host host(options);
    const std::int64_t before = host.wallet.balance(kPlayer);
    const std::uint64_t revision = host.wallet.wallet_revision(kPlayer);
    host.run(kStep);
    ASSERT_TRUE(host.games.joined(kPlayer)) << "the round a test asks for enrols the player";
    ASSERT_EQ(host.games.phase(), RoundPhase::Countdown);
    EXPECT_TRUE(host.sent<protocol::ArcadeFeedback>().empty())
        << "told only once the game has seen its player in the round";
    host.run(1000);
    const auto notices = host.sent<protocol::ArcadeFeedback>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].request_id.empty()) << "sent unasked";
    EXPECT_TRUE(notices[0].joined);

    const GamesFrame live = host.until(RoundPhase::Active);
    ASSERT_TRUE(live.round);
    EXPECT_EQ(live.round->game_id, game);
    EXPECT_EQ(live.round->participants.size(), 6u);
    const auto view = gp::read_game_view(live.view_json);
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_EQ(view->game_id, game);

    const GamesFrame resolved = host.until(RoundPhase::Results);
    ASSERT_EQ(host.games.phase(), RoundPhase::Results);
    ASSERT_TRUE(resolved.round);
    const std::vector<protocol::RoundResult>& results = resolved.round->results;
    ASSERT_EQ(results.size(), 6u);
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].placement, i + 1);
    EXPECT_TRUE(resolved.round->announcement == 1 || resolved.round->announcement == 2);
    if (resolved.round->announcement == 1) {
        EXPECT_EQ(results[0].outcome, protocol::RoundOutcome::Finished);
        EXPECT_TRUE(resolved.round->announcement_text.starts_with("The winner is "));
    }
    const auto mine = std::ranges::find(results, kPlayer, &protocol::RoundResult::player_id);
    ASSERT_NE(mine, results.end());
    ASSERT_TRUE(mine->economy_reward);
    const protocol::EconomyReward& paid = *mine->economy_reward;
    EXPECT_GE(paid.net_amount, 1);
    EXPECT_EQ(paid.balance, before + paid.net_amount);
    EXPECT_EQ(paid.wallet_revision, revision + 1);
    EXPECT_FALSE(paid.transaction_id.empty());
    for (const protocol::RoundResult& other : results) {
        if (other.player_id != kPlayer) {
            EXPECT_FALSE(other.economy_reward) << "bots have no wallet";
        }
    }

    // The results stay on show for the whole phase; the wallet is paid once.
    host.until(RoundPhase::Idle);
    EXPECT_EQ(host.wallet.balance(kPlayer), before + paid.net_amount);
    EXPECT_EQ(host.wallet.wallet_revision(kPlayer), revision + 1);
    const auto committed = host.sent<protocol::RoundResultEvent>();
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_TRUE(committed[0].newly_committed);
    EXPECT_EQ(committed[0].result, *mine);
    // The next round is announced on the schedule, without the player.
    const GamesFrame next = host.until(RoundPhase::Announced);
    EXPECT_FALSE(host.games.joined(kPlayer));
    EXPECT_NE(next.round->round_id, resolved.round->round_id);
}

TEST(CityGames, AClassicRoundIsPlayedToItsResult) {
    play_to_result("checkpoint_sprint");
}

TEST(CityGames, AnArenaRoundIsPlayedToItsResult) {
    play_to_result("neon_tag");
}

TEST(CityGames, AShowRoundIsPlayedToItsResult) {
    play_to_result("meteor_storm");
}

// A run that has seen what it judges of a round's play ends it: the play then runs to its end
// in one step, every player standing as it stands, and ends as the whole play would have; asked
// before the play, nothing changes.
TEST(CityGames, AnEndedPlayFinishesAsTheWholePlayWould) {
    for (const std::string_view game : {"checkpoint_sprint", "neon_tag", "meteor_storm"}) {
        SCOPED_TRACE(game);
        GamesOptions options = short_rounds();
        options.game = std::string(game);
        options.places = 6;
        Host whole(options);
        whole.until(RoundPhase::Active);
        const GamesFrame played = whole.until(RoundPhase::Resolution);
        ASSERT_TRUE(played.round);
        ASSERT_EQ(played.round->results.size(), 6u);

        Host ended(options);
        ended.run(kStep);
        ASSERT_EQ(ended.games.phase(), RoundPhase::Countdown);
        ended.games.end_play();
        ended.until(RoundPhase::Active);
        ended.run(1000);
        ASSERT_EQ(ended.games.phase(), RoundPhase::Active) << "asked before the play, it plays on";
        ended.games.end_play();
        const GamesFrame resolved = ended.run(kStep);
        ASSERT_EQ(ended.games.phase(), RoundPhase::Resolution);
        ASSERT_TRUE(resolved.round);
        EXPECT_EQ(resolved.round->results, played.round->results);
        EXPECT_EQ(resolved.round->announcement, played.round->announcement);
        EXPECT_EQ(ended.wallet.balance(kPlayer), whole.wallet.balance(kPlayer));
    }
}

// Two players of one world join one announced show round: both stand on the stage among the
// bots filling the places left, each frame puts its own player's body there and draws only the
// bots, and each is paid into its own purse once.
TEST(CityGames, TwoPlayersJoinOneRoundAndBotsFillThePlacesLeft) {
    GamesOptions options = short_rounds();
    options.game = "meteor_storm";
    options.announce_game = true;
    options.places = 5;
    CityGames games(options);
    HomeLedger wallet;
    constexpr std::uint32_t kOther = 101;
    const std::vector<devserver::GamesMember> both{{kPlayer, {0.0f, 0.85f, 0.0f}, {}},
                                                   {kOther, {2.0f, 0.85f, 0.0f}, {}}};
    std::vector<GamesFrame> frames = games.step(kStep, both, wallet);
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(games.phase(), RoundPhase::Announced);
    const std::string round = games.round_id();
    for (const std::uint32_t id : {kPlayer, kOther}) {
        protocol::ArcadeAction join;
        join.action = protocol::ArcadeActionKind::ArcadeActionJoin;
        join.request_id = fmt::format("games-{}-0-1", id);
        join.round_id = round;
        const protocol::ArcadeFeedback answer = games.answer(id, join, wallet);
        EXPECT_EQ(answer.player_id, id);
        EXPECT_EQ(answer.code, "ENROLLED");
        EXPECT_TRUE(answer.joined);
    }
    EXPECT_TRUE(games.joined(kPlayer) && games.joined(kOther));
    for (int i = 0; i < 12000 && games.phase() != RoundPhase::Countdown; ++i)
        frames = games.step(kStep, both, wallet);
    ASSERT_EQ(games.phase(), RoundPhase::Countdown);
    ASSERT_TRUE(frames[0].round);
    EXPECT_EQ(frames[0].round->participants.size(), 5u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(frames[i].player_feet) << "each player stands on the stage";
        EXPECT_GT(frames[i].player_feet->y, 30.0f);
        const auto bots = devserver::bot_entities(frames[i]);
        EXPECT_EQ(bots.size(), 3u) << "the players are drawn as players, not as bots";
        for (const protocol::EntityState& bot : bots)
            EXPECT_TRUE(bot.id != kPlayer && bot.id != kOther);
    }
    EXPECT_NE(frames[0].player_feet->x, frames[1].player_feet->x) << "two bodies, not one";

    std::vector<protocol::RoundResultEvent> paid;
    for (int i = 0; i < 12000 && games.phase() != RoundPhase::Results; ++i) {
        frames = games.step(kStep, both, wallet);
        for (std::size_t k = 0; k < 2; ++k)
            for (const protocol::ServerMessage& m : frames[k].messages)
                if (const auto* r = std::get_if<protocol::RoundResultEvent>(&*m.payload)) {
                    EXPECT_EQ(r->result->player_id, both[k].id) << "a reward goes to its player";
                    paid.push_back(*r);
                }
    }
    ASSERT_EQ(paid.size(), 2u);
    for (const protocol::RoundResultEvent& r : paid)
        EXPECT_EQ(wallet.balance(r.result->player_id),
                  HomeLedger::kStartingCredits + r.result->economy_reward->net_amount);
}

TEST(CityGames, ClassicBotsRunTheCourseToTheFinish) {
    GameRound round(gp::Kind::CheckpointSprint, "r", 5, {2, 3, 4}, {});
    while (!round.over())
        round.tick({});
    const auto standings = round.standings();
    ASSERT_EQ(standings.size(), 3u);
    EXPECT_TRUE(standings[0].finished) << "a bot reached the finish";
    EXPECT_LT(standings[0].completion_ms, gp::Kind(gp::Kind::CheckpointSprint).spec().duration_ms);
}

TEST(CityGames, TheShowPlayerStandsOnTheStageAndReturnsToTheStreet) {
    GamesOptions options = short_rounds();
    options.game = "meteor_storm";
    Host host(options);
    host.at = {12.0f, 0.85f, -7.0f};
    const GamesFrame countdown = host.run(kStep);
    ASSERT_TRUE(countdown.player_feet);
    EXPECT_GT(countdown.player_feet->y, 30.0f) << "on the stage above the street";
    EXPECT_EQ(devserver::bot_entities(countdown).size(), 3u);
    GamesFrame frame;
    std::optional<gp::Vec3> moved;
    for (int i = 0; i < 12000 && !moved; ++i) {
        frame = host.run(kStep);
        moved = frame.move_player;
    }
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->y, 0.0f);
    EXPECT_EQ(moved->x, 12.0f) << "back where it stood before the stage";
    EXPECT_EQ(moved->z, -7.0f);
    EXPECT_FALSE(frame.player_feet);
}

// Every arena course is drawn with its edge: a point just inside each rail is still in the
// game, a point just past it is out of the course by the rules.
TEST(CityGames, TheArenaViewDrawsTheEdgeWhereTheCourseEnds) {
    for (std::uint8_t value = gp::Kind::SkylineObby; value <= gp::Kind::NeonMaze; ++value) {
        const gp::Kind kind = *gp::Kind::from_value(value);
        SCOPED_TRACE(kind.spec().id);
        GameRound round(kind, "r", 3, {1, 2, 3}, {1});
        const auto view = gp::read_game_view(round.view_json());
        ASSERT_TRUE(view && view->arena) << "the client takes the view";
        std::vector<gp::ArenaObject> rails;
        std::ranges::copy_if(view->arena->objects, std::back_inserter(rails),
                             [](const gp::ArenaObject& o) { return o.role == "edge"; });
        ASSERT_EQ(rails.size(), 4u);
        const gp::Vec3 o = round.origin();
        for (const gp::ArenaObject& rail : rails) {
            SCOPED_TRACE(rail.id);
            EXPECT_EQ(rail.shape, "box");
            EXPECT_TRUE(rail.active && !rail.solid) << "seen, and no wall to lean on";
            const bool along_z = rail.half.z > rail.half.x;
            // From the rail's middle, a step towards the course and a step away from it.
            const float sx = along_z ? (rail.center.x < o.x ? 1.0f : -1.0f) : 0.0f;
            const float sz = along_z ? 0.0f : (rail.center.z < o.z - 20.0f ? 1.0f : -1.0f);
            const float reach = (along_z ? rail.half.x : rail.half.z) + 0.05f;
            const gp::Vec3 inside{rail.center.x + sx * reach, 0.85f, rail.center.z + sz * reach};
            const gp::Vec3 outside{rail.center.x - sx * reach, 0.85f, rail.center.z - sz * reach};
            EXPECT_TRUE(gp::arena::in_box(round.session(), inside));
            EXPECT_FALSE(gp::arena::in_box(round.session(), outside));
        }
    }
}

// The round a test asks for runs on the short schedule, but its joining stays open as long as
// the test sets: a game on a loaded machine may answer an invitation minutes after it came.
TEST(CityGames, TheAskedRoundStaysOpenToJoinForTheEnrolmentSet) {
    GamesOptions options = short_rounds();
    options.game = "code_breaker";
    options.announce_game = true;
    options.enrollment_ms = 300000;
    CityGames games(options);
    HomeLedger wallet;
    const std::vector<devserver::GamesMember> one{{kPlayer, {0.0f, 0.85f, 0.0f}, {}}};
    (void)games.step(kStep, one, wallet);
    ASSERT_EQ(games.phase(), RoundPhase::Announced);
    std::uint64_t open_ms = 0;
    for (int i = 0; i < 20000 && games.phase() != RoundPhase::Countdown; ++i) {
        (void)games.step(kStep, one, wallet);
        if (games.phase() == RoundPhase::Enrollment)
            open_ms += kStep;
    }
    ASSERT_EQ(games.phase(), RoundPhase::Countdown);
    EXPECT_EQ(open_ms, 300000u);
}

// The phase lengths a run sets hold on the asked round's short schedule as on the usual one:
// the countdown, the results' showing and the pause before the next announcement.
TEST(CityGames, TheAskedRoundKeepsThePhaseLengthsSet) {
    struct Case {
        std::optional<std::uint64_t> idle_ms, countdown_ms, results_ms;
        std::uint64_t idle, countdown, results;  // the lengths seen
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, std::nullopt, 3000, 8000, 6000},
                          Case{1000, 2000, 1500, 1000, 2000, 1500}}) {
        SCOPED_TRACE(c.countdown);
        GamesOptions options = short_rounds();
        options.game = "meteor_storm";
        options.announce_game = true;
        options.idle_ms = c.idle_ms;
        options.countdown_ms = c.countdown_ms;
        options.results_ms = c.results_ms;
        Host host(options);
        const auto length = [&host](std::int32_t phase) {
            host.until(phase);
            std::uint64_t ms = 0;
            for (; host.games.phase() == phase && ms < 60000; ms += kStep)
                host.run(kStep);
            return ms;
        };
        EXPECT_EQ(length(RoundPhase::Countdown), c.countdown);
        host.games.end_play();
        EXPECT_EQ(length(RoundPhase::Results), c.results);
        EXPECT_EQ(length(RoundPhase::Idle), c.idle);
        EXPECT_EQ(host.games.phase(), RoundPhase::Announced);
    }
}

// Joining may close as soon as the players a run brings are in: the countdown then starts at
// once and lasts its whole time, the bots still taking the places left; short of that many
// players, joining stays open for its whole time.
TEST(CityGames, JoiningClosesOnceThePlayersAskedForAreIn) {
    struct Case {
        std::optional<std::uint32_t> start_when_joined;
        std::uint64_t open_after_join_ms;  // the test round's 40 s less the 0.5 s before the join
    };
    for (const Case& c : {Case{1, kStep}, Case{2, 39500}, Case{std::nullopt, 39500}}) {
        SCOPED_TRACE(c.start_when_joined.value_or(0));
        GamesOptions options = short_rounds();
        options.game = "meteor_storm";
        options.announce_game = true;
        options.start_when_joined = c.start_when_joined;
        Host host(options);
        host.until(RoundPhase::Enrollment);
        host.run(500);
        ASSERT_TRUE(host.ask(kJoin, host.games.round_id()).accepted);
        std::uint64_t open_ms = 0;
        for (; host.games.phase() == RoundPhase::Enrollment && open_ms < 60000; open_ms += kStep)
            host.run(kStep);
        EXPECT_EQ(open_ms, c.open_after_join_ms);
        ASSERT_EQ(host.games.phase(), RoundPhase::Countdown);
        EXPECT_EQ(countdown_length_ms(host), 8000u)
            << "the test round's countdown lasts its whole 8 s";
        ASSERT_NE(host.games.game(), nullptr);
        EXPECT_EQ(host.games.game()->ids().size(), 4u) << "bots take the places left";
    }
}

// A run that has seen what it judges of a round open to join ends the joining: the countdown
// starts in the next step and lasts its whole time, the bots taking the places; asked once the
// joining is over, the round goes on as it would.
TEST(CityGames, AnEndedJoiningStartsTheCountdownAtOnce) {
    struct Case {
        std::int32_t asked_in;
        std::int32_t phase_after;
    };
    for (const Case& c : {Case{RoundPhase::Announced, RoundPhase::Countdown},
                          Case{RoundPhase::Enrollment, RoundPhase::Countdown},
                          Case{RoundPhase::Countdown, RoundPhase::Countdown},
                          Case{RoundPhase::Active, RoundPhase::Active}}) {
        SCOPED_TRACE(c.asked_in);
        GamesOptions options = short_rounds();
        options.game = "meteor_storm";
        options.announce_game = true;
        options.enrollment_ms = 300000;
        Host host(options);
        host.until(c.asked_in);
        ASSERT_EQ(host.games.phase(), c.asked_in);
        const std::size_t events = host.sent<protocol::RoundEvent>().size();
        host.games.end_joining();
        host.run(kStep);
        ASSERT_EQ(host.games.phase(), c.phase_after);
        const bool closed = c.asked_in != c.phase_after;
        EXPECT_EQ(host.sent<protocol::RoundEvent>().size(), events + (closed ? 1 : 0));
        if (!closed)
            continue;
        EXPECT_EQ(countdown_length_ms(host), 8000u)
            << "the test round's countdown lasts its whole 8 s";
        ASSERT_NE(host.games.game(), nullptr);
        EXPECT_EQ(host.games.game()->ids().size(), 4u) << "bots take the places";
    }
}

// A classic game's venue is reached by a travel; once the round is over the player is put back
// where it stood in the street before it.
TEST(CityGames, AfterAClassicRoundThePlayerReturnsWhereItStoodBeforeTheTravel) {
    GamesOptions options = short_rounds();
    options.game = "checkpoint_sprint";
    options.announce_game = true;
    Host host(options);
    host.at = {12.0f, 0.85f, -7.0f};
    host.run(kStep);
    ASSERT_EQ(host.games.phase(), RoundPhase::Announced);
    const std::string round = host.games.round_id();
    EXPECT_EQ(host.ask(kTravel, round).code, "TRAVELLING");
    const GamesFrame travelled = host.run(kStep);
    ASSERT_TRUE(travelled.move_player && travelled.venue && travelled.venue->start);
    EXPECT_EQ(travelled.move_player->x, travelled.venue->start->center_x);
    EXPECT_EQ(travelled.move_player->z, travelled.venue->start->center_z);
    host.at = {travelled.move_player->x, 0.85f, travelled.move_player->z};
    EXPECT_EQ(host.ask(kJoin, round).code, "ENROLLED");

    std::optional<gp::Vec3> back;
    for (int i = 0; i < 12000 && host.games.phase() != RoundPhase::Idle; ++i) {
        const GamesFrame frame = host.run(kStep);
        if (frame.move_player)
            back = frame.move_player;
    }
    ASSERT_EQ(host.games.phase(), RoundPhase::Idle);
    ASSERT_TRUE(back) << "put back at the round's end";
    EXPECT_EQ(back->x, 12.0f);
    EXPECT_EQ(back->z, -7.0f);
    EXPECT_EQ(back->y, 0.0f);
}

// A player who has not joined a round still follows it live: the round state, the game view
// and, in a game played on green and red, the signal with the time it shows yet, in every
// update, so the live phase never looks as if the server had gone quiet.
TEST(CityGames, APlayerNotJoinedSeesTheRoundLive) {
    struct Case {
        std::string game;
        bool signalled;
    };
    for (const Case& c : std::vector<Case>{{"neon_signal", true}, {"checkpoint_sprint", false}}) {
        SCOPED_TRACE(c.game);
        GamesOptions options = short_rounds();
        options.game = c.game;
        options.announce_game = true;
        Host host(options);
        host.until(RoundPhase::Active);
        ASSERT_FALSE(host.games.joined(kPlayer));
        int changes = 0;
        std::int32_t last = protocol::SignalKind::None;
        std::uint64_t last_revision = 0;
        for (int i = 0; i < 400 && host.games.phase() == RoundPhase::Active; ++i) {
            const GamesFrame frame = host.run(kStep);
            if (host.games.phase() != RoundPhase::Active)
                break;
            ASSERT_TRUE(frame.round);
            EXPECT_EQ(frame.round->phase, RoundPhase::Active);
            EXPECT_EQ(frame.round->participants.size(), 4u) << "the bots' places";
            EXPECT_TRUE(gp::read_game_view(frame.view_json));
            if (!c.signalled) {
                EXPECT_EQ(frame.round->signal, protocol::SignalKind::None);
                continue;
            }
            ASSERT_TRUE(frame.round->signal == protocol::SignalKind::Move ||
                        frame.round->signal == protocol::SignalKind::Freeze);
            EXPECT_GE(frame.round->signal_remaining_ms, kStep) << "lasts until the next update";
            if (frame.round->signal != last) {
                EXPECT_GT(frame.round->signal_revision, last_revision);
                ++changes;
            } else {
                EXPECT_EQ(frame.round->signal_revision, last_revision);
            }
            last = frame.round->signal;
            last_revision = frame.round->signal_revision;
        }
        if (c.signalled) {
            EXPECT_GE(changes, 3) << "green, red and green again in twenty seconds";
        }
    }
}

// Every show kind is played to its end with bots only; the client's stage rebuilt from the view
// text agrees with the host's own show every two seconds of it.
class EveryShow : public testing::TestWithParam<gp::Kind> {};

TEST_P(EveryShow, IsPlayedToItsEndAndTheClientsStageMatchesTheHost) {
    const gp::Kind kind = GetParam();
    const std::vector<std::uint32_t> bots{2, 3, 4, 5, 6, 7, 8, 9};
    GameRound round(kind, "r", 11, bots, {});
    const std::uint64_t limit = kind.spec().duration_ms + 1000;
    for (std::uint64_t tick = 0; !round.over(); ++tick) {
        ASSERT_LE(round.elapsed(), limit);
        if (tick % 40 != 0) {
            round.tick({});
            continue;
        }
        SCOPED_TRACE(fmt::format("{} at {} ms", kind.name(), round.elapsed()));
        const auto view = gp::read_game_view(round.view_json());
        ASSERT_TRUE(view) << view.error().text();
        ASSERT_TRUE(view->show);
        const gp::show::Live& live = *round.session().live;
        EXPECT_EQ(view->show->pawns.size(), live.pawns.size());
        const auto replica = gp::show::Replica::create(kind, *view->show);
        ASSERT_TRUE(replica) << "the client cannot read the state";
        ASSERT_EQ(replica->mode().save().dump(), live.mode().save().dump());
        ASSERT_TRUE(replica->scene(round.elapsed(), std::nullopt) ==
                    live.scene(round.elapsed(), round.origin()))
            << "the stage drawn differs";
        round.tick({});
    }
    const std::vector<devserver::Standing> standings = round.standings();
    ASSERT_EQ(standings.size(), bots.size());
    for (std::size_t i = 0; i < standings.size(); ++i) {
        EXPECT_EQ(standings[i].placement, i + 1);
        EXPECT_NE(round.state_of(standings[i].player_id), 0) << "every pawn is out at the end";
        if (i > 0 && standings[i].finished) {
            EXPECT_TRUE(standings[i - 1].finished) << "finishers rank above the eliminated";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CityGames, EveryShow,
                         testing::ValuesIn(gp::show_kinds().begin(), gp::show_kinds().end()),
                         [](const auto& info) { return std::string(info.param.name()); });

}  // namespace

namespace {

// The games as the game session sends them: feedback frames, the round, venue and view in every
// update, the bots as entities in place of the walker, the player on the stage.
TEST(CityGamesSession, TheSessionCarriesTheGamesToTheClient) {
    devserver::GameSession session(kPlayer, "a.vrm", true);
    GamesOptions options = short_rounds();
    options.game = "meteor_storm";
    session.enable_games(options);
    session.take_outgoing();
    EXPECT_FALSE(session.next_update(0.05f).round_state) << "not before the player is in the world";
    ASSERT_TRUE(session.receive(protocol::ClientMessage{protocol::ClientInput{}}.encode_to_vec()));
    const protocol::WorldUpdate first = session.next_update(0.05f);
    ASSERT_TRUE(first.round_state);
    EXPECT_EQ(first.round_state->phase, RoundPhase::Countdown);
    ASSERT_TRUE(first.arcade);
    EXPECT_TRUE(first.arcade->enabled);
    EXPECT_TRUE(gp::read_game_view(first.game_state_json));
    ASSERT_FALSE(first.entities.empty());
    EXPECT_EQ(first.entities[0].id, kPlayer);
    EXPECT_GT(first.entities[0].transform->y, 30.0f) << "the player stands on the stage";
    const auto walker =
        std::ranges::count(first.entities, devserver::kWalkerId, &protocol::EntityState::id);
    EXPECT_EQ(walker, 1) << "a bot takes the walker's id, never both";
    EXPECT_EQ(first.entities.size(), 4u) << "the player and three bots";

    // The unasked enrolment notice follows once the game has had its updates for a second
    // (it takes feedback only for the player they name), before the next update.
    const auto enrolment = [&] {
        bool enrolled = false;
        for (const auto& frame : session.take_outgoing()) {
            const auto message = protocol::ServerMessage::decode(frame);
            EXPECT_TRUE(message && message->payload);
            if (!message || !message->payload)
                continue;
            if (const auto* f = std::get_if<protocol::ArcadeFeedback>(&*message->payload))
                enrolled = f->joined && f->round_id == first.round_state->round_id;
        }
        return enrolled;
    };
    EXPECT_FALSE(enrolment());
    bool enrolled = false;
    for (int i = 0; i < 20 && !enrolled; ++i) {
        session.next_update(0.05f);
        enrolled = enrolment();
    }
    EXPECT_TRUE(enrolled);

    // A request is answered at once, a malformed one as well.
    protocol::ArcadeAction status;
    status.action = kStatus;
    status.request_id = "games-1-0-1";
    ASSERT_TRUE(session.receive(protocol::ClientMessage{status}.encode_to_vec()));
    protocol::ArcadeAction bogus;
    bogus.action = 77;
    bogus.request_id = "games-1-0-2";
    bogus.round_id = "round-\x01";
    ASSERT_TRUE(session.receive(protocol::ClientMessage{bogus}.encode_to_vec()));
    std::vector<protocol::ArcadeFeedback> answers;
    for (const auto& frame : session.take_outgoing())
        if (auto m = protocol::ServerMessage::decode(frame); m && m->payload)
            if (const auto* f = std::get_if<protocol::ArcadeFeedback>(&*m->payload))
                answers.push_back(*f);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].accepted);
    EXPECT_EQ(answers[0].request_id, "games-1-0-1");
    EXPECT_FALSE(answers[1].accepted);
    EXPECT_EQ(answers[1].code, "INVALID_ACTION");
    EXPECT_TRUE(session.next_update(0.05f).round_state) << "the host keeps running";
}

}  // namespace
