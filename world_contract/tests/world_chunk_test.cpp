/*
 * Tests chunk decoding, chunk validation and the footprint checks against a generated 3 x 3 atlas.
 * Decoding cases follow the order of the checks: byte count, digest, parsing, match with the
 * request, then validation against the atlas. To reach a later check, a case must keep the earlier
 * ones satisfied, which is why several recompute size and digest after editing the body. Decoding
 * and validation are each run with the atlas and catalog and again with a prebuilt ChunkIndex, and
 * both results must agree. The last tests call the footprint functions directly.
 */
#include "kovali/world_contract/world_chunk.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "fixtures.hpp"
#include "kovali/world_contract/sha256.hpp"

namespace {

using namespace kovali::world_contract;
using regions::ChunkDescriptor;
using regions::WorldChunk;

// Returns a reference into the atlas, so writing through it changes the world under test and
// erasing chunks invalidates it.
ChunkDescriptor& descriptor(fixtures::GeneratedAtlas& w, const std::string& id) {
    for (ChunkDescriptor& d : w.atlas.chunks) {
        if (d.id == id)
            return d;
    }
    // Records the failure without stopping, and the first descriptor then serves only to give the
    // reference something to bind to.
    ADD_FAILURE() << "no chunk " << id;
    return w.atlas.chunks.front();
}

TEST(DecodeWorldChunk, AcceptsEveryGeneratedChunk) {
    auto world = fixtures::atlas_3x3();
    const AssetCatalog catalog = fixtures::catalog();
    for (const ChunkDescriptor& d : world.atlas.chunks) {
        auto chunk = regions::decode_world_chunk(world.bodies.at(d.id), d, world.atlas, catalog);
        ASSERT_TRUE(chunk) << d.id << ": " << chunk.error();
        // Compares the decoded value with the chunk the body was written from, so the JSON writer
        // and the decoder have to agree on the content.
        EXPECT_EQ(*chunk, world.chunks.at(d.id));
    }
}

struct DecodeCase {
    const char* label;
    std::function<void(fixtures::GeneratedAtlas&, std::string& body, ChunkDescriptor& request)>
        mutate;
    std::string message;  // a prefix of the error, "" for success
};

class DecodeRefusal : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRefusal, GivesItsSentence) {
    auto world = fixtures::atlas_3x3();
    std::string body = world.bodies.at("c_0_2");
    // A copy, so a case can alter the request while the atlas keeps its own descriptor.
    ChunkDescriptor request = descriptor(world, "c_0_2");
    GetParam().mutate(world, body, request);
    const AssetCatalog catalog = fixtures::catalog();
    auto chunk = regions::decode_world_chunk(body, request, world.atlas, catalog);
    // The index is built after the mutation because it has to reflect the changed atlas. Comparing
    // whole results covers the error text as well as the decoded chunk.
    EXPECT_EQ(regions::decode_world_chunk(body, request, regions::ChunkIndex(world.atlas, catalog)),
              chunk);
    if (GetParam().message.empty()) {
        EXPECT_TRUE(chunk) << chunk.error();
    } else {
        ASSERT_FALSE(chunk);
        // Only the start is compared, since a parser message goes on with a column number.
        EXPECT_EQ(chunk.error().substr(0, GetParam().message.size()), GetParam().message);
    }
}

// Pads the body with trailing whitespace to `size` bytes and updates the request to match.
void pad_to(std::string& body, ChunkDescriptor& request, std::size_t size) {
    body.resize(size, ' ');
    request.bytes = static_cast<std::uint32_t>(size);
    // Must follow the resize, because the digest covers the padding too. With size and digest both
    // matching, only the 512 KiB limit or the parser can object.
    request.sha256 = sha256_hex(body);
}

const std::string kBudget = "Chunk response byte budget/count mismatch";

