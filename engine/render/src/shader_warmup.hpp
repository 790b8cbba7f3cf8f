#pragma once
// Shaders ready before a view first turns towards what uses them. The software rasteriser
// compiles a program's code for the state it is drawn in at its first draw there: linking a lit
// variant takes 20 to 40 ms, its first draw 0.3 to 0.9 s, so compiling or linking ahead (on a
// thread, or with the driver's parallel compile) would spare little, and a draw list that shows
// something new for the first time stalls its frame. Every frame lists one item of each loaded
// material the view has not drawn yet; the lit passes draw those in their own states with a
// scissor that lets nothing through, which compiles their shaders while the picture stays the
// same. What is loaded out of sight is compiled in the frame it loads, not in the frame the view
// first turns towards it.

#include <cstdint>
#include <span>
#include <vector>

#include <engine/render/extract.hpp>
#include <engine/render/frame.hpp>

namespace engine::render {

class ShaderWarmup {
  public:
    // Marks the materials of `drawn` (the view's draws this frame) as drawn, then lists in
    // `unseen()` one item of each other material among the items on the camera's layers with a
    // mesh of `view.mesh_bounds`, each in the list of its blending (`view.material_blends`),
    // and marks those drawn too. Shadowed and unshadowed draws of a material count apart.
    void plan(std::span<const DrawItem> items, const DrawList& drawn, const ExtractInputs& view);
    const DrawList& unseen() const { return unseen_; }
    // The material changed, and with it perhaps its shaders: drawn again as new.
    void forget(MaterialHandle material);

  private:
    // By material id: bit 0 once drawn receiving shadows, bit 1 without.
    std::vector<std::uint8_t> drawn_;
    DrawList unseen_;
};

}  // namespace engine::render
