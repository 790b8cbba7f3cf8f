// Face descriptions read from VRM files: the generated default avatars, hand-made documents
// for each rule, broken containers and unreadable files.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include <nlohmann/json.hpp>

#include "kovali/assetgen/glb_builder.hpp"
#include "kovali/assetgen/humanoid.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace kovali::muse {
// Readable failure messages.
void PrintTo(const FaceBind& bind, std::ostream* out) {
    *out << '{' << bind.node << ", " << bind.index << ", " << bind.weight << '}';
}
}  // namespace kovali::muse

namespace {

namespace fs = std::filesystem;
using kovali::muse::face_spec;
using kovali::muse::face_spec_bytes;
using kovali::muse::FaceBind;
using kovali::muse::FaceSpec;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// Takes the length from the view, so a literal passed here ends at its first zero byte.
Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A glTF document with these nodes and VRM extension members.
Json document(Json nodes, Json vrm) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array; the helpers below build their objects the same way.
    Json doc = {{"asset", {{"version", "2.0"}}}, {"nodes", std::move(nodes)}};
    doc["extensions"]["VRM"] = std::move(vrm);
    return doc;
}
// Wraps a list of expression groups as the VRM member that holds them. The list must be a JSON
// array for its groups to be read.
Json groups(Json list) {
    return {{"blendShapeMaster", {{"blendShapeGroups", std::move(list)}}}};
}
// The preset decides which list of the face the binds go to: "blink" and "joy" fill the lists of
// those names, "a" fills mouth.
Json group(const char* preset, Json binds) {
    return {{"presetName", preset}, {"binds", std::move(binds)}};
}
// Passes the bare JSON text with no GLB container around it, a form the reader also accepts. This
// lets the rule cases avoid container details.
FaceSpec face_of(const Json& doc) {
    return face_spec_bytes(bytes_of(doc.dump()));
}

// The GLB of a document with an 8-byte binary chunk.
Bytes glb_of(const Json& doc) {
    // The binary chunk only has to exist: the face comes from the JSON, but the container cases
    // need a second chunk to damage.
    kovali::assetgen::GlbBuilder builder;
    builder.document = doc;
    builder.bin = Bytes(8, 0);
    return builder.glb();
}

// Writes in little-endian order, as GLB does: 0x01020304 is stored as 04 03 02 01. The four bytes
// must already exist, as nothing is resized.
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The inverse of put_u32: it starts at the highest byte, so each shift makes room for the next
// lower one.
std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[at + i];
    return value;
}

// Node 0 is a head without a mesh and node 1 draws mesh 0. A bind to mesh 0 therefore resolves to
// "Face", and valid head indices are 0 and 1.
const Json kFaceNodes = Json::array({{{"name", "Head"}}, {{"name", "Face"}, {"mesh", 0}}});

// Ties the avatar generator to the reader: shapes 0, 1 and 2 of the body mesh must stay mouth,
// blink and joy. Changing their order in the generator breaks this test.
TEST(FaceSpec, GeneratedDefaultAvatarBindsItsBodyMeshAndHeadBone) {
    const Bytes file =
        kovali::assetgen::avatar_builder({"Default 1", 1.0f, {0.82f, 0.52f, 0.62f}}).glb();
    const FaceSpec face = face_spec_bytes(file);
    EXPECT_EQ(face.head, "Head");
    EXPECT_EQ(face.mouth, (std::vector<FaceBind>{{"Body", 0, 1.0f}}));
    EXPECT_EQ(face.blink, (std::vector<FaceBind>{{"Body", 1, 1.0f}}));
    EXPECT_EQ(face.joy, (std::vector<FaceBind>{{"Body", 2, 1.0f}}));
}

TEST(FaceSpec, LoadFacesReadsBothGeneratedDefaultAvatarsInOrder) {
    const auto faces = kovali::muse::load_faces(KOVALI_DEFAULT_ASSETS);
    // Asserted before the loop, which would pass without a single check on an empty list.
    ASSERT_EQ(faces.size(), 2u);
    for (const FaceSpec& face : faces) {
        EXPECT_EQ(face.head, "Head");
        EXPECT_EQ(face.blink, (std::vector<FaceBind>{{"Body", 1, 1.0f}}));
        EXPECT_EQ(face.mouth.size(), 1u);
        EXPECT_EQ(face.joy.size(), 1u);
    }
}

// Missing avatars don't shorten the list: both places stay, each holding a default face.
TEST(FaceSpec, LoadFacesGivesTwoEmptyEntriesWithoutTheDefaultAvatars) {
    ScratchFolder root;
    const auto faces = kovali::muse::load_faces(root.path());
    EXPECT_EQ(faces, std::vector<FaceSpec>(2));
}

