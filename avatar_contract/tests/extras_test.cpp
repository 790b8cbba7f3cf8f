// Expression groups, embedded textures and spring bones.
#include <string>

#include "contract_cases.hpp"

namespace kovali::avatar_contract {
namespace {

using avatar_testing::jpeg_image;
using avatar_testing::png_image;

// Returns a reference into the builder's own document, so assigning to a field or erasing it edits
// the avatar under test directly. It reaches the first bind of the first expression group, the one
// the Bind cases change.
Json& bind(AvatarBuilder& a) {
    return a.vrm()["blendShapeMaster"]["blendShapeGroups"][0]["binds"][0];
}
Json& springs(AvatarBuilder& a) {
    return a.vrm()["secondaryAnimation"];
}
Json& bone_group(AvatarBuilder& a) {
    return springs(a)["boneGroups"][0];
}
// Goes through springs(), like bone_group(), so the spring cases edit the same live document; only
// the first collider of the first group is reachable here.
Json& collider(AvatarBuilder& a) {
    return springs(a)["colliderGroups"][0]["colliders"][0];
}

// A PNG whose IHDR claims this size; its pixels do not match, so it fails only when decoded.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
    // Start from a real 2 by 2 PNG so that the signature and chunk layout stay readable and only
    // the claimed size is false.
    Bytes png = png_image(2, 2);
    for (int i = 0; i < 4; ++i) {
        // The 8-byte signature, the chunk length and the chunk type put the IHDR width at byte 16
        // and the height at byte 20, both big-endian. A width of 4096 (0x1000) is written as 00 00
        // 10 00. The chunk's CRC is left as it was.
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return png;
}

// Takes the data by value, so the caller's buffer keeps its length and can still be measured in
// the same call. A keep above the current size would append zero bytes instead of cutting.
Bytes cut(Bytes data, std::size_t keep) {
    data.resize(keep);
    return data;
}

// A node with 129 children: a subtree of 130 nodes.
std::uint64_t add_wide_subtree(AvatarBuilder& a) {
    // The root must be added before its index is read. The minimal avatar has nodes 0 to 17, as
    // the BoneOutOfRange case shows, so this one becomes node 18.
    a.nodes().push_back({{"name", "Tail"}});
    const std::uint64_t tail = a.nodes().size() - 1;
    a.nodes()[16]["children"].push_back(tail);
    for (int i = 0; i < 129; ++i) {
        a.nodes().push_back({{"name", "Strand" + std::to_string(i)}});
        // The tail node is looked up again on each pass because the push_back above can move the
        // node array, which would leave a held reference dangling.
        a.nodes()[tail]["children"].push_back(a.nodes().size() - 1);
    }
    return tail;
}

const ContractCase extra_cases[] = {
    edit(
        "ExpressionGroups128",
        [](AvatarBuilder& a) {
            // Copies of the first group are valid by themselves, so the number of groups alone
            // decides. 128 is the last count accepted and the next case shows 129 refused.
            Json& groups = a.vrm()["blendShapeMaster"]["blendShapeGroups"];
            while (groups.size() < 128)
                groups.push_back(groups[0]);
        },
        ""),
    edit(
        "ExpressionGroups129",
        [](AvatarBuilder& a) {
            Json& groups = a.vrm()["blendShapeMaster"]["blendShapeGroups"];
            while (groups.size() < 129)
                groups.push_back(groups[0]);
        },
        "Expression group budget exceeded"),
    edit(
        "BindMeshOutOfRange", [](AvatarBuilder& a) { bind(a)["mesh"] = 1; },
        "Invalid expression mesh"),
    edit(
        "BindMeshFraction", [](AvatarBuilder& a) { bind(a)["mesh"] = 0.0; },
        "Invalid expression mesh"),
    edit(
        "BindIndexMissing", [](AvatarBuilder& a) { bind(a).erase("index"); }, "Invalid VRM index"),
    edit(
        "BindIndexBeyondTargets", [](AvatarBuilder& a) { bind(a)["index"] = 1; },
        "Invalid expression target"),
    edit(
        "SecondPrimitiveWithoutTargets",
        [](AvatarBuilder& a) {
            // This is a copy, so erasing its targets leaves the first primitive intact. The bind
            // names the whole mesh, and its index 0 must exist in each primitive; the second one
            // has no target 0.
            Json primitive = a.primitive();
            primitive.erase("targets");
            a.document["meshes"][0]["primitives"].push_back(primitive);
        },
        "Invalid expression target"),
    edit(
        "BindWithoutWeight", [](AvatarBuilder& a) { bind(a).erase("weight"); },
        "Invalid expression weight"),
    edit(
        "BindWeight100Point5", [](AvatarBuilder& a) { bind(a)["weight"] = 100.5; },
        "Invalid expression weight"),
    edit(
        "BindWeightNegative", [](AvatarBuilder& a) { bind(a)["weight"] = -1; },
        "Invalid expression weight"),
    edit(
        "GroupWithoutBinds",
        [](AvatarBuilder& a) {
            // A group with a name and no binds at all is accepted; the bind checks apply only to
            // binds that are there.
            a.vrm()["blendShapeMaster"]["blendShapeGroups"].push_back({{"name", "Joy"}});
        },
        ""),
    edit(
        "NoImages", [](AvatarBuilder& a) { a.document.erase("images"); }, "Missing avatar images"),
    edit(
        "Images33",
        [](AvatarBuilder& a) {
            // The images are 1 by 1 to stay far below the texture memory budget, so the count
            // limit is what refuses the 33rd. The avatar starts with an empty image list, which is
            // why 32 more still pass.
            const Bytes png = png_image(1, 1);
            for (int i = 0; i < 33; ++i)
                a.add_image(png);
        },
        "At most 32 embedded textures are allowed"),
    edit(
        "Images32",
        [](AvatarBuilder& a) {
            const Bytes png = png_image(1, 1);
            for (int i = 0; i < 32; ++i)
                a.add_image(png);
        },
        ""),
    edit(
        "ImageUri",
        [](AvatarBuilder& a) {
            a.document["images"].push_back({{"uri", "face.png"}});
        },
        "External image resources are forbidden"),
    edit(
        "GifImage",
        [](AvatarBuilder& a) {
            const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
            a.add_image(Bytes(gif.begin(), gif.end()));
        },
        "Invalid embedded PNG/JPEG"),
    edit(
        "PngWithoutHeaderChunk", [](AvatarBuilder& a) { a.add_image(cut(png_image(2, 2), 12)); },
        "Invalid embedded PNG/JPEG"),
    edit(
        "JpegWithoutFrame",
        [](AvatarBuilder& a) {
            // Only the start and end markers of a JPEG, with no frame header between them to give
            // a width and height.
            a.add_image(Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "image/jpeg");
        },
        "Invalid embedded PNG/JPEG"),
    edit(
        "Png4097Wide", [](AvatarBuilder& a) { a.add_image(png_image(4097, 16, 1)); },
        "Textures must be at most 4096 by 4096"),
    edit(
        "PngZeroHigh", [](AvatarBuilder& a) { a.add_image(png_claiming(16, 0)); },
        "Textures must be at most 4096 by 4096"),
    edit(
        "Images4096Three",
        [](AvatarBuilder& a) {
            // At four bytes a pixel plus a third for mipmaps, as in the Textures test below, each
            // image takes about 85.3 MiB. Three come to just under 256 MiB, so the budget passes
            // and the failure comes from decoding the false pixels.
            for (int i = 0; i < 3; ++i)
                a.add_image(png_claiming(4096, 4096));
        },
        "Damaged embedded texture"),
    edit(
        "Images4096Four",
        [](AvatarBuilder& a) {
            // Four take about 341 MiB. The budget message, not the damage message, shows that
            // sizes are added up before pixels are decoded.
            for (int i = 0; i < 4; ++i)
                a.add_image(png_claiming(4096, 4096));
        },
        "Avatar textures exceed 256 MiB GPU budget"),
    edit(
        "TextureTotalDecides",
        [](AvatarBuilder& a) {
            // One image is about 85.3 MiB and would fit, but four textures that use it count as
            // about 341 MiB, so the texture total has to be the one compared.
            a.add_image(png_claiming(4096, 4096));
            for (int i = 0; i < 4; ++i)
                a.document["textures"].push_back({{"source", 0}});
        },
        "Avatar textures exceed 256 MiB GPU budget"),
    edit(
        "Springs65BoneGroups",
        [](AvatarBuilder& a) {
            Json& groups = springs(a)["boneGroups"];
            while (groups.size() < 65)
                groups.push_back(groups[0]);
        },
        "Spring-bone budget exceeded"),
    edit(
        "Springs65ColliderGroups",
        [](AvatarBuilder& a) {
            // The bone groups stay as they were; collider groups alone can use up this budget, and
            // both lists share one message.
            Json& groups = springs(a)["colliderGroups"];
            while (groups.size() < 65)
                groups.push_back(groups[0]);
        },
        "Spring-bone budget exceeded"),
    edit(
        "NoSecondaryAnimation", [](AvatarBuilder& a) { a.vrm().erase("secondaryAnimation"); }, ""),
    edit(
        "BonesNotArray", [](AvatarBuilder& a) { bone_group(a)["bones"] = 17; },
        "Invalid spring bones"),
    edit(
        "BoneOutOfRange", [](AvatarBuilder& a) { bone_group(a)["bones"] = {18}; },
        "Invalid spring node"),
    edit(
        "BoneFraction", [](AvatarBuilder& a) { bone_group(a)["bones"] = {17.0}; },
        "Invalid VRM index"),
    edit(
        "SpringBones128",
        [](AvatarBuilder& a) { bone_group(a)["bones"] = Json(std::vector<int>(128, 17)); }, ""),
    edit(
        "SpringBones129",
        [](AvatarBuilder& a) { bone_group(a)["bones"] = Json(std::vector<int>(129, 17)); },
        "Spring joint budget exceeded"),
    edit(
        "ColliderNodeOutOfRange",
        [](AvatarBuilder& a) { springs(a)["colliderGroups"][0]["node"] = 18; },
        "Invalid collider node"),
    edit(
        "ColliderRadius2", [](AvatarBuilder& a) { collider(a)["radius"] = 2; }, ""),
    edit(
        "ColliderRadiusNegative", [](AvatarBuilder& a) { collider(a)["radius"] = -0.1; },
        "Invalid spring collider"),
    edit(
        "ColliderRadius2Point01", [](AvatarBuilder& a) { collider(a)["radius"] = 2.01; },
        "Invalid spring collider"),
    edit(
        "ColliderRadiusNegativeZero", [](AvatarBuilder& a) { collider(a)["radius"] = -0.0; }, ""),
    edit(
        "ColliderWithoutOffset", [](AvatarBuilder& a) { collider(a).erase("offset"); },
        "Invalid spring collider"),
    edit(
        "ColliderOffset10Point5", [](AvatarBuilder& a) { collider(a)["offset"]["y"] = 10.5; },
        "Invalid spring collider"),
    edit(
        "Colliders257",
        [](AvatarBuilder& a) {
            Json& colliders = springs(a)["colliderGroups"][0]["colliders"];
            while (colliders.size() < 257)
                colliders.push_back(colliders[0]);
        },
        "Collider budget exceeded"),
    edit(
        "CenterNone", [](AvatarBuilder& a) { bone_group(a)["center"] = -1; }, ""),
    edit(
        "CenterMinus2", [](AvatarBuilder& a) { bone_group(a)["center"] = -2; },
        "Invalid spring center"),
    edit(
        "CenterMinusOneFraction", [](AvatarBuilder& a) { bone_group(a)["center"] = -1.0; },
        "Invalid spring center"),
    edit(
        "CenterOutOfRange", [](AvatarBuilder& a) { bone_group(a)["center"] = 18; },
        "Invalid spring center"),
    edit(
        "GroupColliderGroupOutOfRange",
        [](AvatarBuilder& a) { bone_group(a)["colliderGroups"] = {1}; },
        "Invalid spring collider group"),
    edit(
        "DragForce1", [](AvatarBuilder& a) { bone_group(a)["dragForce"] = 1; }, ""),
    edit(
        "DragForce1Point5", [](AvatarBuilder& a) { bone_group(a)["dragForce"] = 1.5; },
        "Unbounded spring parameter"),
    edit(
        "DragForceNull", [](AvatarBuilder& a) { bone_group(a)["dragForce"] = nullptr; },
        "Unbounded spring parameter"),
    edit(
        "Stiffiness100", [](AvatarBuilder& a) { bone_group(a)["stiffiness"] = 100; }, ""),
    edit(
        "HitRadius3", [](AvatarBuilder& a) { bone_group(a)["hitRadius"] = 3; },
        "Unbounded spring parameter"),
    edit(
        "GravityDirWithoutZ", [](AvatarBuilder& a) { bone_group(a)["gravityDir"].erase("z"); },
        "Invalid spring gravity vector"),
    edit(
        "ExpandedJoints260",
        [](AvatarBuilder& a) {
            // The subtree must exist before the groups refer to it. One group over its 130 nodes
            // is accepted in ExpandedJoints130, while two make 260, so shared nodes are counted
            // once for each group.
            const std::uint64_t tail = add_wide_subtree(a);
            Json& groups = springs(a)["boneGroups"];
            groups[0]["bones"] = {tail};
            // The copy is taken after the bones are set, so that both groups start at the tail.
            groups.push_back(groups[0]);
        },
        "Expanded spring joint budget exceeded"),
    edit(
        "ExpandedJoints130",
        [](AvatarBuilder& a) { bone_group(a)["bones"] = {add_wide_subtree(a)}; }, ""),
    edit(
        "TruncatedPngPixels",
        [](AvatarBuilder& a) {
            // Half the file still holds the whole IHDR, so the size is read and accepted, and the
            // missing pixel data shows up only in decoding.
            const Bytes png = png_image(64, 64, 3);
            a.add_image(cut(png, png.size() / 2));
        },
        "Damaged embedded texture"),
    edit(
        "PngWithoutEnd",
        [](AvatarBuilder& a) {
            // The closing IEND chunk is exactly 12 bytes: length, type and CRC, with no data. All
            // pixel data is still there, yet the file must be refused.
            const Bytes png = png_image(64, 64, 3);
            a.add_image(cut(png, png.size() - 12));
        },
        "Damaged embedded texture"),
    edit(
        "TruncatedJpeg",
        [](AvatarBuilder& a) {
            const Bytes jpeg = jpeg_image(64, 64);
            a.add_image(cut(jpeg, jpeg.size() * 3 / 4), "image/jpeg");
        },
        "Damaged embedded texture"),
    edit(
        "JpegWithoutEndMarker",
        [](AvatarBuilder& a) {
            // The end marker is the last two bytes, FF D9. A decoder that tolerates its absence
            // would wrongly accept this file.
            const Bytes jpeg = jpeg_image(64, 64);
            a.add_image(cut(jpeg, jpeg.size() - 2), "image/jpeg");
        },
        "Damaged embedded texture"),
    edit(
        "SoundPngAndJpeg",
        [](AvatarBuilder& a) {
            a.add_textured_material(png_image(64, 32, 4));
            a.add_image(jpeg_image(32, 64), "image/jpeg");
        },
        ""),
};

// A fixture type of its own gives these cases their own suite. With TEST_P on ContractTable
// directly, another file's test body and table would be mixed with this one.
class ExtrasTable : public ContractTable {};

TEST_P(ExtrasTable, Verdict) {
    expect_verdict(GetParam());
}

// GoogleTest needs names that are unique in the suite and made of letters, digits and underscores,
// so the table spells out decimals, as in BindWeight100Point5.
INSTANTIATE_TEST_SUITE_P(Extras, ExtrasTable, testing::ValuesIn(extra_cases), case_name);

TEST(Textures, GpuBytesAreTheLargerOfImageAndTextureTotals) {
    auto avatar = avatar_testing::minimal_avatar();
    // 2048 x 2048 x 4 is 16,777,216 bytes; four thirds of that, rounded down, is 22,369,621.
    avatar.add_image(png_image(2048, 2048, 1));
    for (int i = 0; i < 4; ++i)
        avatar.document["textures"].push_back({{"source", 0}});
    const auto shared = validate(avatar.glb());
    ASSERT_TRUE(shared) << shared.error();
    EXPECT_EQ(shared->texture_bytes, 4u * 22'369'621u);

    // Without textures the texture total is zero, but the embedded image still counts once.
    avatar.document.erase("textures");
    const auto unused = validate(avatar.glb());
    ASSERT_TRUE(unused) << unused.error();
    EXPECT_EQ(unused->texture_bytes, 22'369'621u);
}

TEST(Textures, BudgetMessageNamesTheStandardBudget) {
    auto avatar = avatar_testing::minimal_avatar();
    // Seven images at about 85.3 MiB make about 597 MiB, above the 512 MiB passed in below; six
    // would fit. The message still says 256 MiB whatever budget the caller gives.
    for (int i = 0; i < 7; ++i)
        avatar.add_image(png_claiming(4096, 4096));
    EXPECT_EQ(message_of(validate_budget(avatar.glb(), 536'870'912, 4)),
              "Avatar textures exceed 256 MiB GPU budget");
}

}  // namespace
}  // namespace kovali::avatar_contract
