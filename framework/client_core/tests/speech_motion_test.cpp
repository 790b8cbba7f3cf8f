/*
 * Checks the gestures and mouth movement of a speaking character: advance() eases a level or a
 * mouth opening by the frame time, and the pose functions turn a strength into bone rotations.
 * Expected values are written out as the easing formula, so they pin down rates and caps as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client_core/speech_motion.hpp"

namespace {

using speech::Mouth;
using speech::SpeechMotion;

// Either sign of w passes, because q and -q are the same rotation.
bool identity(const glm::quat& q) {
    return std::abs(std::abs(q.w) - 1.0f) < 1e-6f;
}

TEST(SpeechMotion, GesturesOnlyWhileIdle) {
    SpeechMotion m{0.5f, 1.0f};
    m.advance(0.016f, "Walk", true, 0.2f);
    EXPECT_EQ(m.level, 0.0f);
    EXPECT_EQ(m.phase, 1.0f) << "the phase stays";
    m.advance(0.05f, "Idle", true, 0.1f);
    // The Walk call cut the level from 0.5 to 0, so this step starts at 0 and covers 1 -
    // exp(-0.5), about 39 %, of the way to 0.7.
    EXPECT_NEAR(m.level, (1.0f - std::exp(-0.5f)) * 0.7f, 1e-6f) << "towards 0.4 + 3 * 0.1";
    SpeechMotion loud;
    for (int i = 0; i < 200; ++i)
        loud.advance(0.05f, "Interact", true, 0.9f);
    EXPECT_NEAR(loud.level, 1.0f, 1e-4f) << "at most 1";
}

TEST(SpeechMotion, ANonFiniteAmplitudeGesturesAtTheBaseLevelAndKeepsTheMouthShut) {
    SpeechMotion m;
    for (int i = 0; i < 200; ++i)
        m.advance(0.05f, "Idle", true, NAN);
    EXPECT_NEAR(m.level, 0.4f, 1e-4f);
    Mouth mouth;
    EXPECT_EQ(mouth.advance(0.05f, true, NAN), 0.0f);
}

TEST(SpeechMotion, LongFramesStepAtMostTheirCaps) {
    SpeechMotion m;
    m.advance(0.3f, "Idle", true, 0.0f);
    // The same 0.3 s frame counts as 0.05 s for the phase but as 0.1 s for the mouth below.
    EXPECT_NEAR(m.phase, 2.3f * 0.05f, 1e-6f);
    Mouth mouth;
    EXPECT_NEAR(mouth.advance(0.3f, true, 0.2f), (1.0f - std::exp(-0.1f / 0.04f)) * 0.9f, 1e-6f)
        << "0.2 opens towards 0.9";
}

TEST(SpeechMotion, PosesAreIdentitiesAtLevelZeroAndRidingIsClamped) {
    for (const auto& e : SpeechMotion{}.pose(7))
        EXPECT_TRUE(identity(e.rotation)) << e.bone;
    for (const auto& e : SpeechMotion::riding_pose(0.0f))
        EXPECT_TRUE(identity(e.rotation)) << e.bone;
    const auto two = SpeechMotion::riding_pose(2.0f);
    const auto one = SpeechMotion::riding_pose(1.0f);
    for (std::size_t i = 0; i < two.size(); ++i) {
        EXPECT_EQ(two[i].bone, one[i].bone);
        EXPECT_EQ(two[i].rotation, one[i].rotation);
    }
    EXPECT_EQ(one[0].bone, "leftUpperArm");
    EXPECT_EQ(one[5].bone, "rightHand");
}

TEST(SpeechMotion, TwoSpeakersMoveOutOfStep) {
    const SpeechMotion m{1.0f, 0.0f};
    EXPECT_NE(m.pose(1)[0].rotation, m.pose(2)[0].rotation);
}

TEST(SpeechMotion, AnAlmostClosedMouthSnapsShut) {
    // Easing alone nears zero without reaching it, so an exact 0 shows the snap.
    Mouth mouth{0.003f};
    EXPECT_EQ(mouth.advance(0.016f, false, 0.0f), 0.0f);
    EXPECT_EQ(mouth.open, 0.0f);
    Mouth open{0.5f};
    EXPECT_GT(open.advance(0.016f, false, 0.0f), 0.004f);
}

}  // namespace
