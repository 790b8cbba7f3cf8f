// The chunk checks against a plain reference written the simple way (hash maps, every corner
// of every box, every cell looked up): on random worlds, chunks and boxes, the same answer or
// the same error.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;
using regions::ChunkDescriptor;
using regions::ChunkKey;
using regions::ChunkLookup;
using regions::WorldChunk;
using Result = std::expected<void, std::string>;

// ---- The reference ----

struct ReferenceIndex {
    // emplace keeps the entry already there, so for a repeated key or id the first one in the list
    // counts. The maps hold pointers into the atlas and catalogue vectors: both must outlive the
    // index and must not grow or shrink while it is in use.
    ReferenceIndex(const regions::WorldAtlas& atlas, const AssetCatalog& catalog) {
        for (const ChunkDescriptor& c : atlas.chunks)
            cells.emplace(c.key, &c);
        for (const ModuleAsset& a : catalog.assets)
            assets.emplace(a.id, &a);
    }
    const ModuleAsset* asset(const std::string& id) const {
        auto found = assets.find(id);
        return found == assets.end() ? nullptr : found->second;
    }
    ChunkLookup cells;
    std::unordered_map<std::string, const ModuleAsset*> assets;
};

// The height is checked too, although the footprint itself uses only X and Z. Half extents must be
// above zero as well, so a flat box is refused.
bool reference_local_bounds_ok(const Vec3& center, const Vec3& half) {
    for (float c : {center.x, center.y, center.z}) {
        if (!std::isfinite(c) || std::fabs(c) > 1024.0f)
            return false;
    }
    for (float h : {half.x, half.y, half.z}) {
        if (!std::isfinite(h) || std::fabs(h) > 1024.0f || !(h > 0.0f))
            return false;
    }
    return true;
}

struct Corner {
    double x;
    double z;
};

// Each case is the quarter turn (x, z) -> (z, -x) applied that many times: (2, 1) becomes (1, -2),
// then (-2, -1), then (-1, 2). Values above 3 leave the corner unturned; the random box test
// passes 4 and 5, so the checked function has to agree on that too.
Corner reference_turn(Corner c, std::uint8_t quarters) {
    switch (quarters) {
        case 1:
            return {c.z, -c.x};
        case 2:
            return {-c.x, -c.z};
        case 3:
            return {-c.z, c.x};
        default:
            return c;
    }
}

// Refuses in a fixed order: bad local bounds, then a corner outside the owner's bounds, then the
// first cell that is unlisted or does not depend on the owner. The tests compare error texts, so a
// change in this order shows up as a disagreement.
Result reference_box_coverage(const ChunkLookup& lookup, const ChunkDescriptor& owner,
                              const Placement& placement, const Vec3& center, const Vec3& half) {
    using std::unexpected;
    if (!reference_local_bounds_ok(center, half))
        return unexpected("Invalid local footprint bounds");
    const double cx = center.x, cz = center.z, hx = half.x, hz = half.z;
    const std::array<Corner, 4> local = {Corner{cx - hx, cz - hz}, Corner{cx - hx, cz + hz},
                                         Corner{cx + hx, cz - hz}, Corner{cx + hx, cz + hz}};
    // The tolerance loosens only the bounds test, not the choice of cells. With a bound at 256, a
    // corner at 256.01 passes, but it floors into cell 1, which must then be listed and name the
    // owner.
    const double tol = 0.02;
    double min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
    for (Corner c : local) {
        Corner w = reference_turn(c, placement.yaw_quarters);
        w.x += placement.translation.x;
        w.z += placement.translation.z;
        // Written as a chain of <= so that a NaN coordinate makes it false and the box is refused.
        bool inside = static_cast<double>(owner.bounds_min.x) - tol <= w.x &&
                      w.x <= static_cast<double>(owner.bounds_max.x) + tol &&
                      static_cast<double>(owner.bounds_min.z) - tol <= w.z &&
                      w.z <= static_cast<double>(owner.bounds_max.z) + tol;
        // The 1e7 cap holds whatever bounds the owner declares. It keeps the cell numbers below
        // within about 39,063 either way, so the casts to int32 stay in range.
        if (!inside || std::fabs(w.x) > 1e7 || std::fabs(w.z) > 1e7) {
            return unexpected(
                fmt::format("Placement {} footprint exceeds owner content bounds", placement.id));
        }
        min_x = std::min(min_x, w.x);
        max_x = std::max(max_x, w.x);
        min_z = std::min(min_z, w.z);
        max_z = std::max(max_z, w.z);
    }
    // Floor, not truncation, so that -1 falls in cell -1 and not in cell 0. Both ends count: a box
    // from 250 to exactly 256 touches cells 0 and 1.
    const auto first_x = static_cast<std::int32_t>(std::floor(min_x / 256.0));
    const auto last_x = static_cast<std::int32_t>(std::floor(max_x / 256.0));
    const auto first_z = static_cast<std::int32_t>(std::floor(min_z / 256.0));
    const auto last_z = static_cast<std::int32_t>(std::floor(max_z / 256.0));
    // X is the outer loop and Z the inner one. When several cells fail, this order decides which
    // one the error names.
    for (std::int32_t x = first_x; x <= last_x; ++x) {
        for (std::int32_t z = first_z; z <= last_z; ++z) {
            const ChunkKey cell{x, z};
            auto found = lookup.find(cell);
            if (found == lookup.end()) {
                return unexpected(fmt::format("Placement {} footprint has unlisted cell {}",
                                              placement.id, cell.id()));
            }
            // Skipped only after the lookup, so the owner's own cell must be listed too, but it
            // need not depend on itself.
            if (cell == owner.key)
                continue;
            // Only a direct dependency counts; one reached through another chunk does not.
            bool names_owner = false;
            for (const std::string& dependency : found->second->dependencies)
                names_owner = names_owner || dependency == owner.id;
            if (!names_owner) {
                return unexpected(fmt::format("Footprint cell {} is missing direct owner {}",
                                              found->second->id, owner.id));
            }
        }
    }
    return {};
}

