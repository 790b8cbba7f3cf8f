/*
 * Times two steps of loading an asset: parsing a path string and importing a binary glTF from
 * memory. The import needs no model on disk, as grid_glb writes a complete GLB of a chosen size:
 * vertex data first, then the JSON that describes it, then the container around both. The
 * benchmark builds those bytes once before timing and gives them to the same loader on every
 * iteration, with a new load context each time.
 */
#include <cstring>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <engine/asset/asset_path.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/scene/gltf_loader.hpp>

namespace {

void BM_ParseAssetPath(benchmark::State& state) {
    for (auto _ : state) {
        // The string has a scheme, "." and ".." steps and a "#" label, so one parse meets all of
        // them.
        auto path =
            engine::asset::AssetPath::parse("user-avatar://models/./a/../b/avatar.vrm#Scene0");
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_ParseAssetPath);

// A GLB with one grid mesh of n x n vertices: positions, normals, UVs and triangle indices.
std::vector<std::uint8_t> grid_glb(std::uint32_t n) {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            positions.insert(positions.end(), {float(x), 0.0f, float(y)});
            normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
            uvs.insert(uvs.end(), {float(x) / float(n), float(y) / float(n)});
            // The last row and column start no cell. For n = 16 that leaves 15 x 15 cells of 6
            // indices, 1,350 in all; n = 1 gives none.
            if (x + 1 < n && y + 1 < n) {
                std::uint32_t i = y * n + x;
                // Two triangles share the diagonal from i + 1 to i + n: for n = 16 the first cell
                // is 0, 1, 16 and 1, 17, 16.
                indices.insert(indices.end(), {i, i + 1, i + n, i + 1, i + n + 1, i + n});
            }
        }
    }
    std::vector<std::uint8_t> bin;
    nlohmann::json views = nlohmann::json::array();
    // Notes the view before appending its bytes, because bin.size() is the offset only until then.
    // Views are numbered by the order of the calls, and the accessors below rely on it.
    auto add = [&](const void* data, std::size_t size) {
        views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}});
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), bytes, bytes + size);
    };
    // Each element is 4 bytes, so every view starts on a multiple of 4 and bin needs no padding.
    // For n = 16 the views start at 0, 3,072, 6,144 and 8,192.
    add(positions.data(), positions.size() * 4);
    add(normals.data(), normals.size() * 4);
    add(uvs.data(), uvs.size() * 4);
    add(indices.data(), indices.size() * 4);
    std::size_t count = std::size_t{n} * n;
    // In glTF, component type 5126 is a 32-bit float and 5125 an unsigned 32-bit integer.
    nlohmann::json doc = {
        {"asset", {{"version", "2.0"}}},
        {"buffers", nlohmann::json::array({{{"byteLength", bin.size()}}})},
        {"bufferViews", views},
        {"accessors",
         nlohmann::json::array(
             {{{"bufferView", 0}, {"componentType", 5126}, {"count", count}, {"type", "VEC3"}},
              {{"bufferView", 1}, {"componentType", 5126}, {"count", count}, {"type", "VEC3"}},
              {{"bufferView", 2}, {"componentType", 5126}, {"count", count}, {"type", "VEC2"}},
              {{"bufferView", 3},
               {"componentType", 5125},
               {"count", indices.size()},
               {"type", "SCALAR"}}})},
        {"meshes", nlohmann::json::array(
                       {{{"primitives",
                          nlohmann::json::array(
                              {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
                                {"indices", 3}}})}}})},
        {"nodes", nlohmann::json::array({{{"mesh", 0}}})},
        {"scenes", nlohmann::json::array({{{"nodes", nlohmann::json::array({0})}}})}};
    std::string text = doc.dump();
    // GLB chunks must end on a 4-byte boundary, and JSON is padded with spaces. This has to
    // precede the lengths written below.
    while (text.size() % 4 != 0) {
        text += ' ';
    }
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32(2);
    // The total length includes the 12-byte file header and two chunk headers of 8 bytes, hence
    // 28.
    u32(static_cast<std::uint32_t>(28 + text.size() + bin.size()));
    u32(static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), text.begin(), text.end());
    u32(static_cast<std::uint32_t>(bin.size()));
    out.insert(out.end(), {'B', 'I', 'N', 0});
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

void BM_ImportGridGlb(benchmark::State& state) {
    auto glb = grid_glb(static_cast<std::uint32_t>(state.range(0)));
    engine::asset::AssetServer server{std::filesystem::path("bench-assets")};
    engine::scene::GltfLoader loader;
    auto path = engine::asset::AssetPath::parse("grid.glb").value();
    for (auto _ : state) {
        engine::asset::LoadContext context(server, path);
        auto gltf = loader.load(glb, context);
        if (!gltf) {
            state.SkipWithError(gltf.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(gltf);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * glb.size()));
    // The argument is the grid's side, so 128 means 16,384 vertices.
    state.counters["vertices"] = static_cast<double>(state.range(0) * state.range(0));
}
BENCHMARK(BM_ImportGridGlb)->Arg(16)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
