// The avatar contract over the largest files the download allows (32 MiB), in MB/s of file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "avatar_builder.hpp"
#include "kovali/avatar_contract/contract.hpp"
#include "kovali/avatar_contract/prepare.hpp"

namespace {

using kovali::avatar_testing::AvatarBuilder;
using kovali::avatar_testing::Bytes;
using kovali::avatar_testing::Json;

constexpr std::size_t target_size = 33'554'432;

// Grows the BIN data with unused bytes so the file is exactly the download limit.
Bytes fill_to_limit(AvatarBuilder& avatar) {
    for (Bytes file = avatar.glb();; file = avatar.glb()) {
        if (file.size() == target_size)
            return file;
        avatar.bin.resize(avatar.bin.size() + target_size - file.size());
    }
}

std::vector<float> wave(std::size_t count, float scale) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = scale * std::sin(0.001f * i);
    return values;
}

// A skinned body of 200,000 vertices with normals, UVs, weights and eight morph targets.
Bytes geometry_avatar() {
    auto avatar = kovali::avatar_testing::minimal_avatar();
    constexpr std::size_t vertices = 200'000;
    const std::uint64_t positions = avatar.add_floats(wave(vertices * 3, 1.5f), "VEC3");
    const std::uint64_t normals = avatar.add_floats(wave(vertices * 3, 1.0f), "VEC3");
    const std::uint64_t uvs = avatar.add_floats(wave(vertices * 2, 1.0f), "VEC2");
    const std::uint64_t weights = avatar.add_floats(wave(vertices * 4, 1.0f), "VEC4");
    std::vector<std::uint32_t> indices(300'000);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = (i * 7919) % vertices;
    Json primitive = {{"attributes",
                       {{"POSITION", positions},
                        {"NORMAL", normals},
                        {"TEXCOORD_0", uvs},
                        {"WEIGHTS_0", weights}}},
                      {"indices", avatar.add_indices(indices, kovali::avatar_testing::u32)},
                      {"targets", Json::array()}};
    for (int t = 0; t < 8; ++t) {
        primitive["targets"].push_back(
            {{"POSITION", avatar.add_floats(wave(vertices * 3, 0.01f), "VEC3")}});
    }
    avatar.document["meshes"].push_back({{"primitives", Json::array({primitive})}});
    avatar.add_textured_material(kovali::avatar_testing::png_image(1024, 1024, 4));
    return fill_to_limit(avatar);
}

// Float accessors of every stride and start residue over the same 28 MiB, whose bytes are
// non-finite at every unaligned position but finite where the accessors read: the worst case
// for the float scan, which cannot skip any range.
Bytes aliasing_avatar() {
    auto avatar = kovali::avatar_testing::minimal_avatar();
    constexpr std::size_t length = 28 * 1024 * 1024;
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = i % 4 == 3 ? 0x00 : 0xFF;
    const std::uint64_t first_view = avatar.add_view(data);
    for (std::uint64_t stride = 4; stride <= 252; stride += 4) {
        const std::uint64_t view = stride == 4 ? first_view : avatar.document["bufferViews"].size();
        if (stride != 4)
            avatar.document["bufferViews"].push_back(avatar.document["bufferViews"][first_view]);
        avatar.document["bufferViews"][view]["byteStride"] = stride;
        const bool matrix = stride >= 64;
        const std::uint64_t element = matrix ? 64 : 4;
        for (std::uint64_t offset = 0; offset < stride; offset += matrix ? 64 : 4) {
            const std::uint64_t count =
                std::min<std::uint64_t>(300'000, (length - offset - element) / stride + 1);
            const std::uint64_t index = avatar.add_accessor(view, kovali::avatar_testing::f32,
                                                            matrix ? "MAT4" : "SCALAR", count);
            avatar.accessors()[index]["byteOffset"] = offset;
        }
    }
    return fill_to_limit(avatar);
}

void run(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        auto result = kovali::avatar_contract::validate(file);
        if (!result)
            state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void ValidateGeometryAvatar(benchmark::State& state) {
    static const Bytes file = geometry_avatar();
    run(state, file);
}
BENCHMARK(ValidateGeometryAvatar)->Unit(benchmark::kMillisecond);

void ValidateAliasingAccessors(benchmark::State& state) {
    static const Bytes file = aliasing_avatar();
    run(state, file);
}
BENCHMARK(ValidateAliasingAccessors)->Unit(benchmark::kMillisecond);

// Preparation of an avatar with one 4096 x 4096 texture: decode, shrink to 2048, re-encode,
// rebuild and check again.
void PrepareLargeTexture(benchmark::State& state) {
    static const Bytes file = [] {
        auto avatar = kovali::avatar_testing::minimal_avatar();
        avatar.add_textured_material(kovali::avatar_testing::png_image(4096, 4096, 3));
        return avatar.glb();
    }();
    for (auto _ : state) {
        auto result = kovali::avatar_contract::prepare(file);
        if (!result)
            state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(PrepareLargeTexture)->Unit(benchmark::kMillisecond);

}  // namespace
