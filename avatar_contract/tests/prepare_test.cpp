// Upload preparation: shrinking textures, compacting geometry, rebuilding and re-checking.
#include <gtest/gtest.h>

#include <cstring>

#include <stb_image.h>

#include "avatar_builder.hpp"
#include "kovali/avatar_contract/prepare.hpp"
#include "message_of.hpp"

namespace kovali::avatar_contract {
namespace {

using avatar_testing::AvatarBuilder;
using avatar_testing::bin_of;
using avatar_testing::Bytes;
using avatar_testing::document_of;
using avatar_testing::f32;
using avatar_testing::Json;
using avatar_testing::minimal_avatar;
using avatar_testing::png_image;
using avatar_testing::u8;

// Adds a primitive to a second mesh, outside the expression bound to the first one.
Json& add_primitive(AvatarBuilder& a, Json primitive) {
    // A builder that still has one mesh gets its second here; later calls add to that same mesh.
    // The returned reference points into the primitives array, and adding another primitive may
    // move it.
    if (a.document["meshes"].size() < 2) {
        a.document["meshes"].push_back({{"primitives", Json::array()}});
    }
    a.document["meshes"][1]["primitives"].push_back(std::move(primitive));
    return a.document["meshes"][1]["primitives"].back();
}

// Vertex i at x = i / 64 (exact in binary).
float x_of(int i) {
    return static_cast<float>(i) / 64;
}

// The vertices differ in x alone, so a vertex can be told by its x after it has moved to another
// accessor. 2000 of them reach 1999 / 64 = 31.234375.
std::vector<std::array<float, 3>> row_of_vertices(int count) {
    std::vector<std::array<float, 3>> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back({x_of(i), 0, 1});
    return positions;
}

// Reads the accessor's whole buffer view rather than count times components, so vertices left over
// in the view would show up in a comparison. This works for accessors that have a tightly packed
// view of their own and no byteOffset. Four VEC3 make 48 bytes and give 12 floats.
std::vector<float> floats_of(const Json& document, const Bytes& bin, std::uint64_t accessor) {
    const Json& entry = document["accessors"][accessor];
    const Json& view = document["bufferViews"][entry["bufferView"].get<int>()];
    std::vector<float> values(view["byteLength"].get<std::size_t>() / 4);
    std::memcpy(values.data(), &bin[view["byteOffset"].get<std::size_t>()], values.size() * 4);
    return values;
}

// As in floats_of(), the whole view is taken, and its byteLength is expected to leave out padding:
// six one-byte indices come back as 6 bytes, not 8.
std::vector<std::uint8_t> bytes_of(const Json& document, const Bytes& bin, std::uint64_t accessor) {
    const Json& entry = document["accessors"][accessor];
    const Json& view = document["bufferViews"][entry["bufferView"].get<int>()];
    const auto begin = bin.begin() + view["byteOffset"].get<std::ptrdiff_t>();
    return {begin, begin + view["byteLength"].get<std::ptrdiff_t>()};
}

TEST(Prepare, PassesASoundAvatarThroughUnchanged) {
    const Bytes file = minimal_avatar().glb();
    const auto prepared = prepare(file);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->glb, file);
    EXPECT_EQ(prepared->metadata, validate(file).value());
}

TEST(Prepare, ReturnsTheFirstCheckMessageUnchanged) {
    // 27 bytes are one short of the 28 that glb_file() puts around its JSON and BIN data, so no
    // file with both chunks fits.
    EXPECT_EQ(message_of(prepare(Bytes(27, 0))), "Upload an embedded VRM0 GLB of at most 32 MiB");
}

TEST(Prepare, ShrinksALargeTextureAndCompactsPartlyUsedGeometry) {
    auto avatar = minimal_avatar();
    avatar.add_textured_material(png_image(4096, 4096, 1));
    // Two primitives over one shared set of 2000 vertices, each using three of them.
    const std::uint64_t positions = avatar.add_positions(row_of_vertices(2000));
    const std::uint32_t first[] = {0, 1, 2};
    // The indices run downwards, so first-use order and sorted order give different results for
    // this primitive.
    const std::uint32_t second[] = {1999, 1000, 3};
    add_primitive(avatar, {{"attributes", {{"POSITION", positions}}},
                           {"indices", avatar.add_indices(first)}});
    add_primitive(avatar, {{"attributes", {{"POSITION", positions}}},
                           {"indices", avatar.add_indices(second)}});
    const Bytes file = avatar.glb();

    const auto prepared = prepare(file);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_LT(prepared->glb.size(), file.size());
    EXPECT_EQ(validate(prepared->glb).value(), prepared->metadata);
    // 2048 * 2048 * 16 is 67,108,864, which fits 32 bits; divided by 3 as the last step it gives
    // 22,369,621. Dividing 16 by 3 first would give 5 per pixel.
    EXPECT_EQ(prepared->metadata.texture_bytes, 2048u * 2048u * 16u / 3u);

    const Json document = document_of(prepared->glb);
    // Compaction replaces accessors and views, not nodes, so the node numbers in the humanoid stay
    // valid.
    EXPECT_EQ(document["extensions"]["VRM"]["humanoid"], avatar.vrm()["humanoid"]);
    EXPECT_EQ(document["nodes"], avatar.nodes());
    EXPECT_EQ(document["images"][0]["mimeType"], "image/png");

    const Bytes bin = bin_of(prepared->glb);
    const Json& image_view =
        document["bufferViews"][document["images"][0]["bufferView"].get<int>()];
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(stbi_info_from_memory(&bin[image_view["byteOffset"].get<std::size_t>()],
                                      image_view["byteLength"].get<int>(), &width, &height,
                                      &channels));
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 2048);
    EXPECT_EQ(channels, 1);

