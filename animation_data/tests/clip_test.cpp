/*
 * Checks load_clip_bytes: which channels become tracks, how their keys are converted, and which
 * text each refusal carries. SmallClip builds a minimal valid clip; a test edits its JSON document
 * and then serialises it with glb(). Many edits address samplers, channels and accessors by index,
 * so they depend on the order in which the constructor adds them.
 */
#include <gtest/gtest.h>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/assetgen/humanoid.hpp"

namespace {

using kovali::animation_data::Clip;
using kovali::animation_data::load_clip_bytes;
using kovali::assetgen::GlbBuilder;
using kovali::assetgen::Json;

// Hips (node 0, turned 90 degrees about y, at y 0.9) with the spine (node 1, turned about x)
// and a finger without a humanoid name (node 2). One animation: the spine's rotation with keys
// equal to its rest rotation, and the hips translation.
struct SmallClip {
    GlbBuilder b;
    // Both rest rotations differ from the identity, so a loader that ignored the rest pose would
    // give visibly different keys.
    glm::quat hips_rest = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    glm::quat spine_rest = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));

    SmallClip() {
        Json& doc = b.document;
        // glTF stores a quaternion as x, y, z, w, whereas the glm constructor takes w first; hence
        // the components are written one by one.
        doc["nodes"] = Json::array({
            {{"name", "mixamorig:Hips"},
             {"translation", {0.0, 0.9, 0.0}},
             {"rotation", {hips_rest.x, hips_rest.y, hips_rest.z, hips_rest.w}},
             {"children", {1, 2}}},
            {{"name", "mixamorig:Spine"},
             {"translation", {0.0, 0.1, 0.0}},
             {"rotation", {spine_rest.x, spine_rest.y, spine_rest.z, spine_rest.w}}},
            {{"name", "mixamorig:LeftHandThumb4"}},
        });
        // The steps are uneven and the last time, 1.25, is the duration the tests expect.
        const std::vector<float> times{0.0f, 0.5f, 1.25f};
        std::vector<float> rotations;
        // One rest rotation for each key time, twelve floats in all.
        for (int k = 0; k < 3; ++k)
            rotations.insert(rotations.end(),
                             {spine_rest.x, spine_rest.y, spine_rest.z, spine_rest.w});
        const std::vector<float> translations{1, 2, 3, 4, 5, 6, 7, 8, 9};
        const std::size_t input = b.add_floats(times, "SCALAR", true);
        // Braced lists are evaluated left to right, so the accessors are 0 for the times, 1 for
        // the rotations and 2 for the translations. Sampler and channel 0 drive the spine's
        // rotation, sampler and channel 1 the hips' translation. The edits below count on these
        // indices.
        doc["animations"] = Json::array(
            {{{"samplers", Json::array({{{"input", input},
                                         {"output", b.add_floats(rotations, "VEC4")},
                                         {"interpolation", "LINEAR"}},
                                        {{"input", input},
                                         {"output", b.add_floats(translations, "VEC3")},
                                         {"interpolation", "STEP"}}})},
              {"channels",
               Json::array(
                   {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}},
                    {{"sampler", 1}, {"target", {{"node", 0}, {"path", "translation"}}}}})}}});
    }
    // Refers into the document, so an edit through it shows up in the next glb() call.
    Json& animation() { return b.document["animations"][0]; }
    // Appends, which leaves the indices of channels 0 and 1 unchanged.
    void add_channel(int node, const char* path, int sampler) {
        animation()["channels"].push_back(
            {{"sampler", sampler}, {"target", {{"node", node}, {"path", path}}}});
    }
};

TEST(Clip, GeneratedClipsLoadWithTheirMotion) {
    const auto clip = load_clip_bytes(kovali::assetgen::clip_builder("Walking").glb(), "w.glb");
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip->tracks.size(), 16u);
    EXPECT_FLOAT_EQ(clip->duration, 1.0f);
    EXPECT_NEAR(clip->hips_height, 0.95f, 1e-6f);
    // The hips have two tracks here, one first and one last. The last carries the translations,
    // with one for each key time.
    EXPECT_EQ(clip->tracks.front().bone, "hips");
    EXPECT_EQ(clip->tracks.back().bone, "hips");
    EXPECT_EQ(clip->tracks.back().translations.size(), clip->tracks.back().times.size());
}

