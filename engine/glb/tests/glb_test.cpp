/*
 * Builds small GLB files in memory, sound or with one thing wrong, and checks the text or the
 * exact error that json_chunk gives. A Layout describes the file, glb() turns it into bytes, and
 * the table of cases runs each through one parameterised test. Inputs too short for glb() to build
 * are made by hand in the last test.
 */
#include <engine/glb/glb.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Low byte first, the order the reader expects.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A GLB of `json` and, when `bin` is not negative, a BIN chunk of that many bytes; the deltas
// shift the declared lengths away from the true ones.
struct Layout {
    // 27 bytes, so the default file is 12 + 8 + 27 = 47 bytes long.
    std::string json = R"({"asset":{"version":"2.0"}})";
    int bin = -1;
    std::uint32_t version = 2;
    std::uint32_t json_type = 0x4E4F534A;
    std::uint32_t bin_type = 0x004E4942;
    std::int64_t declared_delta = 0;
    std::int64_t json_length_delta = 0;
    std::size_t stray = 0;  // bytes after the chunks, inside the declared length
};

// The body is built first because the header holds the total length. Only the declared numbers
// take the deltas; the bytes written stay the same.
std::vector<std::uint8_t> glb(const Layout& layout) {
    std::vector<std::uint8_t> body;
    put_u32(body, static_cast<std::uint32_t>(layout.json.size() + layout.json_length_delta));
    put_u32(body, layout.json_type);
    body.insert(body.end(), layout.json.begin(), layout.json.end());
    if (layout.bin >= 0) {
        put_u32(body, static_cast<std::uint32_t>(layout.bin));
        put_u32(body, layout.bin_type);
        body.insert(body.end(), static_cast<std::size_t>(layout.bin), 0);
    }
    body.insert(body.end(), layout.stray, 0);
    std::vector<std::uint8_t> out{'g', 'l', 'T', 'F'};
    put_u32(out, layout.version);
    put_u32(out, static_cast<std::uint32_t>(12 + body.size() + layout.declared_delta));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Case {
    const char* name;
    Layout layout;
    const char* error;  // empty: the JSON text comes back
};

class GlbContainer : public testing::TestWithParam<Case> {};

TEST_P(GlbContainer, GivesTheJsonChunkOrSaysWhatDoesNotFit) {
    const Case& row = GetParam();
    // Must outlive chunk, which views these bytes.
    const std::vector<std::uint8_t> bytes = glb(row.layout);
    const auto chunk = engine::glb::json_chunk(bytes);
    if (std::string(row.error).empty()) {
        ASSERT_TRUE(chunk) << chunk.error();
        EXPECT_EQ(*chunk, row.layout.json);
    } else {
        ASSERT_FALSE(chunk);
        EXPECT_EQ(chunk.error(), row.error);
    }
}

// With the 47-byte default file, json_length_delta 4 puts the JSON end at 51, past 47. An 8-byte
// BIN makes 63 bytes, so a declared 62 cuts it short. Three stray bytes declare 50, too few for
// the chunk header that would end at 55. An empty BIN ends at exactly 55 and passes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GlbContainer,
    testing::Values(
        Case{"JsonOnly", {}, ""}, Case{"JsonAndBin", {.bin = 8}, ""},
        Case{"EmptyBin", {.bin = 0}, ""},
        Case{"Version1", {.version = 1}, "GLB version 1 is not 2"},
        Case{"DeclaresMoreThanThereIs",
             {.declared_delta = 1},
             "GLB header declares more bytes than the file has"},
        Case{"BinFirst", {.json_type = 0x004E4942}, "the first GLB chunk is not the JSON chunk"},
        Case{"EmptyJson", {.json = ""}, "the GLB JSON chunk is empty"},
        Case{"JsonPastTheDeclaredLength",
             {.json_length_delta = 4},
             "the GLB JSON chunk reaches past the end of the file"},
        Case{"BinPastTheDeclaredLength",
             {.bin = 8, .declared_delta = -1},
             "what follows the GLB JSON chunk is no whole BIN chunk"},
        Case{"NotBinAfterJson",
             {.bin = 8, .bin_type = 0x12345678},
             "what follows the GLB JSON chunk is no whole BIN chunk"},
        Case{"StrayBytesAfterJson",
             {.stray = 3},
             "what follows the GLB JSON chunk is no whole BIN chunk"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(GlbContainer, ShortOrForeignBytesAreNoGlb) {
    const std::vector<std::uint8_t> text{'{', '}'};
    EXPECT_FALSE(engine::glb::is_glb(text));
    EXPECT_EQ(engine::glb::json_chunk(text).error(), "not a binary glTF (GLB) file");
    // Four bytes satisfy is_glb, but json_chunk wants the whole 12-byte header and gives the same
    // error as for foreign bytes.
    const std::vector<std::uint8_t> magic_only{'g', 'l', 'T', 'F'};
    EXPECT_TRUE(engine::glb::is_glb(magic_only));
    EXPECT_EQ(engine::glb::json_chunk(magic_only).error(), "not a binary glTF (GLB) file");
    Layout header_only;
    std::vector<std::uint8_t> bytes = glb(header_only);
    // Cuts the file to its header and sets the declared length to 12 to match. Left at 47, it
    // would fail earlier, as declaring more bytes than there are.
    bytes.resize(12);
    bytes[8] = 12;
    bytes[9] = bytes[10] = bytes[11] = 0;
    EXPECT_EQ(engine::glb::json_chunk(bytes).error(), "GLB file has no JSON chunk");
}

}  // namespace
