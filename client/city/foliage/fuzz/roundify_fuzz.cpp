// The leaf reshaping reads streamed city meshes: any positions, normals, texture coordinates and
// indices must give a result or nothing without a fault, and a result must hold together.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kovali/city/palette_leaf.hpp"
#include "kovali/city/roundify.hpp"
#include "kovali/fuzz/input_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kovali::foliage::Vec2;
    using kovali::foliage::Vec3;
    if (size < 4) {
        return 0;
    }
    // The first three bytes size the lists, the fourth picks the leaf test; the rest fills the
    // lists (indices modulo a little more than the vertex count, so that some are out of range).
    const std::size_t vertices = data[0] % 64;
    const std::size_t normals = data[1] % 4 == 0 ? vertices + 1 : vertices;
    const std::size_t uv_count = data[2] % 4 == 0 ? 0 : vertices;
    const bool palette = (data[3] & 1) != 0;
    kovali::fuzz::InputReader in(data, size, 4);
    const std::vector<Vec3> p = in.points<Vec3, 3>(vertices);
    const std::vector<Vec3> n = in.points<Vec3, 3>(normals);
    const std::vector<Vec2> uv = in.points<Vec2, 2>(uv_count);
    const std::vector<std::uint32_t> indices = in.rest_modulo(70);
    const auto leaf = [&](std::size_t t) {
        return !palette || kovali::foliage::palette_leaf(uv[indices[3 * t]], uv[indices[3 * t + 1]],
                                                         uv[indices[3 * t + 2]]);
    };
    const auto out = kovali::foliage::roundify(p, n, uv, indices, leaf);
    if (out) {
        const std::size_t count = out->positions.size();
        if (out->normals.size() != count || out->uvs.size() != count ||
            out->colors.size() != count || out->indices.size() % 3 != 0 || out->lumps == 0) {
            std::abort();
        }
        for (const std::uint32_t i : out->indices) {
            if (i >= count) {
                std::abort();
            }
        }
    }
    return 0;
}
