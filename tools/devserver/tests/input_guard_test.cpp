// A client's movement input through the session's gate: values a game sends pass unchanged,
// values no game sends (not finite, a stick longer than 1, a throttle of 50) count as zero before
// the session moves the player.

#include "input_guard.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game_session.hpp"

namespace devserver {
namespace {

// NaN equals nothing, itself included, so a row may hold it only in a group it expects refused,
// where the output is compared with 0 instead.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The six numbers follow the order move, vehicle, aim. `refused` is the exact list of refused
// groups in that same order, joined by commas; an empty string means the input passes whole.
struct Case {
    const char* what;
    float move_x, move_z, throttle, steering, yaw, pitch;
    const char* refused;
};

TEST(InputGuard, OutOfRangeMovementCountsAsZero) {
    // The move pair is judged by its length: 0.7071 on both axes gives just under 1 and passes,
    // while 0.9 on both gives about 1.27 and is refused although each axis is in range.
    const Case cases[] = {
        {"still", 0, 0, 0, 0, 0, 0, ""},
        {"a game's diagonal", 0.7071f, -0.7071f, 1, -1, 3.14159f, -1.5707f, ""},
        {"a full stick", 0, 1, 0, 0, -3.14159f, 1.5707f, ""},
        {"NaN move", kNan, 0.5f, 0, 0, 0, 0, "move"},
        {"infinite move", 0.2f, -kInf, 0, 0, 0, 0, "move"},
        {"a speed hack", 40, 0, 0, 0, 0, 0, "move"},
        {"each axis in range, too long together", 0.9f, 0.9f, 0, 0, 0, 0, "move"},
        {"a throttle of 50", 0, 0, 50, 0, 0, 0, "vehicle"},
        {"NaN steering", 0, 0, 1, kNan, 0, 0, "vehicle"},
        {"a yaw of many turns", 0, 0, 0, 0, 40, 0, "aim"},
        {"a pitch past straight up", 0, 0, 0, 0, 0, 2, "aim"},
        {"everything wrong", kNan, 0, -kInf, 0, 0, kNan, "move,vehicle,aim"},
    };
    for (const Case& c : cases) {
        protocol::ClientInput in;
        in.move_x = c.move_x;
        in.move_z = c.move_z;
        in.vehicle_throttle = c.throttle;
        in.vehicle_steering = c.steering;
        in.aim_yaw = c.yaw;
        in.aim_pitch = c.pitch;
        in.run = true;
        in.client_time_ms = 7;
        const GuardedInput out = guard_input(in);
        EXPECT_EQ(out.refused, c.refused) << c.what;
        // A group is zeroed as a whole. The infinite move row also loses its valid 0.2 on x, and
        // the NaN steering row its throttle of 1, while the other groups keep their values.
        const bool move = out.refused.find("move") != std::string::npos;
        const bool vehicle = out.refused.find("vehicle") != std::string::npos;
        const bool aim = out.refused.find("aim") != std::string::npos;
        EXPECT_EQ(out.input.move_x, move ? 0.0f : c.move_x) << c.what;
        EXPECT_EQ(out.input.move_z, move ? 0.0f : c.move_z) << c.what;
        EXPECT_EQ(out.input.vehicle_throttle, vehicle ? 0.0f : c.throttle) << c.what;
        EXPECT_EQ(out.input.vehicle_steering, vehicle ? 0.0f : c.steering) << c.what;
        EXPECT_EQ(out.input.aim_yaw, aim ? 0.0f : c.yaw) << c.what;
        EXPECT_EQ(out.input.aim_pitch, aim ? 0.0f : c.pitch) << c.what;
        EXPECT_TRUE(out.input.run) << c.what << ": the buttons pass";
        EXPECT_EQ(out.input.client_time_ms, 7u) << c.what << ": the stamp passes";
    }
}

// The guard remembers that it has logged: five bad inputs, a good one and another bad one give one
// line, so a good input between them doesn't allow a second.
TEST(InputGuard, ARefusedInputIsLoggedOncePerSession) {
    protocol::ClientInput bad;
    bad.move_x = kNan;
    InputGuard guard(3);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i)
        guard.admit(bad);
    guard.admit({});
    guard.admit(bad);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "INPUT_REFUSED player=3 fields=move\n");
}

TEST(InputGuard, TheSessionNeverMovesThePlayerOnABadInput) {
    // 1e30 is finite, so it tests the length limit and not just the check for NaN and infinity.
    for (const float bad : {kNan, kInf, 1e30f}) {
        GameSession session(1, "avatar.vrm");
        protocol::ClientInput input;
        input.move_x = bad;
        // Valid by itself, but it shares the group with the bad x, so z has to stay at 0 too.
        input.move_z = 0.5f;
        input.client_time_ms = 1;
        testing::internal::CaptureStdout();
        // The message itself is still accepted; just its movement values are replaced.
        ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(session.input().move_x, 0.0f) << bad;
        // Twenty ticks of 0.05 s give one second in which a leaked value would show as a shift.
        for (int tick = 0; tick < 20; ++tick) {
            const protocol::WorldUpdate update = session.next_update(0.05f);
            ASSERT_FALSE(update.entities.empty());
            EXPECT_EQ(update.entities[0].transform->x, 0.0f) << bad;
            EXPECT_EQ(update.entities[0].transform->z, 0.0f) << bad;
        }
    }
}

}  // namespace
}  // namespace devserver