    // Each primitive has its own three vertices, in the order of first use.
    const Json& primitives = document["meshes"][1]["primitives"];
    const auto a = primitives[0]["attributes"]["POSITION"].get<std::uint64_t>();
    const auto b = primitives[1]["attributes"]["POSITION"].get<std::uint64_t>();
    // Two new accessors take the place of the shared one, so each primitive can number its
    // vertices from 0.
    EXPECT_NE(a, positions);
    EXPECT_NE(a, b);
    EXPECT_EQ(floats_of(document, bin, a),
              (std::vector<float>{x_of(0), 0, 1, x_of(1), 0, 1, x_of(2), 0, 1}));
    EXPECT_EQ(floats_of(document, bin, b),
              (std::vector<float>{x_of(1999), 0, 1, x_of(1000), 0, 1, x_of(3), 0, 1}));
    // Recomputed over the kept vertices only.
    EXPECT_EQ(document["accessors"][b]["min"], Json::array({x_of(3), 0.0, 1.0}));
    // Vertex 1999 also held the old maximum, 31.234375, so it is the minimum that shows the new
    // computation: 3 / 64 = 0.046875 in place of the old 0.
    EXPECT_EQ(document["accessors"][b]["max"], Json::array({x_of(1999), 0.0, 1.0}));
}

TEST(Prepare, ShrinksKeepingTheAspectRatio) {
    auto avatar = minimal_avatar();
    // No texture or material names this image; it is shrunk all the same.
    avatar.add_image(png_image(4096, 3000, 1));
    const auto prepared = prepare(avatar.glb());
    ASSERT_TRUE(prepared) << prepared.error();
    const Json document = document_of(prepared->glb);
    const Bytes bin = bin_of(prepared->glb);
    const Json& view = document["bufferViews"][document["images"][0]["bufferView"].get<int>()];
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(stbi_info_from_memory(&bin[view["byteOffset"].get<std::size_t>()],
                                      view["byteLength"].get<int>(), &width, &height, &channels));
    EXPECT_EQ(width, 2048);
    // Both sides are halved: 4096 to 2048 and 3000 to 1500.
    EXPECT_EQ(height, 1500);
}

