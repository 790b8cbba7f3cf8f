/*
 * Turns box-like clusters of leaf triangles into dented, shaded ellipsoids and keeps the rest of
 * the mesh. roundify checks the input, picks the leaves, lets clusters_of join them by welded
 * corners, and measures each cluster with a Box. Clusters that pass qualifies get a Lump, and
 * emit_triangle subdivides their triangles and sends each new vertex through emit_vertex, which
 * appends to the shared Rounded. Surviving triangles are appended last. The result depends on the
 * input alone, not on hash order.
 */
#include "kovali/city/roundify.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "kovali/city/leaf_noise.hpp"
#include "kovali/city/noise.hpp"

namespace kovali::foliage {

namespace {

// All three limits are inclusive, and qualifies applies them together; the extents are in the
// units of the positions.
constexpr std::size_t min_cluster_triangles = 8;
constexpr float min_extent = 0.15f;
constexpr float min_extent_ratio = 0.25f;
// The lump's centre sits this far up its box, so the ellipsoid is flatter below than above.
constexpr float centre_height = 0.36f;
constexpr float top_height = 0.64f;
// Vertices per subdivided triangle, and where each row of them starts.
constexpr std::uint32_t lump_vertices = 15;
// Rows hold 5, 4, 3, 2 and 1 vertices, so each start is the sum of the rows before it: 5, 5 + 4 =
// 9, 9 + 3 = 12, 12 + 2 = 14. Both constants are tied to the four-way split in emit_triangle and
// must change with it.
constexpr std::array<std::uint32_t, 5> row_start{0, 5, 9, 12, 14};

// Millimetres, rounded half away from zero and saturated to 32 bits (NaN gives 0).
std::int32_t millimetres(float metres) {
    const float scaled = std::round(metres * 1000.0f);
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (scaled >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(scaled);
}

struct WeldKey {
    std::int32_t x, y, z;
    bool operator==(const WeldKey&) const = default;
};

struct WeldKeyHash {
    std::size_t operator()(const WeldKey& key) const {
        std::uint64_t h = static_cast<std::uint32_t>(key.x);
        // Multiplying between the axes makes their order count, so (1, 2, 3) and (3, 2, 1) do not
        // simply cancel to the same hash. The final shift mixes high bits into the low ones.
        h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.y);
        h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.z);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Union-find lookup: a root is its own parent. Each step points x at its grandparent, which
// shortens the path for later calls, so the vector is modified even by a lookup.
std::uint32_t find(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// Must pass before anything reads through an index. Empty arrays pass; roundify then stops because
// there are no leaves.
bool well_formed(std::span<const Vec3> positions, std::span<const Vec3> normals,
                 std::span<const Vec2> uvs, std::span<const std::uint32_t> indices) {
    const std::size_t v = positions.size();
    if (normals.size() != v || uvs.size() != v || indices.size() % 3 != 0) {
        return false;
    }
    return std::ranges::all_of(indices, [v](std::uint32_t i) { return i < v; });
}

// Leaf triangles grouped by shared (welded) vertex positions; each cluster ascending, clusters
// in the order of their first triangle.
std::vector<std::vector<std::uint32_t>> clusters_of(std::span<const Vec3> positions,
                                                    std::span<const std::uint32_t> indices,
                                                    std::span<const std::uint32_t> leaves) {
    std::unordered_map<WeldKey, std::uint32_t, WeldKeyHash> nodes;
    std::vector<std::uint32_t> parent;
    std::vector<std::uint32_t> recorded;
    recorded.reserve(leaves.size());
    const auto node_of = [&](std::uint32_t vertex) {
        const Vec3& p = positions[vertex];
        const WeldKey key{millimetres(p[0]), millimetres(p[1]), millimetres(p[2])};
        // Node numbers are dense: a new key takes the current size of parent, and the push that
        // follows makes the node its own root at exactly that position.
        const auto [it, added] = nodes.try_emplace(key, static_cast<std::uint32_t>(parent.size()));
        if (added) {
            parent.push_back(it->second);
        }
        return it->second;
    };
    for (const std::uint32_t t : leaves) {
        const std::uint32_t a = node_of(indices[3 * t]);
        const std::uint32_t b = node_of(indices[3 * t + 1]);
        const std::uint32_t c = node_of(indices[3 * t + 2]);
        // ra stays a root through both unions. If b or c already belongs to it, the assignment
        // just writes ra to itself.
        const std::uint32_t ra = find(parent, a);
        parent[find(parent, b)] = ra;
        parent[find(parent, c)] = ra;
        // The node is recorded rather than its root, since a later triangle may hang this root
        // under another. Roots are final only after the loop.
        recorded.push_back(a);
    }
    // Walking the leaves in ascending order lists each cluster ascending and orders the
    // clusters by their first triangle, whatever the hash order.
    std::unordered_map<std::uint32_t, std::size_t> cluster_of_root;
    std::vector<std::vector<std::uint32_t>> clusters;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const std::uint32_t root = find(parent, recorded[i]);
        const auto [it, added] = cluster_of_root.try_emplace(root, clusters.size());
        if (added) {
            clusters.emplace_back();
        }
        clusters[it->second].push_back(leaves[i]);
    }
    return clusters;
}

// Starts inverted, so the first ordinary coordinate sets both ends. An axis that receives only NaN
// keeps an extent of minus infinity, which qualifies rejects.
struct Box {
    Vec3 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()};
    Vec3 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity()};