// Every placement passes the checks of its own fields before the first footprint is looked at. A
// bad id in the last placement is therefore reported ahead of a footprint error in the first one.
Result reference_validate(const WorldChunk& chunk, const ReferenceIndex& index,
                          const regions::WorldAtlas& atlas) {
    using std::unexpected;
    // The descriptor at the chunk's key is taken if its id also matches, otherwise the atlas is
    // searched by id. A chunk whose id is listed under another key so gets past this step and is
    // refused by the key comparison below.
    const auto cell = index.cells.find(chunk.key);
    const ChunkDescriptor* descriptor = cell != index.cells.end() && cell->second->id == chunk.id
                                            ? cell->second
                                            : atlas.chunk(chunk.id);
    if (descriptor == nullptr)
        return unexpected("Chunk not listed in atlas");
    if (chunk.schema_version != 1 || chunk.world_id != atlas.world_id ||
        chunk.revision != atlas.revision || chunk.key != descriptor->key ||
        chunk.placements.size() != descriptor->placement_count || chunk.placements.size() > 2048) {
        return unexpected("Chunk schema/world/revision/key/count mismatch");
    }
    std::unordered_set<std::uint32_t> seen;
    for (const Placement& p : chunk.placements) {
        const Vec3& t = p.translation;
        // The order of the && chain matters: an id enters the set only after it has passed the
        // range tests, and insert reports a repeat through its second result.
        bool owned = p.id >= 1'000'000 && p.id != 2'000'001 && p.id != 2'000'002 &&
                     seen.insert(p.id).second && p.yaw_quarters <= 3 &&
                     finite_vector(t, 10000.0f) && std::fabs(t.y) <= 4096.0f;
        // The position is turned into a cell only once it is known to be finite and within limits.
        if (owned) {
            auto cell = ChunkKey::from_position({t.x, t.z});
            owned = cell && *cell == chunk.key;
        }
        if (!owned)
            return unexpected("Invalid, duplicate or wrongly owned placement");
        if (index.asset(p.asset_id) == nullptr)
            return unexpected("Unknown chunk asset");
        if (!regions::contains(descriptor->bounds_min, descriptor->bounds_max, {t.x, t.z}))
            return unexpected("Placement pivot outside declared bounds");
    }
    // Footprints are measured against the first descriptor listed for the key. If the key is
    // listed twice, this can be another one than the descriptor matched by id above.
    const auto owner = index.cells.find(chunk.key);
    if (owner == index.cells.end())
        return unexpected("Unlisted footprint owner cell");
    for (const Placement& p : chunk.placements) {
        // The asset pointer cannot be null here, because the loop above has returned on an unknown
        // asset.
        for (const BoxColliderSpec& box : index.asset(p.asset_id)->colliders) {
            if (auto ok = reference_box_coverage(index.cells, *owner->second, p, box.center,
                                                 box.half_extents);
                !ok) {
                return ok;
            }
        }
    }
    return {};
}