TEST(Prepare, CompactsInOrderOfFirstUse) {
    auto avatar = minimal_avatar();
    const std::uint64_t positions = avatar.add_positions(row_of_vertices(10));
    std::vector<float> uv;
    for (int i = 0; i < 10; ++i)
        uv.insert(uv.end(), {i / 10.0f, 1});
    const std::uint64_t texcoords = avatar.add_floats(uv, "VEC2");
    // Vertices 5, 2, 9 and 7 get the new numbers 0, 1, 2 and 3 as they first appear, so the list
    // becomes 0, 1, 2, 0, 2, 3. The other six vertices are left out.
    const std::uint32_t indices[] = {5, 2, 9, 5, 9, 7};
    const std::uint64_t index_accessor = avatar.add_indices(indices, u8);
    add_primitive(avatar, {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", texcoords}}},
                           {"indices", index_accessor}});
    const std::size_t old_accessors = avatar.accessors().size();

    const auto prepared = prepare(avatar.glb());
    ASSERT_TRUE(prepared) << prepared.error();
    const Json document = document_of(prepared->glb);
    const Bytes bin = bin_of(prepared->glb);
    const Json& primitive = document["meshes"][1]["primitives"][0];

    const auto new_positions = primitive["attributes"]["POSITION"].get<std::uint64_t>();
    const auto new_texcoords = primitive["attributes"]["TEXCOORD_0"].get<std::uint64_t>();
    const auto new_indices = primitive["indices"].get<std::uint64_t>();
    // One new accessor each for positions, texture coordinates and indices; the old ones are kept,
    // so accessor numbers used elsewhere stay valid.
    EXPECT_EQ(document["accessors"].size(), old_accessors + 3);
    EXPECT_EQ(document["accessors"][new_positions]["count"], 4);
    EXPECT_EQ(floats_of(document, bin, new_positions),
              (std::vector<float>{x_of(5), 0, 1, x_of(2), 0, 1, x_of(9), 0, 1, x_of(7), 0, 1}));
    EXPECT_EQ(floats_of(document, bin, new_texcoords),
              (std::vector<float>{0.5f, 1, 0.2f, 1, 0.9f, 1, 0.7f, 1}));
    // Without "min" and "max" before, none after.
    EXPECT_FALSE(document["accessors"][new_texcoords].contains("min"));
    EXPECT_EQ(document["accessors"][new_indices]["componentType"], u8);
    EXPECT_EQ(document["accessors"][new_indices]["count"], 6);
    EXPECT_EQ(bytes_of(document, bin, new_indices), (std::vector<std::uint8_t>{0, 1, 2, 0, 2, 3}));
    // The old accessors stay where they were; only their views moved in the new BIN data.
    for (std::size_t i = 0; i < old_accessors; ++i) {
        // Taking over the new view number leaves the other members to be compared, among them
        // count, type and bounds.
        Json expected = avatar.accessors()[i];
        expected["bufferView"] = document["accessors"][i]["bufferView"];
        EXPECT_EQ(document["accessors"][i], expected) << i;
    }
}

TEST(Prepare, LaysOutTheFileOnFourByteBoundaries) {
    auto avatar = minimal_avatar();
    const std::uint64_t positions = avatar.add_positions(row_of_vertices(7));
    // Three one-byte indices end 3 bytes into a group of four, so data placed after them needs
    // padding.
    const std::uint32_t indices[] = {6, 1, 4};
    add_primitive(avatar, {{"attributes", {{"POSITION", positions}}},
                           {"indices", avatar.add_indices(indices, u8)}});
    const auto prepared = prepare(avatar.glb());
    ASSERT_TRUE(prepared) << prepared.error();
    const Bytes& glb = prepared->glb;
    // Reads the JSON chunk length, little-endian, from offset 12; the three lower bytes cover
    // lengths below 16 MiB.
    const std::uint32_t json_length = glb[12] | glb[13] << 8 | glb[14] << 16;
    EXPECT_EQ(json_length % 4, 0u);
    // The JSON begins at byte 20, after 12 bytes of file header and 8 of chunk header. Its last
    // byte is the closing brace or a padding space.
    EXPECT_EQ(glb[20 + json_length - 1] == ' ' || glb[20 + json_length - 1] == '}', true);
    EXPECT_EQ(glb.size() % 4, 0u);
    for (const Json& view : document_of(glb)["bufferViews"]) {
        EXPECT_EQ(view["byteOffset"].get<std::uint64_t>() % 4, 0u);
    }
}

