// The container, the document, the buffer and its views.
#include <string>

#include "contract_cases.hpp"

namespace kovali::avatar_contract {
namespace {

using avatar_testing::glb_file;
using avatar_testing::minimal_avatar;

// The baseline for the tables: most rows change one thing in this avatar, so their verdicts mean
// little if it does not pass unchanged.
TEST(Contract, AcceptsTheMinimalAvatar) {
    const auto result = validate(minimal_avatar().glb());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->title, "Test Avatar");
    EXPECT_EQ(result->author, "Kovali Tests");
    EXPECT_EQ(result->node_count, 18u);
    EXPECT_EQ(result->triangle_count, 1u);
    EXPECT_EQ(result->texture_bytes, 0u);
}

// The minimal avatar with its BIN data grown so that the file has exactly this size (a multiple
// of 4); the buffer's byte length changes the JSON's length, hence the loop.
Bytes avatar_of_size(std::size_t size) {
    auto avatar = minimal_avatar();
    for (Bytes file = avatar.glb();; file = avatar.glb()) {
        if (file.size() == size)
            return file;
        // Adds the missing bytes, or removes the surplus when a longer byte length has made the
        // JSON grow. Adding before subtracting keeps the unsigned arithmetic right in both
        // directions.
        avatar.bin.resize(avatar.bin.size() + size - file.size());
    }
}

// 33,554,432 bytes is exactly 32 MiB and must pass; one byte more must fail.
TEST(Contract, FileSizeLimitIsInclusive) {
    const Bytes largest = avatar_of_size(33'554'432);
    ASSERT_EQ(largest.size(), 33'554'432u);
    EXPECT_TRUE(validate(largest));

    Bytes larger = largest;
    larger.push_back(0);
    // Bytes 8 to 11 of a GLB hold its total length. Updating them keeps the header consistent, so
    // size is the reason for the refusal.
    put_u32(larger, 8, static_cast<std::uint32_t>(larger.size()));
    EXPECT_EQ(message_of(validate(larger)), "Upload an embedded VRM0 GLB of at most 32 MiB");
}

// Seven words of 4 bytes make the 28 bytes that the third word states: a header, then a JSON and a
// BIN chunk, both of length 0. The container is well formed, so the verdict comes from the JSON
// stage.
Bytes empty_json_file() {
    Bytes file;
    for (const std::uint32_t word : {0x46546C67u, 2u, 28u, 0u, 0x4E4F534Au, 0u, 0x004E4942u}) {
        // GLB words are little-endian, so the lowest byte goes first: 28 is written as 28, 0, 0,
        // 0.
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    return file;
}

// Wraps arbitrary text in a GLB. JSON allows trailing spaces, so padding to a multiple of 4 adds
// no error of its own and the text alone decides.
Bytes json_file(std::string json) {
    while (json.size() % 4 != 0)
        json.push_back(' ');
    return glb_file(json, Bytes(4, 0));
}

// Rows follow the order of the stages. A row aimed at a late stage must leave the earlier ones
// satisfied, or an earlier message would hide the one it expects.
const ContractCase container_cases[] = {
    {"File27Bytes", [] { return Bytes(27, 0); }, "Upload an embedded VRM0 GLB of at most 32 MiB"},
    edit_bytes(
        "WrongMagic", [](Bytes& f) { f[0] = 'x'; },
        "Upload an embedded VRM0 GLB of at most 32 MiB"),
    edit_bytes(
        "JsonOver2MiBBeforeHeader",
        [](Bytes& f) {
            // The version is spoiled as well, so the expected message proves that the JSON length
            // is tested before the rest of the header.
            put_u32(f, 4, 1);
            // 2 MiB is 2,097,152, so this is one byte too many. Only the stored length changes;
            // the file does not grow.
            put_u32(f, 12, 2'097'153);
        },
        "Avatar JSON metadata exceeds 2 MiB"),
    edit_bytes(
        "Version1", [](Bytes& f) { put_u32(f, 4, 1); }, "Invalid GLB header"),
    edit_bytes(
        "TotalLengthWrong", [](Bytes& f) { put_u32(f, 8, f.size() - 1); }, "Invalid GLB header"),
    edit_bytes(
        "FirstChunkNotJson", [](Bytes& f) { f[16] = 'X'; }, "Invalid GLB header"),
    edit_bytes(
        "JsonLongerThanFile", [](Bytes& f) { put_u32(f, 12, f.size() - 27); },
        "Invalid GLB JSON size"),
    {"EmptyJson", empty_json_file, "Invalid GLB JSON"},
    {"ZeroPaddedJson",
     [] {
         auto avatar = minimal_avatar();
         std::string json = avatar.gltf().dump();
         // Adds 5 to 8 zero bytes and always ends on a multiple of 4: a length of 10 gets 6 and
         // becomes 16. The refusal is thus about the zeros, not the alignment.
         json.append(4 - json.size() % 4 + 4, '\0');
         return glb_file(json, avatar.bin);
     },
     "Invalid GLB JSON"},
    {"TrailingText", [] { return json_file(R"({"asset":{"version":"2.0"}} x)"); },
     "Invalid GLB JSON"},
    {"DuplicateKey", [] { return json_file(R"({"asset":{"version":"2.0"},"asset":1})"); },
     "Invalid GLB JSON"},
    {"TwoMiBOfBrackets", [] { return json_file(std::string(2'097'152, '[')); }, "Invalid GLB JSON"},
    {"DeepButClosedNesting",
     [] { return json_file(std::string(200, '[') + std::string(200, ']')); }, "Invalid GLB JSON"},
    edit_json(
        "VrmAndVrm1", [](Json& d) { d["extensions"]["VRMC_vrm"] = nullptr; },
        "VRM1 is not supported yet; export VRM0"),
    edit_json(
        "NoVrmExtension", [](Json& d) { d["extensions"].erase("VRM"); },
        "VRM0 humanoid metadata is required"),
    edit_json(
        "VrmNotObject", [](Json& d) { d["extensions"]["VRM"] = Json::array(); },
        "VRM0 humanoid metadata is required"),
    edit_bytes(
        "LengthCountsBytesAfterBin",
        [](Bytes& f) {
            // The total length is raised to match the four extra bytes, so the header stays valid
            // and the bytes left over after the BIN chunk are what gets refused.
            f.insert(f.end(), 4, 0);
            put_u32(f, 8, f.size());
        },
        "Exactly one embedded GLB binary chunk is required"),
    edit_bytes(
        "SecondChunkNotBin",
        [](Bytes& f) {
            // Rebuilds the JSON chunk's length from its three low bytes, enough for any length
            // below 16 MiB.
            const std::size_t json = f[12] | f[13] << 8 | f[14] << 16;
            // The JSON text starts at byte 20, after 12 bytes of file header and 8 of chunk
            // header. The next chunk opens with its length, so its type begins 4 bytes further on.
            f[20 + json + 4] = 'X';
        },
        "Exactly one embedded GLB binary chunk is required"),
    edit(
        "Exactly4096Views",
        [](AvatarBuilder& a) {
            while (a.document["bufferViews"].size() < 4096) {
                // The added views all cover the same first byte, so the count rises while the BIN
                // data stays unchanged.
                a.document["bufferViews"].push_back(
                    {{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 1}});
            }
        },
        ""),
    edit(
        "Views4097",
        [](AvatarBuilder& a) {
            // One view more than in the row above, so the two rows stand on either side of the
            // limit.
            while (a.document["bufferViews"].size() < 4097) {
                a.document["bufferViews"].push_back(
                    {{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 1}});
            }
        },
        "Avatar resource count budget exceeded"),
    edit(
        "Meshes129",
        [](AvatarBuilder& a) {
            while (a.document["meshes"].size() < 129) {
                // Copies of a valid mesh keep every reference intact, leaving the count as the
                // only thing to object to.
                a.document["meshes"].push_back(a.document["meshes"][0]);
            }
        },
        "Avatar resource count budget exceeded"),
    edit(
        "Samplers65",
        [](AvatarBuilder& a) {
            a.document["samplers"] = Json::array();
            for (int i = 0; i < 65; ++i)
                a.document["samplers"].push_back(Json::object());
        },
        "Avatar resource count budget exceeded"),
    edit(
        "EmptyAnimations", [](AvatarBuilder& a) { a.document["animations"] = Json::array(); }, ""),
    edit(
        "OneAnimation",
        [](AvatarBuilder& a) { a.document["animations"] = Json::array({Json::object()}); },
        "Embedded animations are not supported; the game supplies animation clips"),
    edit(
        "ChildIndexOutOfRange", [](AvatarBuilder& a) { a.nodes()[3]["children"] = {99}; },
        "Invalid glTF references or mesh data"),
    edit(
        "ComponentType5124", [](AvatarBuilder& a) { a.accessors()[0]["componentType"] = 5124; },
        "Invalid glTF references or mesh data"),
    edit(
        "MatrixOf15",
        [](AvatarBuilder& a) { a.nodes()[16]["matrix"] = Json(std::vector<int>(15, 0)); },
        "Invalid glTF references or mesh data"),
    edit(
        "RotationOf3",
        [](AvatarBuilder& a) {
            // The world transform stage has its own message for a rotation of the wrong length,
            // but the glTF stage runs much earlier and answers first. The 15-element matrix above
            // fares the same.
            a.nodes()[0]["rotation"] = {0, 0, 1};
        },
        "Invalid glTF references or mesh data"),
    edit(
        "NoAsset", [](AvatarBuilder& a) { a.document.erase("asset"); },
        "Invalid glTF references or mesh data"),
    edit(
        "AssetVersion1", [](AvatarBuilder& a) { a.document["asset"]["version"] = "1.0"; },
        "Invalid glTF references or mesh data"),
    edit(
        "PrimitiveMode7", [](AvatarBuilder& a) { a.primitive()["mode"] = 7; },
        "Invalid glTF references or mesh data"),
    edit(
        "MaterialOutOfRange", [](AvatarBuilder& a) { a.primitive()["material"] = 3; },
        "Invalid glTF references or mesh data"),
    edit(
        "ImageWithoutMimeType",
        [](AvatarBuilder& a) {
            a.add_image(avatar_testing::png_image(2, 2));
            // The image itself is sound; glTF demands a MIME type whenever an image comes from a
            // buffer view.
            a.document["images"][0].erase("mimeType");
        },
        "Invalid glTF references or mesh data"),
    edit(
        "TextureSourceOutOfRange",
        [](AvatarBuilder& a) {
            // The avatar has no images, so source 0 points at nothing. The glTF stage reports it
            // before the texture stage could give its own message about the source.
            a.document["textures"] = Json::array({{{"source", 0}}});
        },
        "Invalid glTF references or mesh data"),
    edit(
        "ByteStrideNotMultipleOf4",
        [](AvatarBuilder& a) { a.document["bufferViews"][0]["byteStride"] = 14; },
        "Invalid glTF references or mesh data"),
    edit(
        "NegativeByteOffset", [](AvatarBuilder& a) { a.accessors()[0]["byteOffset"] = -4; },
        "Invalid glTF references or mesh data"),
    {"UnalignedJsonChunk",
     [] {
         auto avatar = minimal_avatar();
         std::string json = avatar.gltf().dump();
         // Adds 2 to 5 spaces so that the length always leaves remainder 1 when divided by 4: 10
         // becomes 13. The text still parses, so the JSON stage passes and the glTF stage objects.
         json.append(4 - json.size() % 4 + 1, ' ');
         return glb_file(json, avatar.bin);
     },
     "Invalid glTF references or mesh data"},
    edit_json(
        "NoBuffers",
        [](Json& d) {
            // Whatever refers to the buffer goes with it, and so do the mesh and skin references
            // of node 16. A dangling index would otherwise fail in the glTF stage, before the
            // buffer stage is reached.
            for (const char* key : {"buffers", "bufferViews", "accessors", "meshes", "skins"})
                d.erase(key);
            d["nodes"][16].erase("mesh");
            d["nodes"][16].erase("skin");
        },
        "Missing embedded buffer"),
    edit_json(
        "BufferUriNull", [](Json& d) { d["buffers"][0]["uri"] = nullptr; },
        "External or additional buffers are not allowed"),
    edit_json(
        "TwoBuffers", [](Json& d) { d["buffers"].push_back(d["buffers"][0]); },
        "External or additional buffers are not allowed"),
    edit_json(
        "BufferLongerThanBin",
        [](Json& d) {
            // Only the stated length grows by one; the BIN bytes stay as they were.
            d["buffers"][0]["byteLength"] = d["buffers"][0]["byteLength"].get<int>() + 1;
        },
        "External or additional buffers are not allowed"),
    edit_json(
        "NoBufferViews",
        [](Json& d) {
            d.erase("bufferViews");
            // glTF allows an accessor without a view, so dropping the references keeps the
            // document valid up to the buffer stage.
            for (Json& accessor : d["accessors"])
                accessor.erase("bufferView");
        },
        "Missing buffer views"),
    edit_json(
        "ViewEndsAtBin",
        [](Json& d) {
            // Stretches the last view to the buffer's very end: offset 90 in a buffer of 100 gets
            // length 10. The next row asks for 11, one byte too many.
            Json& view = d["bufferViews"].back();
            view["byteLength"] =
                d["buffers"][0]["byteLength"].get<int>() - view["byteOffset"].get<int>();
        },
        ""),
    edit_json(
        "ViewOneBytePastBin",
        [](Json& d) {
            Json& view = d["bufferViews"].back();
            view["byteLength"] =
                d["buffers"][0]["byteLength"].get<int>() - view["byteOffset"].get<int>() + 1;
        },
        "Buffer view is out of bounds"),
};

// Googletest names a suite after its fixture class, so a class of its own keeps these rows apart
// from other tables built on the same base.
class ContainerTable : public ContractTable {};

// Runs once for each row, so a failing case is reported by itself and does not stop the others.
TEST_P(ContainerTable, Verdict) {
    expect_verdict(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Container, ContainerTable, testing::ValuesIn(container_cases), case_name);

}  // namespace
}  // namespace kovali::avatar_contract
