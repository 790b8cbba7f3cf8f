// The arrays of a mesh's vertex block start far enough apart that the driver never joins them
// into one binding, whatever the mesh's vertex count.
#include <gtest/gtest.h>

#include <vector>

#include "../src/vertex_block.hpp"

namespace engine::render {
namespace {

TEST(VertexBlockTest, ArraysStartAtLeastTheSpacingApartAndEmptyOnesTakeNoRoom) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> bytes;
        std::vector<std::uint64_t> offsets;
        std::uint64_t block;
    };
    const Case cases[] = {
        {"small arrays spaced", {288, 288, 192}, {0, 2048, 4096}, 4096 + 192},
        {"large arrays packed", {6732, 6732, 4488}, {0, 6732, 13464}, 13464 + 4488},
        {"mixed", {3000, 100, 100}, {0, 3000, 5048}, 5048 + 100},
        {"empty arrays skipped", {288, 0, 0, 96}, {0, 2048, 2048, 2048}, 2048 + 96},
        {"empty last array", {288, 0}, {0, 2048}, 288},
        {"nothing", {}, {}, 0},
    };
    for (const Case& c : cases) {
        const VertexBlock block = lay_out_vertex_block(c.bytes, 2048);
        EXPECT_EQ(block.offsets, c.offsets) << c.what;
        EXPECT_EQ(block.bytes, c.block) << c.what;
    }
}

}  // namespace
}  // namespace engine::render
