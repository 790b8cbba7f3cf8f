// The devserver's game session without a transport: the snapshots it writes from the input and
// from a test's script.

#include "game_session.hpp"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

using devserver::GameSession;

// Scans the entities in order and returns the first with this id, or null when there is none. The
// pointer reaches into `update`, so it may be followed only while that update lives. With a
// temporary update, everything read through it has to be read or copied within the same
// expression.
const protocol::EntityState* find(const protocol::WorldUpdate& update, std::uint32_t id) {
    for (const protocol::EntityState& entity : update.entities) {
        if (entity.id == id)
            return &entity;
    }
    return nullptr;
}

// The third constructor argument puts the walker into the snapshots. The test steps the session by
// hand, so time passes only through the 0.05 s given to each update.
TEST(GameSession, TheWalkerLoopsAtWalkingSpeed) {
    GameSession session(1, "vrms/default_female.vrm", true);
    const protocol::WorldUpdate first = session.next_update(0.05f);
    const protocol::EntityState* walker = find(first, devserver::kWalkerId);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->name, "Walker");
    EXPECT_EQ(walker->animation_state, "Walk");
    EXPECT_TRUE(walker->render->asset_id.ends_with(".vrm"));
    float x = walker->transform->x;
    float z = walker->transform->z;
    float travelled = 0;
    // Forty steps of 0.05 s make the 2 s that the distance check after the loop multiplies the
    // speed by.
    for (int i = 0; i < 40; ++i) {
        const protocol::WorldUpdate next = session.next_update(0.05f);
        const auto* moved = find(next, devserver::kWalkerId);
        const float dx = moved->transform->x - x;
        const float dz = moved->transform->z - z;
        // Adds the straight line between two snapshots, which is slightly shorter than the arc
        // walked. The 0.05 tolerance on the sum leaves room for that.
        travelled += std::sqrt(dx * dx + dz * dz);
        x = moved->transform->x;
        z = moved->transform->z;
        // The loop is a circle around x 0, z `kWalkerCentreZ`, so only z is shifted before the
        // distance is taken.
        const float from_centre = std::hypot(x, z - devserver::kWalkerCentreZ);
        EXPECT_NEAR(from_centre, devserver::kWalkerRadius, 1e-3f);
        const auto& t = *moved->transform;
        // A rotation has to stay a unit quaternion; its squared length drifting from 1 would scale
        // or skew the model when turned into a matrix.
        EXPECT_NEAR(t.rx * t.rx + t.ry * t.ry + t.rz * t.rz + t.rw * t.rw, 1.0f, 1e-5f);
    }
    EXPECT_NEAR(travelled, devserver::kWalkerSpeed * 2.0f, 0.05f) << "2 s at walking speed";
    // A session built without the flag has no walker. The pointer is only compared with null here,
    // as the session and its update are temporaries.
    EXPECT_EQ(find(GameSession(1, "a.vrm").next_update(0.05f), devserver::kWalkerId), nullptr)
        << "only when asked for";
}