// A missing file and a folder give an empty face rather than an error. The readable file at the
// end is the counter-check, showing that the same call does find a head when the path is good.
TEST(FaceSpec, UnreadablePathsGiveTheEmptyFace) {
    ScratchFolder folder;
    EXPECT_TRUE(face_spec(folder.path() / "missing.vrm").empty());
    EXPECT_TRUE(face_spec(folder.path()).empty());
    const Json doc =
        document(kFaceNodes, {{"humanoid", {{"humanBones", {{{"bone", "head"}, {"node", 0}}}}}}});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(folder.path() / "face.vrm", std::ios::binary) << doc.dump();
    EXPECT_EQ(face_spec(folder.path() / "face.vrm").head, "Head");
}

// A mesh shared by many nodes multiplies its binds; the list stops at the limit.
TEST(FaceSpec, BindListsStopAtTheLimit) {
    // 100 nodes share mesh 0 and 50 binds name it, which would make 5,000 entries without the
    // limit.
    Json nodes = Json::array();
    for (int i = 0; i < 100; ++i)
        nodes.push_back({{"mesh", 0}});
    Json binds = Json::array();
    for (int i = 0; i < 50; ++i)
        binds.push_back({{"mesh", 0}});
    const FaceSpec face = face_of(document(nodes, groups({group("blink", binds)})));
    EXPECT_EQ(face.blink.size(), kovali::muse::kFaceBindLimit);
}

// One document and the face it must give. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct DocumentCase {
    const char* name;
    Json doc;
    FaceSpec expected;
};

class FaceDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(FaceDocument, GivesItsFace) {
    // Prints the document on failure, since the case name alone doesn't show what was read.
    EXPECT_EQ(face_of(GetParam().doc), GetParam().expected) << GetParam().doc.dump();
}

Json head_bones(Json bones) {
    return {{"humanoid", {{"humanBones", std::move(bones)}}}};
}

