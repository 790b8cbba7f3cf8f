/*
 * Numbers the nodes under the given roots in one running sequence, so that a parent comes before
 * the children walked from it. ui_roots finds where the trees start, assign_stack_order files
 * those roots into a map keyed by layer, and Stacker::run empties the map from its lowest key up.
 * A walk can file further subtrees into that map, to be numbered once their layer is reached.
 */
#include "stacking.hpp"

#include <algorithm>
#include <map>

#include <engine/ecs/hierarchy.hpp>
#include <engine/ui/node.hpp>

namespace engine::ui {
namespace {

std::int32_t local_z(const ecs::World& world, ecs::Entity e) {
    const ZIndex* z = world.get<ZIndex>(e);
    return z != nullptr ? z->value : 0;
}

class Stacker {
  public:
    explicit Stacker(ecs::World& world) : world_(world) {}

    void add_layer_root(std::int32_t layer, ecs::Entity e) { layers_[layer].push_back(e); }

    void run() {
        // Layers may gain members while walking lower ones, but only higher or equal layers
        // through GlobalZIndex; walk them by key until none is left.
        std::uint32_t next = 0;
        while (!layers_.empty()) {
            auto it = layers_.begin();
            std::vector<ecs::Entity> members = std::move(it->second);
            std::int32_t layer = it->first;
            // The walks below insert into layers_, so this entry goes first; its members were
            // moved out because erase destroys the vector.
            layers_.erase(it);
            std::stable_sort(members.begin(), members.end(), [&](ecs::Entity a, ecs::Entity b) {
                return local_z(world_, a) < local_z(world_, b);
            });
            for (ecs::Entity e : members) {
                walk(e, layer, next);
            }
        }
    }

  private:
    void walk(ecs::Entity e, std::int32_t layer, std::uint32_t& next) {
        if (auto c = world_.get_mut<ComputedNode>(e)) {
            c->stack_index = next++;
        }
        std::vector<ecs::Entity> kids;
        if (const ecs::Children* children = world_.get<ecs::Children>(e)) {
            for (ecs::Entity child : *children) {
                // The descent stops at a child without a Node; a node directly under such a child
                // is a root of its own in ui_roots.
                if (world_.get<Node>(child) == nullptr) {
                    continue;
                }
                if (const GlobalZIndex* g = world_.get<GlobalZIndex>(child);
                    g != nullptr && g->value != layer) {
                    // The key is at least layer + 1, so a layer that run has erased never comes
                    // back: in layer 5, a value of 7 goes to 7 and a value of 2 goes to 6. The
                    // child takes its whole subtree along.
                    layers_[std::max(g->value, layer + 1)].push_back(child);
                    continue;
                }
                kids.push_back(child);
            }
        }
        std::stable_sort(kids.begin(), kids.end(), [&](ecs::Entity a, ecs::Entity b) {
            return local_z(world_, a) < local_z(world_, b);
        });
        for (ecs::Entity child : kids) {
            walk(child, layer, next);
        }
    }

    ecs::World& world_;
    std::map<std::int32_t, std::vector<ecs::Entity>> layers_;
};

}  // namespace

std::vector<ecs::Entity> ui_roots(const ecs::World& world) {
    std::vector<ecs::Entity> roots;
    const ecs::SparseSet<Node>* nodes = world.find_storage<Node>();
    if (nodes == nullptr) {
        return roots;
    }
    for (ecs::Entity e : nodes->entities()) {
        const ecs::Parent* p = world.get<ecs::Parent>(e);
        if (p == nullptr || world.get<Node>(p->get()) == nullptr) {
            roots.push_back(e);
        }
    }
    // Sorting by index makes the result independent of the order in which the storage holds its
    // entities.
    std::sort(roots.begin(), roots.end(),
              [](ecs::Entity a, ecs::Entity b) { return a.index < b.index; });
    return roots;
}

void assign_stack_order(ecs::World& world, const std::vector<ecs::Entity>& roots) {
    Stacker stacker(world);
    for (ecs::Entity root : roots) {
        const GlobalZIndex* g = world.get<GlobalZIndex>(root);
        stacker.add_layer_root(g != nullptr ? g->value : 0, root);
    }
    stacker.run();
}

}  // namespace engine::ui