// The sixth constructor argument turns traffic on. It shows in two places: landing pads among the
// queued messages, and a taxi and a car in each snapshot the test reads.
TEST(GameSession, TrafficDrivesACarRoundItsLoopBesideAParkedTaxi) {
    GameSession session(1, "a.vrm", false, std::nullopt, false, true);
    const auto first = session.take_outgoing();
    ASSERT_EQ(first.size(), 2u) << "the chat settings, then the landing pads";
    const auto pads = protocol::ServerMessage::decode(first[1]);
    ASSERT_TRUE(pads);
    const auto& mission = std::get<protocol::MissionUpdate>(*pads->payload);
    EXPECT_EQ(mission.player_id, 1u);
    ASSERT_EQ(mission.air_pads.size(), 5u);
    // The distance is taken from the point x -4, z -3. A pad at x 56, z -3 gives hypot(60, 0) = 60
    // and just passes.
    for (const protocol::AirPad& pad : mission.air_pads)
        EXPECT_GE(std::hypot(pad.x + 4.0f, pad.z + 3.0f), 60.0f) << pad.name;

    const protocol::WorldUpdate start = session.next_update(0.05f);
    const protocol::EntityState* taxi = find(start, devserver::kTrafficTaxiId);
    ASSERT_NE(taxi, nullptr);
    EXPECT_EQ(taxi->render->asset_id, "vehicles/airtaxi.glb");
    EXPECT_EQ(taxi->vehicle->phase, "parked");
    const protocol::EntityState* car = find(start, devserver::kTrafficCarId);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->render->asset_id, "vehicles/sedan.glb");
    EXPECT_NE(car->vehicle->driver_id, 0u);
    EXPECT_EQ(car->vehicle->wheel_rotation.size(), 4u);
    float x = car->transform->x;
    float z = car->transform->z;
    // Follows the car for one second, checking every step by itself: position on the circle,
    // heading, then speed.
    for (int i = 0; i < 20; ++i) {
        const protocol::WorldUpdate next = session.next_update(0.05f);
        const auto& t = *find(next, devserver::kTrafficCarId)->transform;
        EXPECT_NEAR(std::hypot(t.x, t.z - devserver::kTrafficCentreZ), devserver::kTrafficRadius,
                    1e-3f);
        // The model's front (-z) turned by the car's rotation points along its motion.
        const glm::quat q(t.rw, t.rx, t.ry, t.rz);
        const glm::vec3 ahead = q * glm::vec3(0, 0, -1);
        const glm::vec2 moved(t.x - x, t.z - z);
        // The dot product of two unit directions is 1 only when they agree, so a car driving
        // backwards would give -1. A car that stood still would also fail: normalizing a zero
        // vector gives NaN, which is near nothing.
        EXPECT_NEAR(glm::dot(glm::normalize(moved), glm::vec2(ahead.x, ahead.z)), 1.0f, 1e-3f);
        EXPECT_NEAR(glm::length(moved), devserver::kTrafficSpeed * 0.05f, 1e-3f);
        // The next step is measured from this snapshot; without the refresh the distance would
        // grow with every pass and no longer match one step's travel.
        x = t.x;
        z = t.z;
    }
    EXPECT_EQ(find(GameSession(1, "a.vrm").next_update(0.05f), devserver::kTrafficCarId), nullptr)
        << "only when asked for";
}

TEST(GameSession, TheLocalPlayerCarriesMotionAndAnimationNames) {
    GameSession session(7, "vrms/default_female.vrm");
    protocol::WorldUpdate update = session.next_update(0.05f);
    // One update covers several server ticks: 0.05 s at 60 ticks per second is 3.
    EXPECT_EQ(update.server_tick, 3u) << "60 ticks per second";
    EXPECT_EQ(find(update, 7)->animation_state, "Idle");
    ASSERT_EQ(update.motion.size(), 1u);
    const protocol::PlayerMotion& motion = update.motion[0];
    EXPECT_EQ(motion.player_id, 7u);
    EXPECT_GT(motion.walk_speed, 0.0f);
    EXPECT_GT(motion.run_speed, motion.walk_speed);
    EXPECT_TRUE(motion.free);
    EXPECT_TRUE(motion.grounded);

    protocol::ClientInput input;
    input.move_z = 1;
    input.client_time_ms = 1234;
    // The input goes in encoded, as it would arrive from a connection, and takes effect in the
    // following update.
    ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
    update = session.next_update(0.05f);
    EXPECT_EQ(find(update, 7)->animation_state, "Walk");
    // The acknowledgement repeats the client's own time stamp, and `ack_ticks` counts the ticks
    // simulated since that input: one update, so 3.
    EXPECT_EQ(update.motion[0].ack_ms, 1234u);
    EXPECT_EQ(update.motion[0].ack_ticks, 3u);
    // The same input is sent again with `run` added. It still holds `move_z` 1, so the player
    // keeps moving and the state changes from Walk to Run.
    input.run = true;
    ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
    EXPECT_EQ(find(session.next_update(0.05f), 7)->animation_state, "Run");
}

