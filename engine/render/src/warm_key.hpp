#pragma once
// What the driver compiles a lit draw's code for. The software rasteriser compiles a program
// again at its first draw in each new state it meets (0.3 to 0.9 s a time): for each material
// texture its format, whether its sides are powers of two, whether it has more than one level,
// its filters, wrapping and level clamps; the blend function, the depth test and whether
// polygon offset is on; the vertex arrays the mesh has; the target's samples. A texture's size,
// the faces culled and every uniform value do not count. Draws with equal keys share the
// compiled code, so one draw of a key readies them all.

#include <array>
#include <cstddef>
#include <cstdint>

#include <engine/render/image.hpp>

namespace engine::render {

struct WarmKey {
    // The lit variant's bits and the material's extension code (hashed).
    std::uint32_t variant = 0;
    std::uint64_t extension = 0;
    // How each material texture samples (`texture_sampling`), 0 where none is bound.
    std::array<std::uint16_t, 5> textures{};
    // 0 opaque, 1 blended, 2 glass (as `ExtractInputs::material_blends`).
    std::uint8_t list = 0;
    bool additive = false;
    bool depth_bias = false;
    bool laid_first = false;
    // A bit for each vertex array the mesh has.
    std::uint16_t vertex_arrays = 0;
    std::uint8_t samples = 1;
    friend bool operator==(const WarmKey&, const WarmKey&) = default;
};

struct WarmKeyHash {
    std::size_t operator()(const WarmKey& key) const noexcept;
};

// A texture's part of the key, for `levels` levels: never 0.
std::uint16_t texture_sampling(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                               bool srgb, const ImageSampler& sampler);

}  // namespace engine::render
