// The palette-mesh analysis: fountains from pool-water triangles (with the water they gather),
// and neon fixtures as connected groups of 1.2 m cells holding neon triangles.

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "kovali/city/patterns.hpp"

namespace kovali::city_glow {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kMax = std::numeric_limits<float>::max();

struct Triangle {
    std::array<std::uint32_t, 3> v;
    PalRegion region;
};

// The anchor is the centre (x, z) of the founding triangle and stays put, while the box grows and
// moves middle() with it. The box starts inverted, so the first widen sets both corners.
struct Fountain {
    Vec2 anchor;
    Vec3 min{kMax, kMax, kMax};
    Vec3 max{-kMax, -kMax, -kMax};

    Vec2 middle() const { return {(min[0] + max[0]) / 2.0f, (min[2] + max[2]) / 2.0f}; }
};

struct Cell {
    std::int32_t x, y, z;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The unordered maps are only looked up, never iterated, so this hash does not affect the order of
// the results.
struct CellHash {
    std::size_t operator()(const Cell& c) const {
        std::uint64_t h = static_cast<std::uint32_t>(c.x);
        h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(c.y);
        h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(c.z);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Floor rather than truncation keeps cells equally wide across zero: -0.1 falls in cell -1, not 0.
// The sum inside a centroid can overflow to infinity even for finite corners, and converting that
// would be undefined, hence the saturation.
std::int32_t cell_of(float v) {
    const float f = std::floor(v / 1.2f);
    if (f >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (f <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(f);
}

// Groups of cell nodes. find shortens the path as it climbs, and the root of a group is its
// smallest node number.
class UnionFind {
  public:
    std::uint32_t add() {
        parent_.push_back(static_cast<std::uint32_t>(parent_.size()));
        return parent_.back();
    }
    std::uint32_t find(std::uint32_t i) {
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    void join(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) {
            // Linking the larger root under the smaller makes parent links point only to lower
            // numbers, so no cycle can form and find ends.
            parent_[std::max(a, b)] = std::min(a, b);
        }
    }

  private:
    std::vector<std::uint32_t> parent_;
};

float horizontal(float dx, float dz) {
    return std::sqrt(dx * dx + dz * dz);
}

void widen(Vec3& lo, Vec3& hi, const Vec3& p) {
    for (std::size_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
    }
}

// The normal is used at the length given, so the distance moved is `by` times that length.
Vec3 lifted(const Vec3& p, const Vec3& n, float by) {
    return {p[0] + n[0] * by, p[1] + n[1] * by, p[2] + n[2] * by};
}

struct Mesh {
    std::span<const Vec3> positions;
    std::span<const Vec3> normals;
    std::span<const Vec2> uvs;

    Vec3 centre_of(const Triangle& t) const {
        return centroid(positions[t.v[0]], positions[t.v[1]], positions[t.v[2]]);
    }
};

// Appends one triangle with texture coordinates wrapped around the fountain's vertical axis: u
// from the angle, v from the distance to the axis or, for falling water, from the height. The
// fountain's box must be final, since its middle is that axis.
void add_water(Soup& water, const Mesh& mesh, const Triangle& t, const Fountain& f, bool falling) {
    const Vec2 c = f.middle();
    const Vec3 mid = mesh.centre_of(t);
    const float w0 = std::atan2(mid[2] - c[1], mid[0] - c[0]);
    for (std::uint32_t i : t.v) {
        const Vec3& p = mesh.positions[i];
        const Vec3& n = mesh.normals[i];
        const float d = horizontal(p[0] - c[0], p[2] - c[1]);
        float w = w0;
        if (d > 0.0001f) {
            // Brings each corner's angle within half a turn of the triangle centre's angle, so u
            // does not jump where atan2 wraps. With the centre at 179 degrees and a corner at
            // -179, turn becomes 182 and w is 181. A corner on the axis has no direction and keeps
            // w0.
            float turn = std::fmod(std::atan2(p[2] - c[1], p[0] - c[0]) - w0 + kPi, kTwoPi);
            if (turn < 0.0f) {
                turn += kTwoPi;
            }
            w = turn - kPi + w0;
        }
        water.positions.push_back(lifted(p, n, 0.005f));
        water.normals.push_back(n);
        if (falling) {
            // One turn around the fountain spans 5.3 units of u here and 8 for flat water. A
            // corner 2 m above the fountain's lowest point gets v = -0.4.
            water.uvs.push_back({w / kTwoPi * 5.3f, (p[1] - f.min[1]) * -0.2f});
        } else {
            water.uvs.push_back({w / kTwoPi * 8.0f, d * 0.8f});
        }
    }
}

bool before(const Vec3& a, const Vec3& b) {
    for (std::size_t i = 0; i < 3; ++i) {
        // A total order over floats, unlike `<`: -0 sorts before +0 instead of tying with it.
        const std::strong_ordering o = std::strong_order(a[i], b[i]);
        if (o != 0) {
            return o < 0;
        }
    }
    return false;
}

}  // namespace

// Sorts the triangles by palette region first, then builds fountains, water and neon groups in
// turn. The order matters: joining water is tested against fountain boxes that pool triangles must
// already have completed, and neon roots are read after all joins.
PalAnalysis analyze_pal(std::span<const Vec3> positions, std::span<const Vec3> normals,
                        std::span<const Vec2> uvs, std::span<const std::uint32_t> indices) {
    const Mesh mesh{positions, normals, uvs};
    // The shortest list sets the limit, so one index check covers positions, normals and texture
    // coordinates. One or two leftover indices at the end form no triangle and are ignored.
    const std::size_t usable = std::min({positions.size(), normals.size(), uvs.size()});
    std::vector<Triangle> pools;
    std::vector<Triangle> joining;
    std::vector<Triangle> neon;
    for (std::size_t t = 0; t + 3 <= indices.size(); t += 3) {
        const std::array<std::uint32_t, 3> v{indices[t], indices[t + 1], indices[t + 2]};
        const bool in_range =
            std::all_of(v.begin(), v.end(), [&](std::uint32_t i) { return i < usable; });
        if (!in_range) {
            continue;
        }
        const bool finite = std::all_of(v.begin(), v.end(), [&](std::uint32_t i) {
            const Vec3& p = positions[i];
            return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        });
        if (!finite) {
            continue;
        }
        const std::optional<PalRegion> region = pal_region({uvs[v[0]], uvs[v[1]], uvs[v[2]]});
        if (!region) {
            continue;
        }
        switch (*region) {
            case PalRegion::PoolWater:
                pools.push_back({v, *region});
                break;
            case PalRegion::FallingWater:
            case PalRegion::JoinedWater:
                joining.push_back({v, *region});
                break;
            case PalRegion::NeonSwatch:
            case PalRegion::PlainNeonSwatch:
                neon.push_back({v, *region});
                break;
            case PalRegion::IgnoredSwatch:
                break;
        }
    }

    // Fountains, founded and widened by pool triangles only.
    std::vector<Fountain> fountains;
    std::vector<std::size_t> pool_fountain;
    pool_fountain.reserve(pools.size());
    for (const Triangle& t : pools) {
        const Vec3 mid = mesh.centre_of(t);
        std::size_t f = 0;
        // Takes the first fountain whose anchor is within 4.5 m, so the result depends on triangle
        // order. Pool centres at x = 0, 4 and 8 on a line give two fountains: 4 joins the one at
        // 0, while 8 is too far from that anchor. The negated test also makes a distance that is
        // not a number count as no match.
        while (f < fountains.size() && !(horizontal(mid[0] - fountains[f].anchor[0],
                                                    mid[2] - fountains[f].anchor[1]) <= 4.5f)) {
            ++f;
        }
        if (f == fountains.size()) {
            fountains.push_back({{mid[0], mid[2]}});
        }
        for (std::uint32_t i : t.v) {
            widen(fountains[f].min, fountains[f].max, positions[i]);
        }
        pool_fountain.push_back(f);
    }

    Soup water;
    // A separate pass, because each later pool triangle may still have moved the middle that the
    // texture coordinates turn around.
    for (std::size_t i = 0; i < pools.size(); ++i) {
        add_water(water, mesh, pools[i], fountains[pool_fountain[i]], false);
    }
    for (const Triangle& t : joining) {
        const Vec3 mid = mesh.centre_of(t);
        for (const Fountain& f : fountains) {
            const Vec2 c = f.middle();
            const float extent = std::max(f.max[0] - f.min[0], f.max[2] - f.min[2]);
            // Half the longer horizontal side less 0.2 m: a box of 6 by 4 m reaches 2.8 m from its
            // middle.
            const float reach = std::max(extent / 2.0f - 0.2f, 0.0f);
            if (!(horizontal(mid[0] - c[0], mid[2] - c[1]) <= reach) ||
                !(mid[1] >= f.min[1] - 0.05f && mid[1] <= f.max[1] + 0.15f)) {
                continue;
            }
            const float normal_y =
                (normals[t.v[0]][1] + normals[t.v[1]][1] + normals[t.v[2]][1]) / 3.0f;
            // Falling-water triangles that face mostly up or down are mapped as flat water, and
            // JoinedWater always is.
            const bool falling = t.region == PalRegion::FallingWater && std::fabs(normal_y) < 0.7f;
            add_water(water, mesh, t, f, falling);
            // The first fountain that accepts the triangle keeps it, so it is added once; one that
            // no fountain accepts is dropped.
            break;
        }
    }

    // Neon cells and their connected groups.
    std::unordered_map<Cell, std::uint32_t, CellHash> nodes;
    // Node numbers index this list and the union-find alike, so the two must grow together.
    std::vector<Cell> cells;
    std::vector<std::uint32_t> triangle_node;
    triangle_node.reserve(neon.size());
    UnionFind groups;
    for (const Triangle& t : neon) {
        const Vec3 mid = mesh.centre_of(t);
        const Cell cell{cell_of(mid[0]), cell_of(mid[1]), cell_of(mid[2])};
        // The 0 is a placeholder, replaced by the new node number when the cell is fresh.
        const auto [it, fresh] = nodes.try_emplace(cell, 0);
        if (fresh) {
            it->second = groups.add();
            cells.push_back(cell);
        }
        triangle_node.push_back(it->second);
    }
    for (std::uint32_t node = 0; node < cells.size(); ++node) {
        const Cell& c = cells[node];
        // Joins each cell to its occupied neighbours among the 26 around it, diagonals included.
        // Only triangle centres decide the cell, so a chain of neighbouring cells becomes one
        // fixture however long it is, while an empty cell between two others separates them unless
        // another path links them.
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    // In 64 bits: a saturated cell's neighbour beyond the 32-bit range is empty.
                    const std::int64_t x = c.x + dx;
                    const std::int64_t y = c.y + dy;
                    const std::int64_t z = c.z + dz;
                    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
                    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
                    if ((dx == 0 && dy == 0 && dz == 0) || x < lo || x > hi || y < lo || y > hi ||
                        z < lo || z > hi) {
                        continue;
                    }
                    const auto other =
                        nodes.find({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                    static_cast<std::int32_t>(z)});
                    if (other != nodes.end()) {
                        groups.join(node, other->second);
                    }
                }
            }
        }
    }

