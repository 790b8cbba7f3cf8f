// The devserver's missions and jobs host: every verb as a table of requests and their reply
// codes, and each of the nine missions played through a game session from its start to its end,
// guided and standing still.

#include "mission_host.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include <gtest/gtest.h>

#include "game_session.hpp"
#include "kovali/assetgen/mission_sites.hpp"
#include "kovali/gameplay/mission/blackout_run.hpp"
#include "kovali/gameplay/mission/brief.hpp"
#include "kovali/gameplay/mission/view.hpp"
#include "street_fixture.hpp"

namespace devserver {
namespace {

using Type = protocol::client_command::CommandType;
using TypeCode = std::int32_t;

// Two points 5 m apart on z. The tables below measure from them: a mission starts up to 3.0 m from
// the terminal, and the shop sells up to 4.5 m from the counter.
constexpr Vec3 kTerminal{6.5f, 0.0f, 8.0f};
constexpr Vec3 kCounter{6.5f, 0.0f, 13.0f};

// A street with a drone nest site (its shop beside it) and a paper trail site.
MissionSetup street(std::string test_mission = {}) {
    // A non-empty `test_mission` names a mission the host starts from anywhere, which saves a test
    // the walk to a terminal.
    MissionSetup setup;
    setup.city.sites.push_back({"drone_nest", {8.0f, 0.0f, 8.0f}, kTerminal, kCounter, {}});
    // This site has no counter, so the street's one shop is at the drone nest.
    setup.city.sites.push_back(
        {"rooftop_run", {-8.0f, 0.0f, -20.0f}, {-6.5f, 0.0f, -20.0f}, std::nullopt, {}});
    setup.city.route = {{0.0f, 0.0f, -24.0f}, {0.0f, 0.0f, 24.0f}};
    setup.test_mission = std::move(test_mission);
    return setup;
}

protocol::ClientCommand command(TypeCode type, std::string payload) {
    protocol::ClientCommand c;
    c.type = type;
    c.payload = std::move(payload);
    return c;
}

// Sends one command from `feet` and gives the update of the next step.
protocol::MissionUpdate ask(MissionHost& host, TypeCode type, std::string payload, Vec3 feet,
                            const std::vector<MissionHost::Other>& others = {}) {
    // The answer to a command comes out with the next step's updates, so each call also moves the
    // host's clock on by 50 ms.
    host.command(command(type, std::move(payload)), feet, others);
    auto step = host.step(50, feet, {});
    EXPECT_EQ(step.updates.size(), 1u);
    // EXPECT lets the function go on after a miss, and calling back() on an empty vector would be
    // undefined, hence the default update.
    return step.updates.empty() ? protocol::MissionUpdate{} : step.updates.back();
}

// One row of a verb table: what is sent, where the player stands, and the code that must come
// back. An empty code means the host gave none, which covers an accepted start as well as an
// ignored verb.
struct Request {
    const char* payload;
    Vec3 feet;
    const char* code;
};

// Rows run in order on one host, so each starts from the state the earlier ones left; moving a row
// can change the codes of those after it.
void expect_codes(MissionHost& host, TypeCode type, std::initializer_list<Request> rows) {
    for (const Request& row : rows)
        EXPECT_EQ(ask(host, type, row.payload, row.feet).code, row.code) << row.payload;
}

// An empty phase means that no mission is on. The first step reports sites, briefs and job offers
// without being asked, and the second has no updates because nothing changed.
TEST(MissionHost, SitesComeInTheFirstUpdateWithTheirBriefs) {
    MissionHost host(1, street());
    const auto first = host.step(50, {}, {});
    ASSERT_EQ(first.updates.size(), 1u);
    ASSERT_EQ(first.updates[0].sites.size(), 2u);
    const protocol::MissionSite& site = first.updates[0].sites[0];
    EXPECT_EQ(site.mission_id, "drone_nest");
    EXPECT_EQ(site.title, "Drone Nest");
    EXPECT_EQ(site.shop, "camera");
    EXPECT_EQ(site.duration_s, 180u);
    EXPECT_EQ(site.ready_in_s, 0u);
    EXPECT_EQ(first.updates[0].phase, "");
    EXPECT_EQ(first.updates[0].job_offers.size(), 3u);
    EXPECT_EQ(first.updates[0].job_offers[2].id, "criminal") << "the job that may rob";
    EXPECT_NE(first.updates[0].visa_expires_at, 0u);
    EXPECT_TRUE(host.step(50, {}, {}).updates.empty()) << "quiet between changes";
}

TEST(MissionHost, MissionStartRefusals) {
    {
        MissionHost host(1, street());
        // The terminal is at z 8: from 11.1 the player is 3.1 m away and refused, from 11.0 it is
        // 3.0 m and accepted. After that start each further one is BUSY, even at the other site's
        // own terminal.
        expect_codes(host, Type::Mission,
                     {
                         {"start drone_nest", {6.5f, 0.0f, 11.1f}, "TOO_FAR"},
                         {"start ghost_grid", kTerminal, "UNKNOWN"},  // no site for it here
                         {"start Drone_nest", kTerminal, "UNKNOWN"},
                         {"start gauntlet", kTerminal, "UNKNOWN"},  // a show game, no mission
                         {"start ", kTerminal, "UNKNOWN"},
                         {"start drone_nest", {6.5f, 0.0f, 11.0f}, ""},
                         {"start drone_nest", kTerminal, "BUSY"},
                         {"start rooftop_run", {-6.5f, 0.0f, -20.0f}, "BUSY"},
                     });
        EXPECT_TRUE(host.running());
    }
    {
        // A test server agrees to its mission anywhere, and to that one only.
        MissionHost host(1, street("ghost_grid"));
        // Both requests come from the same distant spot, so the differing codes show that the test
        // mission skips the distance check and that the ordinary one doesn't.
        expect_codes(host, Type::Mission,
                     {{"start drone_nest", {40.0f, 0.0f, 0.0f}, "TOO_FAR"},
                      {"start ghost_grid", {40.0f, 0.0f, 0.0f}, ""}});
        EXPECT_TRUE(host.running());
        // The street defines two sites; the host appended a third for the test mission, which had
        // none.
        ASSERT_EQ(host.sites().size(), 3u) << "a site for the test mission";
        EXPECT_EQ(host.sites()[2].mission_id, "ghost_grid");
    }
}

// A room mission is played away from the city: `place` tells the caller where to put the player,
// once on the way in and once on the way back.
TEST(MissionHost, ARoomMissionMovesThePlayerToItsStageAndBack) {
    MissionHost host(1, street());
    host.command(command(Type::Mission, "start drone_nest"), kTerminal, {});
    auto step = host.step(50, kTerminal, {});
    ASSERT_TRUE(step.place);
    EXPECT_GT(step.place->z, 1900.0f) << "on the stage, away from the city";
    ASSERT_EQ(step.updates.size(), 1u);
    EXPECT_EQ(step.updates[0].phase, "active");
    EXPECT_EQ(step.updates[0].title, "Drone Nest");
    const auto view = kovali_gameplay::read_mission_view(step.updates[0].view_json);
    ASSERT_TRUE(view);
    // `city` is false for a mission on the stage; the duration is the brief's 180 s in
    // milliseconds.
    EXPECT_FALSE(view->city);
    EXPECT_EQ(view->duration_ms, 180000u);

    // Standing still on the stage until the mission is over.
    const Vec3 feet = *step.place;
    std::optional<protocol::MissionUpdate> ended;
    // 4000 steps of 50 ms are 200 s, more than the mission's 180 s, so the time limit falls inside
    // the loop.
    for (int i = 0; i < 4000 && !ended; ++i) {
        step = host.step(50, feet, {});
        for (const protocol::MissionUpdate& u : step.updates)
            if (u.phase != "active")
                ended = u;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->phase, "failed");
    EXPECT_FALSE(ended->reason.empty());
    EXPECT_EQ(ended->returns_in_ms, kReturnMs);
    EXPECT_FALSE(ended->view_json.empty()) << "still in the mission space";
    // The cooldown starts when the mission ends, so the full time is left in this update.
    EXPECT_EQ(ended->sites[0].ready_in_s, kCooldownMs / 1000);

    MissionHost::Step returned;
    // Waits up to 200 steps, or 10 s, for the return; it stops at the first step that places the
    // player.
    for (int i = 0; i < 200 && !returned.place; ++i)
        returned = host.step(50, feet, {});
    ASSERT_TRUE(returned.place);
    EXPECT_EQ(returned.place->z, kTerminal.z);
    EXPECT_EQ(returned.place->x, kTerminal.x);
    ASSERT_EQ(returned.updates.size(), 1u) << "the return is news at once";
    EXPECT_EQ(returned.updates[0].phase, "failed") << "the result stays a while";
    EXPECT_TRUE(returned.updates[0].view_json.empty());
    // The terminal is within reach and no mission runs, so the cooldown is what refuses the start.
    EXPECT_EQ(ask(host, Type::Mission, "start drone_nest", kTerminal).code, "COOLDOWN");
}

// A run that has seen the result ends its wait: the next step has the player back at the
// terminal and the result gone; a mission still running is not ended.
TEST(MissionHost, AnEndedResultSendsThePlayerBackAtTheNextStep) {
    MissionHost host(1, street());
    host.command(command(Type::Mission, "start drone_nest"), kTerminal, {});
    auto step = host.step(50, kTerminal, {});
    ASSERT_TRUE(step.place);
    const Vec3 feet = *step.place;
    // Called too early on purpose: it must neither stop the running mission nor be remembered for
    // later.
    host.end_result();
    host.step(50, feet, {});
    ASSERT_TRUE(host.running()) << "a running mission plays on";
    bool ended = false;
    // The step comes first in the condition, so it runs on each pass and `running()` is read after
    // it. The loop stops at an update that finds the mission over.
    for (int i = 0; i < 4000 && !ended; ++i)
        ended = !host.step(50, feet, {}).updates.empty() && !host.running();
    ASSERT_TRUE(ended);
    // With a result showing, the same call cuts the wait short: the next step returns the player
    // and clears the run together, where the test above still saw the result after the return.
    host.end_result();
    step = host.step(50, feet, {});
    ASSERT_TRUE(step.place);
    EXPECT_EQ(step.place->z, kTerminal.z);
    EXPECT_EQ(host.run(), nullptr) << "the result is cleared";
    ASSERT_EQ(step.updates.size(), 1u);
    EXPECT_EQ(step.updates[0].phase, "") << "no mission in the feed";
}

TEST(MissionHost, ShopSellsAtItsCounter) {
    // Purchases come out of the player's purse in the world's ledger.
    auto purse = std::make_shared<devserver::HomeLedger>();
    // Adds the difference to whatever a new wallet holds, so the balance is exactly 600. The
    // player id 1 has to match the host's.
    ASSERT_TRUE(purse->add_credits(1, 600 - purse->balance(1)));
    // Host and test share the ledger, so the balance can be read here after the host has charged
    // it.
    MissionHost host(1, street(), purse);
    const auto first = host.step(50, {}, {});
    ASSERT_EQ(first.updates[0].offers.size(), 2u);
    EXPECT_EQ(first.updates[0].offers[0].item_id, "armour_plate");
    EXPECT_EQ(first.updates[0].offers[0].shop, "camera");
    EXPECT_GT(first.updates[0].offers[0].price, 0);
    // The counter is at z 13: 17.7 is 4.7 m off and refused, 17.5 is 4.5 m and served. Height
    // counts too, as the second row stands right above the counter. An unknown item gets the same
    // code as a player out of reach.
    expect_codes(host, Type::Shop,
                 {
                     {"buy armour_plate", {6.5f, 0.0f, 17.7f}, "NOT_IN_SHOP"},
                     {"buy armour_plate", {6.5f, 3.0f, 13.0f}, "NOT_IN_SHOP"},
                     {"buy hat", kCounter, "NOT_IN_SHOP"},
                     {"buy armour_plate", {6.5f, 0.0f, 17.5f}, "BOUGHT"},  // 600 - 150
                     {"buy grapple_line", kCounter, "BOUGHT"},             // - 90
                     {"buy armour_plate", kCounter, "BOUGHT"},             // - 150
                     {"buy armour_plate", kCounter, "BOUGHT"},             // - 150
                     {"buy armour_plate", kCounter, "NO_FUNDS"},           // 60 left
                     {"sell armour_plate", kCounter, ""},
                 });
    // 600 - 150 - 90 - 150 - 150 = 60, so the refused requests cost nothing.
    EXPECT_EQ(purse->balance(1), 60);
    const auto bought = host.step(1000, kCounter, {});
    ASSERT_EQ(bought.updates.size(), 1u);
    // Four purchases make two entries, since the three plates share one.
    ASSERT_EQ(bought.updates[0].boosts.size(), 2u);
    EXPECT_EQ(bought.updates[0].boosts[0].title, "Armour Plate");
    EXPECT_EQ(bought.updates[0].grapple_range, kLongGrapple);

    // The armour goes into the next mission.
    host.command(command(Type::Mission, "start drone_nest"), kTerminal, {});
    const auto started = host.step(50, kTerminal, {});
    ASSERT_EQ(started.updates.size(), 1u);
    // Starting takes the plates' entry off the list, and the other boost stays for later.
    EXPECT_EQ(started.updates[0].boosts.size(), 1u) << "the armour is used up";
}

// On a room mission's stage the player stands on the stage's floor and leaves it only with the
// jump or the grapple line; walking moves it on the floor.
TEST(MissionHost, OnTheStageThePlayerStandsOnItsFloorAndJumps) {
    // `rises` and `moves` are what the row expects of the body after its input has been held for
    // the whole run. `grapple` has a default, so just the last row names it.
    struct Row {
        const char* label;
        bool jump;
        float move_x;
        bool rises;
        bool moves;
        bool grapple = false;  // thrown at the first pad, 12 m up
    } rows[] = {{"standing", false, 0.0f, false, false},
                {"jumping", true, 0.0f, true, false},
                {"walking", false, 1.0f, false, true},
                {"grappling", false, 0.0f, true, true, true}};
    for (const Row& row : rows) {
        // A new host for each row, so no row inherits the position or the speed of the one before.
        // As the test mission it starts from the city's origin.
        MissionHost host(1, street("skyline_courier"));
        host.command(command(Type::Mission, "start skyline_courier"), {}, {});
        const auto started = host.step(50, {}, {});
        ASSERT_TRUE(started.place) << row.label;
        const Vec3 spawn = *started.place;
        protocol::ClientInput input;
        input.jump = row.jump;
        input.move_x = row.move_x;
        if (row.grapple) {
            // The pad's position is relative to the stage, so the stage origin is added to reach
            // world coordinates. The aim starts at the eye, 1.2 m above the feet, and not at the
            // feet.
            const Vec3 d = Vec3{9.0f, 12.0f, -9.0f} + kStageOrigin - spawn - Vec3{0, 1.2f, 0};
            input.aim_yaw = std::atan2(d.x, d.z);
            input.aim_pitch = std::atan2(d.y, std::hypot(d.x, d.z));
            input.grapple = true;
        }
        float top = spawn.y;
        Vec3 feet = spawn;
        // 30 steps of 50 ms are 1.5 s. The place from each step is handed back as the feet of the
        // next.
        for (int i = 0; i < 30; ++i) {
            const auto step = host.step(50, feet, input);
            ASSERT_TRUE(step.place) << row.label << ": the stage body places the player";
            feet = *step.place;
            // The highest point is kept because a jump may have landed again before the last step.
            top = std::max(top, feet.y);
        }
        EXPECT_EQ(top > spawn.y + 0.5f, row.rises) << row.label;
        EXPECT_EQ(std::abs(feet.x - spawn.x) > 1.0f, row.moves) << row.label;
        if (!row.jump && !row.grapple) {
            // Guards against a body that sinks or falls through the floor, which the check for
            // rising would miss.
            EXPECT_NEAR(feet.y, spawn.y, 0.1f) << row.label << ": on the floor, not falling";
        }
        if (row.grapple) {
            // The line has to end with the player on the pad, 12 m above the stage origin, and not
            // merely in the air.
            EXPECT_NEAR(feet.y, kStageOrigin.y + 12.0f, 0.1f) << "standing on the pad";
        }
    }
}

TEST(MissionHost, CrewAsksAndPartsWithinReach) {
    MissionHost host(1, street());
    const std::vector<MissionHost::Other> walker{{2, {0.0f, 0.0f, 4.9f}}};
    struct Row {
        const char* payload;
        Vec3 feet;
        const char* code;
        std::size_t crew;
    };
    // Player 2 stands at z 4.9. From -0.1 the distance is 5.0 m and too far; from 0.01 it is 4.89
    // m and the ask goes through. A repeated ask adds no second member, and parting works from any
    // distance, here at 35.1 m, while a second part changes nothing.
    for (const Row& row : {
             Row{"ask 2", {0.0f, 0.0f, -0.1f}, "CREW_FAR", 0},  // 5.0 m away
             Row{"ask 9", {0.0f, 0.0f, 4.0f}, "CREW_FAR", 0},   // nobody
             Row{"ask 1", {0.0f, 0.0f, 4.0f}, "", 0},           // oneself
             Row{"ask two", {0.0f, 0.0f, 4.0f}, "", 0},
             Row{"ask 2", {0.0f, 0.0f, 0.01f}, "CREW_PASSED_ON", 1},
             Row{"ask 2", {0.0f, 0.0f, 4.0f}, "", 1},
             Row{"part 2", {0.0f, 0.0f, 40.0f}, "", 0},
             Row{"part 2", {0.0f, 0.0f, 4.0f}, "", 0},
         }) {
        const auto update = ask(host, Type::Crew, row.payload, row.feet, walker);
        EXPECT_EQ(update.code, row.code) << row.payload;
        EXPECT_EQ(update.crew.size(), row.crew) << row.payload;
    }
}

// The order of the rows is the test: start, drop and quit give JOB_NONE without a job, but with a
// job and no task a drop gives JOB_NO_TASK. The unknown verb leaves the task alone, so the quit
// after it still finds one in hand.
TEST(MissionHost, JobVerbsInAndOutOfOrder) {
    MissionHost host(1, street());
    expect_codes(host, Type::Job,
                 {
                     {"start", {}, "JOB_NONE"},
                     {"drop", {}, "JOB_NONE"},
                     {"quit", {}, "JOB_NONE"},
                     {"take nothing", {}, "JOB_NO_WORK"},
                     {"take courier", {}, "JOB_TAKEN"},
                     {"take lamp_check", {}, "JOB_HAVE_ONE"},
                     {"drop", {}, "JOB_NO_TASK"},
                     {"start", {}, "JOB_STARTED"},
                     {"start", {}, "JOB_BUSY"},
                     {"dance", {}, ""},
                     {"quit", {}, "JOB_QUIT"},
                 });
    // A player who has quit must wait before taking a job; the status is still sent, with an empty
    // job name and the strike.
    const auto after = ask(host, Type::Job, "take courier", {});
    EXPECT_EQ(after.code, "JOB_WAIT");
    ASSERT_TRUE(after.job);
    EXPECT_EQ(after.job->job, "") << "between jobs";
    EXPECT_EQ(after.job->strikes, 1u) << "quitting with a task in hand";
}

TEST(MissionHost, AJobTaskIsDoneAtItsTarget) {
    MissionHost host(1, street());
    EXPECT_EQ(ask(host, Type::Job, "take courier", {}).code, "JOB_TAKEN");
    const auto started = ask(host, Type::Job, "start", {});
    EXPECT_EQ(started.code, "JOB_STARTED");
    ASSERT_TRUE(started.job);
    const protocol::JobStatus& task = *started.job;
    EXPECT_EQ(task.job, "courier");
    EXPECT_TRUE(task.has_task);
    EXPECT_TRUE(task.has_target);
    EXPECT_EQ(task.seconds_left, kTaskMs / 1000);
    EXPECT_TRUE(started.visa_held);
    const Vec3 target{task.x, task.y, task.z};

    // The player is at the origin, out of the target's reach, so the task stays open and the drone
    // is shown.
    const auto away = host.step(50, {}, {});
    ASSERT_EQ(away.entities.size(), 1u) << "the courier drone at the target";
    EXPECT_EQ(away.entities[0].render->asset_id, "city/courier-drone");
    EXPECT_EQ(away.entities[0].transform->x, target.x);
    EXPECT_EQ(away.entities[0].transform->z, target.z);

    // 2.9 m from the target is near enough. Arriving finishes the task in the same step, with no
    // command, and the drone goes with it.
    const auto done = host.step(50, {target.x + 2.9f, 0.0f, target.z}, {});
    ASSERT_EQ(done.updates.size(), 1u);
    ASSERT_TRUE(done.updates[0].job);
    EXPECT_EQ(done.updates[0].job->tasks_done, 1u);
    EXPECT_FALSE(done.updates[0].job->has_task);
    EXPECT_TRUE(done.entities.empty());
    EXPECT_GT(done.updates[0].visa_expires_at, started.visa_expires_at) << "the visa renewed";
}

// Strikes come from two sources here, two dropped tasks and one that runs out of time, and they
// add up to the limit.
TEST(MissionHost, ThreeStrikesEndTheJob) {
    MissionHost host(1, street());
    ask(host, Type::Job, "take courier", {});
    for (int i = 0; i < 2; ++i) {
        ask(host, Type::Job, "start", {});
        ask(host, Type::Job, "drop", {});
    }
    ask(host, Type::Job, "start", {});
    // The third task runs out of time.
    std::optional<protocol::MissionUpdate> last;
    // The bound is inclusive, so the loop runs one step of 1000 ms more than the limit holds and
    // surely passes it. The range is bound to a data member of the returned step, which keeps that
    // temporary alive for the inner loop.
    for (std::uint64_t t = 0; t <= kTaskMs; t += 1000)
        for (protocol::MissionUpdate& u : host.step(1000, {}, {}).updates)
            last = std::move(u);
    ASSERT_TRUE(last && last->job);
    EXPECT_EQ(last->job->job, "");
    EXPECT_EQ(last->job->strikes, kMaxStrikes);
    EXPECT_FALSE(last->visa_held);
    // A fired player may take a new job at once, unlike one who quit and gets JOB_WAIT.
    EXPECT_EQ(ask(host, Type::Job, "take lamp_check", {}).code, "JOB_TAKEN") << "fired, not quit";
}

// Each mission through a game session in the demo city: started at its site's terminal, played
// by a person doing what the mission shows it (see Person), or by one standing still, until the
// mission ends and the player is back. Every mission is won played and lost standing still.
// A person playing the mission: it walks to the goal marker its pawn shows, jumps and fights
// on the rules' cues, and does what the pawn's hint asks of it.
struct Person {
    // A jump from the ground lifts the feet this far at most.
    static constexpr float kJumpReach = 4.5f;
    // Needed because two missions have targets to hack that are found in their own way; see
    // hack_target.
    std::string_view mission;

