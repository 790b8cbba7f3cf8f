// Animation playback on a small model: clip choice, clip clocks and stretches, the model root,
// root motion, car doors, talking gestures, the riding pose, lip sync, and what a missing clip
// leaves alone.

#include <functional>

#include <gtest/gtest.h>

#include "kovali/animation_data/retarget.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/companion/pcm_reader.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "support/mirror_app.hpp"
#include "support/rig_app.hpp"
#include "wav_builder.hpp"

namespace {

using namespace rig_test;
using kovali::animation_data::Clip;
using kovali::animation_data::Track;

// A shown car with this driver, phase, track, door transition and exit side.
kovali::Car car_of(std::uint32_t driver, std::string phase, float track, float progress = 0.0f,
                   std::int32_t exit_side = 0) {
    kovali::Car car;
    car.id = 40;
    car.state.driver_id = driver;
    car.state.phase = std::move(phase);
    car.state.transition_progress = progress;
    car.state.exit_side = exit_side;
    car.spec.track = track;
    return car;
}

// A clip whose spine turns about x by as many radians as seconds have passed.
Clip turning_clip(float duration) {
    // A track needs as many rotations as times, so both are pushed in the same pass. `hips_height`
    // is the model's own 1 m, and there is no hips track, so these clips carry no root motion.
    Clip clip;
    clip.duration = duration;
    clip.hips_height = 1.0f;
    Track track;
    track.bone = "spine";
    // The slack admits the key at `duration` even when repeated float additions of 0.05 land a
    // hair above it. A 1 s clip gets 21 keys, from 0 to 1.
    for (float t = 0.0f; t <= duration + 1e-4f; t += 0.05f) {
        track.times.push_back(t);
        // The angle in radians equals the key's time, and with a single axis spherical
        // interpolation between keys stays linear, so the bone's rotation can be read back as a
        // clip time.
        track.rotations.push_back(glm::angleAxis(t, glm::vec3(1, 0, 0)));
    }
    clip.tracks.push_back(track);
    return clip;
}

// Adds turning clips to the default library. A name has to match the clip that the tested state
// asks for, such as "Kicking" for Kick_Front; a name left out is how a test makes a clip missing.
kovali::avatar::Library with_clips(std::initializer_list<std::pair<const char*, float>> clips) {
    auto library = RigApp::default_library();
    for (const auto& [name, duration] : clips)
        library.clips.emplace(name, turning_clip(duration));
    return library;
}

// The clip time the spine's rotation shows (the spine's parent, the hips, is unrotated).
float shown_time(RigApp& app, const std::vector<ecs::Entity>& nodes) {
    // A turn by a about x is the quaternion w = cos(a/2), x = sin(a/2). At 0.5 s that is w = 0.969
    // and x = 0.247, and twice the arctangent gives 0.5 again.
    const glm::quat q = app.world().get<Transform>(nodes[1])->rotation;
    return 2.0f * std::atan2(q.x, q.w);
}

// An app with player 7 and an instanced avatar, brought to the point where the rig exists and its
// clip clock still stands at 0. `app` has to stay declared before `player`: members are
// initialised in declaration order, and spawning the player uses the app.
struct Ready {
    RigApp app;
    ecs::Entity player;
    std::vector<ecs::Entity> nodes;
    Ready(kovali::avatar::Library library, std::string state)
        : app(std::move(library)), player(app.spawn_player(7, std::move(state))) {
        nodes = app.instance(app.avatar());
        app.frame(0.0);  // prepares; the rig appears at the flush
    }
    // A frame longer than 0.05 s moves the clip by only 0.05 s, so tests that measure clip time
    // keep `step` at or below that.
    void run(int frames, double step) {
        for (int i = 0; i < frames; ++i)
            app.frame(step);
    }
};

// The move shows the clip from 0.75 s to 1.6 s during its 0.55 s. Halfway that is 0.75 + 0.425 =
// 1.175 s; the clip is 2 s long so that the whole stretch lies inside it.
TEST(AvatarAnimate, KickFrontPlaysItsStretchWithinTheMove) {
    Ready r(with_clips({{"Kicking", 2.0f}}), "Kick_Front");
    r.run(11, 0.025);  // 0.275 s: half of the 0.55 s move
    EXPECT_NEAR(shown_time(r.app, r.nodes), 0.75f + 0.85f * 0.5f, 2e-3f);
}

// The 1 s clip is squeezed into a move of 0.42 s, so 0.21 s of play shows clip time 0.21 / 0.42 =
// 0.5.
TEST(AvatarAnimate, PunchRightPlaysTheWholeClipAndLoops) {
    Ready r(with_clips({{"Punching", 1.0f}}), "Punch_Right");
    r.run(7, 0.03);  // 0.21 s of 0.42
    EXPECT_NEAR(shown_time(r.app, r.nodes), 0.5f, 2e-3f);
    r.run(7, 0.03);
    // Goes on past the wrap at 0.42 s before checking: 0.525 - 0.42 = 0.105 s into the second
    // pass, and 0.105 / 0.42 = 0.25. A clip that stopped at its end would show 1 instead.
    r.run(3, 0.035);  // 0.525 s: a quarter into the second pass
    EXPECT_NEAR(shown_time(r.app, r.nodes), 0.25f, 2e-3f);
}

TEST(AvatarAnimate, ALongFrameStepsTheClipLittleButPlacesTheRoot) {
    Ready r(with_clips({{"Idle2", 3.0f}}), "Idle");
    // Wrong values are put into the root's rotation and height, so the checks below pass only if
    // the animation itself writes both again during the next frame.
    r.app.world().get_mut<Transform>(r.app.avatar())->rotation = glm::quat(1, 0, 0, 0);
    r.app.world().get_mut<Transform>(r.app.avatar())->translation.y = 0.0f;
    r.run(1, 1.0);
    // A frame of a whole second counts as 0.05 s for the clip, while the root below is in its full
    // place after that one frame.
    EXPECT_NEAR(r.app.rig()->clip_time, 0.05f, 1e-6f);
    const Transform& root = *r.app.world().get<Transform>(r.app.avatar());
    EXPECT_NEAR(root.translation.y, -0.8f, 1e-6f);
    // The y component of a half turn is sin(90°) = 1; the absolute value accepts either sign,
    // since q and -q are the same rotation.
    EXPECT_NEAR(std::abs(root.rotation.y), 1.0f, 1e-6f) << "half a turn about the vertical";
}

TEST(AvatarAnimate, SwimmingLowersTheRoot) {
    Ready r(with_clips({{"Flying", 1.0f}}), "Swim");
    r.run(1, 1.0);
    // Twice as deep as the -0.8 of a player standing idle.
    EXPECT_NEAR(r.app.world().get<Transform>(r.app.avatar())->translation.y, -1.6f, 1e-6f);
}

TEST(AvatarAnimate, AMissingClipWithoutSubstituteLeavesTheBones) {
    // Capturing begins before the app is built, because the state line can be printed as early as
    // the preparing frame inside `Ready`.
    mirror_test::Printed out;
    Ready r(with_clips({}), "Walk");
    // A rotation no clip here would produce. It is compared exactly later, since a bone without a
    // clip must not be written at all, not even with a nearly equal value.
    const glm::quat odd = glm::angleAxis(0.7f, glm::vec3(0, 0, 1));
    r.app.world().get_mut<Transform>(r.nodes[1])->rotation = odd;
    r.run(3, 0.02);
    EXPECT_EQ(r.app.world().get<Transform>(r.nodes[1])->rotation, odd);
    // The rig records the clip the state asked for, even though the library doesn't hold it.
    EXPECT_EQ(r.app.rig()->clip, "Walking");
    EXPECT_EQ(r.app.rig()->animated_frames, 4u) << "the preparing frame counts too";
    const std::string printed = out.take();
    const std::string line = "ANIMATION_STATE player=7 state=Walk clip=Walking\n";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    // The first and the last occurrence coincide, so four frames in the same state printed a
    // single line.
    EXPECT_EQ(printed.find(line), printed.rfind(line)) << "once";
}

TEST(AvatarAnimate, TheSwordInHandChoosesItsIdle) {
    Ready armed(with_clips({{"Great Sword Idle", 1.0f}, {"Idle2", 1.0f}}), "Idle");
    // The weapon is read from the player entity, not from the avatar below it. The component is
    // added after the preparing frame, so the idle has to change on a rig that is already playing.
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

// Fall and Slide both end up on "Falling Idle" here. The clock runs on from 10 × 0.02 = 0.2 s to
// 0.22 s; restarting with each state change would leave it at 0.02 s and make the pose jump.
TEST(AvatarAnimate, AStateKeepingItsClipKeepsItsClock) {
    Ready r(with_clips({{"Falling Idle", 2.0f}}), "Fall");
    r.run(10, 0.02);
    r.app.world().get_mut<kovali::Player>(r.player)->animation = "Slide";
    r.run(1, 0.02);
    EXPECT_NEAR(r.app.rig()->clip_time, 0.22f, 1e-5f);
}

TEST(AvatarAnimate, AnAvatarWithoutAPlayerIsNotAnimated) {
    RigApp app(with_clips({{"Idle2", 1.0f}}));
    const ecs::Entity lone = app.world().spawn(kovali::avatar::Avatar{0}, Transform{});
    app.instance(lone);
    // One frame prepares the rig and the second could animate it, so a count of 0 means the avatar
    // was passed over for want of a parent player, not for want of time.
    app.frame();
    app.frame();
    const auto* rig = app.world().get<kovali::avatar::Rig>(lone);
    ASSERT_NE(rig, nullptr) << "prepared";
    EXPECT_EQ(rig->animated_frames, 0u);
}

// The small model with a right arm (node 4) beside the left one.
AvatarData two_armed() {
    AvatarData data = small_avatar();
    Node right;
    right.name = "RightArm";
    right.parent = 0;
    right.translation = {-0.2f, 0, 0};
    // `world` has to agree with the parent's matrix and the local translation, because it is
    // stored beside them and nothing here derives it later.
    right.world = data.nodes[0].world * glm::translate(glm::mat4(1.0f), right.translation);
    // Before the push_back, `size()` is the index the new node is about to get, 4. The child list
    // and the humanoid map must both be filled before the node is appended, or they would point
    // one past it.
    data.nodes[0].children.push_back(data.nodes.size());
    data.humanoid["rightUpperArm"] = data.nodes.size();
    data.nodes.push_back(right);
    return data;
}

glm::quat rotation_of(RigApp& app, ecs::Entity e) {
    return app.world().get<Transform>(e)->rotation;
}

// Compares rotations, not components: q and -q turn alike, hence the absolute dot product. The dot
// is the cosine of half the angle between them, so a tolerance of 1e-5 allows about 0.009 rad, or
// half a degree.
void expect_rotation(glm::quat actual, glm::quat expected, const char* what) {
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f)
        << what << ": " << actual.w << " " << actual.x << " " << actual.y << " " << actual.z;
}

// The identity; glm's constructor takes w first.
const glm::quat rest(1, 0, 0, 0);

TEST(AvatarAnimate, TheExitOnTheFarSideIsMirroredAndFollowsTheDoor) {
    // The left upper arm turns about a slanted axis over the clip's second.
    const glm::quat lift = glm::angleAxis(1.2f, glm::normalize(glm::vec3(0.3f, 0.5f, 0.8f)));
    // Only the left arm has a track. Whichever arm moves therefore tells whether the clip was
    // mirrored, and the other one has to stay at rest.
    Clip clip;
    clip.duration = 1.0f;
    Track track;
    track.bone = "leftUpperArm";
    track.times = {0.0f, 1.0f};
    track.rotations = {rest, lift};
    clip.tracks.push_back(track);
    kovali::avatar::Library library;
    library.avatars.push_back(two_armed());
    library.clips.emplace("Exiting Car", clip);

    struct Case {
        std::int32_t side;
        bool mirrored;
    };
    // A negative exit side mirrors the clip; 0 and positive sides play it as it is.
    for (const Case c : {Case{-2, true}, Case{-1, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(c.side);
        RigApp app(library);
        const ecs::Entity player = app.spawn_player(7, "ExitCar");
        const auto nodes = app.instance(app.avatar(), two_armed());
        // The car is tied to the player by its driver id 7, not by any parent link.
        const ecs::Entity car = app.world().spawn(car_of(7, "Exiting", 1.6f, 0.5f, c.side));
        (void)player;
        app.frame(0.0);
        // The progress goes up and then back to 0.25. A running clock could not follow that, so
        // the pose has to be taken from the door's transition each frame.
        for (float progress : {0.5f, 1.0f, 0.25f}) {
            app.world().get_mut<kovali::Car>(car)->state.transition_progress = progress;
            app.frame(0.4);  // the clock alone would have ended the clip long ago
            // The clip lasts 1 s, so a door progress of 0.25 is clip time 0.25 s, a quarter of the
            // way to `lift`. For the mirrored side the expected rotation is reflected across the
            // plane x = 0, which keeps w and x and negates y and z.
            glm::quat q = glm::slerp(rest, lift, progress);
            const ecs::Entity moved = c.mirrored ? nodes[4] : nodes[3];
            const ecs::Entity still = c.mirrored ? nodes[3] : nodes[4];
            if (c.mirrored)
                q = glm::quat(q.w, q.x, -q.y, -q.z);
            expect_rotation(rotation_of(app, moved), q, "the moving arm");
            expect_rotation(rotation_of(app, still), rest, "the other arm");
        }
    }
}

// A hips translation from 2 m to 2.8 m high (and 0.4, 0.6 m across) over one second, on a clip
// made for a figure twice the model's hips height.
Clip root_motion_clip() {
    Clip clip;
    clip.duration = 1.0f;
    clip.hips_height = 2.0f;
    Track track;
    track.bone = "hips";
    track.times = {0.0f, 1.0f};
    track.translations = {{0.0f, 2.0f, 0.0f}, {0.4f, 2.8f, 0.6f}};
    clip.tracks.push_back(track);
    return clip;
}

TEST(AvatarAnimate, RootMotionIsScaledToTheModel) {
    struct Case {
        const char* state;
        const char* clip;
        int frames;  // of 0.05 s
        glm::vec3 hips;
    };
    // Walking moves the hips as the clip does, at half size. Mounting (the clip in 0.8 s) only
    // rises, a quarter as much, from the clip's first key; leaving a car (the clip in 3.2 s)
    // rises from the clip's hips height.
    const Case cases[] = {
        {"Walk", "Walking", 10, {0.1f, 1.2f, 0.15f}},
        {"Mount", "Jumping", 10, {0.0f, 1.0f + 0.8f * 0.625f * 0.5f * 0.25f, 0.0f}},
        {"ExitCar", "Exiting Car", 32, {0.0f, 1.0f + 0.4f * 0.5f, 0.0f}},
    };
    // Worked through with the scale 1 m / 2 m = 0.5: Walk at 0.5 s is (0.2, 2.4, 0.3) halved.
    // Mount is 0.5 / 0.8 = 0.625 through the clip, a rise of 0.5 m, then 0.25 scaled and 0.0625
    // after the quarter. ExitCar is 1.6 / 3.2 = 0.5 through, a rise of 0.4 m, 0.2 scaled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto library = RigApp::default_library();
        library.clips.emplace(c.clip, root_motion_clip());
        // No car is spawned, so the ExitCar case runs on the clip clock instead of a door's
        // progress.
        Ready r(std::move(library), c.state);
        r.run(c.frames, 0.05);
        const glm::vec3 hips = r.app.world().get<Transform>(r.nodes[0])->translation;
        EXPECT_NEAR(glm::distance(hips, c.hips), 0.0f, 1e-4f)
            << hips.x << " " << hips.y << " " << hips.z;
    }
}

// A stream that has played some loud samples and holds more.
kovali::pcm_stream::PcmStream sounding_stream() {
    kovali::pcm_stream::PcmStream stream;
    const auto wav = std::make_shared<const std::vector<std::uint8_t>>(
        wav_test::speech_wav(std::vector<std::int16_t>(4000, 12000)));
    EXPECT_TRUE(stream.push_wav(wav));
    auto reader = stream.reader();
    // Reads 600 of the 4000 samples. Both halves matter: the speech level comes from what has been
    // played, and samples must remain for the stream to count as still sounding.
    for (int i = 0; i < 600; ++i)
        (void)reader.next();
    return stream;
}

// A conversation with the player whose reply is audibly playing.
kovali::NpcUi talking_to(std::uint32_t id) {
    kovali::NpcUi npc;
    npc.conversation.target = id;
    // The two generations have to be equal for the audio to belong to the current conversation.
    // Each field set here is a condition for gesturing that a later test breaks one at a time.
    npc.conversation.generation = 3;
    npc.audio_generation = 3;
    npc.speaking = true;
    npc.awaiting_speech = true;
    npc.stream = sounding_stream();
    return npc;
}

// The chat voice of a speaker, started and sounding.
kovali::Chat chat_voice(std::uint32_t speaker) {
    kovali::Chat chat;
    chat.playing[speaker].stream = sounding_stream();
    // Sound in the stream is not enough: until the voice is announced, its speaker moves neither
    // arms nor mouth.
    chat.playing[speaker].announced = true;
    return chat;
}

TEST(AvatarAnimate, AChatVoiceMovesItsSpeakersArmsAndMouth) {
    struct Case {
        const char* what;
        std::optional<kovali::Chat> chat;
        std::optional<kovali::NpcUi> npc;
        bool gestures;
        bool mouth;
    };
    kovali::Chat unstarted = chat_voice(7);
    unstarted.playing[7].announced = false;
    const Case cases[] = {
        {"the player's chat voice", chat_voice(7), std::nullopt, true, true},
        {"another speaker's voice", chat_voice(8), std::nullopt, false, false},
        {"a voice without audio output yet", unstarted, std::nullopt, false, false},
        // The conversation's speech moves the arms only: the portrait shows its mouth.
        {"the conversation's speech", std::nullopt, talking_to(7), true, false},
    };
    // Each case inserts just the resource it names, so the systems also have to run with the chat
    // or the conversation absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RigApp app(with_clips({{"Idle2", 2.0f}}));
        kovali::muse::FaceSpec face;
        // Names the mesh node, the morph index in it and the weight at a fully open mouth. The
        // single entry in `Faces` serves avatar variant 0.
        face.mouth = {{"Spine", 0, 1.0f}};
        app.world().insert_resource(kovali::muse::Faces{{face}});
        if (c.chat)
            app.world().insert_resource(*c.chat);
        if (c.npc)
            app.world().insert_resource(*c.npc);
        app.spawn_player(7);
        const auto nodes = app.instance(app.avatar());
        app.world().insert(nodes[1], engine::mesh::MorphWeights{{0.0f}});
        // 0.4 s of frames gives the gesture level and the mouth time to rise past 0.5; neither
        // jumps there in the first frame.
        for (int i = 0; i < 20; ++i)
            app.frame(0.02);
        EXPECT_EQ(app.rig()->speech.level > 0.5f, c.gestures) << app.rig()->speech.level;
        const float weight = app.world().get<engine::mesh::MorphWeights>(nodes[1])->weights[0];
        EXPECT_EQ(weight > 0.5f, c.mouth) << weight;
    }
}

TEST(AvatarAnimate, TheConversationsSpeakerGesturesWhileItsSpeechPlays) {
    struct Case {
        const char* what;
        std::function<void(kovali::NpcUi&)> change;
        bool gestures;
    };
    // Every case after the first spoils one condition of `talking_to(7)` and leaves the others
    // intact, so a failure points at the condition that is no longer checked.
    const Case cases[] = {
        {"playing", [](kovali::NpcUi&) {}, true},
        {"muted", [](kovali::NpcUi& n) { n.conversation.muted = true; }, false},
        {"not audible", [](kovali::NpcUi& n) { n.speaking = false; }, false},
        {"nothing queued", [](kovali::NpcUi& n) { n.awaiting_speech = false; }, false},
        {"another speaker", [](kovali::NpcUi& n) { n.conversation.target = 8; }, false},
        {"an older conversation's speech", [](kovali::NpcUi& n) { n.conversation.generation = 4; },
         false},
        {"no stream", [](kovali::NpcUi& n) { n.stream.reset(); }, false},
        {"nothing played yet", [](kovali::NpcUi& n) { n.stream.emplace(); }, false},
        {"played out", [](kovali::NpcUi& n) { n.stream->cancel(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ready r(with_clips({{"Idle2", 2.0f}}), "Idle");
        kovali::NpcUi npc = talking_to(7);
        c.change(npc);
        r.app.world().insert_resource(std::move(npc));
        r.run(20, 0.02);
        const kovali::avatar::Rig& rig = *r.app.rig();
        const glm::quat arm = rotation_of(r.app, r.nodes[3]);
        if (c.gestures) {
            EXPECT_GT(rig.speech.level, 0.5f);
            expect_rotation(arm, rig.speech.pose(7)[0].rotation, "the gesture on the left arm");
            // w below 0.9999 means a turn of more than about 0.028 rad, so the comparison above
            // can't pass with both rotations near rest.
            EXPECT_LT(std::abs(arm.w), 0.9999f) << "visibly turned";
        } else {
            // Exactly zero: the level must never have begun to rise, rather than be small or
            // fading.
            EXPECT_EQ(rig.speech.level, 0.0f);
            expect_rotation(arm, rest, "the left arm at rest");
        }
    }
}

TEST(AvatarAnimate, ADriverInViewRaisesTheArmsOnANarrowVehicle) {
    // One track on either side of the 0.9 m limit below which the driver holds the arms up; on the
    // wider car the arm stays at rest.
    for (const float track : {0.6f, 1.6f}) {
        SCOPED_TRACE(track);
        Ready r(with_clips({{"Idle2", 2.0f}}), "Driving");
        r.app.world().spawn(car_of(7, "Driving", track));
        r.run(3, 0.05);  // 0.15 s of clip: the pose is 60% in
        const glm::quat expected =
            track < 0.9f ? speech::SpeechMotion::riding_pose(0.6f)[0].rotation : rest;
        expect_rotation(rotation_of(r.app, r.nodes[3]), expected, "the left arm");
        // The raise is complete after 0.25 s (0.15 / 0.25 = 0.6). At 0.4 s the ratio would be 1.6,
        // so this checks that it stops at 1.
        r.run(5, 0.05);
        if (track < 0.9f)
            expect_rotation(rotation_of(r.app, r.nodes[3]),
                            speech::SpeechMotion::riding_pose(1.0f)[0].rotation, "held up");
    }
}

TEST(AvatarAnimate, LipSyncWritesOnlyWithinEachMeshsMorphs) {
    RigApp app(with_clips({{"Idle2", 2.0f}}));
    kovali::muse::FaceSpec face;
    // Both meshes get three morphs, so index 2 is the last valid one and index 3 lies just outside
    // the weights of "Hips".
    face.mouth = {{"Spine", 2, 0.8f}, {"Hips", 3, 1.0f}};
    app.world().insert_resource(kovali::muse::Faces{{face}});
    app.spawn_player(7);
    const auto nodes = app.instance(app.avatar());
    app.world().insert(nodes[1], engine::mesh::MorphWeights{{0.25f, 0.25f, 0.25f}});
    app.world().insert(nodes[0], engine::mesh::MorphWeights{{0.25f, 0.25f, 0.25f}});
    app.frame(0.0);
    // The target with the index out of range is kept too; it is at writing time that it has to be
    // skipped.
    ASSERT_EQ(app.world().get<kovali::avatar::Lips>(app.avatar())->targets.size(), 2u);
    // A mouth left open closes over the frame and the weights follow it.
    app.world().get_mut<kovali::avatar::Lips>(app.avatar())->mouth.open = 0.5f;
    app.frame(0.02);
    const float open = app.world().get<kovali::avatar::Lips>(app.avatar())->mouth.open;
    EXPECT_LT(open, 0.5f);
    EXPECT_GT(open, 0.0f);
    const auto& spine = app.world().get<engine::mesh::MorphWeights>(nodes[1])->weights;
    // The driven weight is replaced, not added to its old 0.25: with the mouth at 0.4 it would be
    // 0.8 × 0.4 = 0.32. The morphs not named by the face keep their values.
    EXPECT_EQ(spine, (std::vector<float>{0.25f, 0.25f, 0.8f * open}));
    const auto& hips = app.world().get<engine::mesh::MorphWeights>(nodes[0])->weights;
    EXPECT_EQ(hips, (std::vector<float>{0.25f, 0.25f, 0.25f})) << "index 3 of three morphs";
}

TEST(AvatarAnimate, TheCompanionsPortraitKeepsItsOwnMouth) {
    RigApp app(with_clips({{"Idle2", 2.0f}}));
    kovali::muse::FaceSpec face;
    face.mouth = {{"Spine", 0, 1.0f}};
    app.world().insert_resource(kovali::muse::Faces{{face}});
    app.spawn_player(7);
    const auto nodes = app.instance(app.avatar());
    app.world().insert(nodes[1], engine::mesh::MorphWeights{{0.25f}});
    // With a `Face` on the avatar the lip system must keep its hands off. In the test above, the
    // same open mouth without this component starts closing within one frame.
    app.world().insert(app.avatar(), kovali::Face{});
    app.frame(0.0);
    app.world().get_mut<kovali::avatar::Lips>(app.avatar())->mouth.open = 0.5f;
    app.frame(0.02);
    // Exact equality, since neither the mouth nor the weight may be written at all.
    EXPECT_EQ(app.world().get<kovali::avatar::Lips>(app.avatar())->mouth.open, 0.5f);
    EXPECT_EQ(app.world().get<engine::mesh::MorphWeights>(nodes[1])->weights[0], 0.25f);
}

}  // namespace