    struct Group {
        NeonFixture fixture;
        Vec3 min{kMax, kMax, kMax};
        Vec3 max{-kMax, -kMax, -kMax};
    };
    std::vector<Group> built;
    std::unordered_map<std::uint32_t, std::size_t> group_of_root;
    for (std::size_t i = 0; i < neon.size(); ++i) {
        const Triangle& t = neon[i];
        const std::uint32_t root = groups.find(triangle_node[i]);
        // Groups are numbered by their first triangle in mesh order, whatever the root's number.
        const auto [it, fresh] = group_of_root.try_emplace(root, built.size());
        if (fresh) {
            built.emplace_back();
        }
        Group& g = built[it->second];
        // A single triangle on another neon swatch clears the flag for the whole fixture.
        g.fixture.plain = g.fixture.plain && t.region == PalRegion::PlainNeonSwatch;
        for (std::uint32_t v : t.v) {
            // The box is measured on the original surface; only the stored vertices are lifted.
            widen(g.min, g.max, positions[v]);
            g.fixture.soup.positions.push_back(lifted(positions[v], normals[v], 0.008f));
            g.fixture.soup.normals.push_back(normals[v]);
            g.fixture.soup.uvs.push_back(uvs[v]);
        }
    }

    PalAnalysis out;
    out.neon.reserve(built.size());
    for (Group& g : built) {
        for (std::size_t a = 0; a < 3; ++a) {
            g.fixture.center[a] = (g.min[a] + g.max[a]) / 2.0f;
            g.fixture.half_extents[a] = (g.max[a] - g.min[a]) / 2.0f;
        }
        out.neon.push_back(std::move(g.fixture));
    }
    // Stable, so fixtures with identical centres keep the order in which their first triangles
    // appeared.
    std::stable_sort(
        out.neon.begin(), out.neon.end(),
        [](const NeonFixture& a, const NeonFixture& b) { return before(a.center, b.center); });
    if (!water.positions.empty()) {
        out.water = std::move(water);
    }
    return out;
}

}  // namespace kovali::city_glow