    // Keeps no state between steps: each input is worked out from the session and the step number.
    // A car comes before walking, first finding one when the hint asks for it, then driving it.
    protocol::ClientInput input(const GameSession& session, const protocol::EntityState& me,
                                std::uint64_t step) const {
        protocol::ClientInput in;
        const MissionHost& host = *session.missions();
        const auto guide = host.guide();
        const kovali_gameplay::mission::Run* run = host.run();
        // With no guide or no run, as after the result is cleared, the person stands still.
        if (!guide || !run)
            return in;
        // The session under test has player id 1, so pawn 1 is this person.
        const kovali_gameplay::Pawn* pawn = nullptr;
        for (const kovali_gameplay::Pawn& p : run->live.pawns)
            if (p.id == 1)
                pawn = &p;
        // The pawn's own marker comes first and is converted from mission to world coordinates;
        // the guide's goal is the fallback and is used as it is.
        const std::optional<Vec3> goal =
            pawn && pawn->goal ? std::optional(run->to_world(*pawn->goal)) : guide->goal;
        // The entity's y is taken as 0.8 m above the feet, and the eye as 1.2 m above them, as in
        // the stage test.
        const Vec3 at{me.transform->x, me.transform->y - 0.8f, me.transform->z};
        const Vec3 eye = at + Vec3{0.0f, 1.2f, 0.0f};
        if (pawn && session.street() && pawn->hint.find("V beside one") != std::string::npos)
            return to_the_car(*session.street(), at, step);
        // A null car means the player is on foot, and so does a session without a street.
        if (const StreetCar* car = session.street() ? session.street()->cars().car_of(1) : nullptr)
            return at_the_wheel(*car, goal, pawn ? pawn->hint : std::string(), step);
        if (goal) {
            // Stops 0.3 m short, so the person doesn't step back and forth over the marker.
            walk_toward(in, at, *goal, 0.3f);
            in.aim_yaw = std::atan2(goal->x - at.x, goal->z - at.z);
        }
        in.jump = guide->jump;
        // A fight cue: the attack pressed anew every other step.
        in.punch = guide->fight != 0 && step % 2 == 0;
        // A marker 3 m up is left to the jump cue, one 12 m up needs the line. This aim replaces
        // the level one set above and adds the pitch.
        if (goal && goal->y - at.y > kJumpReach) {
            // Out of a jump's reach: aim at the marker and throw the grapple line.
            aim_at(in, eye, *goal);
            // Released on odd steps, so each throw is a new press.
            in.grapple = step % 2 == 0;
        }
        const bool asks_hack = pawn && (pawn->hint.find("hold X") != std::string::npos ||
                                        pawn->hint.find("Hold X") != std::string::npos ||
                                        pawn->hint.find("Seen") != std::string::npos);
        // Runs last because the hack's aim has to win over the aim at the goal. Unlike the punch
        // and the line, the button is held on each step, as the hint asks.
        if (const auto target = asks_hack ? hack_target(*run, eye, goal) : std::nullopt) {
            aim_at(in, eye, *target);
            in.hack = true;
        }
        return in;
    }

