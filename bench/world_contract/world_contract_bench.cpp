// Reading and validating the world documents at their largest, against nlohmann's DOM parse
// of the same bytes, simdjson's DOM parse as the floor of any tree reader, and SHA-256 alone as
// the floor of a chunk check.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <simdjson.h>
#include <nlohmann/json.hpp>
#include <string>

#include "kovali/text/json_document.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/sha256.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace {

using namespace kovali::world_contract;
using regions::ChunkKey;

// Makes the id of asset `i`, filled up with 'x' to `width` characters. With width 96, "module-5"
// gets 88 of them; with width 0 it stays as it is. Catalog and placements must use the same width,
// or the placements name assets the catalog does not have.
std::string asset_id(std::size_t i, std::size_t width) {
    std::string id = fmt::format("module-{}", i);
    // The test also protects the subtraction, which is unsigned and would wrap to a huge count for
    // an id longer than `width`.
    if (id.size() < width)
        id.append(width - id.size(), 'x');
    return id;
}

// Writes a catalog of `assets` modules with two box colliders each. Only the id is widened; the
// glb path keeps the bare index.
std::string catalog_json(std::size_t assets, std::size_t id_width) {
    std::string out =
        R"({"schema_version":1,"units":"metres","up_axis":"Y","module_grid_m":4,"assets":[)";
    for (std::size_t i = 0; i < assets; ++i) {
        // In these format strings a doubled brace prints one brace of JSON, and the first `{}`
        // takes the separating comma, which is empty for the first element.
        out += fmt::format(R"({}{{"id":"{}","glb":"modules/m{}.glb","size":[4,6.5,4],"colliders":[)"
                           R"({{"center":[0,1.5,0],"half_extents":[1.5,1.5,1.5]}},)"
                           R"({{"center":[0,4.5,0],"half_extents":[1,1.5,1]}}]}})",
                           i == 0 ? "" : ",", asset_id(i, id_width), i);
    }
    return out + "]}";
}

// Shared by the manifest and the chunk, so both documents hold placements of the same shape.
std::string placement_json(std::uint32_t id, const std::string& asset, float x, float z, int yaw) {
    return fmt::format(
        R"({{"id":{},"asset_id":"{}","translation":[{},0.25,{}],"yaw_quarters":{}}})", id, asset, x,
        z, yaw);
}

// Writes a city manifest whose placements use the unpadded ids of `catalog_json(assets, 0)`.
std::string manifest_json(std::size_t placements, std::size_t assets) {
    std::string out =
        R"({"schema_version":1,"world_id":"bench-city","asset_catalog":"catalog.v1.json",)"
        R"("ground_size":5000,"spawn":[0,1,0],"placements":[)";
    for (std::size_t i = 0; i < placements; ++i) {
        if (i)
            out += ',';
        // Rows of 250 at a spacing of 40. With 50,000 placements, x runs from -4990 to 249 * 40 -
        // 4990 = 4970, and z ends at 199 * 40 - 4990 = 2970, so no two share a position.
        float x = static_cast<float>(i % 250) * 40.0f - 4990.0f;
        float z = static_cast<float>(i / 250) * 40.0f - 4990.0f;
        // 7919 is odd and so shares no factor with 4096: the placements go through all 4096 assets
        // in scattered order before one repeats. Placement 1 uses asset 7919 - 4096 = 3823. The
        // ids start at 1,000,000 and are unique.
        out += placement_json(static_cast<std::uint32_t>(1'000'000 + i),
                              asset_id((i * 7919) % assets, 0), x, z, static_cast<int>(i % 4));
    }
    return out + "]}";
}

