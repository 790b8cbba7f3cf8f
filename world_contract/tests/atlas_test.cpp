/*
 * Checks that atlas validation accepts or refuses a world with the exact sentence expected, and
 * pins the position lookups that validation has to agree with. A table of small mutations drives
 * one parameterized test, which builds a fresh 3x3 atlas and catalog from the fixtures, breaks or
 * stretches them, and compares the result of validate with the sentence in the row. An empty
 * sentence means the mutated atlas must still pass. Some rows break two things at once, so the
 * sentence they expect also fixes the order in which validation looks. The last tests cover chunk
 * keys, the tolerant rectangle test and the half-open region lookup directly, and their numbers
 * explain several rows of the table.
 */
#include "kovali/world_contract/atlas.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;
using regions::ChunkDescriptor;
using regions::ChunkKey;
using regions::WorldAtlas;

// One row of the table. The three members are filled by position, so their order matters to the
// rows below.
struct AtlasCase {
    // Becomes the last part of the test name, so it has to be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    // Edits the fixtures in place before validation. It gets the catalog too, since validate takes
    // both and a row may need to break either.
    std::function<void(WorldAtlas&, AssetCatalog&)> mutate;
    // The whole expected error, compared for equality, so rewording a sentence in the validator
    // breaks the rows that carry it. Empty means the atlas must be accepted.
    std::string message;
};

// Carries no state of its own; the atlas and catalog are built inside the test body, so one row's
// mutation can't reach another.
class AtlasValidation : public testing::TestWithParam<AtlasCase> {};

// The baseline for the table: if the untouched fixtures were refused, a refusal below would no
// longer prove that the row's mutation caused it. As a plain TEST it runs under AtlasValidation,
// while the rows run under Table/AtlasValidation.
TEST(AtlasValidation, GeneratedAtlasIsValid) {
    auto result = fixtures::atlas_3x3().atlas.validate(fixtures::catalog());
    EXPECT_TRUE(result) << result.error();
}

// Runs once per table row. Mutation must come before validate, and validate must get the mutated
// catalog rather than a new one, or the rows that touch the catalog would test nothing.
TEST_P(AtlasValidation, RefusesWithItsSentence) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;
    AssetCatalog catalog = fixtures::catalog();
    GetParam().mutate(atlas, catalog);
    auto result = atlas.validate(catalog);
    if (GetParam().message.empty()) {
        // The streamed part is evaluated only when the expectation fails, so error() isn't read on
        // a successful result.
        EXPECT_TRUE(result) << result.error();
    } else {
        // ASSERT rather than EXPECT: it leaves the test when validation unexpectedly succeeds,
        // before the next line asks for an error that isn't there.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().message);
    }
}

// The sentences used by several rows are named once here. One sentence can cover several checks,
// so a row tells which group of rules refused the atlas, not which single rule.
const std::string kIdentity = "Atlas requires schema1, portable IDs and 256m chunks";
const std::string kBounds = "Atlas bounds exceed the supported simulation or ground";
const std::string kSpawn = "Atlas spawn is outside supported bounds";
// Covers too few as well as too many: the rows that empty the regions or the chunks expect it.
const std::string kCount = "Atlas region/connection/chunk count exceeds its budget";
const std::string kRegion = "Invalid or duplicate world region";
const std::string kRoad = "Invalid road connection or nonmatching region boundary";
const std::string kDependency = "Unknown, duplicate or self chunk dependency";

// Chunks are stored with z running fastest, so index 3 * x + z finds a chunk of the 3x3 fixture: 1
// is c_0_1, 4 is c_1_1 and 8 is c_2_2. The reference points into the vector, so it must not be
// kept across a push_back or erase.
ChunkDescriptor& chunk(WorldAtlas& a, std::size_t i) {
    return a.chunks[i];
}  // c_0_0 is 0
// A world of one region and one chunk reaching ±10,000.
void whole_range(WorldAtlas& a, float half) {
    // Only the ground size and the atlas bounds change here; regions, chunks and spawn stay as the
    // caller passed them.
    a.ground_half_size = half;
    a.bounds_min = {-10000, -10000};
    a.bounds_max = {10000, 10000};
}