    // Walks toward `to` until within `stop` of it; the distance left.
    static float walk_toward(protocol::ClientInput& in, Vec3 from, Vec3 to, float stop) {
        const float dx = to.x - from.x;
        const float dz = to.z - from.z;
        const float length = std::hypot(dx, dz);
        // Scales the stick to length 1, a full stick: an offset of 3 and 4 gives 0.6 and 0.8.
        // Inside `stop` it stays at zero, which also avoids dividing by zero at the target. The
        // returned distance is the one before this step's move.
        if (length > stop) {
            in.move_x = dx / length;
            in.move_z = dz / length;
        }
        return length;
    }

    static void aim_at(protocol::ClientInput& in, Vec3 eye, Vec3 target) {
        const Vec3 d = target - eye;
        // Yaw 0 looks along +z and grows toward +x; pitch is positive upward. A target 3 m up and
        // 4 m away gives about 0.64 rad.
        in.aim_yaw = std::atan2(d.x, d.z);
        in.aim_pitch = std::atan2(d.y, std::hypot(d.x, d.z));
    }

    // Walks to the nearest car and presses V beside it.
    static protocol::ClientInput to_the_car(const StreetWorld& street, Vec3 at,
                                            std::uint64_t step) {
        protocol::ClientInput in;
        const StreetCar* near = nullptr;
        // Picks the car with the least ground distance; on a tie the earlier one stays.
        for (const StreetCar& car : street.cars().cars())
            if (!near ||
                std::hypot(car.x - at.x, car.z - at.z) < std::hypot(near->x - at.x, near->z - at.z))
                near = &car;
        if (!near)
            return in;
        // The stop of 3.0 m has to lie inside kCarReach, or the person would halt before V can be
        // pressed.
        const float length = walk_toward(in, at, {near->x, 0.0f, near->z}, 3.0f);
        in.vehicle_interact = length < kCarReach && step % 2 == 0;
        return in;
    }

