#pragma once
// Shaders ready before a view first turns towards what uses them. The software rasteriser
// compiles a program's code for the state it is drawn in at its first draw there (warm_key.hpp):
// linking a lit variant takes 20 to 40 ms, its first draw 0.3 to 0.9 s, so compiling or linking
// ahead would spare little, and a draw list that shows something new for the first time stalls
// its frame. Every frame lists one loaded item of each key no draw has had yet; the lit passes
// draw those in their own states with a scissor that lets nothing through, which compiles their
// code while the picture stays the same. A frame draws them until their draws took the budget
// (always at least one), so that content loaded in one go is readied over several frames
// instead of stalling one. Frames shown while the app loads, behind a card that hides the view,
// have time to spare: with an infinite budget a frame draws every key it lists, so that what is
// loaded by then is ready before the view first shows. In the frames the player sees, a key
// costs its frame its compile and often more: with point or spot lights in the view, the driver
// compiles again some programs drawn in earlier frames once a new one is first drawn (a city
// street: 0.8 s for the new program, then 1 s more in the same frame). So those frames ready
// only what lies ahead of the camera, where the view goes next: what arrives behind it waits
// until the view turns, and comes ahead of the camera (a half space) well before it enters the
// view's narrower frustum. A hidden item stands for draws to come wherever they will be (a
// material kept for content that streams in later): it is readied wherever it lies.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>

#include <glm/glm.hpp>

#include <engine/render/extract.hpp>

#include "warm_key.hpp"

namespace engine::render {

// Whether the view could draw the item: on the camera's layers, with a mesh and a material it
// knows (of `view`, its layers, mesh bounds and material blends count).
bool drawable_in(const ExtractInputs& view, const DrawItem& item);

// Whether some of the item's bounding sphere (of `bounds`, in the item's own space) lies in front
// of the plane through `eye` across the view direction `forward` (of unit length).
bool ahead_of(glm::vec3 eye, glm::vec3 forward, const BoundingSphere& bounds, const DrawItem& item);

class ShaderWarmup {
  public:
    explicit ShaderWarmup(double budget_seconds = default_budget) : budget_(budget_seconds) {}
    static constexpr double default_budget = 0.05;

    // The budget of the frames from the next `plan` on.
    void set_budget(double seconds) { budget_ = seconds; }
    // Whether the frames ready every key they can, wherever it lies: an infinite budget, the
    // frames shown while loading.
    bool readies_everywhere() const { return std::isinf(budget_); }

    // `keys` holds the key of each item's lit draw, none for an item the view cannot draw (or
    // that waits until it comes ahead).
    // Marks the keys of `drawn` (the view's draws this frame) as drawn, then lists in
    // `unseen()` one item of each other key not drawn yet, in its key's list.
    void plan(std::span<const std::optional<WarmKey>> keys, const DrawList& drawn);
    const DrawList& unseen() const { return unseen_; }
    // Whether this frame may draw another item of `unseen()`: the first always, the others
    // while the frame's draws of them took less than the budget.
    bool may_draw() const { return drawn_now_ == 0 || spent_ < budget_; }
    // The unseen item `item` was drawn, in `seconds`: its key counts as drawn.
    void drawn(std::uint32_t item, double seconds);
    // Keys listed this frame and not drawn in it (left to the next frames).
    std::size_t waiting() const { return listed_ - drawn_now_; }
    // Keys readied by the warm-up's own draws so far.
    std::size_t readied() const { return readied_; }

  private:
    double budget_;
    std::unordered_set<WarmKey, WarmKeyHash> warm_;
    std::span<const std::optional<WarmKey>> keys_;
    DrawList unseen_;
    std::size_t listed_ = 0;
    std::size_t drawn_now_ = 0;
    double spent_ = 0.0;
    std::size_t readied_ = 0;
};

}  // namespace engine::render
