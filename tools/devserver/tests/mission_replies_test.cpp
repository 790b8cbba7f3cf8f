// Every reply of one tick reaches the player in a mission record of its own, in the order the
// replies came, whichever host gave them; a mission start is refused while the player is in a
// city game round.

#include <gtest/gtest.h>

#include "game_session.hpp"
#include "street_fixture.hpp"

namespace {

using devserver::GameSession;
using Type = protocol::client_command::CommandType;

template <class Payload>
std::vector<std::uint8_t> message(Payload payload) {
    return protocol::ClientMessage{std::move(payload)}.encode_to_vec();
}

protocol::ClientCommand command(std::int32_t type, std::string payload) {
    protocol::ClientCommand c;
    c.type = type;
    c.payload = std::move(payload);
    return c;
}

// The reply codes of the mission records the session sent since it was last asked.
std::vector<std::string> codes(GameSession& session) {
    std::vector<std::string> out;
    for (const auto& frame : session.take_outgoing()) {
        auto decoded = protocol::ServerMessage::decode(frame);
        if (decoded && decoded->payload)
            if (auto* m = std::get_if<protocol::MissionUpdate>(&*decoded->payload);
                m && !m->code.empty())
                out.push_back(m->code);
    }
    return out;
}

devserver::MissionSetup drone_nest() {
    devserver::MissionSetup setup;
    setup.city.sites.push_back({"drone_nest",
                                {8.0f, 0.0f, 8.0f},
                                {6.5f, 0.0f, 8.0f},
                                devserver::Vec3{6.5f, 0.0f, 13.0f},
                                {}});
    return setup;
}

TEST(MissionReplies, RepliesOfOneTickFromEveryHostArriveEachInItsOrder) {
    GameSession session(1, "a.vrm", false, std::nullopt, false, true);
    session.enable_street(street_test::with(false, true, false, false));
    session.host_missions(drone_nest());
    (void)session.next_update(0.05f);
    (void)codes(session);

    // A shop, a job and an air request between two ticks, far from the counter.
    ASSERT_TRUE(session.receive(message(command(Type::Shop, "buy armour_plate"))));
    ASSERT_TRUE(session.receive(message(command(Type::Job, "take courier"))));
    ASSERT_TRUE(session.receive(message(command(Type::Air, "board 3500000"))));
    std::vector<std::string> sent;
    for (int i = 0; i < 3; ++i) {
        (void)session.next_update(0.05f);
        for (std::string& code : codes(session))
            sent.push_back(std::move(code));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"NOT_IN_SHOP", "JOB_TAKEN", "AIR_NO_PAD"}));
}

TEST(MissionReplies, AMissionStartDuringACityGameRoundIsRefused) {
    struct Row {
        const char* label;
        bool in_round;
        const char* code;
    } rows[] = {{"in a round", true, "LEAVE_FIRST"}, {"no round joined", false, ""}};
    for (const Row& row : rows) {
        GameSession session(1, "a.vrm");
        devserver::MissionSetup setup = drone_nest();
        setup.test_mission = "drone_nest";
        session.host_missions(std::move(setup));
        devserver::GamesOptions games;
        if (row.in_round)
            games.game = "neon_tag";  // the player is enrolled from its first input on
        session.enable_games(std::move(games));
        ASSERT_TRUE(session.receive(message(protocol::ClientInput{})));
        for (int i = 0; i < 3; ++i)
            (void)session.next_update(0.05f);
        ASSERT_EQ(session.games()->joined(1), row.in_round) << row.label;
        (void)codes(session);
        ASSERT_TRUE(session.receive(message(command(Type::Mission, "start drone_nest"))));
        (void)session.next_update(0.05f);
        const std::vector<std::string> sent = codes(session);
        EXPECT_EQ(sent.empty() ? std::string() : sent.front(), row.code) << row.label;
        EXPECT_EQ(session.missions()->running(), !row.in_round) << row.label;
    }
}

}  // namespace