// Most rows change one field and leave the rest valid, so the sentence can be traced to that
// field. When a change would break a later or earlier check as well, the row repairs that part
// too, for example by clearing connections to a region it removed.
INSTANTIATE_TEST_SUITE_P(Table, AtlasValidation,
                         testing::Values(AtlasCase{"catalog_first",
                                                   [](WorldAtlas& a, AssetCatalog& c) {
                                                       // The atlas schema is broken on the next line as
                                                       // well, yet the catalog's sentence is expected: the
                                                       // catalog is checked before the atlas itself.
                                                       c.schema_version = 0;
                                                       a.schema_version = 2;
                                                   },
                                                   "Unsupported asset catalog schema"},
                                         AtlasCase{"schema",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.schema_version = 2;
                                                   },
                                                   kIdentity},
                                         AtlasCase{"chunk_size",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // A tenth of a metre off is already refused, so the
                                                       // stored size can't drift from the 256 used to turn
                                                       // positions into keys.
                                                       a.chunk_size_m = 255.9f;
                                                   },
                                                   kIdentity},
                                         AtlasCase{"world_id_97",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.world_id = std::string(97, 'w');
                                                   },
                                                   kIdentity},
                                         AtlasCase{"revision_space",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.revision = "rev 7";
                                                   },
                                                   kIdentity},
                                         AtlasCase{"flat_world",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The z extent is untouched; a zero width on one
                                                       // axis is enough to refuse the bounds.
                                                       a.bounds_max.x = a.bounds_min.x;
                                                   },
                                                   kBounds},
                                         AtlasCase{"full_range_fits",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The ground reaches exactly as far as the bounds,
                                                       // 10000 against 10000, so the limit is inclusive.
                                                       // The regions and chunks still cover only the
                                                       // fixture's area, which shows that they needn't fill
                                                       // the atlas bounds.
                                                       whole_range(a, 10000);
                                                   },
                                                   ""},
                                         AtlasCase{"full_range_beyond_ground",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The same bounds with ground one metre short, 9999
                                                       // against 10000, fall on the other side of that
                                                       // limit.
                                                       whole_range(a, 9999);
                                                   },
                                                   kBounds},
                                         AtlasCase{"ground_small",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.ground_half_size = 15.9f;
                                                   },
                                                   kBounds},
                                         AtlasCase{
                                             "spawn_y_0",
                                             [](WorldAtlas& a, AssetCatalog&) { a.spawn.y = 0; },
                                             ""},
                                         AtlasCase{
                                             "spawn_y_4096",
                                             [](WorldAtlas& a, AssetCatalog&) { a.spawn.y = 4096; },
                                             ""},
                                         AtlasCase{"spawn_y_negative",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The height range is closed, 0 and 4096 both
                                                       // passing above, but has no tolerance: 0.01 below
                                                       // zero is refused here, while the same 0.01 outside
                                                       // on x gets through the bounds check below.
                                                       a.spawn.y = -0.01f;
                                                   },
                                                   kSpawn},
                                         AtlasCase{"spawn_y_high",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.spawn.y = 4096.5f;
                                                   },
                                                   kSpawn},
                                         // 0.01 m outside passes step 3; it then lies in no region.
                                         AtlasCase{"spawn_just_outside",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.spawn.x = -0.01f;
                                                   },
                                                   "Atlas spawn has no region"},
                                         AtlasCase{"spawn_outside",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Half a metre is beyond the tolerance, so the
                                                       // bounds check refuses it before the region lookup
                                                       // is reached; compare the row above, which gets as
                                                       // far as the lookup.
                                                       a.spawn.x = -0.5f;
                                                   },
                                                   kSpawn},
                                         AtlasCase{"no_connections",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Connections are optional, unlike regions and
                                                       // chunks, of which at least one is needed.
                                                       a.connections.clear();
                                                   },
                                                   ""},
                                         AtlasCase{"no_regions",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The connections still name the removed regions,
                                                       // but the count is checked first, so the count
                                                       // sentence is the one returned.
                                                       a.regions.clear();
                                                   },
                                                   kCount},
                                         AtlasCase{
                                             "no_chunks",
                                             [](WorldAtlas& a, AssetCatalog&) { a.chunks.clear(); },
                                             kCount},
                                         AtlasCase{"region_name_spaces",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Not empty, yet refused: a name made only of spaces
                                                       // doesn't count as a name.
                                                       a.regions[1].name = "   ";
                                                   },
                                                   kRegion},
                                         AtlasCase{"region_name_tab",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Spaces inside a name are allowed, as the accented
                                                       // row shows, but a control character such as a tab
                                                       // isn't.
                                                       a.regions[1].name = "Do\tcks";
                                                   },
                                                   kRegion},
                                         AtlasCase{"region_name_257",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.regions[1].name = std::string(257, 'd');
                                                   },
                                                   kRegion},
                                         AtlasCase{"region_name_accents",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Names are not limited to ASCII: a two-byte and a
                                                       // three-byte UTF-8 sequence must pass. Where char is
                                                       // signed these bytes are negative, so a
                                                       // control-character check has to compare them as
                                                       // unsigned. The hex escapes end where they should
                                                       // because neither i nor a space is a hex digit.
                                                       a.regions[1].name =
                                                           "Qu\xC3\xA4i \xE6\xB8\xAF";
                                                   },
                                                   ""},
                                         AtlasCase{"region_corner_0_01_out",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The world ends at 768 on x, and 0.01 past it falls
                                                       // within the tolerance that RegionsContains pins
                                                       // below.
                                                       a.regions[1].bounds_max.x = 768.01f;
                                                   },
                                                   ""},
                                         AtlasCase{"region_corner_0_05_out",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // 0.05 past the edge is beyond that tolerance. The
                                                       // two rows together place the limit between 0.01 and
                                                       // 0.05.
                                                       a.regions[1].bounds_max.x = 768.05f;
                                                   },
                                                   kRegion},
                                         AtlasCase{"region_twice",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The id of the first region, so the second one is
                                                       // refused as a duplicate.
                                                       a.regions[1].id = "old-town";
                                                   },
                                                   kRegion},
                                         AtlasCase{"region_kind_space",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.regions[1].kind = "a b";
                                                   },
                                                   kRegion},
                                         // The only region reaching the spawn ends exactly at its
                                         // x.
                                         AtlasCase{"spawn_on_upper_edge",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The braced list copies the first region before the
                                                       // assignment replaces the vector that holds it.
                                                       a.regions = {a.regions[0]};
                                                       a.regions[0].bounds_max.x = 128;
                                                       // The fixture's connection needs the region just
                                                       // dropped. Left in place, it would bring up an
                                                       // unknown-region sentence instead of the missing
                                                       // spawn region.
                                                       a.connections.clear();
                                                   },
                                                   "Atlas spawn has no region"},
                                         AtlasCase{"connection_same_region",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Both ends now name the same region. Each id is
                                                       // known, so the lookups succeed and the road check
                                                       // has to refuse it.
                                                       a.connections[0].to_region = "old-town";
                                                   },
                                                   kRoad},
                                         AtlasCase{"connection_unknown_source",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The width set on the next line is invalid too.
                                                       // Expecting the source sentence fixes the order:
                                                       // region ids are resolved before the road itself is
                                                       // judged.
                                                       a.connections[0].from_region = "nowhere";
                                                       a.connections[0].road_width_m = 0;
                                                   },
                                                   "Unknown connection source"},
                                         AtlasCase{"connection_unknown_target",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Differs from the listed id only in its first
                                                       // letter, so ids must be matched byte for byte, with
                                                       // case.
                                                       a.connections[0].to_region = "Docks";
                                                   },
                                                   "Unknown connection target"},
                                         AtlasCase{"connection_outside_target",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // 200 lies in old-town, which runs from 0 to 384 on
                                                       // x, but short of docks, which starts at 256. A
                                                       // connection has to lie in both of its regions, here
                                                       // the strip where they overlap.
                                                       a.connections[0].position.x = 200;
                                                   },
                                                   kRoad},
                                         AtlasCase{"connection_width",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.connections[0].road_width_m = 64.5f;
                                                   },
                                                   kRoad},
                                         AtlasCase{"connection_twice",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The copy is valid taken alone; only comparing it
                                                       // with the connections already accepted can refuse
                                                       // it.
                                                       a.connections.push_back(a.connections[0]);
                                                   },
                                                   kRoad},
                                         AtlasCase{"chunk_id_for_key",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The id must be exactly the text the key produces.
                                                       // Key {1, 2} gives c_1_2, so c_01_2 is refused even
                                                       // though its digits read as the same numbers.
                                                       chunk(a, 3).key = {1, 2};
                                                       chunk(a, 3).id = "c_01_2";
                                                   },
                                                   "Invalid chunk descriptor: c_01_2"},
                                         AtlasCase{"chunk_negative_key",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Adds one column to the west: key {-1, 2} covers x
                                                       // from -1 * 256 = -256 to 0 and z from 2 * 256 = 512
                                                       // to 768. Without the wider atlas bounds the new
                                                       // chunk would lie outside the world. It also lies in
                                                       // no region, since both start at 0 or above on x,
                                                       // and that is accepted.
                                                       a.bounds_min = {-256, 0};
                                                       ChunkDescriptor extra = chunk(a, 0);
                                                       extra.key = {-1, 2};
                                                       extra.id = "c_-1_2";
                                                       // Paths must be unique, so the one copied from c_0_0
                                                       // has to be replaced; a subfolder below chunks is
                                                       // allowed.
                                                       extra.path = "chunks/west/a.json";
                                                       extra.bounds_min = {-256, 512};
                                                       extra.bounds_max = {0, 768};
                                                       extra.dependencies = {};
                                                       a.chunks.push_back(extra);
                                                   },
                                                   ""},
                                         AtlasCase{"chunk_key_twice",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 1).key = chunk(a, 0).key;
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"chunk_path_twice",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The refusal names c_0_1, the later of the two
                                                       // chunks sharing the path, because the first one was
                                                       // still unique when it was checked.
                                                       chunk(a, 1).path = chunk(a, 0).path;
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"chunk_path_suffix",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The suffix is compared with case, so .JSON doesn't
                                                       // pass for .json.
                                                       chunk(a, 1).path = "chunks/c.JSON";
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"chunk_path_folder_case",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 1).path = "Chunks/c.json";
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"chunk_path_device",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Windows reserves aux as a device name even with an
                                                       // extension, so a path valid elsewhere is refused to
                                                       // keep atlases portable.
                                                       chunk(a, 1).path = "chunks/aux.json";
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"digest_upper_case",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Digits pass through toupper unchanged, so this row
                                                       // depends on the fixture's digest holding at least
                                                       // one letter from a to f.
                                                       for (char& c : chunk(a, 1).sha256)
                                                           c = static_cast<char>(std::toupper(c));
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"bytes_zero",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 1).bytes = 0;
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"bytes_max",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // 524,288 is 512 * 1024, the largest size accepted;
                                                       // the next row adds one byte and is refused.
                                                       chunk(a, 1).bytes = 524'288;
                                                   },
                                                   ""},
                                         AtlasCase{"bytes_over",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 1).bytes = 524'289;
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"placement_count_over",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 1).placement_count = 2049;
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"dependencies_64",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       a.connections.clear();
                                                       std::vector<std::string> ids;
                                                       // Builds 64 valid chunks to depend on. Keys run over
                                                       // x from 3 to 10 and z from 0 to 7, so i = 0 gives
                                                       // c_3_0 and i = 63 gives c_10_7. Starting at x = 3
                                                       // keeps them clear of the fixture's own columns 0 to
                                                       // 2.
                                                       for (std::int32_t i = 0; i < 64; ++i) {
                                                           // A copy, looked up anew on each pass: push_back may
                                                           // reallocate the vector, which would leave a
                                                           // reference taken before the loop dangling.
                                                           ChunkDescriptor extra = chunk(a, 8);
                                                           extra.key = {3 + i % 8, i / 8};
                                                           extra.id = extra.key.id();
                                                           // Derived from the id, so the 64 paths differ as the
                                                           // paths of an atlas must.
                                                           extra.path =
                                                               "chunks/extra/" + extra.id + ".json";
                                                           extra.bounds_min = {
                                                               extra.key.x * 256.0f,
                                                               extra.key.z * 256.0f};
                                                           extra.bounds_max = {
                                                               extra.bounds_min.x + 256,
                                                               extra.bounds_min.z + 256};
                                                           a.chunks.push_back(extra);
                                                           ids.push_back(extra.id);
                                                       }
                                                       // The last column ends at 11 * 256 = 2816 and the
                                                       // last row at 8 * 256 = 2048. Without this the new
                                                       // chunks would lie outside the world, and the ground
                                                       // has to grow along with the bounds.
                                                       a.bounds_max = {11 * 256, 8 * 256};
                                                       a.ground_half_size = 10000;
                                                       // Exactly 64 ids, distinct, all listed in the atlas
                                                       // and none of them the chunk itself, so the count is
                                                       // the only thing at its limit.
                                                       chunk(a, 1).dependencies = ids;
                                                   },
                                                   ""},
                                         AtlasCase{"dependencies_65",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The list repeats one id, but the expected sentence
                                                       // is the descriptor's and not the dependency one:
                                                       // the length is checked before the entries.
                                                       chunk(a, 1).dependencies.assign(65, "c_0_0");
                                                   },
                                                   "Invalid chunk descriptor: c_0_1"},
                                         AtlasCase{"chunk_is_its_cell",
                                                   [](WorldAtlas&, AssetCatalog&) {}, ""},
                                         AtlasCase{"chunk_short_of_upper_corner",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // c_1_1 fills x from 256 to 512. Ending at 511
                                                       // leaves a strip of the cell uncovered, which has a
                                                       // sentence of its own.
                                                       chunk(a, 4).bounds_max.x -= 1;
                                                   },
                                                   "Chunk content bounds must include its cell"},
                                         AtlasCase{
                                             "chunk_past_lower_corner",
                                             [](WorldAtlas& a, AssetCatalog&) {
                                                 // Starting at 257 leaves the cell uncovered on the
                                                 // other side, but this is refused with the general
                                                 // descriptor sentence, so the two corners are told
                                                 // apart.
                                                 chunk(a, 4).bounds_min.x += 1;
                                             },
                                             "Invalid chunk descriptor: c_1_1"},
                                         AtlasCase{"chunk_outside_world",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // The world ends at 768 on x, and 800 is far beyond
                                                       // the tolerance.
                                                       chunk(a, 8).bounds_max.x = 800;
                                                   },
                                                   "Invalid chunk descriptor: c_2_2"},
                                         AtlasCase{"dependency_self",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 2).dependencies = {"c_0_2"};
                                                   },
                                                   kDependency},
                                         AtlasCase{"dependency_unlisted",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Validation refuses an id that no chunk carries,
                                                       // while the desired-chunk query merely skips it.
                                                       chunk(a, 2).dependencies = {"c_9_9"};
                                                   },
                                                   kDependency},
                                         AtlasCase{"dependency_twice",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       chunk(a, 2).dependencies = {"c_0_0",
                                                                                   "c_0_0"};
                                                   },
                                                   kDependency},
                                         AtlasCase{"dependency_mutual",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // c_1_0 already depends on c_0_0, so this closes a
                                                       // cycle of two. It is accepted, and the query can't
                                                       // loop on it because it follows dependencies one
                                                       // level only.
                                                       chunk(a, 0).dependencies = {"c_1_0"};
                                                   },
                                                   ""},
                                         AtlasCase{"no_spawn_chunk",
                                                   [](WorldAtlas& a, AssetCatalog&) {
                                                       // Drops c_0_0, the chunk under the spawn, and moves
                                                       // the others down by one index.
                                                       a.chunks.erase(a.chunks.begin());
                                                       // Index 2 is now c_1_0, formerly index 3. Its
                                                       // dependency on the erased c_0_0 must go, or the
                                                       // unknown-dependency sentence would be returned
                                                       // first.
                                                       a.chunks[2].dependencies.clear();
                                                   },
                                                   "Atlas has no spawn chunk"}),
                         [](const testing::TestParamInfo<AtlasCase>& info) {
                             // Names the tests by label instead of by index, so a failure points
                             // at its row and adding rows doesn't rename the others.
                             return std::string(info.param.label);
                         });

