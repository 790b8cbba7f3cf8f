#pragma once
// Which entities are drawn: an entity's own Visibility, the visibility it inherits from its
// parents, the render layers it is on, its visibility range and its shadow opt-outs.

#include <cstdint>
#include <limits>

#include <engine/ecs/query.hpp>

namespace engine::render {

// Inherited takes the parent's visibility (visible for a root); Hidden hides the entity and
// every descendant that inherits; Visible shows the entity even below a hidden parent.
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

// Computed each frame after transform propagation from the Visibility of the entity and its
// ancestors. The render plugin adds it to every entity with a mesh or a light.
struct InheritedVisibility {
    bool visible = true;
    friend bool operator==(const InheritedVisibility&, const InheritedVisibility&) = default;
};

// Bit mask: an entity without one is on layer 1 only. A camera draws the meshes that share a
// bit with its own layers (this component on the camera entity, else Camera::render_layers).
struct RenderLayers {
    std::uint32_t mask = 1;
};

// The mesh is drawn even where its bounds lie outside the camera's view.
struct NoFrustumCulling {};

// The mesh is drawn only while the camera is at least `start` and less than `end` metres from
// the entity's origin, so neighbouring ranges of one place meet without a gap or overlap.
struct VisibilityRange {
    float start = 0.0F;
    float end = std::numeric_limits<float>::infinity();
};

// Markers: the mesh casts no shadow / receives none.
struct NotShadowCaster {};
struct NotShadowReceiver {};

// System set of PostUpdate, after the transform propagation: visibility propagation.
struct VisibilityPropagateSet {};

void propagate_visibility(ecs::Query<ecs::Entity, ecs::Maybe<const Visibility&>,
                                     ecs::Maybe<InheritedVisibility&>, ecs::Without<ecs::Parent>>
                              roots,
                          ecs::Query<ecs::Maybe<const Visibility&>,
                                     ecs::Maybe<InheritedVisibility&>, ecs::With<ecs::Parent>>
                              nodes,
                          ecs::Query<const ecs::Children&> children);

}  // namespace engine::render