// Unlike reference_validate, this finishes each placement, footprint included, before it starts
// the next, so an early footprint error hides a later bad id. The owner is the cell under the
// pivot, not a given chunk, and an empty list passes.
Result reference_footprints(const ReferenceIndex& index, const std::vector<Placement>& list) {
    using std::unexpected;
    std::unordered_set<std::uint32_t> seen;
    for (const Placement& p : list) {
        const Vec3& t = p.translation;
        if (!(p.id >= 1'000'000 && p.id != 2'000'001 && p.id != 2'000'002 &&
              seen.insert(p.id).second && p.yaw_quarters <= 3 && finite_vector(t, 10000.0f) &&
              std::fabs(t.y) <= 4096.0f)) {
            return unexpected("Invalid authoring placement for footprint coverage");
        }
        auto key = ChunkKey::from_position({t.x, t.z});
        // A position that has no key gives the same error as a key that is not listed.
        auto owner = key ? index.cells.find(*key) : index.cells.end();
        if (owner == index.cells.end())
            return unexpected("Unlisted footprint owner cell");
        const ModuleAsset* asset = index.asset(p.asset_id);
        if (asset == nullptr)
            return unexpected("Unknown footprint asset");
        for (const BoxColliderSpec& box : asset->colliders) {
            if (auto ok = reference_box_coverage(index.cells, *owner->second, p, box.center,
                                                 box.half_extents);
                !ok) {
                return ok;
            }
        }
    }
    return {};
}

// ---- Random cases ----

class Cases {
  public:
    // A fixed seed makes a failing case number repeatable. The standard leaves the algorithms of
    // the distributions open, so another standard library may draw other cases from the same seed.
    explicit Cases(std::uint32_t seed) : random_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // Four of the 41 draws are special: NaN, infinity, a finite value beyond the accepted limits,
    // and an exact multiple of 256 between -768 and 768. The last one hits the boundary between
    // two cells, which a uniform draw would hardly ever do.
    float coordinate(float lo, float hi) {
        switch (pick(0, 40)) {
            case 0:
                return std::numeric_limits<float>::quiet_NaN();
            case 1:
                return std::numeric_limits<float>::infinity();
            case 2:
                return 3e9f;
            case 3:
                return static_cast<float>(pick(-3, 3)) * 256.0f;  // on a cell edge
            default:
                return std::uniform_real_distribution<float>(lo, hi)(random_);
        }
    }

    // Four of the 31 draws are refused as half extents: zero, a negative value, one above 1024,
    // and NaN. Together with the special coordinates this leaves about half of the random boxes
    // with valid local bounds.
    float extent() {
        switch (pick(0, 30)) {
            case 0:
                return 0;
            case 1:
                return -1;
            case 2:
                return 2000;
            case 3:
                return std::numeric_limits<float>::quiet_NaN();
            default:
                return std::uniform_real_distribution<float>(0.01f, 12.0f)(random_);
        }
    }

    Vec3 box_center() { return {coordinate(-8, 8), coordinate(-2, 2), coordinate(-8, 8)}; }
    Vec3 box_half() { return {extent(), extent(), extent()}; }