TEST(GameSession, AnUnstampedInputKeepsTheLastAcknowledgement) {
    GameSession session(7, "vrms/default_female.vrm");
    protocol::ClientInput input;
    input.move_z = -1;
    input.client_time_ms = 5000;
    ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
    (void)session.next_update(0.05f);
    // The client's stale input goes out zeroed, its stamp too: the player stops, and the
    // acknowledgement still names the stamped input, ticks counted from it.
    ASSERT_TRUE(session.receive(protocol::ClientMessage{protocol::ClientInput{}}.encode_to_vec()));
    const protocol::WorldUpdate update = session.next_update(0.05f);
    EXPECT_EQ(find(update, 7)->animation_state, "Idle");
    EXPECT_EQ(update.motion[0].ack_ms, 5000u);
    // Two updates of 3 ticks have run since the stamped input. A count restarted by the unstamped
    // one would read 3 here.
    EXPECT_EQ(update.motion[0].ack_ticks, 6u);
}

// Without the city games a status request still gets its answer, with the wallet; other
// games requests stay unanswered.
TEST(GameSession, AStatusRequestIsAnsweredWithTheWalletWithoutTheGames) {
    GameSession session(7, "vrms/default_female.vrm");
    (void)session.take_outgoing();
    // Both requests are received successfully, so whether one is answered can be seen only in the
    // outgoing queue, which was emptied just before.
    for (std::int32_t kind : {protocol::ArcadeActionKind::ArcadeActionJoin,
                              protocol::ArcadeActionKind::ArcadeActionStatus}) {
        protocol::ArcadeAction action;
        action.action = kind;
        // The kind's number ends the request id, so the id in the single reply tells which of the
        // two requests was answered.
        action.request_id = "games-7-1-" + std::to_string(kind);
        ASSERT_TRUE(session.receive(protocol::ClientMessage{action}.encode_to_vec()));
    }
    const auto out = session.take_outgoing();
    ASSERT_EQ(out.size(), 1U);
    const auto message = protocol::ServerMessage::decode(out[0]);
    ASSERT_TRUE(message && message->payload);
    // `get_if` gives null when the payload is another message type, which lets the test stop with
    // a failure instead of throwing.
    const auto* reply = std::get_if<protocol::ArcadeFeedback>(&*message->payload);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->request_id, "games-7-1-3");
    EXPECT_EQ(reply->player_id, 7U);
    EXPECT_TRUE(reply->accepted);
    EXPECT_TRUE(reply->wallet_available);
    EXPECT_GE(reply->balance, 0);
}

TEST(GameSession, TravelMovesThePlayerToAKnownDestination) {
    GameSession session(7, "vrms/default_female.vrm");
    // A destination is a name with a ground position, x then z; the height is not part of it.
    session.set_destinations({{"east_gate", {1100.0f, 6.0f}}});
    // An assertion that fails in here returns from the lambda only; the test body carries on after
    // the call.
    const auto send = [&](std::int32_t type, std::string payload) {
        protocol::ClientCommand command;
        command.type = type;
        command.payload = std::move(payload);
        ASSERT_TRUE(session.receive(protocol::ClientMessage{command}.encode_to_vec()));
    };
    using Type = protocol::client_command::CommandType;
    // Unknown destinations and other commands leave the player where it stands.
    send(Type::Spawn, "/travel nowhere");
    // The destination is known this time, but the command type is not Spawn, so the text alone
    // must not move the player.
    send(Type::Chat, "/travel east_gate");
    // `auto` copies the transform out before the temporary update is destroyed, so `placed` stays
    // usable on the following lines.
    auto placed = find(session.next_update(0.05f), 7)->transform;
    EXPECT_EQ(placed->x, 0.0f);
    EXPECT_EQ(placed->z, 0.0f);
    send(Type::Spawn, "/travel east_gate");
    placed = find(session.next_update(0.05f), 7)->transform;
    EXPECT_EQ(placed->x, 1100.0f);
    EXPECT_EQ(placed->z, 6.0f);
}

