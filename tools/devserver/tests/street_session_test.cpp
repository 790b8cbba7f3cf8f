// The street inside a game session: inputs and air commands reach it, the session stops moving
// a player the street holds, the street's mission records go out, and fares come off the wallet
// the homes panel shows and the purse is told.

#include <cmath>

#include <gtest/gtest.h>

#include "game_session.hpp"
#include "kovali/gameplay/homes.hpp"
#include "street_fixture.hpp"
#include "traffic.hpp"

namespace {

namespace homes = kovali_gameplay::homes;
using devserver::GameSession;

// Goes through the encoded bytes rather than a shortcut, so each test message takes the path a
// client's would: wrapped in a ClientMessage, encoded, then decoded by the session's receive.
template <class Payload>
std::vector<std::uint8_t> message(Payload payload) {
    return protocol::ClientMessage{std::move(payload)}.encode_to_vec();
}

// The messages of one kind the session has sent since it was last asked.
template <class Payload>
std::vector<Payload> outgoing(GameSession& session) {
    // Frames of other kinds are taken off the session and dropped here too, so asking for one kind
    // also uses up whatever else was waiting. A test that needs two kinds from the same ticks
    // can't ask twice.
    std::vector<Payload> out;
    for (const auto& frame : session.take_outgoing()) {
        auto decoded = protocol::ServerMessage::decode(frame);
        if (decoded && decoded->payload)
            if (auto* m = std::get_if<Payload>(&*decoded->payload))
                out.push_back(*m);
    }
    return out;
}

std::vector<protocol::MissionUpdate> missions(GameSession& session) {
    return outgoing<protocol::MissionUpdate>(session);
}

std::vector<protocol::ArcadeFeedback> feedback(GameSession& session) {
    return outgoing<protocol::ArcadeFeedback>(session);
}

// Gives the first entity with this id, or null. The pointer reaches into `update`, so it must not
// be used after that update is reassigned or gone.
const protocol::EntityState* find(const protocol::WorldUpdate& update, std::uint32_t id) {
    for (const auto& e : update.entities)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Asks for the homes list and reads the wallet from the reply, or gives -1 when no reply came. It
// empties the outgoing queue as it goes, so mission and purse records must be collected before
// calling it.
std::int64_t balance(GameSession& session) {
    const homes::HomeAction list{"b", homes::HomeActionKind::list, std::nullopt, 0};
    session.receive(message(protocol::HomeRequest{"b", homes::write_action(list)}));
    for (const auto& frame : session.take_outgoing()) {
        auto decoded = protocol::ServerMessage::decode(frame);
        if (decoded && decoded->payload)
            if (auto* reply = std::get_if<protocol::HomeFeedback>(&*decoded->payload))
                return homes::read_view(reply->data_json)->balance;
    }
    return -1;
}

// Boards by command, then holds a walking input for three seconds: if the session still moved the
// player itself, its x would drift from the taxi's.
TEST(StreetSession, ABoardedTaxiCarriesThePlayerAndTheFareLeavesTheWallet) {
    GameSession session(1, "a.vrm", false, std::nullopt, false, true);
    session.enable_street(street_test::with(false, true, false, false));
    // Reading the balance, ticking once and dropping the mission records leaves only what follows
    // the boarding in `sent`.
    const std::int64_t before = balance(session);
    (void)session.next_update(0.05f);
    (void)missions(session);

    protocol::ClientCommand board;
    board.type = protocol::client_command::CommandType::Air;
    board.payload = "board 3500000 2";
    ASSERT_TRUE(session.receive(message(board)));
    protocol::ClientInput walking;
    walking.move_x = 1.0f;
    ASSERT_TRUE(session.receive(message(walking)));
    protocol::WorldUpdate update;
    // 60 updates of 0.05 s make 3 s of flight, and `update` keeps just the last one for the checks
    // on positions.
    for (int i = 0; i < 60; ++i)
        update = session.next_update(0.05f);
    const auto sent = missions(session);
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(sent.empty());
    ASSERT_TRUE(sent.back().air);
    EXPECT_TRUE(sent.back().air->aboard);
    EXPECT_EQ(sent.back().air_pads.size(), 5u);
    const auto* taxi = find(update, devserver::kTrafficTaxiId);
    ASSERT_NE(taxi, nullptr);
    EXPECT_EQ(taxi->vehicle->passengers, (std::vector<std::uint32_t>{1}));
    // find() stops at the first match and would hide a second taxi with the same id, so the
    // entities are counted.
    int taxis = 0;
    for (const auto& e : update.entities)
        taxis += e.id == devserver::kTrafficTaxiId ? 1 : 0;
    EXPECT_EQ(taxis, 1) << "the traffic's parked taxi is the one that flies";
    const auto* player = find(update, 1);
    EXPECT_NEAR(player->transform->x, taxi->transform->x, 1e-3f) << "aboard, not walking";
    EXPECT_GT(player->transform->y, 20.0f);
    EXPECT_EQ(balance(session), before - 18);
}

// Steps through the notices in order: none for unstamped input, one after the first stamped input,
// none while the balance stands still, and one for the fare.
TEST(StreetSession, ThePurseIsToldTheWalletOnceInTheWorldAndAfterAFare) {
    GameSession session(1, "a.vrm", false, std::nullopt, false, true);
    session.enable_street(street_test::with(false, true, false, false));
    const std::int64_t before = balance(session);
    (void)session.next_update(0.05f);
    ASSERT_TRUE(session.receive(message(protocol::ClientInput{})));
    (void)session.next_update(0.05f);
    EXPECT_TRUE(feedback(session).empty()) << "a game without the world sends unstamped input";
    protocol::ClientInput stamped;
    stamped.client_time_ms = 1;
    ASSERT_TRUE(session.receive(message(stamped)));
    (void)session.next_update(0.05f);
    const auto first = feedback(session);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].player_id, 1u);
    EXPECT_TRUE(first[0].request_id.empty()) << "sent unasked";
    EXPECT_TRUE(first[0].wallet_available);
    EXPECT_EQ(first[0].balance, before);
    EXPECT_FALSE(first[0].joined);
    (void)session.next_update(0.05f);
    EXPECT_TRUE(feedback(session).empty()) << "an unchanged wallet is not sent again";