    // A world and catalogue with random holes, repeats and odd colliders.
    void mutate(fixtures::GeneratedAtlas& world, AssetCatalog& catalog) {
        // The fixed index ranges need at least nine chunks and three assets. Chunks are picked by
        // index before the insert and erase below change the list.
        auto& chunks = world.atlas.chunks;
        for (ChunkDescriptor& d : chunks) {
            if (chance(15))
                d.dependencies.clear();
            if (chance(15))
                d.dependencies.push_back(chunks[static_cast<std::size_t>(pick(0, 8))].id);
            if (chance(10))
                d.bounds_max.x += static_cast<float>(pick(-6, 30));
            if (chance(10))
                d.bounds_min.z -= static_cast<float>(pick(-6, 30));
        }
        if (chance(20)) {
            // The same key twice: the first one counts.
            ChunkDescriptor copy = chunks[static_cast<std::size_t>(pick(0, 8))];
            // The copy keeps its key and id but gets other dependencies and wider bounds, so
            // taking the wrong one of the two can change the answer. It may land before the
            // original, and then the copy is the one that counts.
            copy.dependencies = {"c_0_0", "c_1_1"};
            copy.bounds_max = {copy.bounds_max.x + 40, copy.bounds_max.z + 40};
            chunks.insert(chunks.begin() + pick(0, static_cast<int>(chunks.size())), copy);
        }
        if (chance(15))
            chunks.erase(chunks.begin() + pick(0, static_cast<int>(chunks.size()) - 1));
        for (ModuleAsset& a : catalog.assets) {
            for (BoxColliderSpec& box : a.colliders) {
                if (chance(10))
                    box = {box_center(), box_half()};
            }
            if (chance(10))
                a.colliders.push_back({box_center(), box_half()});
        }
        if (chance(20)) {
            // The same id twice: the first one counts.
            ModuleAsset copy = catalog.assets[static_cast<std::size_t>(pick(0, 2))];
            // This box is 400 units wide, more than a 256 unit cell. The copy goes to the end, so
            // an index that let the last entry win would use this box in place of the asset's own
            // colliders.
            copy.colliders = {{{0, 0, 0}, {200, 1, 200}}};
            catalog.assets.push_back(copy);
        }
    }

    std::vector<Placement> placements(ChunkKey cell) {
        static const char* kAssets[] = {"road-a", "tower-a", "lamp", "Lamp"};
        std::vector<Placement> list(static_cast<std::size_t>(pick(0, 6)));
        for (Placement& p : list) {
            // Only 13 valid ids for up to six placements, so repeats are common. 999'999 is one
            // below the lowest id allowed.
            p.id = chance(10) ? 999'999 : 1'000'000 + static_cast<std::uint32_t>(pick(0, 12));
            // The last name is drawn in about one of 80 placements and differs from "lamp" only in
            // its capital letter.
            p.asset_id = kAssets[pick(0, chance(5) ? 3 : 2)];
            const float x0 = static_cast<float>(cell.x) * 256.0f;
            const float z0 = static_cast<float>(cell.z) * 256.0f;
            // The range reaches 4 units past both sides of the cell, so some pivots belong to a
            // neighbour and some boxes cross the edge.
            p.translation = {coordinate(x0 - 4, x0 + 260), coordinate(-5, 5),
                             coordinate(z0 - 4, z0 + 260)};
            p.yaw_quarters = static_cast<std::uint8_t>(chance(5) ? pick(4, 6) : pick(0, 3));
        }
        return list;
    }

  private:
    std::mt19937 random_;
};

TEST(ChunkChecksReference, AgreeOnRandomChunks) {
    Cases cases(7);
    int passed = 0;
    for (int i = 0; i < 3000; ++i) {
        auto world = fixtures::atlas_3x3();
        AssetCatalog catalog = fixtures::catalog();
        const std::string id = fmt::format("c_{}_{}", cases.pick(0, 2), cases.pick(0, 2));
        WorldChunk chunk = world.chunks.at(id);
        if (cases.chance(80)) {
            chunk.placements = cases.placements(chunk.key);
            for (ChunkDescriptor& d : world.atlas.chunks) {
                // One time in twenty the old count stays, which gives a count mismatch unless the
                // new list happens to have the same length.
                if (d.id == id && cases.chance(95))
                    d.placement_count = static_cast<std::uint32_t>(chunk.placements.size());
            }
        }
        cases.mutate(world, catalog);
        // Built after mutate, whose inserts and erases would leave the pointers in the index
        // dangling.
        const ReferenceIndex reference(world.atlas, catalog);
        const Result expected = reference_validate(chunk, reference, world.atlas);
        // Comparing the two results compares the error texts as well, so both sides must refuse
        // for the same first reason.
        ASSERT_EQ(chunk.validate(regions::ChunkIndex(world.atlas, catalog)), expected)
            << "case " << i;
        ASSERT_EQ(regions::validate_placement_footprints(world.atlas, catalog, chunk.placements),
                  reference_footprints(reference, chunk.placements))
            << "case " << i;
        // Counts only chunks that pass the whole validation; the result of the footprint check is
        // not included.
        passed += expected.has_value();
    }
    // Valid chunks are among them, not only refusals.
    EXPECT_GT(passed, 100);
}