// The log is captured in two spans around the moment of arrival. With 0.5 s of waiting and 2 m at
// 1 m/s the walk ends at 2.5 s, so the first span must be empty and the second must hold the line
// exactly once. A path of one point is a pin: it has no end to tell.
TEST(GameSession, AWalkTellsItsEndOnceAndAPinNever) {
    struct Case {
        const char* name;
        std::vector<devserver::GroundPath> path;
        std::string before;  // the log through 2.4 s: 0.5 s waiting, then 1 m/s
        std::string after;   // the log from there to 4 s
    };
    for (const Case& c :
         {Case{"two_metres", {{0.0f, 0.0f}, {2.0f, 0.0f}}, "", "PLAYER_WALKED id=7 x=2.0 z=0.0\n"},
          Case{"a_pin", {{5.0f, 5.0f}}, "", ""}}) {
        GameSession session(7, "vrms/default_female.vrm");
        session.walk(c.path, 1.0f, 0.5f);
        testing::internal::CaptureStdout();
        // 48 steps are 2.4 s. The walker has then covered 1.9 of its 2 m, so a line printed now
        // would be too early.
        for (int tick = 0; tick < 48; ++tick)
            session.next_update(0.05f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.before) << c.name;
        testing::internal::CaptureStdout();
        // Runs on to 4 s, about 1.5 s past the arrival, so that a line repeated on later updates
        // would show up in the comparison.
        for (int tick = 48; tick < 80; ++tick)
            session.next_update(0.05f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.after) << c.name;
    }
}

// Both walks are told to stop waiting at 1 s and are looked at 2 s later. The waiting one starts
// at that moment and covers 2 m. The other left at 0.5 s, has 0.5 m behind it by then and reaches
// 2.5 m; a restart would put it at 2 m instead.
TEST(GameSession, AnEndedWaitSetsAWaitingWalkOffAndLeavesOneUnderWay) {
    struct Case {
        const char* name;
        float wait;     // seconds at the first point, of a 10 m walk at 1 m/s
        float x_after;  // where the player stands 2 s after the wait is ended at 1 s
    };
    for (const Case& c : {Case{"waiting", 30.0f, 2.0f}, Case{"under_way", 0.5f, 2.5f}}) {
        GameSession session(7, "vrms/default_female.vrm");
        session.walk({{0.0f, 0.0f}, {10.0f, 0.0f}}, 1.0f, c.wait);
        for (int tick = 0; tick < 20; ++tick)
            session.next_update(0.05f);
        session.end_walk_wait();
        for (int tick = 20; tick < 60; ++tick)
            session.next_update(0.05f);
        // At 1 m/s one update moves the player 0.05 m, so the tolerance allows a start that falls
        // one update earlier or later.
        EXPECT_NEAR(session.feet().x, c.x_after, 0.06f) << c.name;
    }
}

// A script is handed to a single update and adds to or overrides what the session writes. The
// session does not keep it: the next update without one shows the configured avatar again.
TEST(GameSession, AScriptAddsDronesShotsAndAvatarChanges) {
    GameSession session(1, "vrms/default_female.vrm");
    devserver::WorldScript script;
    protocol::EntityState drone;
    drone.id = 50;
    drone.transform = protocol::entity_state::Transform{1, 5, 1, 0, 0, 0, 1, 1, 1, 1};
    drone.render = protocol::entity_state::Render{"city/police-drone"};
    script.entities.push_back(drone);
    script.player_render = "vrms/default_female1.vrm";
    script.player_shot = {3, 1, 3, 1};
    const protocol::WorldUpdate update = session.next_update(0.05f, script);
    ASSERT_NE(find(update, 50), nullptr);
    EXPECT_EQ(find(update, 50)->render->asset_id, "city/police-drone");
    EXPECT_EQ(find(update, 1)->render->asset_id, "vrms/default_female1.vrm");
    EXPECT_EQ(find(update, 1)->shot, (std::vector<float>{3, 1, 3, 1}));
    EXPECT_EQ(find(session.next_update(0.05f), 1)->render->asset_id, "vrms/default_female.vrm")
        << "without the script the configured avatar again";
}