    // Drives at the goal marker, pulsing when the hint offers the pulse.
    static protocol::ClientInput at_the_wheel(const StreetCar& car, std::optional<Vec3> goal,
                                              const std::string& hint, std::uint64_t step) {
        protocol::ClientInput in;
        // The controls stay at zero until the car's phase is Driving, so nothing is steered while
        // getting in or out.
        if (car.phase != "Driving" || !goal)
            return in;
        // A car at yaw 0 faces -z, opposite to a walker's aim, hence both signs are turned: a goal
        // straight ahead at -z gives 0.
        const float wanted = std::atan2(-(goal->x - car.x), -(goal->z - car.z));
        // Wraps the difference into half a turn either way, so the car takes the short way round.
        // With 3.0 wanted and -3.0 now, 6.0 becomes about -0.28.
        const float turn = std::remainder(wanted - car.yaw, 2.0f * 3.14159265f);
        // Steering has the opposite sign to the yaw it causes and reaches full lock at a turn of
        // 0.5 rad.
        in.vehicle_steering = std::clamp(-2.0f * turn, -1.0f, 1.0f);
        // Lifts off the throttle for a turn over 1.2 rad at more than 8.0 speed. A slow car keeps
        // its throttle, since it has to roll to come round.
        in.vehicle_throttle = std::abs(turn) > 1.2f && car.speed > 8.0f ? 0.0f : 1.0f;
        in.punch = hint.find("Q to pulse") != std::string::npos && step % 2 == 0;
        return in;
    }