TEST(Prepare, AcceptsFourTimesTheVertexBudget) {
    auto avatar = minimal_avatar();
    // 1,200,000 vertices counted: four primitives over one set of 300,000, three used by each.
    const std::uint64_t positions = avatar.add_positions(row_of_vertices(300'000));
    for (std::uint32_t p = 0; p < 4; ++p) {
        const std::uint32_t indices[] = {p, p + 1, p + 2};
        add_primitive(avatar, {{"attributes", {{"POSITION", positions}}},
                               {"indices", avatar.add_indices(indices)}});
    }
    // Coordinates above 100 would fail, so keep them all at 0..3.
    for (std::size_t i = 3; i < 300'000; ++i) {
        float zero[3] = {0, 0, 0};
        const Json& view =
            avatar.document["bufferViews"][avatar.accessors()[positions]["bufferView"].get<int>()];
        // A VEC3 takes 12 bytes, so vertex i starts 12 * i bytes into the view. This changes the
        // builder's own BIN bytes and must happen before glb() copies them.
        std::memcpy(&avatar.bin[view["byteOffset"].get<std::size_t>() + 12 * i], zero, 12);
    }
    avatar.accessors()[positions]["max"] = {2, 0, 1};
    const Bytes file = avatar.glb();
    // The plain check refuses this upload, so the success of prepare() below comes from its wider
    // vertex limit and the compaction.
    ASSERT_FALSE(validate(file));
    const auto prepared = prepare(file);
    ASSERT_TRUE(prepared) << prepared.error();
    // One triangle for each of the four primitives and one from the mesh of minimal_avatar().
    EXPECT_EQ(prepared->metadata.triangle_count, 5u);
}

TEST(Prepare, RefusesAnImageSharingItsViewWithAnAccessor) {
    auto avatar = minimal_avatar();
    // A PNG that an unused accessor also reads: the contract allows it, preparation does not.
    const std::uint64_t image = avatar.add_image(png_image(4, 4));
    const std::uint64_t view = avatar.document["images"][image]["bufferView"].get<std::uint64_t>();
    avatar.add_accessor(view, u8, "SCALAR", 4);
    const Bytes file = avatar.glb();
    // Shows that the refusal below is a rule of prepare() and not of validate().
    ASSERT_TRUE(validate(file));
    EXPECT_EQ(message_of(prepare(file)), "Texture data needs a separate buffer view");
}

TEST(Prepare, RefusesTooManyAccessorsAfterCompaction) {
    auto avatar = minimal_avatar();
    const std::uint64_t positions = avatar.add_positions(row_of_vertices(4));
    for (int p = 0; p < 3; ++p) {
        // Each primitive leaves vertex 3 unused, so all three need compaction.
        const std::uint32_t indices[] = {0, 1, 2};
        add_primitive(avatar, {{"attributes", {{"POSITION", positions}}},
                               {"indices", avatar.add_indices(indices)}});
    }
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Four pairs match the four positions, as the attributes of one primitive need equal counts.
    avatar.document["meshes"][1]["primitives"][0]["attributes"]["TEXCOORD_0"] =
        avatar.add_floats(uv, "VEC2");
    // Filler accessors without data up to 4090 in all; compaction needs seven more.
    while (avatar.accessors().size() < 4090) {
        avatar.accessors().push_back({{"componentType", f32}, {"type", "SCALAR"}, {"count", 1}});
    }
    // Three primitives need new positions and indices, and the first also new texture coordinates:
    // 3 * 2 + 1 = 7, and 4090 + 7 = 4097.
    EXPECT_EQ(message_of(prepare(avatar.glb())), "Prepared avatar resource count budget exceeded");
}

}  // namespace
}  // namespace kovali::avatar_contract