// The environment is an optional constructor argument. Without it all three records are left out
// of the update, so a reader has to test for them before use.
TEST(GameSession, EnvironmentRecordsOnlyWhenAsked) {
    GameSession plain(1, "vrms/default_female.vrm");
    const protocol::WorldUpdate none = plain.next_update(0.05f);
    EXPECT_FALSE(none.environment_presentation);
    EXPECT_FALSE(none.weather_state);
    EXPECT_FALSE(none.weather_policy);

    devserver::Environment evening;
    evening.hour = 23.0f;
    evening.day_length_seconds = 60.0f;
    evening.precipitation = 0.5f;
    protocol::WeatherShelterZone awning;
    awning.half_x = awning.half_y = awning.half_z = 2.0f;
    evening.shelters = {awning};
    GameSession session(1, "vrms/default_female.vrm", false, evening);
    const protocol::WorldUpdate first = session.next_update(0.05f);
    ASSERT_TRUE(first.environment_presentation);
    EXPECT_EQ(first.environment_presentation->schema_version, 1u);
    EXPECT_TRUE(first.environment_presentation->weather_enabled);
    // A 60 s day passes 24 / 60 = 0.4 hours per second, so this first update has moved the clock
    // to about 23.02, within the tolerance.
    EXPECT_NEAR(first.environment_presentation->time_of_day_hours, 23.0f, 0.05f);
    ASSERT_TRUE(first.weather_state);
    EXPECT_EQ(first.weather_state->precipitation, 0.5f);
    ASSERT_TRUE(first.weather_policy);
    EXPECT_EQ(first.weather_policy->shelter_zones.size(), 1u);
    // A minute-long day: 30 s later the clock has gone round midnight to 11:00.
    protocol::WorldUpdate later;
    // 600 updates of 0.05 s are the 30 s, or 12 hours on this clock: 23.02 + 12 = 35.02, which
    // wraps to 11.02.
    for (int i = 0; i < 600; ++i)
        later = session.next_update(0.05f);
    EXPECT_NEAR(later.environment_presentation->time_of_day_hours, 11.0f, 0.05f);
}

