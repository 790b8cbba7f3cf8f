/*
 * Walks each hierarchy from its root downwards, so a parent's global transform is final before its
 * children use it. An observer gives entities their GlobalTransform when a Transform is added.
 */
#include <engine/transform/transform_plugin.hpp>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/schedule.hpp>

namespace engine::transform {

namespace {

using Nodes = ecs::Query<const Transform&, GlobalTransform&, ecs::With<ecs::Parent>>;
using ChildLists = ecs::Query<const ecs::Children&>;

// Recurses depth first, one call level per generation. With unrotated, unscaled nodes, a root at x
// = 10, a child at 2 and a grandchild at 1 end at 10, 12 and 13.
void propagate_below(const GlobalTransform& parent, ecs::Entity entity, const Nodes& nodes,
                     const ChildLists& children) {
    const ecs::Children* list = children.get(entity);
    if (list == nullptr) {
        return;
    }
    for (ecs::Entity child : *list) {
        // A child that does not match is skipped with its whole subtree, so descendants keep their
        // earlier global transforms.
        if (auto node = nodes.get(child)) {
            auto [local, global] = *node;
            global.set_if_neq(parent.mul(local));
            propagate_below(global.read(), child, nodes, children);
        }
    }
}

// Every Transform comes with a GlobalTransform, so propagation always has somewhere to write.
void add_global_transform(ecs::Trigger<ecs::OnAdd<Transform>> trigger, ecs::World& world) {
    ecs::Entity e = trigger.target();
    if (!world.has<GlobalTransform>(e)) {
        // Starts from the local transform alone; for an entity with a parent, the next propagation
        // brings in the parent's.
        world.insert(e, GlobalTransform::from(*world.get<Transform>(e)));
    }
}

}  // namespace

void propagate_transforms(
    ecs::Query<ecs::Entity, const Transform&, GlobalTransform&, ecs::Without<ecs::Parent>> roots,
    Nodes nodes, ChildLists children) {
    for (auto [entity, local, global] : roots) {
        global.set_if_neq(GlobalTransform::from(local));
        propagate_below(global.read(), entity, nodes, children);
    }
}

void TransformPlugin::build(app::App& app) {
    app.add_observer(add_global_transform);
    app.add_systems(app::PostUpdate,
                    ecs::system<&propagate_transforms>().in_set<TransformPropagateSet>());
}

}  // namespace engine::transform