TEST(Clip, RestKeysBecomeIdentityAndHipsTranslationsTurnAround) {
    SmallClip s;
    const auto clip = load_clip_bytes(s.b.glb(), "small.glb");
    ASSERT_TRUE(clip) << clip.error();
    ASSERT_EQ(clip->tracks.size(), 2u);
    // Tracks keep the order of the channels, so the spine comes first.
    const auto& spine = clip->tracks[0];
    EXPECT_EQ(spine.bone, "spine");
    EXPECT_FALSE(spine.step);
    EXPECT_EQ(spine.times, (std::vector<float>{0.0f, 0.5f, 1.25f}));
    ASSERT_EQ(spine.rotations.size(), 3u);
    // A key is stored as a change from the bone's rest rotation, so keys equal to rest become the
    // identity. The absolute value is needed because q and -q are the same rotation.
    for (const glm::quat& r : spine.rotations)
        EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-5f);
    const auto& hips = clip->tracks[1];
    EXPECT_EQ(hips.bone, "hips");
    EXPECT_TRUE(hips.step);
    ASSERT_EQ(hips.translations.size(), 3u);
    // The hips are a root: each key is stored seen from the other side.
    EXPECT_EQ(hips.translations[1], glm::vec3(-4.0f, 5.0f, -6.0f));
    EXPECT_FLOAT_EQ(clip->duration, 1.25f);
    EXPECT_FLOAT_EQ(clip->hips_height, 0.9f);
}

TEST(Clip, HipsHeightIsAbsoluteWithAFloor) {
    SmallClip below;
    // Hips below the origin still give a positive height.
    below.b.document["nodes"][0]["translation"] = {0.0, -0.9, 0.0};
    EXPECT_FLOAT_EQ(load_clip_bytes(below.b.glb(), "c")->hips_height, 0.9f);
    SmallClip origin;
    origin.b.document["nodes"][0].erase("translation");
    // Without a translation the hips sit at height 0, and the floor of 0.001 keeps the result
    // above zero.
    EXPECT_FLOAT_EQ(load_clip_bytes(origin.b.glb(), "c")->hips_height, 0.001f);
}

TEST(Clip, DropsChannelsPlaybackDoesNotUse) {
    SmallClip s;
    s.animation()["samplers"][1]["interpolation"] = "CUBICSPLINE";
    // The CUBICSPLINE sampler only drives a scale channel, a finger without a bone and the
    // spine's translation... the last of which still fails below.
    s.animation()["channels"][1] = {{"sampler", 1}, {"target", {{"node", 0}, {"path", "scale"}}}};
    // Node 2 is named "LeftHandThumb4", and a finger ending in 4 maps to no bone.
    s.add_channel(2, "rotation", 1);
    const auto clip = load_clip_bytes(s.b.glb(), "c");
    ASSERT_TRUE(clip) << clip.error();
    // Only the spine's rotation is left, and it uses the linear sampler 0.
    EXPECT_EQ(clip->tracks.size(), 1u);

    // A translation channel of another bone is dropped, but only after its checks ran.
    SmallClip other;
    other.add_channel(1, "translation", 1);
    ASSERT_TRUE(load_clip_bytes(other.b.glb(), "c"));
    // Three channels go in and two tracks come out: the spine's rotation and the hips'
    // translation.
    EXPECT_EQ(load_clip_bytes(other.b.glb(), "c")->tracks.size(), 2u);
    other.animation()["samplers"][1]["interpolation"] = "CUBICSPLINE";
    EXPECT_EQ(load_clip_bytes(other.b.glb(), "c").error(),
              "Cubic bundled animation curves must be baked to linear");
}

TEST(Clip, UsesOnlyTheFirstAnimation) {
    SmallClip s;
    // A copy and not a reference, because pushing onto the array can move the elements a reference
    // points to.
    Json second = s.animation();
    // Drops the hips channel, which leaves the second animation with the spine's rotation alone.
    second["channels"].erase(1);
    s.b.document["animations"].push_back(second);
    // A cubic rotation that would refuse the clip if the second animation were read.
    s.b.document["animations"][1]["samplers"][0]["interpolation"] = "CUBICSPLINE";
    const auto clip = load_clip_bytes(s.b.glb(), "c");
    ASSERT_TRUE(clip) << clip.error();
    // Both tracks come from the first animation; the second would have given one at most.
    EXPECT_EQ(clip->tracks.size(), 2u);
}

