#pragma once
// Keeps GlobalTransform up to date: every entity that gets a Transform also gets a
// GlobalTransform, and in PostUpdate, in TransformPropagateSet, each root's global transform is
// its local one and each child's is its parent's global transform times its own local one.
// Propagation stops at a child without a Transform. Systems that move things order themselves
// before the set; systems that read world positions of this frame order themselves after it.

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/transform/transform.hpp>

namespace engine::transform {

struct TransformPropagateSet {};

void propagate_transforms(
    ecs::Query<ecs::Entity, const Transform&, GlobalTransform&, ecs::Without<ecs::Parent>> roots,
    ecs::Query<const Transform&, GlobalTransform&, ecs::With<ecs::Parent>> nodes,
    ecs::Query<const ecs::Children&> children);

class TransformPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::transform