// Chunks of a `side` x `side` grid centred on the origin; chunk rectangles are their cells.
std::string atlas_json(int side, const std::string& digest, std::uint32_t bytes,
                       std::uint32_t placements) {
    // For side 78 the cells run from -39 to 38, which gives bounds of -9984 to 9984. An even side
    // keeps the grid centred.
    const int first = -side / 2;
    const float lo = static_cast<float>(first) * 256.0f;
    const float hi = static_cast<float>(first + side) * 256.0f;
    std::string out = fmt::format(
        R"({{"schema_version":1,"world_id":"bench-world","revision":"r1","chunk_size_m":256,)"
        R"("spawn":[10,1,10],"ground_half_size":{},"bounds_min":[{},{}],"bounds_max":[{},{}],)"
        R"("regions":[{{"id":"all","name":"Everywhere","kind":"mixed","art_profile":"default",)"
        R"("bounds_min":[{},{}],"bounds_max":[{},{}]}}],"connections":[],"chunks":[)",
        std::max(std::fabs(lo), std::fabs(hi)), lo, lo, hi, hi, lo, lo, hi, hi);
    // Kept outside both loops because the chunks form one flat array, and only the very first goes
    // without a comma.
    bool comma = false;
    for (int x = first; x < first + side; ++x) {
        for (int z = first; z < first + side; ++z) {
            ChunkKey key{x, z};
            std::string id = key.id();
            // Every chunk carries the same digest, byte size and placement count, though only one
            // chunk text exists. Each also depends on its neighbour at x - 1, except in the first
            // column, where the list is empty.
            out += fmt::format(
                R"({}{{"id":"{}","key":{{"x":{},"z":{}}},"path":"chunks/{}.json","sha256":"{}",)"
                R"("bytes":{},"placement_count":{},"bounds_min":[{},{}],"bounds_max":[{},{}],)"
                R"("dependencies":[{}]}})",
                comma ? "," : "", id, x, z, id, digest, bytes, placements, x * 256, z * 256,
                x * 256 + 256, z * 256 + 256,
                x > first ? fmt::format("\"{}\"", ChunkKey{x - 1, z}.id()) : "");
            comma = true;
        }
    }
    return out + "]}";
}

// A chunk of cell (0, 0) with `count` placements, padded with whitespace to `size` bytes.
std::string chunk_json(std::size_t count, std::size_t assets, std::size_t id_width,
                       std::size_t size) {
    std::string out =
        R"({"schema_version":1,"world_id":"bench-world","revision":"r1","id":"c_0_0",)"
        R"("key":{"x":0,"z":0},"placements":[)";
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += ",\n    ";
        // The spacing keeps 2,048 placements inside the 256 m cell: x reaches 4 + 47 * 5.2 =
        // 248.4, and the last row, 2047 / 48 = 42, lies at z = 4 + 42 * 5.8 = 247.6.
        float x = 4.0f + static_cast<float>(i % 48) * 5.2f;
        float z = 4.0f + static_cast<float>(i / 48) * 5.8f;
        out += placement_json(static_cast<std::uint32_t>(1'000'000 + i),
                              asset_id(i % assets, id_width), x, z, static_cast<int>(i % 4));
    }
    out += "]}";
    // Whitespace after the closing brace is still valid JSON, so the text reaches the byte size
    // the atlas records without a change in content. A text already longer than `size` is left as
    // it is.
    if (out.size() < size)
        out.append(size - out.size(), ' ');
    return out;
}

