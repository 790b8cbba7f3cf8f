// The devserver's game session without a transport: the snapshots it writes from the input and
// from a test's script.

#include "game_session.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using devserver::GameSession;

const protocol::EntityState* find(const protocol::WorldUpdate& update, std::uint32_t id) {
    for (const protocol::EntityState& entity : update.entities) {
        if (entity.id == id)
            return &entity;
    }
    return nullptr;
}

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
    for (int i = 0; i < 40; ++i) {
        const protocol::WorldUpdate next = session.next_update(0.05f);
        const auto* moved = find(next, devserver::kWalkerId);
        const float dx = moved->transform->x - x;
        const float dz = moved->transform->z - z;
        travelled += std::sqrt(dx * dx + dz * dz);
        x = moved->transform->x;
        z = moved->transform->z;
        const float from_centre = std::hypot(x, z - devserver::kWalkerCentreZ);
        EXPECT_NEAR(from_centre, devserver::kWalkerRadius, 1e-3f);
        const auto& t = *moved->transform;
        EXPECT_NEAR(t.rx * t.rx + t.ry * t.ry + t.rz * t.rz + t.rw * t.rw, 1.0f, 1e-5f);
    }
    EXPECT_NEAR(travelled, devserver::kWalkerSpeed * 2.0f, 0.05f) << "2 s at walking speed";
    EXPECT_EQ(find(GameSession(1, "a.vrm").next_update(0.05f), devserver::kWalkerId), nullptr)
        << "only when asked for";
}

TEST(GameSession, TheLocalPlayerCarriesMotionAndAnimationNames) {
    GameSession session(7, "vrms/default_female.vrm");
    protocol::WorldUpdate update = session.next_update(0.05f);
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
    ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
    update = session.next_update(0.05f);
    EXPECT_EQ(find(update, 7)->animation_state, "Walk");
    EXPECT_EQ(update.motion[0].ack_ms, 1234u);
    EXPECT_EQ(update.motion[0].ack_ticks, 3u);
    input.run = true;
    ASSERT_TRUE(session.receive(protocol::ClientMessage{input}.encode_to_vec()));
    EXPECT_EQ(find(session.next_update(0.05f), 7)->animation_state, "Run");
}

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

}  // namespace