    // What the person aims X at, in world coordinates.
    std::optional<Vec3> hack_target(const kovali_gameplay::mission::Run& run, Vec3 eye,
                                    std::optional<Vec3> goal) const {
        if (mission == "ghost_grid" && goal) {
            // The marker gives x and z, but the point to aim at is 2.6 m above the mission's
            // origin. From 20 m or more there is no target yet, and the person just walks on.
            const Vec3 node{goal->x, run.origin.y + 2.6f, goal->z};
            return ground(node, eye) < 20.0f ? std::optional(node) : std::nullopt;
        }
        if (mission == "blackout_run") {
            const auto* state =
                kovali_gameplay::show::state_of<kovali_gameplay::mission::blackout_run::State>(
                    run.live.mode());
            std::optional<Vec3> best;
            for (std::uint32_t i = 0; i < 3; ++i) {
                // `blind` holds the time until which a watcher sees nothing; one that is still
                // blind needs no second hack.
                if (state->blind[i] > run.elapsed)
                    continue;
                // The watchers move, so the aim goes where one will be 50 ms on, which is the
                // length of one step.
                const Vec3 w =
                    run.origin +
                    kovali_gameplay::mission::blackout_run::watcher(i, run.elapsed + 50).pos;
                // Takes the nearest seeing watcher within 15 m; with none in range the result is
                // empty and X isn't pressed.
                if (ground(w, eye) < 15.0f && (!best || ground(w, eye) < ground(*best, eye)))
                    best = w;
            }
            return best;
        }
        return std::nullopt;
    }