// The truncated body also has a wrong digest but reports the size, so the size is checked first.
// Replacing the last byte keeps the length and breaks the JSON, yet the digest is what gets
// reported, so hashing comes before parsing.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRefusal,
    testing::Values(
        DecodeCase{"exactly_512_kib",
                   [](auto&, std::string& body, ChunkDescriptor& r) { pad_to(body, r, 524'288); },
                   ""},
        DecodeCase{"over_512_kib",
                   [](auto&, std::string& body, ChunkDescriptor& r) { pad_to(body, r, 524'289); },
                   kBudget},
        DecodeCase{"wrong_size", [](auto&, std::string&, ChunkDescriptor& r) { r.bytes += 1; },
                   kBudget},
        DecodeCase{"truncated", [](auto&, std::string& body, auto&) { body.pop_back(); }, kBudget},
        DecodeCase{"digest_upper_case",
                   [](auto&, std::string&, ChunkDescriptor& r) {
                       // The digest comparison is case-sensitive: the same value in capitals
                       // counts as a mismatch.
                       for (char& c : r.sha256)
                           c = static_cast<char>(std::toupper(c));
                   },
                   "Chunk content hash mismatch"},
        DecodeCase{"wrong_digest",
                   [](auto&, std::string& body, auto&) { body[body.size() - 1] = ']'; },
                   "Chunk content hash mismatch"},
        DecodeCase{"trailing_garbage",
                   [](auto&, std::string& body, ChunkDescriptor& r) {
                       body += " x";
                       // Size and digest are brought up to date so that the body reaches the
                       // parser, which must refuse text after the end of the document.
                       r.bytes = static_cast<std::uint32_t>(body.size());
                       r.sha256 = sha256_hex(body);
                   },
                   "trailing characters at line 1 column"},
        DecodeCase{"another_chunk",
                   [](fixtures::GeneratedAtlas& w, std::string& body, ChunkDescriptor& r) {
                       // Body, size and digest all come from c_1_2 while the request still has the
                       // id c_0_2, so only the comparison of content and request can fail.
                       body = w.bodies.at("c_1_2");
                       r.bytes = descriptor(w, "c_1_2").bytes;
                       r.sha256 = descriptor(w, "c_1_2").sha256;
                   },
                   "Chunk response does not match request"},
        DecodeCase{"validation_last",
                   [](fixtures::GeneratedAtlas& w, std::string& body, ChunkDescriptor& r) {
                       // The body keeps the revision it was generated with and still matches the
                       // request, so the difference shows only when the chunk is validated against
                       // the atlas.
                       w.atlas.revision = "rev-8";
                       (void)body;
                       (void)r;
                   },
                   "Chunk schema/world/revision/key/count mismatch"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.label); });

struct ChunkCase {
    const char* label;
    std::function<void(fixtures::GeneratedAtlas&, AssetCatalog&, WorldChunk&)> mutate;
    std::string message;
};

class ChunkValidation : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkValidation, RefusesWithItsSentence) {
    auto world = fixtures::atlas_3x3();
    AssetCatalog catalog = fixtures::catalog();
    // A copy of the generated chunk, so edits to it leave world.chunks as it was; edits to the
    // atlas go through world.
    WorldChunk chunk = world.chunks.at("c_0_0");
    GetParam().mutate(world, catalog, chunk);
    auto result = chunk.validate(world.atlas, catalog);
    // A prebuilt index gives the same answers.
    EXPECT_EQ(chunk.validate(regions::ChunkIndex(world.atlas, catalog)), result);
    if (GetParam().message.empty()) {
        EXPECT_TRUE(result) << result.error();
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().message);
    }
}

using W = fixtures::GeneratedAtlas;
const std::string kIdentity = "Chunk schema/world/revision/key/count mismatch";
const std::string kOwned = "Invalid, duplicate or wrongly owned placement";
// In c_0_0: the tower (1000000), the lamp (1000001) and the overhanging road (1000002).
Placement& lamp(WorldChunk& c) {
    return c.placements[1];
}
// Both accessors go by position, so they are valid only while the chunk holds its three
// placements.
Placement& road(WorldChunk& c) {
    return c.placements[2];
}

// Switches to c_2_2 (no overhang) with its content rectangle ending at x 700.
void narrow_c_2_2(W& w, WorldChunk& c, float lamp_x) {
    // The chunk is replaced first, because lamp(c) below must refer to the new placements.
    c = w.chunks.at("c_2_2");
    // Cells are 256 wide, so c_2_2 covers x 512 to 768. A pivot near 700 therefore stays in its
    // own cell and only the declared bounds can refuse it: 700.01 is tolerated, 700.03 is not.
    descriptor(w, "c_2_2").bounds_max.x = 700;
    lamp(c).translation.x = lamp_x;
}

// Ids from 1000000 to 2000000 are valid with both ends included. The height limit has no slack:
// 4096 passes and 4096.001 is refused, a difference a float can still hold at that size. Bounds do
// have some slack, as the road's corner is accepted with the owner's maximum at 255.99 but not at
// 255.9.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkValidation,
    testing::Values(
        ChunkCase{"base", [](W&, AssetCatalog&, WorldChunk&) {}, ""},
        ChunkCase{"unlisted", [](W&, AssetCatalog&, WorldChunk& c) { c.id = "c_5_5"; },
                  "Chunk not listed in atlas"},
        ChunkCase{"schema", [](W&, AssetCatalog&, WorldChunk& c) { c.schema_version = 2; },
                  kIdentity},
        ChunkCase{"world", [](W&, AssetCatalog&, WorldChunk& c) { c.world_id = "other"; },
                  kIdentity},
        ChunkCase{"revision", [](W&, AssetCatalog&, WorldChunk& c) { c.revision = "REV-7"; },
                  kIdentity},
        ChunkCase{"key", [](W&, AssetCatalog&, WorldChunk& c) { c.key.z = 1; }, kIdentity},
        ChunkCase{"count", [](W&, AssetCatalog&, WorldChunk& c) { c.placements.pop_back(); },
                  kIdentity},
        ChunkCase{"empty",
                  [](W& w, AssetCatalog&, WorldChunk& c) {
                      c.placements.clear();
                      // The descriptor's count must follow the emptied list, or the case would end
                      // in the count mismatch.
                      descriptor(w, "c_0_0").placement_count = 0;
                  },
                  ""},
        ChunkCase{"id_999999", [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).id = 999'999; },
                  kOwned},
        ChunkCase{"id_2000001", [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).id = 2'000'001; },
                  kOwned},
        ChunkCase{"id_2000002", [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).id = 2'000'002; },
                  kOwned},
        ChunkCase{"id_2000000", [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).id = 2'000'000; },
                  ""},
        ChunkCase{"id_twice", [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).id = 1'000'000; },
                  kOwned},
        ChunkCase{"yaw_4", [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).yaw_quarters = 4; },
                  kOwned},
        ChunkCase{"height_4096",
                  [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).translation.y = 4096; }, ""},
        ChunkCase{"height_over",
                  [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).translation.y = 4096.001f; },
                  kOwned},
        ChunkCase{"pivot_in_neighbour_inside_bounds",
                  [](W& w, AssetCatalog&, WorldChunk& c) {
                      // Widening the bounds to 300 puts x 280 inside them, yet it lies past 256
                      // and so belongs to c_1_0. Ownership goes by the grid cell, whatever the
                      // bounds say.
                      descriptor(w, "c_0_0").bounds_max.x = 300;
                      lamp(c).translation.x = 280;
                  },
                  kOwned},
        ChunkCase{"unknown_asset",
                  [](W&, AssetCatalog&, WorldChunk& c) { lamp(c).asset_id = "Lamp"; },
                  "Unknown chunk asset"},
        ChunkCase{"pivot_0_01_out",
                  [](W& w, AssetCatalog&, WorldChunk& c) { narrow_c_2_2(w, c, 700.01f); }, ""},
        ChunkCase{"pivot_0_03_out",
                  [](W& w, AssetCatalog&, WorldChunk& c) { narrow_c_2_2(w, c, 700.03f); },
                  "Placement pivot outside declared bounds"},
        ChunkCase{
            "owner_missing_in_neighbour",
            [](W& w, AssetCatalog&, WorldChunk&) { descriptor(w, "c_1_0").dependencies.clear(); },
            "Footprint cell c_1_0 is missing direct owner c_0_0"},
        ChunkCase{"neighbour_unlisted",
                  [](W& w, AssetCatalog&, WorldChunk&) {
                      // The road still reaches into this cell, so the lookup itself fails before a
                      // dependency could be examined.
                      std::erase_if(w.atlas.chunks, [](auto& d) { return d.id == "c_1_0"; });
                  },
                  "Placement 1000002 footprint has unlisted cell c_1_0"},
        ChunkCase{
            "corner_beyond_owner_bounds",
            [](W& w, AssetCatalog&, WorldChunk&) { descriptor(w, "c_0_0").bounds_max.x = 255.9f; },
            "Placement 1000002 footprint exceeds owner content bounds"},
        ChunkCase{
            "corner_within_tolerance",
            [](W& w, AssetCatalog&, WorldChunk&) { descriptor(w, "c_0_0").bounds_max.x = 255.99f; },
            ""},
        ChunkCase{"collider_half_zero",
                  [](W&, AssetCatalog& cat, WorldChunk&) {
                      // Asset 0 is the road, which this chunk places, so its collider is used for
                      // the footprint. A box without width is refused.
                      cat.assets[0].colliders[0].half_extents.x = 0;
                  },
                  "Invalid local footprint bounds"},
        // Reaching c_0_1, c_1_0 and c_1_1: the smaller x, then the smaller z, is reported.
        ChunkCase{"first_failing_cell",
                  [](W& w, AssetCatalog&, WorldChunk& c) {
                      // Room up to 260 keeps the moved road within the owner's bounds, so the
                      // missing dependency is what gets reported.
                      descriptor(w, "c_0_0").bounds_max = {260, 260};
                      road(c).translation = {255, 0, 255};
                  },
                  "Footprint cell c_0_1 is missing direct owner c_0_0"}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.label); });