// Holds the documents and the parsed forms that the benchmarks share. Members are initialised in
// the order they are declared and later ones use earlier ones (text before catalog, chunk before
// digest, digest before atlas), so the order must stay.
struct Fixture {
    std::string catalog_text = catalog_json(4096, 0);
    AssetCatalog catalog = *AssetCatalog::read(catalog_text);
    std::string manifest_text = manifest_json(50'000, 4096);
    // Long asset ids bring 2,048 placements up to the 512 KiB limit.
    std::string long_catalog_text = catalog_json(4096, 96);
    AssetCatalog long_catalog = *AssetCatalog::read(long_catalog_text);
    std::string chunk_text = chunk_json(2048, 4096, 96, regions::kMaxChunkBytes);
    // Taken over the padded text, because the digest in the atlas has to match the exact bytes
    // that are decoded.
    std::string chunk_digest = sha256_hex(chunk_text);
    // 65,536 chunks cannot all lie within the 10,000 m bounds a valid atlas allows; the
    // largest valid grid is 78 x 78.
    std::string atlas_text = atlas_json(256, chunk_digest, regions::kMaxChunkBytes, 2048);
    std::string valid_atlas_text = atlas_json(78, chunk_digest, regions::kMaxChunkBytes, 2048);
    // Read from the 256 x 256 text and used without a `validate` call on it, since that grid
    // exceeds the allowed bounds.
    regions::WorldAtlas atlas = *regions::WorldAtlas::read(atlas_text);
};

// Built once, on the first call. Benchmarks call it before their timing loop, so that building the
// documents is not measured, and references into it stay good for the whole run.
const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// To be called after the timing loop, when `iterations()` holds the full count from which the
// throughput is worked out.
void set_bytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
}

// Reads and validates in each iteration; `BM_ManifestValidateOnly` measures the second half alone,
// so the difference is about the cost of reading.
void BM_ManifestReadValidate(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto manifest = CityManifest::read(f.manifest_text);
        auto ok = manifest->validate(f.catalog);
        if (!ok)
            state.SkipWithError(ok.error().c_str());
        benchmark::DoNotOptimize(manifest);
    }
    set_bytes(state, f.manifest_text);
}
BENCHMARK(BM_ManifestReadValidate)->Unit(benchmark::kMillisecond);

void BM_ManifestValidateOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    // Read once outside the loop, which leaves only the validation in the timing.
    auto manifest = *CityManifest::read(f.manifest_text);
    for (auto _ : state)
        benchmark::DoNotOptimize(manifest.validate(f.catalog));
}
BENCHMARK(BM_ManifestValidateOnly)->Unit(benchmark::kMillisecond);

void BM_AtlasRead65536(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(regions::WorldAtlas::read(f.atlas_text));
    set_bytes(state, f.atlas_text);
}
BENCHMARK(BM_AtlasRead65536)->Unit(benchmark::kMillisecond);

// Uses the 78 x 78 grid (6,084 chunks), the largest that passes `validate`; the 65,536-chunk text
// serves only for reading.
void BM_AtlasReadValidate6084(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto atlas = regions::WorldAtlas::read(f.valid_atlas_text);
        auto ok = atlas->validate(f.catalog);
        if (!ok)
            state.SkipWithError(ok.error().c_str());
        benchmark::DoNotOptimize(atlas);
    }
    set_bytes(state, f.valid_atlas_text);
}
BENCHMARK(BM_AtlasReadValidate6084)->Unit(benchmark::kMillisecond);

void BM_DesiredChunks65536(benchmark::State& state) {
    const Fixture& f = fixture();
    // 2560 is ten times the 256 m chunk size, and the point (10, 10) lies in the central cell (0,
    // 0).
    for (auto _ : state)
        benchmark::DoNotOptimize(f.atlas.desired_chunks({10, 10}, 2560));
}
BENCHMARK(BM_DesiredChunks65536)->Unit(benchmark::kMillisecond);

void BM_DecodeWorldChunk(benchmark::State& state) {
    const Fixture& f = fixture();
    // The descriptor of cell (0, 0) is the one that fits `chunk_text`, whose id and key name that
    // cell. It refers into the shared fixture's atlas.
    const regions::ChunkDescriptor& request = *f.atlas.chunk("c_0_0");
    for (auto _ : state) {
        // Needs `long_catalog`, as the chunk's placements name assets by their 96-character ids.
        auto chunk = regions::decode_world_chunk(f.chunk_text, request, f.atlas, f.long_catalog);
        if (!chunk)
            state.SkipWithError(chunk.error().c_str());
        benchmark::DoNotOptimize(chunk);
    }
    set_bytes(state, f.chunk_text);
}
BENCHMARK(BM_DecodeWorldChunk)->Unit(benchmark::kMillisecond);

