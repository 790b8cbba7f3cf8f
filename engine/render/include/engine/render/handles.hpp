#pragma once
// Handles of GPU-side objects owned by the renderer. Id 0 is "none".

#include <cstdint>

namespace engine::render {

struct MeshHandle {
    std::uint32_t id = 0;
    friend bool operator==(MeshHandle, MeshHandle) = default;
};
struct MaterialHandle {
    std::uint32_t id = 0;
    friend bool operator==(MaterialHandle, MaterialHandle) = default;
};
struct TextureHandle {
    std::uint32_t id = 0;
    friend bool operator==(TextureHandle, TextureHandle) = default;
};
struct RenderTargetHandle {
    std::uint32_t id = 0;
    friend bool operator==(RenderTargetHandle, RenderTargetHandle) = default;
};

}  // namespace engine::render