TEST(BoxCoverage, QuarterTurnMovesTheFootprint) {
    auto world = fixtures::atlas_3x3();
    // Holds pointers to the descriptors inside world.atlas.chunks, so that vector must stay
    // unchanged while the lookup is in use.
    regions::ChunkLookup lookup;
    for (const ChunkDescriptor& d : world.atlas.chunks)
        lookup.emplace(d.key, &d);
    // A copy, so the tighter bounds apply to the owner passed in and not to the c_0_0 found
    // through the lookup.
    ChunkDescriptor owner = descriptor(world, "c_0_0");
    owner.bounds_min = {0, 124};  // z from 124 upwards
    Placement p{1'000'100, "road-a", {128, 0, 130}, 0};
    const Vec3 center{3, 0, 0};
    const Vec3 half{2, 1, 2};
    // Unturned: x 129..133, z 128..132, inside.
    EXPECT_TRUE(regions::validate_box_coverage(lookup, owner, p, center, half));
    // One quarter turn: offsets x -2..2 and z -5..-1, so z reaches 125.
    p.yaw_quarters = 1;
    EXPECT_TRUE(regions::validate_box_coverage(lookup, owner, p, center, half));
    p.translation.z = 128;  // z reaches 123
    // The turn moves the centre offset from x 3 to z -3, giving z 123 to 127 against a minimum of
    // 124. A turn the other way would give 129 to 133 and pass, so this fixes the direction.
    EXPECT_EQ(regions::validate_box_coverage(lookup, owner, p, center, half).error(),
              "Placement 1000100 footprint exceeds owner content bounds");
    // The half extents must swap axes with the turn: z still spans 125 - 2 to 125 + 2, while an
    // unswapped half of 1 would start at 124 and fit. The lookup is empty, so the bounds are
    // evidently checked before the cells.
    EXPECT_EQ(regions::validate_box_coverage({}, owner, p, center, {2, 1, 1}).error(),
              "Placement 1000100 footprint exceeds owner content bounds");
    p.translation.z = 200;
    // At z 195 to 199 the box fits the bounds, and the empty lookup now matters: even the owner's
    // own cell has to be listed.
    EXPECT_EQ(regions::validate_box_coverage({}, owner, p, center, half).error(),
              "Placement 1000100 footprint has unlisted cell c_0_0");
}