    protocol::ClientCommand board;
    board.type = protocol::client_command::CommandType::Air;
    board.payload = "board 3500000 2";
    ASSERT_TRUE(session.receive(message(board)));
    std::vector<protocol::ArcadeFeedback> sent;
    // Collected after each tick and added up, so a repeated notice on any of the 60 ticks would
    // raise the count above one.
    for (int i = 0; i < 60; ++i) {
        (void)session.next_update(0.05f);
        for (auto& f : feedback(session))
            sent.push_back(std::move(f));
    }
    ASSERT_EQ(sent.size(), 1u) << "one fare, one notice";
    EXPECT_EQ(sent[0].balance, before - 18);
    // Only the order of the revisions is checked, not the size of the step between them.
    EXPECT_GT(sent[0].wallet_revision, first[0].wallet_revision);
}

TEST(StreetSession, APlayerWalkedToACarLeavesItWhereItWasDriven) {
    GameSession session(1, "a.vrm");
    session.walk({{5.2f, -2.3f}}, 1.0f, 0.0f);  // the sedan's driver door
    session.enable_street(street_test::with(true, false, false, false));
    // The input is sent once and then held over all the ticks. A failed ASSERT inside the lambda
    // leaves the lambda alone; the test body carries on.
    const auto drive = [&](protocol::ClientInput input, int ticks) {
        ASSERT_TRUE(session.receive(message(input)));
        for (int i = 0; i < ticks; ++i)
            (void)session.next_update(1.0f / 60.0f);
    };
    protocol::ClientInput press;
    press.vehicle_interact = true;
    drive(press, 4 * 60);  // in, past the entry
    // A fresh input with interact left unset, so the button is released between the two presses
    // and the second one can count as new.
    protocol::ClientInput throttle;
    throttle.vehicle_throttle = 1.0f;
    drive(throttle, 2 * 60);
    protocol::ClientInput brake;
    brake.vehicle_brake = true;
    drive(brake, 3 * 60);
    drive(press, 4 * 60);  // out, past the exit
    const protocol::WorldUpdate update = session.next_update(1.0f / 60.0f);
    const auto* car = find(update, devserver::kFirstStreetCarId);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->vehicle->phase, "Parked");
    EXPECT_LT(car->transform->z, -10.0f) << "driven off";
    const auto* player = find(update, 1);
    // Distance on the ground plane only; height is left out.
    EXPECT_LT(std::hypot(player->transform->x - car->transform->x,
                         player->transform->z - car->transform->z),
              3.0f)
        << "beside the car, not back where the walk ended";
}

// A mission played from a car is told who drives: the player, once in the car, and nobody
// while it walks.
TEST(StreetSession, AMissionRunKnowsThePlayerDrives) {
    GameSession session(1, "a.vrm");
    session.walk({{5.2f, -2.3f}}, 1.0f, 0.0f);  // the sedan's driver door
    session.enable_street(street_test::with(true, false, false, false));
    devserver::MissionSetup setup;
    // The same name as in the start command below.
    setup.test_mission = "road_swarm";
    session.host_missions(std::move(setup));
    const auto step = [&](protocol::ClientInput input, int ticks) {
        ASSERT_TRUE(session.receive(message(input)));
        for (int i = 0; i < ticks; ++i)
            (void)session.next_update(1.0f / 60.0f);
    };
    protocol::ClientCommand start;
    start.type = protocol::client_command::CommandType::Mission;
    start.payload = "start road_swarm";
    ASSERT_TRUE(session.receive(message(start)));
    // Two ticks with an empty input let the mission start while the player is still on foot.
    step({}, 2);
    // The pointer is fetched once and read again after the player gets in, so both rider checks
    // look at the same run.
    const auto* run = session.missions()->run();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->city);
    EXPECT_TRUE(run->live.riders.empty()) << "on foot";
    protocol::ClientInput press;
    press.vehicle_interact = true;
    // Holds the press for 240 ticks, or 4 s, so the entry is over before the riders are read.
    step(press, 4 * 60);
    EXPECT_EQ(run->live.riders, (std::vector<std::uint32_t>{1})) << "at the wheel";
}

}  // namespace