    // Leaves height out, so a target overhead counts as near.
    static float ground(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

// The missions played from a car: their street has the cars parked by the spawn.
constexpr std::string_view kDriven[] = {"street_race", "road_swarm"};

// The parameter is a mission id and whether a person plays it; false means idle input throughout.
class EveryMission : public testing::TestWithParam<std::tuple<std::string_view, bool>> {};

TEST_P(EveryMission, PlaysFromStartToEnd) {
    const std::string id(std::get<0>(GetParam()));
    const bool guided = std::get<1>(GetParam());
    // In the demo city, from its site's terminal.
    const kovali::assetgen::File missions = kovali::assetgen::demo_missions_document();
    auto demo = parse_mission_city(std::string(missions.bytes.begin(), missions.bytes.end()));
    ASSERT_TRUE(demo) << demo.error();
    // Finds the site by its mission id; a mission without a site in the demo city fails here,
    // before a session is made.
    const auto site = std::ranges::find(demo->sites, id, &SiteSpot::mission_id);
    ASSERT_NE(site, demo->sites.end());
    GameSession session(1, "a.vrm");
    // Just the driven missions get a street with cars; in the others `street()` is null and the
    // person stays on foot.
    if (std::ranges::find(kDriven, id) != std::end(kDriven))
        session.enable_street(street_test::with(true, false, false, false));
    MissionSetup setup;
    setup.city = *std::move(demo);
    session.host_missions(std::move(setup));
    // Taking the outgoing frames empties the queue, so an update is seen once. Frames holding
    // other messages are dropped.
    auto decode = [&session]() {
        std::vector<protocol::MissionUpdate> updates;
        for (const auto& frame : session.take_outgoing()) {
            auto message = protocol::ServerMessage::decode(frame);
            if (message && message->payload)
                if (auto* u = std::get_if<protocol::MissionUpdate>(&*message->payload))
                    updates.push_back(std::move(*u));
        }
        return updates;
    };
    // The player walks from the spawn to the terminal.
    protocol::WorldUpdate before = session.next_update(0.05f);
    // At most 2000 steps, or 100 s of walking. Ending within 1.0 m of the terminal leaves room
    // inside the 3.0 m a start allows.
    for (int i = 0; i < 2000; ++i) {
        const auto& at = *before.entities[0].transform;
        protocol::ClientInput walk;
        if (Person::walk_toward(walk, {at.x, 0.0f, at.z}, site->terminal, 1.0f) <= 1.0f)
            break;
        ASSERT_TRUE(session.receive(protocol::ClientMessage{walk}.encode_to_vec()));
        before = session.next_update(0.05f);
    }
    // An idle input replaces the last walking one, so the player rests at the terminal. The update
    // after it is the position that a room mission must restore.
    ASSERT_TRUE(session.receive(protocol::ClientMessage{protocol::ClientInput{}}.encode_to_vec()));
    before = session.next_update(0.05f);
    (void)decode();
    const protocol::ClientCommand start = command(Type::Mission, "start " + id);
    ASSERT_TRUE(session.receive(protocol::ClientMessage{start}.encode_to_vec()));

    std::optional<bool> city;
    std::string outcome;
    std::uint64_t steps = 0;
    protocol::WorldUpdate world = before;
    bool back = false;
    // Bounded at 6000 steps, or 300 s, so a mission that never ends fails the checks below instead
    // of hanging.
    for (; steps < 6000 && !back; ++steps) {
        // The person acts on the world as the previous step left it, as a player sees it.
        const protocol::ClientInput input =
            guided ? Person{id}.input(session, world.entities[0], steps) : protocol::ClientInput{};
        ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
        world = session.next_update(0.05f);
        for (const protocol::MissionUpdate& u : decode()) {
            // The client keeps no view longer than this.
            ASSERT_LE(u.view_json.size(), 65'536u);
            // The first active view tells whether the mission is played in the city or on the
            // stage, which decides the check of the final position.
            if (u.phase == "active" && !city) {
                const auto view = kovali_gameplay::read_mission_view(u.view_json);
                ASSERT_TRUE(view) << view.error().message;
                city = view->city;
            }
            // Just the first result counts, because it is sent again while it stays on show. A win
            // pays its score as credits and has no reason; a loss pays 0 and gives one.
            if (outcome.empty() && (u.phase == "complete" || u.phase == "failed")) {
                outcome = u.phase;
                EXPECT_EQ(u.credits, u.phase == "complete" ? u.score : 0);
                EXPECT_EQ(u.paid, u.credits > 0);
                EXPECT_EQ(u.reason.empty(), u.phase == "complete") << u.reason;
            }
            // An empty phase also stands before the start, so it means the result was cleared only
            // once an outcome is known.
            if (!outcome.empty() && u.phase.empty())
                back = true;
        }
    }
    ASSERT_TRUE(city) << "the mission started";
    ASSERT_FALSE(outcome.empty()) << "the mission ended";
    ASSERT_TRUE(back) << "the result was shown and cleared";
    const auto& at = *world.entities[0].transform;
    // A city mission leaves the player where it ended, so the return to the starting spot is
    // checked just for the stage.
    if (!*city) {
        EXPECT_NEAR(at.x, before.entities[0].transform->x, 1e-3f) << "back in the city";
        EXPECT_NEAR(at.z, before.entities[0].transform->z, 1e-3f);
        EXPECT_NEAR(at.y, before.entities[0].transform->y, 1e-3f);
    }
    // The idle half matters as much: a mission that can be won by standing still fails here.
    EXPECT_EQ(outcome, guided ? "complete" : "failed");
    std::printf("%s %s: %s after %.1f s\n", id.c_str(), guided ? "guided" : "still",
                outcome.c_str(), static_cast<double>(steps) * 0.05);
}

// Reads the ids from the briefs, so a new mission is tested with no change here, provided Person
// can win it.
std::vector<std::string_view> mission_ids() {
    std::vector<std::string_view> ids;
    for (const auto& brief : kovali_gameplay::mission::briefs())
        ids.push_back(brief.id);
    return ids;
}

// Combine pairs each id with false and true, so nine missions make eighteen tests.
INSTANTIATE_TEST_SUITE_P(Nine, EveryMission,
                         testing::Combine(testing::ValuesIn(mission_ids()), testing::Bool()),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores and must
                             // differ, hence the suffix: drone_nest_guided and drone_nest_still.
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_guided" : "_still");
                         });

}  // namespace
}  // namespace devserver