// One edit of a valid SmallClip and the exact text it must produce. The name ends up in the test's
// name, so it must be unique and alphanumeric.
struct ClipRefusal {
    const char* name;
    void (*change)(SmallClip&);
    const char* error;
};

class ClipRefusals : public testing::TestWithParam<ClipRefusal> {};

TEST_P(ClipRefusals, FailWithTheirText) {
    SmallClip s;
    GetParam().change(s);
    // The expected texts do not contain this file name, so these refusals are reported without it,
    // unlike a failure of the GLB reader itself.
    const auto clip = load_clip_bytes(s.b.glb(), "animations/Walking.glb");
    ASSERT_FALSE(clip);
    EXPECT_EQ(clip.error(), GetParam().error);
}

// Erasing a bufferView leaves an accessor without data, which gets its own message for times and
// for output. OutputPastItsView claims 40 rotations of 16 bytes, 640 bytes, where 48 were written.
// TargetNotANode uses index 9 in a file with nodes 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipRefusals,
    testing::Values(
        ClipRefusal{"NoHips", [](SmallClip& s) { s.b.document["nodes"][0]["name"] = "Root"; },
                    "Mixamo hips missing"},
        ClipRefusal{"NoAnimation", [](SmallClip& s) { s.b.document.erase("animations"); },
                    "GLB has no animation"},
        ClipRefusal{
            "CubicHipsTranslation",
            [](SmallClip& s) { s.animation()["samplers"][1]["interpolation"] = "CUBICSPLINE"; },
            "Cubic bundled animation curves must be baked to linear"},
        ClipRefusal{"NoTimes",
                    [](SmallClip& s) { s.b.document["accessors"][0].erase("bufferView"); },
                    "animation has no times"},
        ClipRefusal{"NoOutput",
                    [](SmallClip& s) { s.b.document["accessors"][1].erase("bufferView"); },
                    "animation has no output"},
        ClipRefusal{"FewerKeysThanTimes",
                    [](SmallClip& s) { s.b.document["accessors"][1]["count"] = 2; },
                    "animation has 2 keys for 3 key times"},
        ClipRefusal{"RotationAsVec3",
                    [](SmallClip& s) {
                        // Four VEC3 keys take the same twelve floats as three quaternions, and
                        // four keys are enough for three times. Neither the bounds nor the key
                        // count can refuse this first, so the width must.
                        s.b.document["accessors"][1]["type"] = "VEC3";
                        s.b.document["accessors"][1]["count"] = 4;
                    },
                    "rotation keys must be VEC4 floats or normalised integers"},
        ClipRefusal{"TranslationAsVec4",
                    [](SmallClip& s) {
                        // Two VEC4 keys use eight of the nine floats and stay in bounds. Two is
                        // also fewer than the three key times, so the expected text shows that the
                        // width is checked before the key count.
                        s.b.document["accessors"][2]["type"] = "VEC4";
                        s.b.document["accessors"][2]["count"] = 2;
                    },
                    "hips translation keys must be VEC3 floats"},
        ClipRefusal{"TimesAsVec2",
                    [](SmallClip& s) {
                        // One VEC2 uses two of the three floats, so the accessor stays within its
                        // data.
                        s.b.document["accessors"][0]["type"] = "VEC2";
                        s.b.document["accessors"][0]["count"] = 1;
                        // In glTF these bounds need one value for each component, so those of a
                        // scalar would not fit a VEC2.
                        s.b.document["accessors"][0].erase("min");
                        s.b.document["accessors"][0].erase("max");
                    },
                    "animation key times must be scalar floats"},
        ClipRefusal{"OutputPastItsView",
                    [](SmallClip& s) { s.b.document["accessors"][1]["count"] = 40; },
                    "accessor 1 reaches past its data"},
        ClipRefusal{"TargetNotANode",
                    [](SmallClip& s) { s.animation()["channels"][0]["target"]["node"] = 9; },
                    "animation channel targets no node of the file"}),
    [](const testing::TestParamInfo<ClipRefusal>& info) { return std::string(info.param.name); });

TEST(Clip, ReaderFailureNamesTheFile) {
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'g', 'l', 'b'};
    const auto clip = load_clip_bytes(junk, "animations/Waving.glb");
    ASSERT_FALSE(clip);
    // Only the start is compared, because the rest is the reader's own wording.
    EXPECT_TRUE(clip.error().starts_with("animations/Waving.glb: ")) << clip.error();
}

}  // namespace