// Hashes the same bytes that `BM_DecodeWorldChunk` takes in, so the two times can be set side by
// side.
void BM_ChunkSha256(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(sha256_hex(f.chunk_text));
    set_bytes(state, f.chunk_text);
}
BENCHMARK(BM_ChunkSha256)->Unit(benchmark::kMicrosecond);

// The reader against nlohmann's plain DOM parse of the same bytes.
const std::string& document(int which) {
    const Fixture& f = fixture();
    // 0 is the chunk, 1 the manifest and any other number the atlas; the `Arg` values of the four
    // benchmarks below follow this order.
    return which == 0 ? f.chunk_text : which == 1 ? f.manifest_text : f.atlas_text;
}

void BM_StrictTree(benchmark::State& state) {
    const std::string& text = document(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kovali::json::parse(text));
    set_bytes(state, text);
}
BENCHMARK(BM_StrictTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Reads into the typed documents without validating them, so the gap to `BM_StrictTree` shows what
// the typed reading adds to the bare tree.
void BM_StrictRead(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& text = document(which);
    for (auto _ : state) {
        if (which == 0)
            benchmark::DoNotOptimize(regions::WorldChunk::read(text));
        if (which == 1)
            benchmark::DoNotOptimize(CityManifest::read(text));
        if (which == 2)
            benchmark::DoNotOptimize(regions::WorldAtlas::read(text));
    }
    set_bytes(state, text);
}
BENCHMARK(BM_StrictRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_NlohmannDom(benchmark::State& state) {
    const std::string& text = document(static_cast<int>(state.range(0)));
    // The tree is a temporary, so the time includes freeing it as well as building it.
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    set_bytes(state, text);
}
BENCHMARK(BM_NlohmannDom)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SimdjsonDom(benchmark::State& state) {
    const std::string& text = document(static_cast<int>(state.range(0)));
    // The parser lives outside the loop so that its buffers are reused, and only the first parse
    // has to allocate them.
    simdjson::dom::parser parser;
    // simdjson may read a little past the end of its input and so needs padding there; this copy
    // is made before timing starts.
    const simdjson::padded_string padded(text);
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the document");
        benchmark::DoNotOptimize(root);
    }
    set_bytes(state, text);
}
BENCHMARK(BM_SimdjsonDom)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Validates one chunk that was read beforehand, against the atlas and catalog directly and with no
// `ChunkIndex`.
void BM_ChunkValidateOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    auto chunk = *regions::WorldChunk::read(f.chunk_text);
    for (auto _ : state)
        benchmark::DoNotOptimize(chunk.validate(f.atlas, f.long_catalog));
}
BENCHMARK(BM_ChunkValidateOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeWorldChunkIndexed(benchmark::State& state) {
    const Fixture& f = fixture();
    const regions::ChunkDescriptor& request = *f.atlas.chunk("c_0_0");
    // Built once before the loop, so the timing covers only decoding with a ready index.
    // `BM_ChunkIndexBuild65536` gives the cost of building it, and `BM_DecodeWorldChunk` the same
    // decode without one.
    const regions::ChunkIndex index(f.atlas, f.long_catalog);
    for (auto _ : state) {
        auto chunk = regions::decode_world_chunk(f.chunk_text, request, index);
        if (!chunk)
            state.SkipWithError(chunk.error().c_str());
        benchmark::DoNotOptimize(chunk);
    }
    set_bytes(state, f.chunk_text);
}
BENCHMARK(BM_DecodeWorldChunkIndexed)->Unit(benchmark::kMillisecond);

void BM_ChunkIndexBuild65536(benchmark::State& state) {
    const Fixture& f = fixture();
    // The index is a temporary, so each iteration builds and destroys a complete one.
    for (auto _ : state)
        benchmark::DoNotOptimize(regions::ChunkIndex(f.atlas, f.long_catalog));
}
BENCHMARK(BM_ChunkIndexBuild65536)->Unit(benchmark::kMillisecond);

}  // namespace
