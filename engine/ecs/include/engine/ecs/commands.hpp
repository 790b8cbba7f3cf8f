/*
 * Records world changes as callables in a CommandQueue and replays them later through
 * World::apply. The SystemParam specialisation at the end keeps the queue as its state and hands
 * the system a Commands bound to it. Commands and EntityCommands are light handles on that one
 * queue, so calls made through either run in the order they were made. Spawning also touches the
 * world immediately, to reserve an id.
 */
#pragma once
// Commands: structural changes a system asks for while it runs. They are applied in order right
// after the system ends (observers: after the observer), so the next system sees them. Spawned
// entities get their id at once. Commands on entities that are gone by then do nothing.

#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/world.hpp>
#include <engine/log/log.hpp>

namespace engine::ecs {

class EntityCommands;

// Holds non-owning pointers, so copies are cheap and share the queue, but none may outlive the
// queue or the world.
class Commands {
  public:
    Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

    template <class... C>
    EntityCommands spawn(C&&... components);
    EntityCommands entity(Entity e);

    template <class T>
    void insert_resource(T value) {
        // Mutable so that the stored value can be moved out, which is fine because a command is
        // called once.
        queue_->push([value = std::move(value)](World& w) mutable {
            w.insert_resource<T>(std::move(value));
        });
    }
    template <class T>
    void init_resource() {
        queue_->push([](World& w) { w.init_resource<T>(); });
    }
    template <class T>
    void remove_resource() {
        queue_->push([](World& w) { w.remove_resource<T>(); });
    }
    template <class E>
    void trigger(E event) {
        queue_->push([event = std::move(event)](World& w) { w.trigger(event); });
    }
    template <class E>
    void trigger_targets(E event, Entity target) {
        queue_->push(
            [event = std::move(event), target](World& w) { w.trigger_targets(event, target); });
    }
    template <class F>
    void add_observer(F observer) {
        // The ecs:: qualifier is needed: inside this class the plain name would find the member
        // function instead.
        queue_->push([observer = std::move(observer)](World& w) mutable {
            ecs::add_observer(w, std::move(observer));
        });
    }
    // Any other deferred work: f(World&).
    template <class F>
    void add(F f) {
        queue_->push(std::move(f));
    }

  private:
    friend class EntityCommands;
    World* world_;
    CommandQueue* queue_;
};

// Keeps its own copy of Commands, so it stays usable after the Commands object it came from is
// gone.
class EntityCommands {
  public:
    EntityCommands(Commands commands, Entity e) : commands_(commands), entity_(e) {}

    Entity id() const { return entity_; }

    template <class... C>
    EntityCommands& insert(C&&... components) {
        // Components are stored decayed, by value: lvalues are copied and rvalues moved in, so the
        // command holds no reference to the caller's arguments.
        commands_.queue_->push(
            [e = entity_, values = std::tuple<std::decay_t<C>...>(std::forward<C>(components)...)](
                World& w) mutable {
                std::apply([&](auto&... c) { w.insert(e, std::move(c)...); }, values);
            });
        return *this;
    }
    template <class... C>
    EntityCommands& remove() {
        // One command removes the listed types from left to right.
        commands_.queue_->push([e = entity_](World& w) { (w.remove<C>(e), ...); });
        return *this;
    }
    void despawn() {
        commands_.queue_->push([e = entity_](World& w) { w.despawn(e); });
    }
    // The entity and all its descendants; entities already gone are skipped.
    void despawn_recursive() {
        commands_.queue_->push([e = entity_](World& w) { w.despawn_recursive(e); });
    }
    // Despawns the descendants, keeps the entity.
    EntityCommands& despawn_descendants() {
        commands_.queue_->push([e = entity_](World& w) {
            if (const Children* children = w.get<Children>(e)) {
                // Works on a copy because despawning a child changes the parent's Children while
                // the loop would still be reading it.
                std::vector<Entity> copy(children->begin(), children->end());
                for (Entity child : copy) {
                    w.despawn_recursive(child);
                }
            }
        });
        return *this;
    }
    EntityCommands& set_parent(Entity parent) {
        // The link is made when the queue runs, so a failure can't be returned to the caller; it
        // is logged as a warning instead.
        commands_.queue_->push(
            [e = entity_, parent](World& w) { report(w.set_parent(e, parent)); });
        return *this;
    }
    EntityCommands& add_child(Entity child) {
        // Same operation as set_parent with the roles swapped: here this entity is the parent.
        commands_.queue_->push([e = entity_, child](World& w) { report(w.set_parent(child, e)); });
        return *this;
    }
    EntityCommands& remove_parent() {
        commands_.queue_->push([e = entity_](World& w) { w.remove_parent(e); });
        return *this;
    }
    // Spawns a new child of this entity and returns its commands.
    template <class... C>
    EntityCommands spawn_child(C&&... components) {
        // Queues the insert before the link, so the child already has its components when it gets
        // its parent.
        EntityCommands child = commands_.spawn(std::forward<C>(components)...);
        add_child(child.id());
        return child;
    }
    // An observer that sees only events raised on this entity and goes away with it.
    template <class F>
    EntityCommands& observe(F observer) {
        commands_.queue_->push([e = entity_, observer = std::move(observer)](World& w) mutable {
            // An earlier command may have despawned the entity; the observer is then dropped
            // without being registered.
            if (w.contains(e)) {
                ecs::add_observer(w, std::move(observer), e);
            }
        });
        return *this;
    }
    template <class E>
    EntityCommands& trigger(E event) {
        commands_.trigger_targets(std::move(event), entity_);
        return *this;
    }

  private:
    static void report(const std::expected<void, std::string>& result) {
        if (!result) {
            log::warn("engine::ecs", "{}", result.error());
        }
    }
    Commands commands_;
    Entity entity_;
};

template <class... C>
EntityCommands Commands::spawn(C&&... components) {
    // Only the id exists now; the components arrive when the queue is applied. Later commands can
    // already refer to the id, for instance as a parent.
    EntityCommands e(*this, world_->reserve_entity());
    e.insert(std::forward<C>(components)...);
    return e;
}

// Does not check that the entity exists; that matters only when its commands run.
inline EntityCommands Commands::entity(Entity e) {
    return EntityCommands(*this, e);
}

// get() binds a new Commands to the stored queue, and apply() passes that same queue to the world.
// problem() reports nothing, as this parameter has no requirements on the world.
template <>
struct SystemParam<Commands> {
    using State = CommandQueue;
    static State init(World&) { return {}; }
    static std::optional<std::string> problem(State&, World&) { return std::nullopt; }
    static Commands get(State& queue, const RunContext& ctx) { return Commands(*ctx.world, queue); }
    static void apply(State& queue, World& world) { world.apply(queue); }
};

}  // namespace engine::ecs