TEST(ChunkKey, FromPositionFloorsAndRefusesNonFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // -0.5 / 256 is about -0.002, which floors to -1. Truncating toward zero would give 0 and
    // merge the cells on both sides of the axis.
    EXPECT_EQ(ChunkKey::from_position({-0.5f, 0}), (ChunkKey{-1, 0}));
    EXPECT_EQ(ChunkKey::from_position({255.99f, 0}), (ChunkKey{0, 0}));
    // A position on a cell's edge belongs to the cell that starts there: 256 / 256 is 1. On z,
    // 511.9 / 256 is just under 2 and also gives 1.
    EXPECT_EQ(ChunkKey::from_position({256, 511.9f}), (ChunkKey{1, 1}));
    EXPECT_FALSE(ChunkKey::from_position({nan, 0}));
    EXPECT_FALSE(ChunkKey::from_position({0, inf}));
    // Finite, so a check for NaN and infinity lets it through, and 3e38 / 256 is still about
    // 1.2e36. The range has to be tested before converting, since casting such a float to an
    // integer is undefined.
    EXPECT_FALSE(ChunkKey::from_position({3e38f, 0}));  // beyond the 32-bit key range
    // The minus sign goes into the id as it is, which the negative-key row above relies on.
    EXPECT_EQ((ChunkKey{-1, 2}).id(), "c_-1_2");
    EXPECT_EQ((ChunkKey{0, 0}).id(), "c_0_0");
}

