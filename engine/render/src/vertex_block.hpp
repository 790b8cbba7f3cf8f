#pragma once
// Where each attribute array of a mesh's vertex block starts. The driver joins arrays of one
// buffer whose starts lie within its largest relative attribute offset of each other into one
// binding, and compiles the vertex fetch of a draw anew for each set of distances it meets: a
// small mesh would get code of its own for its vertex count (a first draw of about 0.3 s on the
// software rasteriser, in the frame that first shows it). Arrays spaced at least `spacing` bytes
// apart are never joined, so meshes with the same attributes share the compiled fetch.

#include <cstdint>
#include <span>
#include <vector>

namespace engine::render {

struct VertexBlock {
    // One per array, in the order given; an empty array takes no room.
    std::vector<std::uint64_t> offsets;
    std::uint64_t bytes = 0;
};

VertexBlock lay_out_vertex_block(std::span<const std::uint64_t> array_bytes, std::uint64_t spacing);

}  // namespace engine::render