    // NaN coordinates fail both comparisons and are ignored.
    void add(const Vec3& p) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (p[axis] < min[axis]) {
                min[axis] = p[axis];
            }
            if (p[axis] > max[axis]) {
                max[axis] = p[axis];
            }
        }
    }
};

// The ellipsoid a qualifying cluster becomes, with its seeds and tint.
struct Lump {
    float cx, cy, cz;
    float rx, rz, ey, min_y;
    float rxn, rzn, lift;
    std::uint32_t seed, fine_seed;
    float red_gain, blue_gain;
};

// Expects a box that passed qualifies: emit_vertex divides by rx, rz and ey without a check, and
// min_extent is what keeps them above zero.
Lump lump_of(const Box& box) {
    Lump lump{};
    const float ex = box.max[0] - box.min[0];
    const float ey = box.max[1] - box.min[1];
    const float ez = box.max[2] - box.min[2];
    lump.cx = (box.min[0] + box.max[0]) * 0.5f;
    lump.cy = ey * centre_height + box.min[1];
    lump.cz = (box.min[2] + box.max[2]) * 0.5f;
    lump.rx = ex * 0.5f;
    lump.rz = ez * 0.5f;
    lump.ey = ey;
    lump.min_y = box.min[1];
    lump.rxn = std::max(lump.rx, 0.05f);
    lump.rzn = std::max(lump.rz, 0.05f);
    lump.lift = 0.3f / std::max(ey, 0.1f);
    // The seed depends only on the box, so the same cluster always gets the same lump.
    lump.seed = std::bit_cast<std::uint32_t>(lump.cz * 29.3f + (lump.cx * 13.1f + lump.cy * 7.7f));
    // A second seed gives the fine noise a pattern of its own instead of a scaled copy of the
    // coarse one.
    lump.fine_seed = lump.seed ^ 0x5BD1U;
    // Red and blue move in opposite directions around a neutral 0.5: a lattice value of 1 gives
    // hue 0.5, red gain 1.05 and blue gain 0.93.
    const float hue = surface_detail::lattice_value(lump.seed, 3, 5, 11) - 0.5f;
    lump.red_gain = 1.0f + 0.1f * hue;
    lump.blue_gain = 1.0f - 0.14f * hue;
    return lump;
}

// A box of 2 x 1 x 0.4 clears the absolute limit but fails the ratio, as 0.4 is below 0.25 * 2 =
// 0.5.
bool qualifies(const Box& box, std::size_t triangles) {
    const float ex = box.max[0] - box.min[0];
    const float ey = box.max[1] - box.min[1];
    const float ez = box.max[2] - box.min[2];
    const float smallest = std::min({ex, ey, ez});
    const float largest = std::max({ex, ey, ez});
    return triangles >= min_cluster_triangles && smallest >= min_extent &&
           smallest >= min_extent_ratio * largest;
}