TEST(RegionsContains, WidensByTolerance) {
    // Outside on both axes at once, above on x and below on z, so the tolerance widens all of the
    // rectangle and not just one side.
    EXPECT_TRUE(regions::contains({0, 0}, {10, 10}, {10.01f, -0.01f}));
    EXPECT_FALSE(regions::contains({0, 0}, {10, 10}, {10.05f, 5}));
    // Comparisons with NaN are false, so the test must be written to demand that the point is
    // inside; asking whether it is outside would let NaN through.
    EXPECT_FALSE(regions::contains({0, 0}, {10, 10}, {std::numeric_limits<float>::quiet_NaN(), 5}));
}

TEST(RegionAt, FirstRegionHalfOpen) {
    WorldAtlas atlas = fixtures::atlas_3x3().atlas;  // old-town [0,384) and docks [256,768) on X
    // Stops the test on a null result, before the next line dereferences it.
    ASSERT_NE(atlas.region_at({300, 10}), nullptr);
    EXPECT_EQ(atlas.region_at({300, 10})->id, "old-town");  // the overlap: listed first
    EXPECT_EQ(atlas.region_at({384, 10})->id, "docks");     // upper edge excluded
    EXPECT_EQ(atlas.region_at({0, 0})->id, "old-town");     // lower edge included
    // The upper edge of the last region belongs to no region, although contains would accept a
    // point there.
    EXPECT_EQ(atlas.region_at({768, 10}), nullptr);
    // No tolerance here, unlike contains. This is why a spawn 0.01 outside the world passes the
    // bounds check and is then refused for having no region.
    EXPECT_EQ(atlas.region_at({10, -0.01f}), nullptr);
    EXPECT_EQ(atlas.region_at({std::numeric_limits<float>::quiet_NaN(), 10}), nullptr);
    EXPECT_EQ(atlas.region_at({10, std::numeric_limits<float>::infinity()}), nullptr);
    // With nothing to search the lookup returns null, just as it does for a point outside the
    // regions.
    atlas.regions.clear();
    EXPECT_EQ(atlas.region_at({10, 10}), nullptr);
}

}  // namespace
