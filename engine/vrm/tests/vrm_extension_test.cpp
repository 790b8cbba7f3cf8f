// The extension of the default avatar, read on its own, and the edge cases of its values.
#include <gtest/gtest.h>

#include <engine/vrm/vrm_extension.hpp>

#include "vrm_files.hpp"

namespace engine::vrm {
namespace {

using testing::default_avatar;
using testing::edited;
using testing::vrm_of;

// Pins the values read from the unedited avatar file. The tests below edit this same file, so a
// change to the avatar can break them too.
TEST(VrmExtension, DefaultAvatarHasItsBonesExpressionsAndHairSpring) {
    auto ext = read_vrm_extension(default_avatar());
    ASSERT_TRUE(ext) << ext.error();
    EXPECT_EQ(ext->spec_version, "0.0");
    EXPECT_EQ(ext->meta.title, "Default 1");
    EXPECT_EQ(ext->meta.author, "Kovali");
    EXPECT_EQ(ext->meta.license_name, "CC0");
    EXPECT_EQ(ext->meta.violent_usage, "Disallow");
    EXPECT_EQ(ext->human_bones.size(), 22u);
    EXPECT_EQ(ext->bone("hips"), 0u);
    EXPECT_EQ(ext->bone("head"), 5u);
    EXPECT_EQ(ext->bone("leftHand"), 9u);
    // An absent bone must differ from node 0, which is where this avatar has its hips.
    EXPECT_EQ(ext->bone("jaw"), std::nullopt);
    EXPECT_EQ(ext->first_person.bone, 5u);
    EXPECT_NEAR(ext->first_person.bone_offset.y, 0.06f, 1e-6f);

    ASSERT_EQ(ext->blend_shape_groups.size(), 4u);
    // A group with no binds is valid and must still be found by its preset.
    EXPECT_TRUE(ext->group(BlendShapePreset::Neutral)->binds.empty());
    // Each of these expressions drives a single morph target of mesh 0, and the targets differ, so
    // a mix-up between groups would show.
    for (auto [preset, target] : {std::pair{BlendShapePreset::A, 0u},
                                  {BlendShapePreset::Blink, 1u},
                                  {BlendShapePreset::Joy, 2u}}) {
        const BlendShapeGroup* group = ext->group(preset);
        ASSERT_NE(group, nullptr) << preset_name(preset);
        ASSERT_EQ(group->binds.size(), 1u);
        EXPECT_EQ(group->binds[0].mesh, 0u);
        EXPECT_EQ(group->binds[0].morph_target, target);
        // The reader divides by 100, so 1.0 here stands for 100 in the file.
        EXPECT_FLOAT_EQ(group->binds[0].weight, 1.0f);
    }
    EXPECT_EQ(ext->group(BlendShapePreset::Blink)->name, "Blink");
    // A preset the avatar does not define gives null and not some other group.
    EXPECT_EQ(ext->group(BlendShapePreset::Sorrow), nullptr);

    ASSERT_EQ(ext->spring_groups.size(), 1u);
    const SpringBoneGroup& hair = ext->spring_groups[0];
    EXPECT_EQ(hair.comment, "hair");
    EXPECT_EQ(hair.bones, std::vector<std::uint32_t>{22});
    EXPECT_FLOAT_EQ(hair.stiffness, 1.2f);
    EXPECT_FLOAT_EQ(hair.gravity_power, 0.3f);
    // The exact comparison still holds if the axis change turns the zero z into -0, since the two
    // compare equal.
    EXPECT_EQ(hair.gravity_dir, glm::vec3(0, -1, 0));
    EXPECT_FLOAT_EQ(hair.drag_force, 0.4f);
    EXPECT_FLOAT_EQ(hair.hit_radius, 0.02f);
    EXPECT_EQ(hair.center, std::nullopt);
    EXPECT_EQ(hair.collider_groups, std::vector<std::uint32_t>{0});
    ASSERT_EQ(ext->collider_groups.size(), 1u);
    EXPECT_EQ(ext->collider_groups[0].node, 5u);
    ASSERT_EQ(ext->collider_groups[0].colliders.size(), 1u);
    EXPECT_EQ(ext->collider_groups[0].colliders[0].offset, glm::vec3(0, 0.1f, 0));
    EXPECT_FLOAT_EQ(ext->collider_groups[0].colliders[0].radius, 0.1f);
    // The avatar brings no VRM materials, which is why the material test puts in its own.
    EXPECT_TRUE(ext->materials.empty());
}

// Edits the avatar's JSON and reads it again, so the values pass through the same path as a real
// file. It covers the change of axes, the defaults for keys left out and an unknown preset name.
TEST(VrmExtension, UnityVectorsTurnIntoGltfAxesAndDefaultsFillGaps) {
    auto ext = read_vrm_extension(edited(default_avatar(), [](nlohmann::json& doc) {
        auto& secondary = vrm_of(doc)["secondaryAnimation"];
        secondary["colliderGroups"][0]["colliders"][0]["offset"] = {
            {"x", 0.1}, {"y", 0.2}, {"z", 0.3}};
        // This collider has a radius only, to show that its offset falls back to zero.
        secondary["colliderGroups"][0]["colliders"].push_back({{"radius", 0.05}});
        // Only bones and center are given, so every other setting of this group has to come from
        // the defaults checked below.
        secondary["boneGroups"].push_back({{"bones", {1}}, {"center", 3}});
        secondary["boneGroups"][0]["gravityDir"] = {{"x", 0}, {"y", 0}, {"z", 1}};
        vrm_of(doc)["blendShapeMaster"]["blendShapeGroups"].push_back(
            {{"name", "Smile"}, {"presetName", "smile"}, {"isBinary", true}});
    }));
    ASSERT_TRUE(ext) << ext.error();
    const auto& colliders = ext->collider_groups[0].colliders;
    ASSERT_EQ(colliders.size(), 2u);
    // Only z changes its sign; the three different values would also reveal swapped axes.
    EXPECT_EQ(colliders[0].offset, glm::vec3(0.1f, 0.2f, -0.3f));
    EXPECT_EQ(colliders[1].offset, glm::vec3(0.0f));
    EXPECT_EQ(ext->spring_groups[0].gravity_dir, glm::vec3(0, 0, -1));
    // Using at() makes a missing second group an exception and not a read past the end.
    const SpringBoneGroup& added = ext->spring_groups.at(1);
    EXPECT_EQ(added.center, 3u);
    EXPECT_FLOAT_EQ(added.stiffness, 1.0f);
    EXPECT_FLOAT_EQ(added.drag_force, 0.4f);
    EXPECT_FLOAT_EQ(added.gravity_power, 0.0f);
    EXPECT_TRUE(added.collider_groups.empty());
    const BlendShapeGroup& smile = ext->blend_shape_groups.back();
    // "smile" is not in the preset table: the group is kept as Unknown and the read succeeds.
    EXPECT_EQ(smile.preset, BlendShapePreset::Unknown);
    EXPECT_TRUE(smile.is_binary);
}

// Going there and back catches a row of the table with the wrong text or preset. "unknown" is left
// out of the list because the first check demands a recognised preset; it has its own check at the
// end.
TEST(VrmExtension, PresetNamesRoundTrip) {
    for (std::string_view name :
         {"neutral", "a", "i", "u", "e", "o", "blink", "joy", "angry", "sorrow", "fun", "lookup",
          "lookdown", "lookleft", "lookright", "blink_l", "blink_r"}) {
        EXPECT_NE(blend_shape_preset(name), BlendShapePreset::Unknown) << name;
        EXPECT_EQ(preset_name(blend_shape_preset(name)), name);
    }
    // Names are matched by case, so the capital letter alone makes this one unknown.
    EXPECT_EQ(blend_shape_preset("Blink"), BlendShapePreset::Unknown);
    EXPECT_EQ(preset_name(BlendShapePreset::Unknown), "unknown");
}

// One entry of each kind of property goes through read_material_properties: number, vector,
// texture index, keyword and tag. Each must come back under the name it has in the file, leading
// underscore included.
TEST(VrmExtension, MaterialPropertiesAreKeptByName) {
    auto ext = read_vrm_extension(edited(default_avatar(), [](nlohmann::json& doc) {
        vrm_of(doc)["materialProperties"] = {testing::mtoon()};
    }));
    ASSERT_TRUE(ext) << ext.error();
    ASSERT_EQ(ext->materials.size(), 1u);
    const MaterialProperties& m = ext->materials[0];
    EXPECT_EQ(m.shader, "VRM/MToon");
    // Lies within the accepted range of -1 to 100000 and is stored unchanged.
    EXPECT_EQ(m.render_queue, 2450);
    EXPECT_FLOAT_EQ(m.floats.at("_Cutoff"), 0.3f);
    EXPECT_EQ(m.vectors.at("_ShadeColor"), (std::vector<float>{0.3f, 0.2f, 0.2f, 1.0f}));
    // An index into the document's textures; it passes only because the avatar has at least one.
    EXPECT_EQ(m.textures.at("_MainTex"), 0u);
    EXPECT_TRUE(m.keywords.at("_ALPHATEST_ON"));
    EXPECT_EQ(m.tags.at("RenderType"), "TransparentCutout");
}

}  // namespace
}  // namespace engine::vrm
