/*
 * Works out which entities show, from the top of the hierarchy down. propagate_visibility settles
 * the entities without a parent, then propagate_below recurses through their child lists, passing
 * each node's result on as its children's parent value.
 */
#include <engine/render/visibility.hpp>

namespace engine::render {

namespace {

using Nodes = ecs::Query<ecs::Maybe<const Visibility&>, ecs::Maybe<InheritedVisibility&>,
                         ecs::With<ecs::Parent>>;
using ChildLists = ecs::Query<const ecs::Children&>;

// An explicit Visible shows even under a hidden parent; only Inherited or no component follows the
// parent.
bool shown(const Visibility* own, bool parent_visible) {
    if (own == nullptr || *own == Visibility::Inherited) {
        return parent_visible;
    }
    return *own == Visibility::Visible;
}

void propagate_below(bool parent_visible, ecs::Entity entity, const Nodes& nodes,
                     const ChildLists& children) {
    const ecs::Children* list = children.get(entity);
    if (list == nullptr) {
        return;
    }
    for (ecs::Entity child : *list) {
        if (auto node = nodes.get(child)) {
            auto [own, inherited] = *node;
            const bool visible = shown(own, parent_visible);
            // A node without InheritedVisibility stores nothing, yet its result still reaches its
            // children.
            if (inherited) {
                inherited.set_if_neq({visible});
            }
            propagate_below(visible, child, nodes, children);
        }
    }
}

}  // namespace

void propagate_visibility(ecs::Query<ecs::Entity, ecs::Maybe<const Visibility&>,
                                     ecs::Maybe<InheritedVisibility&>, ecs::Without<ecs::Parent>>
                              roots,
                          Nodes nodes, ChildLists children) {
    for (auto [entity, own, inherited] : roots) {
        // Nothing above a root can hide it, so Inherited means visible here.
        const bool visible = shown(own, true);
        if (inherited) {
            inherited.set_if_neq({visible});
        }
        propagate_below(visible, entity, nodes, children);
    }
}

}  // namespace engine::render