TEST(PlacementFootprints, ChecksEachPlacementFirst) {
    auto world = fixtures::atlas_3x3();
    const AssetCatalog catalog = fixtures::catalog();
    // Wraps one placement in a list and turns success into an empty string, so both outcomes can
    // be compared as text.
    auto check = [&](Placement p) {
        std::vector<Placement> list{p};
        auto result = regions::validate_placement_footprints(world.atlas, catalog, list);
        return result ? std::string() : result.error();
    };
    EXPECT_EQ(check({5, "lamp", {10, 0, 10}, 0}),
              "Invalid authoring placement for footprint coverage");
    // The atlas starts at x 0, so no listed cell contains this pivot and no owner can be found.
    EXPECT_EQ(check({1'000'000, "lamp", {-100, 0, 10}, 0}), "Unlisted footprint owner cell");
    EXPECT_EQ(check({1'000'000, "crane", {10, 0, 10}, 0}), "Unknown footprint asset");
    // So near the edge the tower's colliders cross the owner's bounds; the same tower at 100, 100
    // fits.
    EXPECT_EQ(check({1'000'000, "tower-a", {2, 0, 10}, 0}),
              "Placement 1000000 footprint exceeds owner content bounds");
    EXPECT_EQ(check({1'000'000, "tower-a", {100, 0, 100}, 0}), "");
    std::vector<Placement> twice{{1'000'000, "lamp", {10, 0, 10}, 0},
                                 {1'000'000, "lamp", {20, 0, 10}, 0}};
    // Each placement would pass alone. The repeated id gets the same sentence as an id outside the
    // range.
    EXPECT_EQ(regions::validate_placement_footprints(world.atlas, catalog, twice).error(),
              "Invalid authoring placement for footprint coverage");
}

}  // namespace
