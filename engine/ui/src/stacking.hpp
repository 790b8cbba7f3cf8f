#pragma once
// Roots of the node trees and the draw order over all nodes.

#include <vector>

#include <engine/ecs/world.hpp>

namespace engine::ui {

// Nodes without a parent node, in spawn order.
std::vector<ecs::Entity> ui_roots(const ecs::World& world);

// Writes ComputedNode::stack_index: global z-index layers from low to high (roots are in layer
// 0); inside a layer, depth first with siblings ordered by ZIndex (stable).
void assign_stack_order(ecs::World& world, const std::vector<ecs::Entity>& roots);

}  // namespace engine::ui
