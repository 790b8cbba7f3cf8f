#pragma once
// Caps the shared GPU buffers in which the engine packs mesh data at 64 MiB, a size every
// driver we run on can allocate in one piece.

#include <cstdint>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace kovali {

inline constexpr std::uint64_t portable_slab_limit = 67108864;

// Add after the render plugin: a missing MeshAllocatorSettings resource is a fatal error.
class PortableMeshBuffers : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