// One vertex of a subdivided leaf triangle, projected onto the dented ellipsoid.
void emit_vertex(const Lump& lump, const Vec3& p, const Vec2& uv, Rounded& out) {
    // The two half-heights add up to the full height of the box. Dividing by the one on the
    // point's side maps the ellipsoid to a unit sphere, and only the direction from the centre is
    // kept. Points at the same place thus land together, so neighbouring triangles meet although
    // they share no output vertices.
    const float below = centre_height * lump.ey;
    const float above = top_height * lump.ey;
    const float ry_p = p[1] < lump.cy ? below : above;
    const Vec3 d{(p[0] - lump.cx) / lump.rx, (p[1] - lump.cy) / ry_p, (p[2] - lump.cz) / lump.rz};
    // The comparison below is false both for a point at the centre and for a NaN length, so either
    // one goes to the top of the lump instead of spreading NaN.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const Vec3 n = length > 0.0001f ? Vec3{d[0] / length, d[1] / length, d[2] / length}
                                    : Vec3{0.0f, 1.0f, 0.0f};
    const float coarse =
        noise({2.1f * n[0] + 9.0f, 2.1f * n[1] + 9.0f, 2.1f * n[2] + 9.0f}, lump.seed);
    const float fine =
        noise({5.3f * n[0] + 3.0f, 5.3f * n[1] + 3.0f, 5.3f * n[2] + 3.0f}, lump.fine_seed);
    // With noise between 0 and 1 the radius factor runs from 0.8 to 0.8 + 0.16 + 0.06 = 1.02, so a
    // vertex can lie slightly outside the ellipsoid.
    const float q = 0.8f + 0.16f * coarse + 0.06f * fine;
    const float ry_n = n[1] < 0.0f ? below : above;
    const Vec3 position{lump.cx + n[0] * lump.rx * q, lump.cy + n[1] * ry_n * q,
                        lump.cz + n[2] * lump.rz * q};
    // The ellipsoid's gradient, tilted upwards so the lumps read lit from above.
    const Vec3 g{n[0] / lump.rxn, n[1] / std::max(ry_n, 0.05f) + lump.lift, n[2] / lump.rzn};
    const float g_length = std::max(std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 0.000001f);
    // The clamp is needed because a factor above 1 can push the vertex past the top or bottom of
    // the box.
    const float height = std::clamp((position[1] - lump.min_y) / lump.ey, 0.0f, 1.0f);
    // Dents and low parts are darker. With coarse at 0.5 the first factor is 1, so shade runs from
    // 0.66 at the bottom to 1.16 at the top; colours may exceed 1.
    const float shade = (0.82f + 0.36f * coarse) * (0.66f + 0.5f * height);
    // All four arrays grow by one together; emit_triangle takes its index base from positions
    // alone.
    out.positions.push_back(position);
    out.normals.push_back({g[0] / g_length, g[1] / g_length, g[2] / g_length});
    out.uvs.push_back(uv);
    out.colors.push_back({shade * lump.red_gain, shade, shade * lump.blue_gain, 1.0f});
}

// The triangle split into 15 vertices and 16 triangles of the same winding.
void emit_triangle(const Lump& lump, const Vec3& a, const Vec3& b, const Vec3& c, const Vec2& ta,
                   const Vec2& tb, const Vec2& tc, Rounded& out) {
    // Read before the first vertex is added, because the indices below count from it.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    for (std::uint32_t j = 0; j <= 4; ++j) {
        for (std::uint32_t k = 0; k + j <= 4; ++k) {
            const float w1 = static_cast<float>(j) * 0.25f;
            const float w2 = static_cast<float>(k) * 0.25f;
            // Quarters are exact in binary, so the weights add up to exactly 1. Index 0 is a,
            // index 4 (j = 0, k = 4) is c and index 14 (j = 4) is b.
            const float w0 = (1.0f - static_cast<float>(j) * 0.25f) - static_cast<float>(k) * 0.25f;
            const Vec3 p{w0 * a[0] + w1 * b[0] + w2 * c[0], w0 * a[1] + w1 * b[1] + w2 * c[1],
                         w0 * a[2] + w1 * b[2] + w2 * c[2]};
            const Vec2 uv{w0 * ta[0] + w1 * tb[0] + w2 * tc[0],
                          w0 * ta[1] + w1 * tb[1] + w2 * tc[1]};
            emit_vertex(lump, p, uv, out);
        }
    }
    const auto v = [base](std::uint32_t g, std::uint32_t l) { return base + row_start[g] + l; };
    for (std::uint32_t g = 0; g < 4; ++g) {
        for (std::uint32_t l = 0; l + g < 4; ++l) {
            out.indices.insert(out.indices.end(), {v(g, l), v(g + 1, l), v(g, l + 1)});
            // Every cell has a triangle pointing like the source, and all but the last in a row
            // also have the inverted one between: 10 + 6 = 16. For g = 0, l = 0 they are (0, 5, 1)
            // and (5, 6, 1), both wound like a, b, c.
            if (l + 1 < 4 - g) {
                out.indices.insert(out.indices.end(), {v(g + 1, l), v(g + 1, l + 1), v(g, l + 1)});
            }
        }
    }
}

}  // namespace

