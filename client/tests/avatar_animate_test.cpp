// Animation playback on a small model: clip choice, clip clocks and stretches, the model root,
// and what a missing clip leaves alone.

#include <gtest/gtest.h>

#include "kovali/animation_data/retarget.hpp"
#include "support/mirror_app.hpp"
#include "support/rig_app.hpp"

namespace {

using namespace rig_test;
using kovali::animation_data::Clip;
using kovali::animation_data::Track;

// A clip whose spine turns about x by as many radians as seconds have passed.
Clip turning_clip(float duration) {
    // Since the angle equals the time, a rotation read back from the spine tells which moment of
    // the clip is showing.
    Clip clip;
    clip.duration = duration;
    clip.hips_height = 1.0f;
    Track track;
    track.bone = "spine";
    // Keys lie 0.05 s apart. The small slack keeps the last key when the summed float steps land
    // just above the duration; a 1 s clip gets 21 keys, from 0 to 1.
    for (float t = 0.0f; t <= duration + 1e-4f; t += 0.05f) {
        track.times.push_back(t);
        track.rotations.push_back(glm::angleAxis(t, glm::vec3(1, 0, 0)));
    }
    clip.tracks.push_back(track);
    return clip;
}

// Adds to the rig's default library, so an empty list leaves that library as it is.
kovali::avatar::Library with_clips(std::initializer_list<std::pair<const char*, float>> clips) {
    auto library = RigApp::default_library();
    for (const auto& [name, duration] : clips)
        library.clips.emplace(name, turning_clip(duration));
    return library;
}

// The clip time the spine's rotation shows (the spine's parent, the hips, is unrotated).
float shown_time(RigApp& app, const std::vector<ecs::Entity>& nodes) {
    // The inverse of turning_clip: a turn by t about x has x = sin(t/2) and w = cos(t/2). The
    // clips here last 3 s at most, below pi, so w stays positive and the time is unambiguous.
    const glm::quat q = app.world().get<Transform>(nodes[1])->rotation;
    return 2.0f * std::atan2(q.x, q.w);
}

// A player with id 7 in the given state, its avatar already prepared. The app must stay declared
// before the player, whose initialiser spawns into it.
struct Ready {
    RigApp app;
    ecs::Entity player;
    std::vector<ecs::Entity> nodes;
    Ready(kovali::avatar::Library library, std::string state)
        : app(std::move(library)), player(app.spawn_player(7, std::move(state))) {
        nodes = app.instance(app.avatar());
        app.frame(0.0);  // prepares; the rig appears at the flush
    }
    // Time is spent in small steps because one frame moves a clip by 0.05 s at most, as the
    // long-frame test shows; a single big step would fall short.
    void run(int frames, double step) {
        for (int i = 0; i < frames; ++i)
            app.frame(step);
    }
};

// The move shows the clip from 0.75 s to 1.60 s, a stretch of 0.85 s, so halfway through it the
// spine is at 1.175 s.
TEST(AvatarAnimate, KickFrontPlaysItsStretchWithinTheMove) {
    Ready r(with_clips({{"Kicking", 2.0f}}), "Kick_Front");
    r.run(11, 0.025);  // 0.275 s: half of the 0.55 s move
    EXPECT_NEAR(shown_time(r.app, r.nodes), 0.75f + 0.85f * 0.5f, 2e-3f);
}

// The 1 s clip is squeezed into 0.42 s. After 0.525 s, 0.105 s of the second pass has gone, a
// quarter of 0.42.
TEST(AvatarAnimate, PunchRightPlaysTheWholeClipAndLoops) {
    Ready r(with_clips({{"Punching", 1.0f}}), "Punch_Right");
    r.run(7, 0.03);  // 0.21 s of 0.42
    EXPECT_NEAR(shown_time(r.app, r.nodes), 0.5f, 2e-3f);
    r.run(7, 0.03);
    r.run(3, 0.035);  // 0.525 s: a quarter into the second pass
    EXPECT_NEAR(shown_time(r.app, r.nodes), 0.25f, 2e-3f);
}

// The root is first set to no turn and height 0, so the expected values can only come from the
// frame itself. The absolute value is taken because a quaternion and its negative are the same
// rotation.
TEST(AvatarAnimate, ALongFrameStepsTheClipLittleButPlacesTheRoot) {
    Ready r(with_clips({{"Idle2", 3.0f}}), "Idle");
    r.app.world().get_mut<Transform>(r.app.avatar())->rotation = glm::quat(1, 0, 0, 0);
    r.app.world().get_mut<Transform>(r.app.avatar())->translation.y = 0.0f;
    r.run(1, 1.0);
    EXPECT_NEAR(r.app.rig()->clip_time, 0.05f, 1e-6f);
    const Transform& root = *r.app.world().get<Transform>(r.app.avatar());
    EXPECT_NEAR(root.translation.y, -0.8f, 1e-6f);
    EXPECT_NEAR(std::abs(root.rotation.y), 1.0f, 1e-6f) << "half a turn about the vertical";
}

// Swimming puts the root at -1.6, twice as deep as the -0.8 of the idle state above.
TEST(AvatarAnimate, SwimmingLowersTheRoot) {
    Ready r(with_clips({{"Flying", 1.0f}}), "Swim");
    r.run(1, 1.0);
    EXPECT_NEAR(r.app.world().get<Transform>(r.app.avatar())->translation.y, -1.6f, 1e-6f);
}

// The capture starts before Ready, whose constructor already runs a frame that may print. The
// spine gets a turn no clip here would give it, compared exactly because nothing may write to it.
// The rig still names the clip it wanted.
TEST(AvatarAnimate, AMissingClipWithoutSubstituteLeavesTheBones) {
    mirror_test::Printed out;
    Ready r(with_clips({}), "Walk");
    const glm::quat odd = glm::angleAxis(0.7f, glm::vec3(0, 0, 1));
    r.app.world().get_mut<Transform>(r.nodes[1])->rotation = odd;
    r.run(3, 0.02);
    EXPECT_EQ(r.app.world().get<Transform>(r.nodes[1])->rotation, odd);
    EXPECT_EQ(r.app.rig()->clip, "Walking");
    EXPECT_EQ(r.app.rig()->animated_frames, 4u) << "the preparing frame counts too";
    const std::string printed = out.take();
    const std::string line = "ANIMATION_STATE player=7 state=Walk clip=Walking\n";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_EQ(printed.find(line), printed.rfind(line)) << "once";
}

// The weapon is inserted after the preparing frame, so the clip has to be chosen anew on a later
// one. The bare case has the sword clip in its library too, which shows that the weapon decides,
// not what is available.
TEST(AvatarAnimate, TheSwordInHandChoosesItsIdle) {
    Ready armed(with_clips({{"Great Sword Idle", 1.0f}, {"Idle2", 1.0f}}), "Idle");
    armed.app.world().insert(armed.player, kovali::Fighter{.weapon = 1});
    armed.run(1, 0.02);
    EXPECT_EQ(armed.app.rig()->clip, "Great Sword Idle");
    Ready bare(with_clips({{"Great Sword Idle", 1.0f}, {"Idle2", 1.0f}}), "Idle");
    bare.run(1, 0.02);
    EXPECT_EQ(bare.app.rig()->clip, "Idle2");
    Ready substitute(with_clips({{"Idle2", 1.0f}}), "Idle");
    substitute.app.world().insert(substitute.player, kovali::Fighter{.weapon = 2});
    substitute.run(1, 0.02);
    EXPECT_EQ(substitute.app.rig()->clip, "Idle2") << "no pistol idle: its substitute";
}

// Both states use the same clip, so eleven steps of 0.02 s add up to 0.22; a clock restarted by
// the change would show 0.02.
TEST(AvatarAnimate, AStateKeepingItsClipKeepsItsClock) {
    Ready r(with_clips({{"Falling Idle", 2.0f}}), "Fall");
    r.run(10, 0.02);
    r.app.world().get_mut<kovali::Player>(r.player)->animation = "Slide";
    r.run(1, 0.02);
    EXPECT_NEAR(r.app.rig()->clip_time, 0.22f, 1e-5f);
}

// The first frame prepares the rig and the second runs with it present, so a count of 0 means it
// was passed over, not that it came too late.
TEST(AvatarAnimate, AnAvatarWithoutAPlayerIsNotAnimated) {
    RigApp app(with_clips({{"Idle2", 1.0f}}));
    const ecs::Entity lone = app.world().spawn(kovali::avatar::Avatar{0}, Transform{});
    app.instance(lone);
    app.frame();
    app.frame();
    const auto* rig = app.world().get<kovali::avatar::Rig>(lone);
    ASSERT_NE(rig, nullptr) << "prepared";
    EXPECT_EQ(rig->animated_frames, 0u);
}

}  // namespace