namespace chat {

using devserver::ChatReplies;
using Type = protocol::client_command::CommandType;

// Builds a client command for the chat tests. Without the last two arguments it has an empty
// request id and target 0.
protocol::ClientMessage command(std::int32_t type, std::string payload, std::string id = {},
                                std::uint32_t target = 0) {
    protocol::ClientCommand c;
    c.type = type;
    c.payload = std::move(payload);
    c.request_id = std::move(id);
    c.target_id = target;
    return protocol::ClientMessage{c};
}

// The message must carry a payload; one of another type makes `std::get` throw, which fails the
// test. The reference points into `message`, so the message has to outlive it.
const protocol::ChatEvent& chat_event(const protocol::ServerMessage& message) {
    return std::get<protocol::ChatEvent>(*message.payload);
}

// The order of the five messages matters: the player's own line, the walker's text, two audio
// chunks, then the completion. The later checks pick them by index.
TEST(ChatReplies, ATypedLineComesBackAndTheWalkerAnswersAloud) {
    ChatReplies replies(1, devserver::kWalkerId, true);
    const auto out = replies.answer(command(Type::Say, "hello", "chat-1-1", 2));
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(chat_event(out[0]).speaker_id, 1u);
    EXPECT_EQ(chat_event(out[0]).stage, "text");
    EXPECT_EQ(chat_event(out[0]).text, "hello");
    EXPECT_EQ(chat_event(out[1]).speaker_id, devserver::kWalkerId);
    EXPECT_EQ(chat_event(out[1]).text, devserver::kWalkerReply);
    EXPECT_EQ(chat_event(out[1]).addressed_id, 1u);
    // The chunks follow the two text events, so chunk n is message 2 + n. Their sequence starts at
    // 0, and they share the utterance id of the walker's text, which ties the sound to the line.
    for (std::uint32_t n = 0; n < 2; ++n) {
        const protocol::ChatEvent& chunk = chat_event(out[2 + n]);
        EXPECT_EQ(chunk.stage, "audio_chunk");
        EXPECT_EQ(chunk.sequence, n);
        EXPECT_EQ(chunk.utterance_id, chat_event(out[1]).utterance_id);
        // `voice_chunk` takes the bare name, so the path in front of it is cut off the URL first.
        const std::string name = chunk.audio_url.substr(std::string("/public/audio/").size());
        const auto wav = devserver::voice_chunk(name);
        ASSERT_TRUE(wav) << name;
        // A 44-byte header, then 0.4 s of sound at two bytes a sample: 24000 * 2 * 2 / 5 = 19200
        // bytes, 19244 in all.
        EXPECT_EQ(wav->size(), 44u + 24'000u * 2u * 2u / 5u);
        // A WAV header keeps its sample rate from byte 24, lowest byte first. 24000 fits in 16
        // bits, so these two bytes hold all of it: 0xC0 and 0x5D.
        EXPECT_EQ((*wav)[24] | (*wav)[25] << 8, 24'000 & 0xFFFF);
    }
    EXPECT_EQ(chat_event(out[4]).stage, "complete");
    EXPECT_EQ(chat_event(out[4]).audio_chunks, 2u);
    EXPECT_EQ(replies.heard().lines, std::vector<std::string>{"hello"});
    EXPECT_EQ(replies.heard().targets, std::vector<std::uint32_t>{2});

    // With the voice off only the two text events remain; the chunks and the completion are
    // dropped together.
    ChatReplies quiet(1, devserver::kWalkerId, false);
    EXPECT_EQ(quiet.answer(command(Type::Say, "hello")).size(), 2u);
    EXPECT_FALSE(devserver::voice_chunk("../secret.wav"));
}

TEST(ChatReplies, SocialRequestsTypingAndClipsAreRecorded) {
    ChatReplies replies(1, devserver::kWalkerId, true);
    const auto memories = replies.answer(command(Type::Social, R"({"action":"memories"})", "s-1"));
    ASSERT_EQ(memories.size(), 1u);
    const auto& list = std::get<protocol::SocialEvent>(*memories[0].payload);
    EXPECT_EQ(list.kind, "memories");
    EXPECT_EQ(list.request_id, "s-1");
    EXPECT_EQ(list.player_id, 1u);
    const auto forgot =
        replies.answer(command(Type::Social, R"({"action":"forget","persona":"mara"})"));
    ASSERT_EQ(forgot.size(), 1u);
    EXPECT_EQ(std::get<protocol::SocialEvent>(*forgot[0].payload).kind, "forgotten");
    // An interrupt and a typing notice get no reply, yet both are recorded, as the counts at the
    // end of the test show.
    EXPECT_TRUE(
        replies.answer(command(Type::Social, R"({"action":"interrupt","utterance":"u"})")).empty());
    EXPECT_TRUE(replies.answer(command(Type::Typing, "1")).empty());

    // A minimal clip: a 44-byte header and 3200 bytes of silence. Only the opening tags and the
    // sample rate are filled in.
    std::vector<std::uint8_t> wav(44 + 3200, 0);
    // The literal holds 16 characters and a closing zero. Copying exactly 16 leaves that zero out;
    // the zeros inside are why the length is given by hand.
    const char header[] = "RIFF\0\0\0\0WAVEfmt ";
    std::copy(header, header + 16, wav.begin());
    // The rate is stored lowest byte first: 0x80 and 0x3E make 0x3E80. The test later expects this
    // same rate in `clip_rates`.
    wav[24] = 0x80;
    wav[25] = 0x3E;  // 16000
    const auto heard =
        replies.answer(protocol::ClientMessage{protocol::VoiceClip{"v-1", wav, 0, 0}});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(replies.heard().voice_clips, std::vector<std::size_t>{wav.size()});
    EXPECT_EQ(replies.heard().clip_rates, std::vector<std::uint32_t>{16'000});
    EXPECT_EQ(replies.heard().typing, std::vector<std::string>{"1"});
    // Memories, forget and interrupt are counted alike, whether or not they were answered.
    EXPECT_EQ(replies.heard().social.size(), 3u);
}

TEST(ChatReplies, TheSessionSendsTheSettingsFirstAndQueuesReplies) {
    GameSession session(1, "a.vrm", true, std::nullopt, true);
    // Taking the messages empties the queue, so the later count covers the replies to "hi" alone.
    auto first = session.take_outgoing();
    ASSERT_EQ(first.size(), 1u);
    const auto settings = protocol::ServerMessage::decode(first[0]);
    ASSERT_TRUE(settings);
    EXPECT_EQ(std::get<protocol::SocialEvent>(*settings->payload).kind, "settings");
    ASSERT_TRUE(session.receive(command(Type::Say, "hi").encode_to_vec()));
    // With the walker and the voice both on, the session queues the same five messages that
    // `ChatReplies` gives for a typed line.
    EXPECT_EQ(session.take_outgoing().size(), 5u);
    EXPECT_EQ(session.chat_heard().lines, std::vector<std::string>{"hi"});
}

}  // namespace chat

}  // namespace
