// The palette-mesh analysis reads streamed city meshes: any positions, normals, texture
// coordinates and indices must give a result without a fault.

#include <cstdint>
#include <vector>

#include "kovali/city/patterns.hpp"
#include "kovali/fuzz/input_reader.hpp"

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
    kovali::fuzz::InputReader in(data, size, 3);
    const std::vector<Vec3> p = in.points<Vec3, 3>(vertices);
    const std::vector<Vec3> n = in.points<Vec3, 3>(normals);
    // Mostly small coordinates so that swatch and water regions are hit.
    const std::vector<Vec2> uv = in.points<Vec2, 2>(uv_count);
    const std::vector<std::uint32_t> indices = in.rest_modulo(70);
    const auto out = kovali::city_glow::analyze_pal(p, n, uv, indices);
    for (const auto& f : out.neon) {
        (void)f.small();
    }
    return 0;
}
