/*
 * Checks the name mapping, the keyframe lookup and the rotation helpers with small hand-made
 * inputs. The rotation tests compare the absolute value of w or of a dot product with 1, because q
 * and -q are the same rotation and either sign may come out.
 */
#include "kovali/animation_data/retarget.hpp"

#include <cctype>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "kovali/animation_data/animation_data.hpp"

namespace {

using kovali::retarget::semantic;

struct NameCase {
    const char* name;
    const char* bone;  // nullptr: no humanoid bone
};

class Semantic : public testing::TestWithParam<NameCase> {};

TEST_P(Semantic, MapsSkeletonNames) {
    const auto result = semantic(GetParam().name);
    // The result is dereferenced only where it holds a value: the streamed text is evaluated just
    // when the expectation fails.
    if (GetParam().bone == nullptr) {
        EXPECT_FALSE(result) << *result;
    } else {
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, GetParam().bone);
    }
}

// "Spine3" and "HeadTop_End" show that whole names must match, and "leftArm" that the side needs
// its capital. "LeftHand1" has no finger word, so only side and segment remain.
INSTANTIATE_TEST_SUITE_P(
    Names, Semantic,
    testing::Values(NameCase{"mixamorig:Hips", "hips"}, NameCase{"Spine", "spine"},
                    NameCase{"mixamorig:Spine1", "chest"},
                    NameCase{"mixamorig:mixamorig:Spine2", "upperChest"},
                    NameCase{"mixamorig:Spine3", nullptr}, NameCase{"mixamorig:Neck", "neck"},
                    NameCase{"mixamorig:Head", "head"}, NameCase{"mixamorig:HeadTop_End", nullptr},
                    NameCase{"mixamorig:LeftArm", "leftUpperArm"}, NameCase{"leftArm", nullptr},
                    NameCase{"mixamorig:RightForeArm", "rightLowerArm"},
                    NameCase{"mixamorig:LeftUpLeg", "leftUpperLeg"},
                    NameCase{"mixamorig:RightToeBase", "rightToes"},
                    NameCase{"mixamorig:LeftShoulder", "leftShoulder"},
                    NameCase{"mixamorig:LeftHandIndex1", "leftIndexProximal"},
                    NameCase{"RightHandPinky3", "rightLittleDistal"},
                    NameCase{"mixamorig:LeftHandMiddle2", "leftMiddleIntermediate"},
                    NameCase{"mixamorig:LeftHandThumb4", nullptr},
                    NameCase{"LeftHand1", "leftProximal"}, NameCase{"Left", nullptr},
                    NameCase{"", nullptr}),
    [](const testing::TestParamInfo<NameCase>& info) {
        // gtest accepts only letters, digits and underscores in a case name. "mixamorig:Hips"
        // becomes "Case0_mixamorigHips"; the index keeps names unique and covers the empty one.
        std::string name;
        for (const char c : std::string(info.param.name)) {
            // isalnum is undefined for negative values, which a plain char can have.
            if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                name += c;
        }
        return "Case" + std::to_string(info.index) + "_" + name;
    });

TEST(Keyframe, FindsTheKeysAroundATime) {
    const std::vector<float> times{0.0f, 1.0f, 2.0f};
    struct Row {
        float t;
        std::size_t i0, i1;
        float f;
    };
    // Times outside the range clamp to the first or last key, with both indices equal. A time
    // exactly on key 1 starts the interval from 1 to 2 with fraction 0.
    for (const Row row : {Row{-1.0f, 0, 0, 0.0f}, Row{0.5f, 0, 1, 0.5f}, Row{1.0f, 1, 2, 0.0f},
                          Row{3.0f, 2, 2, 0.0f}}) {
        const auto k = kovali::animation_data::keyframe(times, row.t);
        EXPECT_EQ(k.i0, row.i0) << row.t;
        EXPECT_EQ(k.i1, row.i1) << row.t;
        EXPECT_FLOAT_EQ(k.f, row.f) << row.t;
    }
    // No keys at all still gives zero indices, which the caller must not use to read a key.
    const auto empty = kovali::animation_data::keyframe({}, 1.0f);
    EXPECT_EQ(empty.i0, 0u);
    EXPECT_EQ(empty.i1, 0u);
}

TEST(Rotations, RawRotationUndoesTheClipConversionAtRest) {
    // A bone at rest under a turned parent: the clip's change of its own rest rotation is the
    // identity, and applying the identity keeps the avatar's local rotation.
    const glm::quat parent = glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f)));
    const glm::quat local = glm::angleAxis(-0.4f, glm::vec3(1.0f, 0.0f, 0.0f));
    // The world rest rotation is parent times local, and the key equals the rest rotation, so the
    // two cancel.
    const glm::quat change = kovali::retarget::normalized_rotation(parent, parent * local, local);
    EXPECT_NEAR(std::abs(change.w), 1.0f, 1e-6f);
    const glm::quat out = kovali::retarget::raw_rotation(parent, local, change);
    EXPECT_NEAR(std::abs(glm::dot(out, local)), 1.0f, 1e-6f);
}

TEST(Rotations, MirrorIsAHalfTurnAboutTheVerticalAxis) {
    const glm::quat q = glm::normalize(glm::quat(0.9f, 0.1f, 0.2f, 0.3f));
    const glm::quat half = glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
    // Turning q's axis half way round y is the definition that mirror's sign changes are held
    // against.
    const glm::quat expected = half * q * glm::conjugate(half);
    const glm::quat m = kovali::retarget::mirror(q);
    EXPECT_NEAR(std::abs(glm::dot(m, expected)), 1.0f, 1e-6f);
}

TEST(Rotations, RotationPartIgnoresScaleAndFollowsTheDeterminant) {
    const glm::quat r = glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
    // The scale acts first, so the columns are the rotation's axes with lengths 2, 3 and 4.
    const glm::mat4 m =
        glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_NEAR(std::abs(glm::dot(kovali::retarget::rotation_part(m), r)), 1.0f, 1e-6f);
    // Negating the x axis makes the determinant -24. Dividing that column by -2 instead of 2
    // restores the original axis.
    const glm::mat4 mirrored = glm::scale(m, glm::vec3(-1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(std::abs(glm::dot(kovali::retarget::rotation_part(mirrored), r)), 1.0f, 1e-6f);
    // Columns of zero length give no direction, so the identity is returned.
    EXPECT_EQ(kovali::retarget::rotation_part(glm::mat4(0.0f)), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

}  // namespace
