// The palette-mesh analysis reads streamed city meshes: any positions, normals, texture
// coordinates and indices must give a result without a fault.

#include <cstdint>
#include <cstring>
#include <vector>

#include "kovali/city_glow/patterns.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kovali::city_glow::Vec2;
    using kovali::city_glow::Vec3;
    if (size < 3) {
        return 0;
    }
    // The first three bytes size the lists; the rest fills them (indices modulo a little more
    // than the vertex count, so that some are out of range).
    const std::size_t vertices = data[0] % 64;
    const std::size_t normals = data[1] % 64;
    const std::size_t uv_count = data[2] % 64;
    std::size_t at = 3;
    const auto next_float = [&]() {
        float f = 0;
        if (at + 4 <= size) {
            std::memcpy(&f, data + at, 4);
            at += 4;
        }
        return f;
    };
    std::vector<Vec3> p(vertices);
    for (Vec3& v : p) {
        v = {next_float(), next_float(), next_float()};
    }
    std::vector<Vec3> n(normals);
    for (Vec3& v : n) {
        v = {next_float(), next_float(), next_float()};
    }
    std::vector<Vec2> uv(uv_count);
    for (Vec2& v : uv) {
        // Mostly small coordinates so that swatch and water regions are hit.
        v = {next_float(), next_float()};
    }
    std::vector<std::uint32_t> indices;
    while (at < size) {
        indices.push_back(data[at++] % 70);
    }
    const auto out = kovali::city_glow::analyze_pal(p, n, uv, indices);
    for (const auto& f : out.neon) {
        (void)f.small();
    }
    return 0;
}