// Returns nullopt when the input is malformed or nothing qualifies, so a caller can keep its own
// mesh. is_leaf is asked once per triangle, in ascending order, which clusters_of relies on for
// its own ordering.
std::optional<Rounded> roundify(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                std::span<const Vec2> uvs, std::span<const std::uint32_t> indices,
                                const LeafTest& is_leaf) {
    if (!well_formed(positions, normals, uvs, indices)) {
        return std::nullopt;
    }
    const std::size_t triangles = indices.size() / 3;
    std::vector<std::uint32_t> leaves;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (is_leaf(t)) {
            leaves.push_back(static_cast<std::uint32_t>(t));
        }
    }
    if (leaves.empty()) {
        return std::nullopt;
    }
    const auto clusters = clusters_of(positions, indices, leaves);

    // Holds pointers into clusters, which is const and outlives this list.
    std::vector<std::pair<const std::vector<std::uint32_t>*, Lump>> lumps;
    std::size_t lump_triangles = 0;
    for (const auto& cluster : clusters) {
        Box box;
        for (const std::uint32_t t : cluster) {
            for (std::size_t corner = 0; corner < 3; ++corner) {
                box.add(positions[indices[3 * t + corner]]);
            }
        }
        if (qualifies(box, cluster.size())) {
            lumps.emplace_back(&cluster, lump_of(box));
            lump_triangles += cluster.size();
        }
    }
    if (lumps.empty()) {
        return std::nullopt;
    }

    Rounded out;
    out.lumps = lumps.size();
    const std::size_t vertices = positions.size() + lump_vertices * lump_triangles;
    out.positions.reserve(vertices);
    out.normals.reserve(vertices);
    out.uvs.reserve(vertices);
    out.colors.reserve(vertices);
    // Input vertices keep their positions in the arrays, so surviving triangles need no
    // renumbering. Those used only by removed triangles remain, unreferenced.
    out.positions.assign(positions.begin(), positions.end());
    out.normals.assign(normals.begin(), normals.end());
    out.uvs.assign(uvs.begin(), uvs.end());
    out.colors.assign(positions.size(), Vec4{1.0f, 1.0f, 1.0f, 1.0f});
    // 16 triangles of 3 indices make 48 per replaced triangle. Counting the whole input as well is
    // an upper bound, since the removed triangles are not copied.
    out.indices.reserve(48 * lump_triangles + indices.size());
    std::vector<bool> removed(triangles, false);
    for (const auto& [cluster, lump] : lumps) {
        for (const std::uint32_t t : *cluster) {
            removed[t] = true;
            const std::uint32_t ia = indices[3 * t];
            const std::uint32_t ib = indices[3 * t + 1];
            const std::uint32_t ic = indices[3 * t + 2];
            emit_triangle(lump, positions[ia], positions[ib], positions[ic], uvs[ia], uvs[ib],
                          uvs[ic], out);
        }
    }
    for (std::size_t t = 0; t < triangles; ++t) {
        if (!removed[t]) {
            out.indices.insert(out.indices.end(), indices.begin() + 3 * t,
                               indices.begin() + 3 * t + 3);
        }
    }
    return out;
}

}  // namespace kovali::foliage
