/*
 * Places arrays one after another in a block, their starts at least the spacing apart, and sums
 * the bytes needed.
 */
#include "vertex_block.hpp"

#include <algorithm>

namespace engine::render {

VertexBlock lay_out_vertex_block(std::span<const std::uint64_t> array_bytes,
                                 std::uint64_t spacing) {
    VertexBlock block;
    block.offsets.reserve(array_bytes.size());
    std::uint64_t end_of_last = 0;
    for (const std::uint64_t bytes : array_bytes) {
        block.offsets.push_back(block.bytes);
        if (bytes == 0) {
            continue;
        }
        end_of_last = block.bytes + bytes;
        // Sizes 12, 0 and 40 at spacing 32 give offsets 0, 32 and 32 and a total of 72.
        block.bytes += std::max(bytes, spacing);
    }
    // The last array needs no room after it.
    block.bytes = end_of_last;
    return block;
}

}  // namespace engine::render