// Expected faces list blink, mouth, joy and head in that order. Weights are percentages: 50 gives
// 0.5, 12.5 gives 0.125 and a missing one gives 1. An index that is missing, negative or
// fractional becomes 0. A bind without a mesh pairs with the node whose mesh is "x", but not with
// the node that has no mesh member. In the groups case the third group's binds are an object, not
// a list, so only indices 1 and 2 arrive. The last head entry with a valid node wins; with two
// nodes, node 2 is out of range and "Face" stays.
INSTANTIATE_TEST_SUITE_P(
    Rules, FaceDocument,
    testing::Values(
        DocumentCase{"noExtensions", {{"nodes", kFaceNodes}}, {}},
        DocumentCase{
            "presetsDifferingInCaseOrByACharacter",
            document(kFaceNodes,
                     groups({group("Blink", {{{"mesh", 0}}}), group("a ", {{{"mesh", 0}}}),
                             group("joy2", {{{"mesh", 0}}}), group("JOY", {{{"mesh", 0}}})})),
            {}},
        DocumentCase{"weightAndIndexDefaults",
                     document(kFaceNodes,
                              groups({group("blink", {{{"mesh", 0}, {"index", 3}, {"weight", 50}}}),
                                      group("a", {{{"mesh", 0}}}),
                                      group("joy", {{{"mesh", 0}, {"index", -1}, {"weight", 12.5}},
                                                    {{"mesh", 0}, {"index", 1.5}}})})),
                     {{{"Face", 3, 0.5f}},
                      {{"Face", 0, 1.0f}},
                      {{"Face", 0, 0.125f}, {"Face", 0, 1.0f}},
                      ""}},
        DocumentCase{"meshOfTwoNodesGivesOneBindPerNodeInNodeOrder",
                     document(Json::array({{{"name", "B"}, {"mesh", 1}},
                                           {{"mesh", 0}},
                                           {{"name", "A"}, {"mesh", 1}}}),
                              groups({group("a", {{{"mesh", 1}, {"index", 2}}})})),
                     {{}, {{"B", 2, 1.0f}, {"A", 2, 1.0f}}, {}, ""}},
        DocumentCase{"unnamedNodeGivesAnEmptyName",
                     document(Json::array({{{"name", 5}, {"mesh", 0}}}),
                              groups({group("joy", {{{"mesh", 0}}})})),
                     {{}, {}, {{"", 0, 1.0f}}, ""}},
        DocumentCase{"bindWithoutMeshMatchesOnlyNodesWhoseMeshIsNoIndex",
                     document(Json::array({{{"name", "None"}, {"mesh", "x"}},
                                           {{"name", "Missing"}},
                                           {{"name", "Zero"}, {"mesh", 0}}}),
                              groups({group("blink", {{{"index", 1}}})})),
                     {{{"None", 1, 1.0f}}, {}, {}, ""}},
        DocumentCase{"groupsOfOnePresetAppendInFileOrder",
                     document(kFaceNodes,
                              groups({group("blink", {{{"mesh", 0}, {"index", 1}}}),
                                      group("blink", Json::array()), group("blink", {{"mesh", 0}}),
                                      group("blink", {{{"mesh", 0}, {"index", 2}}})})),
                     {{{"Face", 1, 1.0f}, {"Face", 2, 1.0f}}, {}, {}, ""}},
        DocumentCase{"headOutOfRangeKeepsTheEarlierMatch",
                     document(kFaceNodes, head_bones({{{"bone", "head"}, {"node", 1}},
                                                      {{"bone", "head"}, {"node", 2}},
                                                      {{"bone", "neck"}, {"node", 0}}})),
                     {{}, {}, {}, "Face"}},
        DocumentCase{"laterHeadReplacesTheEarlier",
                     document(kFaceNodes, head_bones({{{"bone", "head"}, {"node", 1}},
                                                      {{"bone", "head"}, {"node", 0}}})),
                     {{}, {}, {}, "Head"}},
        DocumentCase{"headOutOfRangeAlone",
                     document(kFaceNodes, head_bones({{{"bone", "head"}, {"node", 7}},
                                                      {{"bone", "head"}, {"node", -1}}})),
                     {}},
        DocumentCase{"mistypedMembers",
                     document("nodes", {{"humanoid", 3},
                                        {"blendShapeMaster", {{"blendShapeGroups", {1, "x"}}}}}),
                     {}}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

// Needs kFaceNodes to be defined above it, because objects at namespace scope in one file are
// initialised in the order of their definitions. It has both a head and a mouth bind, so its face
// isn't empty.
const Json kSmallAvatar = document(
    kFaceNodes, {{"humanoid", {{"humanBones", {{{"bone", "head"}, {"node", 0}}}}}},
                 {"blendShapeMaster", {{"blendShapeGroups", {group("a", {{{"mesh", 0}}})}}}}});

// The container must not change the result: bare JSON, a GLB with both chunks and a GLB without
// the binary chunk are read alike.
TEST(FaceSpec, GlbAndJsonFormsGiveTheSameFace) {
    const FaceSpec expected{{}, {{"Face", 0, 1.0f}}, {}, "Head"};
    EXPECT_EQ(face_of(kSmallAvatar), expected);
    EXPECT_EQ(face_spec_bytes(glb_of(kSmallAvatar)), expected);
    // A container of only the JSON chunk.
    kovali::assetgen::GlbBuilder json_only;
    json_only.document = kSmallAvatar;
    EXPECT_EQ(face_spec_bytes(json_only.glb()), expected);
}

// The damage is a plain function pointer, so the lambdas in the cases can't capture; they find
// their offsets in the bytes they are given.
struct BrokenCase {
    const char* name;
    void (*damage)(Bytes&);
};

class BrokenGlb : public testing::TestWithParam<BrokenCase> {};

// The undamaged file gives a face in the test above, so an empty one here is due to the damage.
TEST_P(BrokenGlb, GivesTheEmptyFace) {
    Bytes file = glb_of(kSmallAvatar);
    GetParam().damage(file);
    EXPECT_TRUE(face_spec_bytes(file).empty());
}

// Offsets follow the GLB layout: version at 4, total length at 8, JSON chunk length at 12, its
// type at 16 and its text from 20. The binary chunk's header starts right after that text, with
// its type four bytes further on. Cutting four bytes off the end leaves the declared length too
// large, and ten bytes are fewer than the 12-byte header. Writing '[' over the opening brace
// leaves the container intact but makes the text invalid JSON.
INSTANTIATE_TEST_SUITE_P(
    Containers, BrokenGlb,
    testing::Values(
        BrokenCase{"jsonChunkPastTheEnd",
                   [](Bytes& b) { put_u32(b, 12, static_cast<std::uint32_t>(b.size())); }},
        BrokenCase{"binChunkPastTheEnd",
                   [](Bytes& b) {
                       // Adding 4 is enough to overrun, since the binary chunk is the last one and
                       // ends with the file.
                       const std::size_t bin = 20 + u32_at(b, 12);
                       put_u32(b, bin, u32_at(b, bin) + 4);
                   }},
        BrokenCase{"binChunkOfAnotherType", [](Bytes& b) { b[20 + u32_at(b, 12) + 4] = 'X'; }},
        BrokenCase{"jsonChunkOfAnotherType", [](Bytes& b) { b[16] = 'X'; }},
        BrokenCase{"emptyJsonChunk", [](Bytes& b) { put_u32(b, 12, 0); }},
        BrokenCase{"declaredLengthPastTheBytes", [](Bytes& b) { b.resize(b.size() - 4); }},
        BrokenCase{"cutInsideTheHeader", [](Bytes& b) { b.resize(10); }},
        BrokenCase{"version1", [](Bytes& b) { put_u32(b, 4, 1); }},
        BrokenCase{"jsonTextDamaged", [](Bytes& b) { b[20] = '['; }}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Covers no bytes at all, the container's magic without a header, bytes that are neither form, and
// valid JSON whose root isn't an object.
TEST(FaceSpec, ArbitraryBytesGiveTheEmptyFace) {
    EXPECT_TRUE(face_spec_bytes({}).empty());
    EXPECT_TRUE(face_spec_bytes(bytes_of("glTF")).empty());
    EXPECT_TRUE(face_spec_bytes(bytes_of("\x01\x02garbage\xff")).empty());
    EXPECT_TRUE(face_spec_bytes(bytes_of("[1,2,3]")).empty());
}

}  // namespace