TEST(ChunkChecksReference, AgreeOnRandomBoxes) {
    Cases cases(11);
    const auto world = fixtures::atlas_3x3();
    ChunkLookup lookup;
    for (const ChunkDescriptor& d : world.atlas.chunks)
        lookup.emplace(d.key, &d);
    for (int i = 0; i < 20000; ++i) {
        ChunkDescriptor owner = world.atlas.chunks[static_cast<std::size_t>(cases.pick(0, 8))];
        // Only this copy is stretched; the lookup still points at the original descriptors. The
        // extra room, up to 300 units, lets boxes pass the bounds test and reach the search
        // through neighbouring cells.
        owner.bounds_min.x -= static_cast<float>(cases.pick(0, 300));
        owner.bounds_max.z += static_cast<float>(cases.pick(0, 300));
        const std::vector<Placement> list = cases.placements(owner.key);
        Placement p = list.empty() ? Placement{1'000'000, "road-a", {}, 0} : list.front();
        p.yaw_quarters = static_cast<std::uint8_t>(cases.pick(0, 5));
        const Vec3 center = cases.box_center();
        const Vec3 half = cases.box_half();
        const ChunkLookup empty;
        // With no cells listed, a box that passes the bounds tests must fail on its first cell,
        // even if that is the owner's own.
        const ChunkLookup& cells = cases.chance(10) ? empty : lookup;
        ASSERT_EQ(regions::validate_box_coverage(cells, owner, p, center, half),
                  reference_box_coverage(cells, owner, p, center, half))
            << "case " << i;
    }
}

// Keys come from 81 x 81 cells with up to 3000 chunks, and asset ids from 401 names with up to 500
// assets, so repeats are frequent. Either list may also be empty, and then every lookup must give
// null.
TEST(ChunkIndex, FindsTheFirstChunkOfAKeyAndTheFirstAssetOfAnId) {
    Cases cases(3);
    for (int round = 0; round < 20; ++round) {
        regions::WorldAtlas atlas;
        AssetCatalog catalog;
        const int chunks = cases.pick(0, 3000);
        for (int i = 0; i < chunks; ++i) {
            ChunkDescriptor d;
            d.key = {cases.pick(-40, 40), cases.pick(-40, 40)};
            d.id = std::to_string(i);
            atlas.chunks.push_back(d);
        }
        const int assets = cases.pick(0, 500);
        for (int i = 0; i < assets; ++i) {
            ModuleAsset a;
            a.id = fmt::format("asset-{}", cases.pick(0, 400));
            catalog.assets.push_back(a);
        }
        const regions::ChunkIndex index(atlas, catalog);
        // One step wider than the drawn keys on each side, so the outer ring is never listed and
        // must give null.
        for (int x = -41; x <= 41; ++x) {
            for (int z = -41; z <= 41; ++z) {
                const ChunkDescriptor* first = nullptr;
                for (const ChunkDescriptor& d : atlas.chunks) {
                    if (d.key == ChunkKey{x, z}) {
                        first = &d;
                        break;
                    }
                }
                // Compares addresses, not contents: the index has to point at the first matching
                // element of the atlas vector itself, and a copy would fail.
                ASSERT_EQ(index.cell({x, z}), first) << x << ", " << z;
            }
        }
        // Names are drawn up to asset-400, so asset-401 is the one that never exists.
        for (int i = 0; i <= 401; ++i) {
            const std::string id = fmt::format("asset-{}", i);
            const ModuleAsset* first = nullptr;
            for (const ModuleAsset& a : catalog.assets) {
                if (a.id == id) {
                    first = &a;
                    break;
                }
            }
            ASSERT_EQ(index.asset(id), first) << id;
        }
    }
}

}  // namespace
