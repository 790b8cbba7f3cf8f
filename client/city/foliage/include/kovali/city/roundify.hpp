#pragma once
// Turns every large enough connected cluster of leaf triangles of a mesh into a soft, noisy
// lump: each of its triangles is split into 16 and projected onto a dented ellipsoid that fills
// the cluster's bounding box, with smooth normals and shading colours. The rest of the mesh is
// kept as it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kovali::foliage {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

struct Rounded {
    // The input vertices unchanged, then the lump vertices; the four lists are equally long.
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    // Linear RGBA: white for every input vertex, shading for the lump vertices.
    std::vector<Vec4> colors;
    // The lump triangles, then every input triangle that was not replaced, in input order.
    std::vector<std::uint32_t> indices;
    std::size_t lumps = 0;
};

// Tells whether triangle t (0-based, in index-list order) is a leaf.
using LeafTest = std::function<bool(std::size_t)>;

// Nothing when the mesh is to be left alone: malformed input (unequal vertex array lengths, an
// index count that is not a multiple of 3, an index out of range), no leaf triangle, or no
// cluster of at least 8 triangles whose box is neither small nor thin. Deterministic: the same
// input gives the same output.
std::optional<Rounded> roundify(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                std::span<const Vec2> uvs, std::span<const std::uint32_t> indices,
                                const LeafTest& is_leaf);

}  // namespace kovali::foliage
